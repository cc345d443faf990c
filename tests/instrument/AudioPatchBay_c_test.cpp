/*
 * Checks how routes hand pairs of side buffers to rows of listening modules. A route without a
 * condition reaches its whole row as it is added, while one with a k range or a parameter test
 * waits for evaluate(k); refreshListener() serves a single module instead. The fixture registers
 * the rows before a test adds routes, because a bay without them stores nothing. The listeners log
 * their calls, so a test sees who was reached, with which k and which buffer.
 */
#include "instrument/AudioPatchBay_c.h"

#include "instrument/InBuffer2_c.h"
#include "core/Part_c.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Records the buffers handed over and answers a fixed parameter value.
class Listener : public Part_c
{
public:
    int value = 0;
    std::vector<int> calls; // -1 for the unconditional hand-over, else k
    InBuffer2_c* lastA = nullptr;

    int getInt(int, int) const override { return value; }
    void setPendingSideBuffers(InBuffer2_c* a, InBuffer2_c* b) override
    {
        Part_c::setPendingSideBuffers(a, b);
        calls.push_back(-1);
        lastA = a;
    }
    void setPendingSideBuffersFor(int k, InBuffer2_c* a, InBuffer2_c* b) override
    {
        Part_c::setPendingSideBuffersFor(k, a, b);
        calls.push_back(k);
        lastA = a;
    }
};

struct PatchBay : ::testing::Test
{
    // Row 0 has two listeners and row 1 has one, so a test can tell serving a row from serving one
    // module.
    Listener first, second, other;
    Part_c* row0[2] = {&first, &second};
    Part_c* row1[1] = {&other};
    AudioPatchBay_c::ListenerRow rows[2] = {{row0, 2}, {row1, 1}};
    AudioPatchBay_c bay{4, 4};
    InBuffer2_c busA, busB;

    void SetUp() override { bay.setListenerGroups(rows, 2); }
};

TEST_F(PatchBay, UnconditionalRouteFiresOnAdding)
{
    ASSERT_TRUE(bay.isValid());
    bay.addRoute("main", 0, -1, -1, &busA, &busB, nullptr, -1, -1);
    EXPECT_EQ(bay.getCount(AudioPatchBay_c::kUnconditional), 1);
    EXPECT_EQ(first.calls, std::vector<int>{-1});
    EXPECT_EQ(second.calls, std::vector<int>{-1});
    EXPECT_EQ(first.lastA, &busA);
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(PatchBay, ConditionalRouteFiresOnlyOnEvaluate)
{
    first.value = 3;
    bay.addRouteAnyRange("fx", 0, &busA, &busB, &first, 5, 3);
    EXPECT_TRUE(first.calls.empty());
    // The source answers 3, the value the route asks for, so its row is served with k = 2.
    bay.evaluate(2);
    EXPECT_EQ(first.calls, std::vector<int>{2});
    first.value = 4; // the parameter no longer matches
    bay.evaluate(2);
    EXPECT_EQ(first.calls.size(), 1u);
}

TEST_F(PatchBay, OverlappingDuplicatesAreStoredOnce)
{
    bay.addRoute("a", 1, 0, 3, &busA, nullptr, nullptr, -1, -1);
    // 2..5 overlaps the stored 0..3 on the same row and buffer, so it is dropped without widening
    // the first range. Had that become 0..5, the 4..7 route below would overlap too and the count
    // would stay at 1.
    bay.addRoute("a", 1, 2, 5, &busA, nullptr, nullptr, -1, -1);
    EXPECT_EQ(bay.getCount(AudioPatchBay_c::kConditional), 1);
    bay.addRoute("b", 1, 4, 7, &busA, nullptr, nullptr, -1, -1);
    EXPECT_EQ(bay.getCount(AudioPatchBay_c::kConditional), 2);
    bay.addRoute("c", 1, 0, 3, &busB, nullptr, nullptr, -1, -1); // other buffer
    bay.addRoute("d", 0, 0, 3, &busA, nullptr, nullptr, -1, -1); // other row
    EXPECT_EQ(bay.getCount(AudioPatchBay_c::kConditional), 4);
    bay.addRoute("e", 0, 8, 9, &busA, nullptr, nullptr, -1, -1); // full: dropped
    EXPECT_EQ(bay.getCount(AudioPatchBay_c::kConditional), 4);

    bay.evaluate(5); // only the 4..7 route holds
    EXPECT_EQ(other.calls, std::vector<int>{5});
}

TEST_F(PatchBay, RefreshListenerGivesTheFirstMatchingRouteToOneModule)
{
    bay.addRoute("low", 0, 0, 3, &busA, nullptr, nullptr, -1, -1);
    bay.addRoute("high", 0, 0, 7, &busB, nullptr, nullptr, -1, -1);
    // k = 5 lies outside 0..3 but inside 0..7, so the second route is the first match.
    bay.refreshListener(&second, 5);
    EXPECT_EQ(second.calls, std::vector<int>{5});
    EXPECT_EQ(second.lastA, &busB);
    EXPECT_TRUE(first.calls.empty());
    // Both routes hold at k = 1, so only the missing row membership keeps this module from being
    // called.
    bay.refreshListener(&other, 1); // not in row 0
    EXPECT_TRUE(other.calls.empty());
}

TEST(PatchBayInvalid, WithoutListenerGroupsNothingIsStored)
{
    AudioPatchBay_c bay(4, 4);
    InBuffer2_c bus;
    bay.addRoute("x", 0, -1, -1, &bus, nullptr, nullptr, -1, -1);
    EXPECT_EQ(bay.getCount(AudioPatchBay_c::kUnconditional), 0);
}

} // namespace
