// The effects' shared helpers at the points their users rely on.
#include "effects/EffectMath.h"

#include <gtest/gtest.h>

TEST(EffectMath, RingSizesArePowersOfTwoFromOne)
{
    const struct
    {
        int n, size;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {787, 1024}, {1024, 1024}, {1025, 2048}};
    // Zero and negative sizes still give a ring of one sample, and an exact power such as 1024 is
    // not doubled.
    for (const auto& c : cases)
        EXPECT_EQ(nextPowerOfTwo(c.n), c.size) << c.n;
}

TEST(EffectMath, PolynomialPowersMeetTheirCurves)
{
    // The zero tolerance at x = 0 demands exactly 1, so an unmodulated control is not scaled at
    // all.
    const struct
    {
        double (*f)(double);
        double x, expected, tolerance;
    } cases[] = {
        {fastPow32, 0.0, 1.0, 0.0},         {fastPow32, 1.0, 32.2654, 1e-4},
        {fastPow32, 2.0, 991.29, 1e-2},     {fastPow32, -1.0, 0.03158, 1e-5},
        {fastPow32, -2.0, 0.0009998, 1e-7}, {fastPow2, 0.0, 1.0, 0.0},
        {fastPow2, 1.0, 2.0128, 1e-4},      {fastPow2, 3.0, 8.113, 1e-3},
        {fastPow2, -3.0, 0.12638, 1e-5},    {fastPow2, -1.0, 0.4989, 1e-4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.f(c.x), c.expected, c.tolerance) << c.x;
    // Within 3.2 % of 32^x over the modulation range.
    for (double x = -2.0; x <= 2.0; x += 0.125)
        EXPECT_NEAR(fastPow32(x) / std::pow(32.0, x), 1.0, 0.032) << x;
}

TEST(EffectMath, RingReadsInterpolateAndWrapThroughTheMask)
{
    // Neighbouring values differ where the reads fall, so a wrong index shows. At 3.25 the result
    // is 1 + 0.25 * (2 - 1) = 1.25.
    float ring[8] = {8, 0, 0, 1, 2, 0, 0, 4};
    EXPECT_FLOAT_EQ(readRingInterpolated(ring, 3.25, 7), 1.25f);
    EXPECT_FLOAT_EQ(readRingInterpolated(ring, 3.0, 7), 1.0f);
    // The position has to be rounded down to -1, which the mask turns into 7. Rounding towards
    // zero would start at index 0. The result is halfway between 4 and 8.
    EXPECT_FLOAT_EQ(readRingInterpolated(ring, -0.5, 7), 6.0f); // indices 7 and 0
    EXPECT_FLOAT_EQ(readRingInterpolated(ring, 7.5, 7), 6.0f);  // the same pair from above
    EXPECT_FLOAT_EQ(readRingInterpolated(ring, 8.0 * 1000 + 3.5, 7), 1.5f);
}

TEST(EffectMath, RebasedPositionsAddressTheSameSamples)
{
    const int size = 16;
    float ring[size];
    for (int i = 0; i < size; ++i)
        ring[i] = static_cast<float>(i * i);
    // 2051, with the reads at 2045.75 and 2041.25, which are ring indices 13.75 and 9.25. The
    // squares in the ring make each pair of neighbours distinct.
    int write = 128 * size + 3;
    double left = write - 5.25;
    double right = write - 9.75;
    const float beforeL = readRingInterpolated(ring, left, size - 1);
    const float beforeR = readRingInterpolated(ring, right, size - 1);
    const int beforeW = write & (size - 1);
    rebaseRingPositions(size, write, left, right);
    // All three positions drop by 126 * 16 = 2016, a whole number of turns, so the masked indices
    // and the fractions survive: left becomes 29.75, again index 13.75.
    EXPECT_EQ(write, 2 * size + 3);
    EXPECT_EQ(write & (size - 1), beforeW);
    EXPECT_FLOAT_EQ(readRingInterpolated(ring, left, size - 1), beforeL);
    EXPECT_FLOAT_EQ(readRingInterpolated(ring, right, size - 1), beforeR);
    rebaseRingPositions(size, write, left, right); // small indices stay
    EXPECT_EQ(write, 2 * size + 3);
}

TEST(EffectMath, SmoothingMovesOnePercentPerStep)
{
    float state = 0.0f;
    EXPECT_FLOAT_EQ(smoothTowards(state, 1.0f), 0.01f);
    // 458 more steps after the one above, 459 in all.
    for (int i = 1; i < 459; ++i)
        smoothTowards(state, 1.0f);
    EXPECT_NEAR(state, 0.99, 0.001); // 1 - 0.99^459
}

TEST(EffectMath, FrequencyScaleAndCoefficients)
{
    EXPECT_NEAR(frequencyToPosition(20.0f), 0.0f, 1e-6);
    // The scale is logarithmic over ten octaves from 20 Hz: 640 is 20 * 2^5, so five tenths.
    EXPECT_NEAR(frequencyToPosition(640.0f), 0.5f, 1e-6);
    EXPECT_NEAR(frequencyToPosition(20480.0f), 1.0f, 1e-6);
    EXPECT_NEAR(frequencyToPosition(1280.0f) - frequencyToPosition(640.0f), 0.1f,
                1e-6); // an octave
    // The ends are 0.03 times the fastPow32 values at -1 and 1 checked above, 0.03158 and 32.2654.
    // The top one stays below 1.
    EXPECT_NEAR(positionCoefficient(0.0f), 0.00094749f, 1e-8);
    EXPECT_NEAR(positionCoefficient(0.5f), 0.03f, 1e-7);
    EXPECT_NEAR(positionCoefficient(1.0f), 0.96796f, 1e-5);
}
