/*
 * Checks a seeded 15-bit random generator in two ways: the exact sequence a seed gives, and the
 * spread of many draws. The generator's state is shared by its callers, so both tests seed it
 * before drawing.
 */
#include "platform/os/Rand15.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Rand15, SeedGivesOneSequenceAndFirstValuesMatchTheClassicRuntime)
{
    // The classic run-time library's rand, seeded with 1, starts like this.
    os::srand15(1);
    const std::vector<int> classic{41, 18467, 6334, 26500, 19169};
    for (int expected : classic)
        EXPECT_EQ(os::rand15(), expected);

    os::srand15(12345);
    std::vector<int> first(50);
    for (int& v : first)
        v = os::rand15();
    os::srand15(12345);
    for (int v : first)
        EXPECT_EQ(os::rand15(), v);
}

TEST(Rand15, CoversTheWhole15BitRangeEvenly)
{
    os::srand15(7);
    constexpr int kDraws = 200000;
    // Both start at the opposite extreme, so the first draw replaces them.
    int lowest = os::kRand15Max, highest = 0;
    double sum = 0;
    int buckets[8] = {};
    for (int i = 0; i < kDraws; ++i)
    {
        const int v = os::rand15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, os::kRand15Max);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
        // The shift keeps the top three of 15 bits, giving eight buckets of 4096 values; 5000
        // lands in bucket 1. Each bucket should hold 25000 draws, give or take 2500.
        ++buckets[v >> 12];
    }
    EXPECT_LT(lowest, 8);
    EXPECT_GT(highest, os::kRand15Max - 8);
    EXPECT_NEAR(sum / kDraws, os::kRand15Max / 2.0, 200.0);
    for (int count : buckets)
        EXPECT_NEAR(count, kDraws / 8, kDraws / 80);
}
