// DelayRing: the channels of one block stay apart through the mask, clearing
// reaches every channel, a rebase keeps every read, and a block that cannot
// be had leaves an empty ring.
#include "effects/DelayRing.h"

#include <gtest/gtest.h>

#include <climits>

TEST(DelayRing, ChannelsWrapWithinThemselvesAndClearTogether)
{
    struct Case
    {
        int size;
        int channels;
    };
    for (const Case c : {Case{8, 1}, Case{16, 2}, Case{64, 4}})
    {
        DelayRing ring;
        ASSERT_TRUE(ring.allocate(c.size, c.channels));
        EXPECT_EQ(ring.size(), c.size);
        // Indices past either end of a channel land inside it, never in a
        // neighbour.
        for (int k = 0; k < c.channels; ++k)
        {
            ring.write(k, -1, 10.0f * (k + 1));
            ring.write(k, c.size * 3 + 2, 20.0f * (k + 1));
        }
        for (int k = 0; k < c.channels; ++k)
        {
            EXPECT_EQ(ring.channel(k)[c.size - 1], 10.0f * (k + 1)) << c.size << " " << k;
            EXPECT_EQ(ring.channel(k)[2], 20.0f * (k + 1)) << c.size << " " << k;
            EXPECT_FLOAT_EQ(ring.readInterpolated(k, -0.5), 5.0f * (k + 1)) << c.size << " " << k;
            EXPECT_DOUBLE_EQ(ring.readTruncated(k, 2.0), 20.0 * (k + 1)) << c.size << " " << k;
            // Cut towards zero, -1.5 weighs the samples at -1 and 0 by 1.5
            // and -0.5; the interpolated read mixes -2 and -1 instead.
            EXPECT_DOUBLE_EQ(ring.readTruncated(k, -1.5), 15.0 * (k + 1)) << c.size << " " << k;
            EXPECT_FLOAT_EQ(ring.readInterpolated(k, -1.5), 5.0f * (k + 1)) << c.size << " " << k;
            int written = 0;
            for (int i = 0; i < c.size; ++i)
                written += ring.channel(k)[i] != 0.0f;
            EXPECT_EQ(written, 2) << c.size << " " << k;
        }
        ring.clear();
        for (int i = 0; i < c.size * c.channels; ++i)
            ASSERT_EQ(ring.channel(0)[i], 0.0f) << c.size << " " << i;
    }
}

TEST(DelayRing, RebaseKeepsEveryReadPosition)
{
    const int size = 32;
    DelayRing ring;
    ASSERT_TRUE(ring.allocate(size, 2));
    for (int i = 0; i < size; ++i)
    {
        ring.write(0, i, static_cast<float>(i * i));
        ring.write(1, i, static_cast<float>(-i));
    }
    int write = 128 * size + 5;
    double a = write - 3.25, b = write - 17.5, c = write - 30.75;
    const float before[3] = {ring.readInterpolated(0, a), ring.readInterpolated(1, b),
                             ring.readInterpolated(0, c)};
    ring.rebase(write, a, b, c);
    EXPECT_EQ(write, 2 * size + 5);
    EXPECT_FLOAT_EQ(ring.readInterpolated(0, a), before[0]);
    EXPECT_FLOAT_EQ(ring.readInterpolated(1, b), before[1]);
    EXPECT_FLOAT_EQ(ring.readInterpolated(0, c), before[2]);
}

TEST(DelayRing, ABlockThatCannotBeHadLeavesNoRing)
{
    DelayRing ring;
    ASSERT_TRUE(ring.allocate(1024, 2));
    // The sample count does not fit an int: refused, and the old block is gone.
    EXPECT_FALSE(ring.allocate(1 << 30, 4));
    EXPECT_FALSE(ring.holds());
    EXPECT_EQ(ring.size(), 0);
    ring.clear(); // nothing to clear, no fault
    ASSERT_TRUE(ring.allocate(16));
    ring.release();
    EXPECT_FALSE(ring.holds());
    EXPECT_EQ(ring.size(), 0);
}
