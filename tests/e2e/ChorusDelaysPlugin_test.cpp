// The chorus, the ping-pong delay and the stereo delay through the built
// plug-in: their host parameters reach the effect objects of slot 0, and the
// program chunk carries the records of the slots' chosen effects.
#include "support/SlotPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace
{
constexpr VstInt32 kSlot0Type = 492; // "Fx 1 Type"

class ChorusDelaysPlugin : public testsupport::SlotPluginTest
{
protected:
    // Orders of the records with this tag in the program chunk.
    std::multiset<int32_t> recordOrders(const char (&code)[5])
    {
        return orders(programRecords(), code);
    }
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
    } cases[] = {{504, "Chorus 1 1 Wet"},
                 {512, "Chorus 2 1 Wet"},
                 {552, "Delay PP 1 Wet"},
                 {541, "Delay St 1 Wet"}};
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
    EXPECT_EQ(recordOrders("VCH3"), std::multiset<int32_t>{0});
    EXPECT_EQ(recordOrders("VDP5"), std::multiset<int32_t>{2});
    EXPECT_TRUE(recordOrders("VDS5").empty());
    EXPECT_TRUE(recordOrders("VCH5").empty());
    set(kSlot0Type, 6.0f / 13.0f);
    plugin->dispatch(effIdle); // a type set outside a dispatcher call switches at the next idle
    EXPECT_EQ(plugin->text(effGetParamDisplay, kSlot0Type).substr(0, 12), "DELAY STEREO");
    EXPECT_EQ(recordOrders("VDS5"), std::multiset<int32_t>{0});
    EXPECT_TRUE(recordOrders("VCH3").empty());
    set(kSlot0Type, 0.0f);
    plugin->dispatch(effIdle);
    EXPECT_EQ(recordOrders("VCH5"), std::multiset<int32_t>{0});
    EXPECT_TRUE(recordOrders("VDS5").empty());
}
