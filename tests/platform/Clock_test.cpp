/*
 * Checks signed millisecond differences across the 32-bit wrap: 0xFFFFFFFB lies 5 below it, so 5
 * is 10 later.
 */
#include "platform/os/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, DifferenceIsSignedAcrossTheWrap)
{
    EXPECT_EQ(os::msDifference(5u, 0xFFFFFFFBu), 10);
    EXPECT_EQ(os::msDifference(0xFFFFFFFBu, 5u), -10);
    const uint32_t before = os::milliseconds();
    os::sleepMs(20);
    EXPECT_GE(os::msDifference(os::milliseconds(), before), 19);
}
