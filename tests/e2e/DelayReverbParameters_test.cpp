// The reverb and the modulated delay of the effect slots through the built
// plug-in: their "Wet" host parameters reach the slot's objects whatever the
// slot shows, and the program chunk carries their records only while the
// slot shows them.
#include "core/Part_c.h"
#include "support/SlotPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr VstInt32 kDelayMod1Wet = 494;
constexpr VstInt32 kReverb2Wet = 651;

class DelayReverbParameters : public testsupport::SlotPluginTest
{
};
} // namespace

TEST_F(DelayReverbParameters, WetTagsReachTheSlotsObjectsAndTheirRecordsTravelOnlyWhileShown)
{
    struct Case
    {
        VstInt32 tag;
        const char* name;
        int slot;
        int type;
        uint32_t code; // "Wet" is the last parameter of its block
    } cases[] = {{kDelayMod1Wet, "Delay Mod 1 Wet", 0, 4, Part_c::makeTypeCode("VDM5")},
                 {kReverb2Wet, "Reverb 2 Wet", 1, 12, Part_c::makeTypeCode("VR05")}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(plugin->text(effGetParamName, c.tag), std::string(c.name));
        setSlotType(c.slot, c.type == 4 ? 9 : 7); // showing another effect
        set(c.tag, 0.37f);
        EXPECT_NEAR(get(c.tag), 0.37f, 0.006f) << c.name;
        EXPECT_EQ(find(programRecords(), c.code, c.slot), nullptr) << c.name;

        setSlotType(c.slot, c.type);
        std::vector<Record> records = programRecords();
        const Record* shown = find(records, c.code, c.slot);
        ASSERT_NE(shown, nullptr) << c.name;
        ASSERT_GE(shown->payload.size(), 4u) << c.name;
        EXPECT_EQ(lastWord(*shown), 37) << c.name;

        setSlotType(c.slot, 2);
        EXPECT_EQ(find(programRecords(), c.code, c.slot), nullptr) << c.name;
    }
}
