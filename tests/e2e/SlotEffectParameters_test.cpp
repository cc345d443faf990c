// The parametric equaliser, flanger and gator of the effect slots through
// the built plug-in: their host parameters reach the slot's objects whatever
// effect the slot shows, and the program chunk carries the records of the
// effects the slots show.
#include "support/SlotPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace
{
constexpr VstInt32 kEq1Wet = 564;
constexpr VstInt32 kFlanger1Wet = 584;
constexpr VstInt32 kGator1Wet = 593;
constexpr int kGatorType = 10;

class SlotEffectParameters : public testsupport::SlotPluginTest
{
protected:
    void setSlot0Type(int type) { setSlotType(0, type); }
};
} // namespace

TEST_F(SlotEffectParameters, TheDefaultProgramCarriesTheEqualiserOfSlot3AndTheFlangerOfSlot4)
{
    const std::vector<Record> records = programRecords();
    EXPECT_EQ(orders(records, "VEQ5"), std::multiset<int32_t>{3});
    EXPECT_EQ(orders(records, "VFL5"), std::multiset<int32_t>{4});
    EXPECT_TRUE(orders(records, "VGT5").empty());
}

TEST_F(SlotEffectParameters, WetTagsReachSlot0sObjectsWhateverTheSlotShows)
{
    // Slot 0 shows "Chorus 2": the values still land in the equaliser, the
    // flanger and the gator of slot 0, and show once the slot shows them.
    set(kEq1Wet, 0.37f);
    set(kFlanger1Wet, 0.62f);
    set(kGator1Wet, 0.15f);
    EXPECT_NEAR(get(kEq1Wet), 0.37f, 0.006f);
    EXPECT_NEAR(get(kFlanger1Wet), 0.62f, 0.006f);
    EXPECT_NEAR(get(kGator1Wet), 0.15f, 0.006f);

    setSlot0Type(7);
    std::vector<Record> records = programRecords();
    const Record* eq = find(records, "VEQ5", 0);
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(eq->payload.size(), 12u * 4u);
    EXPECT_EQ(parameterWord(*eq, 11), 37); // "Wet", parameter 11

    setSlot0Type(9);
    records = programRecords();
    const Record* flanger = find(records, "VFL5", 0);
    ASSERT_NE(flanger, nullptr);
    // Parameter 12 ("Wet") is the block's last word.
    EXPECT_EQ(lastWord(*flanger), 62);
    EXPECT_EQ(find(records, "VEQ5", 0), nullptr);
}

TEST_F(SlotEffectParameters, TheGatorsRecordTravelsOnlyWhileSlot0ShowsIt)
{
    set(kGator1Wet, 0.15f);
    EXPECT_TRUE(orders(programRecords(), "VGT5").empty());
    setSlot0Type(kGatorType);
    std::vector<Record> records = programRecords();
    EXPECT_EQ(orders(records, "VGT5"), std::multiset<int32_t>{0});
    const Record* gator = find(records, "VGT5", 0);
    ASSERT_NE(gator, nullptr);
    EXPECT_EQ(lastWord(*gator), 15); // "Wet", parameter 7
    setSlot0Type(12);
    EXPECT_TRUE(orders(programRecords(), "VGT5").empty());
}
