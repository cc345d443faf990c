// The built plug-in's editor takes the host's keys and knob mode: the arrow
// keys step the program, key releases and plain characters are not used.
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

TEST(EditorKeys, ArrowKeysAndKnobModeAreTakenOthersAreNot)
{
    PluginLibrary library;
    FakeHost host;
    const auto instance = testsupport::newInstance(library);
    ASSERT_NE(instance, nullptr);
    PluginInstance& plugin = *instance;
    plugin.dispatch(effOpen);
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 'a', VKEY_LEFT, nullptr, MODIFIER_SHIFT), 1);
    EXPECT_EQ(plugin.dispatch(effEditKeyUp, 'a', VKEY_LEFT, nullptr, MODIFIER_SHIFT), 0);
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 'a', 0, nullptr, 0), 0);
    EXPECT_EQ(plugin.dispatch(effSetEditKnob, 0, 2), 1);
    EXPECT_EQ(plugin.render(64, 0.5f).size(), 2u) << "still renders";
}
