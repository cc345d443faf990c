// The two flag sets: masks, single bits, numbers outside their range.
#include "shell/FlagSet128.h"
#include "shell/FlagSet32.h"

#include <gtest/gtest.h>

TEST(FlagSet32, BitsAndMasks)
{
    FlagSet32 flags;
    flags.setBitOn(20);
    flags.setBitOff(3);
    EXPECT_TRUE(flags.testBit(20));
    EXPECT_FALSE(flags.testBit(3));
    flags.setBit(35, true); // 35 mod 32
    EXPECT_TRUE(flags.testBit(3));
    EXPECT_TRUE(flags.testMask(0x8));
    // 0x100008 is bits 20 and 3, both set by now; 0x7 covers bits 0 to 2, none of them set.
    // Clearing 0x100000 then removes bit 20 and leaves 0x8.
    EXPECT_TRUE(flags.testMask(0x100008));
    EXPECT_FALSE(flags.testMask(0x7));
    flags.clearMask(0x100000);
    EXPECT_EQ(flags.bits(), 0x8u);
    flags.setMask(0x80000001u);
    EXPECT_TRUE(flags.testBit(31));
    EXPECT_TRUE(flags.testBit(0));
    flags.clear();
    EXPECT_EQ(flags.bits(), 0u);
}

TEST(FlagSet128, EachOfThe128BitsIsItsOwnAndOthersAreIgnored)
{
    FlagSet128 flags;
    // Both ends of the range and both sides of the borders at 32 and 64, where an error in
    // splitting the number into words would show.
    for (int n : {0, 31, 32, 63, 64, 127})
        flags.set(n);
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(flags.test(n), n == 0 || n == 31 || n == 32 || n == 63 || n == 64 || n == 127)
            << n;
    flags.set(128);
    flags.set(-1);
    // Numbers outside 0 to 127 read as unset even after set(); they are not wrapped as in
    // FlagSet32.
    EXPECT_FALSE(flags.test(128));
    EXPECT_FALSE(flags.test(-1));
    flags.unset(32);
    EXPECT_FALSE(flags.test(32));
    EXPECT_TRUE(flags.test(31));
    flags.clear();
    EXPECT_FALSE(flags.test(0));
    EXPECT_FALSE(flags.test(127));
}
