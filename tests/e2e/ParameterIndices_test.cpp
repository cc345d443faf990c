// The built plug-in answers host parameter calls with any index, as a host
// may send them: out-of-range and negative indices neither crash nor write
// outside the host's buffers, and an unmapped entry reads as nothing.
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

TEST(ParameterIndices, AnyIndexIsAnsweredSafelyThroughTheAEffectRecord)
{
    PluginLibrary library;
    FakeHost host;
    const auto instance = testsupport::newInstance(library);
    ASSERT_NE(instance, nullptr);
    PluginInstance& plugin = *instance;
    AEffect* e = plugin.get();

    // 1002424 is entry 3000 of part 244: beyond the map of 2559 entries.
    const VstInt32 indices[] = {2600, 1228, 1229, 4096 + 1229, 1002424, -1, INT_MIN, INT_MAX};
    for (int opened = 0; opened < 2; ++opened)
    {
        for (VstInt32 g : indices)
        {
            e->setParameter(e, g, 0.5f);
            EXPECT_EQ(e->getParameter(e, g), 0.0f) << g;
            for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            {
                unsigned char buffer[200];
                std::memset(buffer, 0xAB, sizeof(buffer));
                plugin.dispatch(opcode, g, 0, buffer);
                ASSERT_NE(std::memchr(buffer, 0, kVstMaxLabelLen), nullptr) << opcode << " " << g;
                for (size_t i = kVstMaxLabelLen; i < sizeof(buffer); ++i)
                    ASSERT_EQ(buffer[i], 0xAB) << opcode << " " << g;
            }
        }
        plugin.dispatch(effOpen);
    }
    EXPECT_EQ(plugin.text(effGetParamName, 1002424), "hidden/reserved");
    EXPECT_EQ(plugin.text(effGetParamName, -1), "hidden/reserved");
    EXPECT_EQ(plugin.text(effGetParamLabel, INT_MIN), "-");
    EXPECT_EQ(plugin.text(effGetParamDisplay, INT_MIN), "-");
    EXPECT_EQ(host.count(audioMasterAutomate), 0);
}
