// The built plug-in answers the editor's key and knob-mode requests without
// an editor window of its own: nothing is used, nothing breaks.
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

TEST(EditorKeys, KeyAndKnobModeRequestsAnswerNotUsed)
{
    PluginLibrary library;
    ASSERT_TRUE(library.loaded()) << library.error();
    FakeHost host;
    AEffect* effect = library.entry("VSTPluginMain")(FakeHost::callback());
    ASSERT_NE(effect, nullptr);
    PluginInstance plugin(effect);
    plugin.dispatch(effOpen);
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 'a', VKEY_LEFT, nullptr, MODIFIER_SHIFT), 0);
    EXPECT_EQ(plugin.dispatch(effEditKeyUp, 'a', VKEY_LEFT, nullptr, MODIFIER_SHIFT), 0);
    EXPECT_EQ(plugin.dispatch(effSetEditKnob, 0, 2), 0);
    EXPECT_EQ(plugin.render(64, 0.5f).size(), 2u) << "still renders";
}
