// Division that never traps and never gives an infinity: the guard of the
// DSP, modulation, tuning and display code. A zero divisor (either sign) or
// a divisor that is not a number gives a large positive fixed value,
// whatever the sign of the dividend.
#pragma once

#include <climits>
#include <cmath>

constexpr float kSafeDivideFallback = 1e9f;
constexpr double kSafeDivideDoubleFallback = 999999999.9;
constexpr int kSafeDivideIntFallback = 999999999;

inline bool isUsableDivisor(float b)
{
    return b != 0.0f && !std::isnan(b);
}

inline float safeDivide(float a, float b)
{
    return isUsableDivisor(b) ? a / b : kSafeDivideFallback;
}

inline double safeDivideDouble(double a, double b)
{
    return b != 0.0 && !std::isnan(b) ? a / b : kSafeDivideDoubleFallback;
}

// Truncates toward zero. The one quotient outside the int range (INT_MIN by
// -1), which traps the processor, saturates to INT_MAX.
inline int safeDivideInt(int a, int b)
{
    if (b == 0) return kSafeDivideIntFallback;
    if (b == -1 && a == INT_MIN) return INT_MAX;
    return a / b;
}

// a / b, else a / c, else the fallback.
inline float safeDivideOr(float a, float b, float c)
{
    if (isUsableDivisor(b)) return a / b;
    return isUsableDivisor(c) ? a / c : kSafeDivideFallback;
}

inline int safeDivideIntOr(int a, int b, int c)
{
    return safeDivideInt(a, b != 0 ? b : c);
}
