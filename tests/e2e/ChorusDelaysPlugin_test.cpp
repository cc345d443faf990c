// The chorus, the ping-pong delay and the stereo delay through the built
// plug-in: their host parameters reach the effect objects of slot 0, and the
// program chunk carries the records of the slots' chosen effects.
#include "shell/ChunkPacker.h"
#include "shell/Part_c.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{
constexpr VstInt32 kSlot0Type = 492; // "Fx 1 Type"

class ChorusDelaysPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.loaded()) << library.error();
        testsupport::PluginEntry entry = library.entry("VSTPluginMain");
        ASSERT_NE(entry, nullptr);
        plugin = std::make_unique<PluginInstance>(entry(FakeHost::callback()));
        ASSERT_NE(plugin->get(), nullptr);
        plugin->dispatch(effOpen);
        plugin->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin->dispatch(effMainsChanged, 0, 1);
    }

    void set(VstInt32 tag, float x)
    {
        AEffect* e = plugin->get();
        e->setParameter(e, tag, x);
    }

    // Orders of the records with this tag in the expanded program chunk.
    std::vector<int32_t> recordOrders(const char (&code)[5])
    {
        void* data = nullptr;
        const VstIntPtr size = plugin->dispatch(effGetChunk, 1, 0, &data);
        if (size <= 0 || !data)
            return {};
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        int32_t length = static_cast<int32_t>(size);
        EXPECT_TRUE(packer.expand(bytes, length));
        const uint32_t tag = Part_c::makeTypeCode(code);
        std::vector<int32_t> orders;
        for (int32_t at = 0; at + 12 <= length; at += 4)
        {
            uint32_t word, order;
            std::memcpy(&word, bytes + at, 4);
            std::memcpy(&order, bytes + at + 8, 4);
            if (word == tag)
                orders.push_back(static_cast<int32_t>(order));
        }
        return orders;
    }

    PluginLibrary library;
    FakeHost host;
    ChunkPacker packer;
    std::unique_ptr<PluginInstance> plugin;
};
} // namespace

TEST_F(ChorusDelaysPlugin, WetTagsReachSlotZerosEffectParameters)
{
    // Each tag's display shows the wet parameter it reaches: 0..100, where
    // the stereo delay's older "Wet" (parameter 9) would run to 200.
    struct Case
    {
        VstInt32 tag;
        const char* name;
    } cases[] = {{504, "Chorus 1 1 Wet"}, {512, "Chorus 2 1 Wet"}, {552, "Delay PP 1 Wet"}, {541, "Delay St 1 Wet"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(plugin->text(effGetParamName, c.tag), c.name);
        set(c.tag, 1.0f);
        EXPECT_EQ(plugin->text(effGetParamDisplay, c.tag).substr(0, 3), "100") << c.name;
        set(c.tag, 0.25f);
        EXPECT_EQ(plugin->text(effGetParamDisplay, c.tag).substr(0, 2), "25") << c.name;
    }
}

TEST_F(ChorusDelaysPlugin, ProgramChunkHoldsTheChosenEffectsOfTheSlots)
{
    // Defaults: slot 0 "CHORUS 2", slot 2 "DELAY PING PONG"; no stereo delay.
    EXPECT_EQ(recordOrders("VCH3"), std::vector<int32_t>{0});
    EXPECT_EQ(recordOrders("VDP5"), std::vector<int32_t>{2});
    EXPECT_TRUE(recordOrders("VDS5").empty());
    EXPECT_TRUE(recordOrders("VCH5").empty());
    set(kSlot0Type, 6.0f / 13.0f);
    EXPECT_EQ(plugin->text(effGetParamDisplay, kSlot0Type).substr(0, 12), "DELAY STEREO");
    EXPECT_EQ(recordOrders("VDS5"), std::vector<int32_t>{0});
    EXPECT_TRUE(recordOrders("VCH3").empty());
    set(kSlot0Type, 0.0f);
    EXPECT_EQ(recordOrders("VCH5"), std::vector<int32_t>{0});
    EXPECT_TRUE(recordOrders("VDS5").empty());
}
