/*
 * Checks division helpers that return a fixed large value, or divide by a second divisor, when the
 * first is zero or NaN.
 */
#include "services/SafeDivide.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

TEST(SafeDivide, FallbacksArePositiveFixedValues)
{
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const double nanD = std::numeric_limits<double>::quiet_NaN();
    // The sign of the numerator does not reach the fallback: -1 / 0 also gives +1e9.
    const struct
    {
        float a, b, expected;
    } floats[] = {
        {1, 0, 1e9f}, {1, -0.0f, 1e9f}, {1, nanF, 1e9f}, {-1, 0, 1e9f}, {6, -3, -2}, {1, 4, 0.25f},
    };
    for (const auto& c : floats)
        EXPECT_EQ(safeDivide(c.a, c.b), c.expected) << c.a << " / " << c.b;

    EXPECT_EQ(safeDivideDouble(1, 0), 999999999.9);
    EXPECT_EQ(safeDivideDouble(-1, -0.0), 999999999.9);
    EXPECT_EQ(safeDivideDouble(1, nanD), 999999999.9);
    EXPECT_EQ(safeDivideDouble(1, 8), 0.125);

    // Integer results are cut toward zero: -3.5 becomes -3.
    EXPECT_EQ(safeDivideInt(7, -2), -3);
    EXPECT_EQ(safeDivideInt(-7, 2), -3);
    EXPECT_EQ(safeDivideInt(-7, 0), 999999999);
    // The true quotient, 2147483648, is one above INT_MAX, so the result is held at INT_MAX.
    EXPECT_EQ(safeDivideInt(INT_MIN, -1), INT_MAX); // would trap

    EXPECT_EQ(safeDivideOr(1, 0, 4), 0.25f);
    EXPECT_EQ(safeDivideOr(1, nanF, -0.0f), 1e9f);
    EXPECT_EQ(safeDivideOr(1, 2, 0), 0.5f);
    EXPECT_EQ(safeDivideIntOr(9, 0, 2), 4);
    EXPECT_EQ(safeDivideIntOr(9, 3, 0), 3);
    EXPECT_EQ(safeDivideIntOr(9, 0, 0), 999999999);
}
