// The fast math helpers: exact rounding results, the wrap's sign rule, and
// the curves' anchor points.
#include "instrument/DspMath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(DspMath, FastFloorAndTrunc)
{
    struct Case
    {
        double x;
        int floor, trunc;
    };
    const Case cases[] = {
        {2.0, 2, 2},
        {2.9, 2, 2},
        {-0.5, -1, 0},
        {-2.9, -3, -2},
        {0.0, 0, 0},
        {-2.0, -2, -2},
        {1e-9, 0, 0},
        {-1e-9, -1, 0},
        {1000000.75, 1000000, 1000000},
        {-2147483647.5, -2147483648, -2147483647},
        {2147483647.25, 2147483647, 2147483647},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(fastFloor(c.x), c.floor) << c.x;
        EXPECT_EQ(fastTrunc(c.x), c.trunc) << c.x;
    }
}

// The result keeps the sign of the input, as fmod does: 5000 - 2 * 2048 = 904, and -1 stays -1
// where a bit mask would give 2047.
TEST(DspMath, Wrap2048KeepsTheSign)
{
    EXPECT_DOUBLE_EQ(wrap2048(5000.0), 904.0);
    EXPECT_DOUBLE_EQ(wrap2048(-5000.0), -904.0);
    EXPECT_DOUBLE_EQ(wrap2048(2047.5), 2047.5);
    EXPECT_DOUBLE_EQ(wrap2048(4096.0), 0.0);
    EXPECT_DOUBLE_EQ(wrap2048(-1.0), -1.0);
}

// The scale is logarithmic with ten octaves from 20 to 20480, so an octave is 0.1 and 640, five
// octaves up, is the middle.
TEST(DspMath, FrequencyToUnitAnchors)
{
    EXPECT_NEAR(frequencyToUnit(640.0f), 0.5, 1e-9);
    EXPECT_NEAR(frequencyToUnit(20480.0f), 1.0, 1e-9);
    EXPECT_NEAR(frequencyToUnit(20.0f), 0.0, 1e-9);
    EXPECT_NEAR(frequencyToUnit(1280.0f) - frequencyToUnit(640.0f), 0.1, 1e-12);
}

TEST(DspMath, FastExp2x4FollowsTwoToTheFourX)
{
    EXPECT_DOUBLE_EQ(fastExp2x4(0.0), 1.0);
    for (double x = -1.0; x <= 1.0; x += 0.125)
    {
        // The error is measured as a ratio, because the values run from 1/16 to 16 and a fixed
        // tolerance would be too loose at the low end.
        const double exact = std::exp2(4.0 * x);
        EXPECT_NEAR(fastExp2x4(x) / exact, 1.0, 0.01) << x;
    }
    // Monotonic over the callers' range.
    double previous = 0.0;
    // 1/64 is exact in binary, so the loop does reach 1.0.
    for (double x = -1.0; x <= 1.0; x += 1.0 / 64)
    {
        EXPECT_GT(fastExp2x4(x), previous);
        previous = fastExp2x4(x);
    }
}

TEST(DspMath, SoftClipShapes)
{
    const double h = 1e-6;
    // The central difference shows a slope of 1 at zero: quiet signals pass unchanged.
    EXPECT_NEAR((softClip(h) - softClip(-h)) / (2 * h), 1.0, 1e-6);
    EXPECT_NEAR((softClipWide(h) - softClipWide(-h)) / (2 * h), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(softClip(-3.0), -softClip(3.0));
    // The wide curve saturates later: at 3 it stays closer to the input.
    EXPECT_GT(softClipWide(3.0), softClip(3.0));
    // Far out only the 0.1 x leak remains.
    EXPECT_NEAR(softClip(1e6) / 1e6, 0.1, 1e-6);
}

TEST(DspMath, InPlaceHelpersReturnTheOldValue)
{
    double v = 5.0;
    EXPECT_EQ(clampInPlace(&v, 0.0, 1.0), 5.0);
    EXPECT_EQ(v, 1.0);
    v = -2.0;
    clampInPlace(&v, 0.0, 1.0);
    EXPECT_EQ(v, 0.0);
    v = 0.5;
    clampInPlace(&v, 0.0, 1.0);
    EXPECT_EQ(v, 0.5);

    v = 1.0;
    // raiseTo() and lowerTo() move the value in one direction only; a limit already met leaves it
    // alone.
    EXPECT_EQ(raiseTo(&v, 3.0), 1.0);
    EXPECT_EQ(v, 3.0);
    raiseTo(&v, 2.0);
    EXPECT_EQ(v, 3.0);
    EXPECT_EQ(lowerTo(&v, 2.0), 3.0);
    EXPECT_EQ(v, 2.0);
    lowerTo(&v, 4.0);
    EXPECT_EQ(v, 2.0);
}

TEST(DspMath, MinAndAbsFloat)
{
    const float zero = 0.0f, negZero = -0.0f;
    // The two zeros compare equal, so only the sign bit tells which argument was returned.
    EXPECT_TRUE(std::signbit(minFloat(zero, negZero))); // equal: the second
    EXPECT_FALSE(std::signbit(minFloat(negZero, zero)));
    EXPECT_EQ(minFloat(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(absFloat(-3.5f), 3.5f);
    EXPECT_NEAR(logFloat(std::exp(1.0f)), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(powFloat(2.0f, 10.0f), 1024.0f);
}

TEST(DspMath, RandomIntFollowsTheSharedGenerator)
{
    os::srand15(7);
    // The two initialisers run in order, so a is the first draw and b the second. After reseeding,
    // rand15() must repeat them unscaled.
    const int a = randomInt(), b = randomInt();
    os::srand15(7);
    EXPECT_EQ(os::rand15(), a);
    EXPECT_EQ(os::rand15(), b);
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 32767);
}
