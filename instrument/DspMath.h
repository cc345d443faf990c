// Small math helpers shared by the oscillator, envelopes and effects, so that
// every user computes exactly the same numbers on both architectures.
//
// The fast roundings add 1.5 x 2^52 so that the FPU's round-to-nearest puts
// the integer into the low 32 bits of the double; the offset of 0.499999999999
// (not 0.5) turns that rounding into floor or truncation. They need IEEE
// doubles in SSE registers and no fast-math, which the build guarantees.
#pragma once

#include "platform/os/Rand15.h"

#include <cmath>
#include <cstdint>
#include <cstring>

inline float logFloat(float x)
{
    return std::log(x);
}

inline float powFloat(float x, float y)
{
    return std::pow(x, y);
}

// Each of these three returns the value held before the call.
inline double clampInPlace(double* value, double lo, double hi)
{
    const double old = *value;
    *value = old < lo ? lo : (old < hi ? old : hi);
    return old;
}

inline double raiseTo(double* value, double x)
{
    const double old = *value;
    if (x > old) *value = x;
    return old;
}

inline double lowerTo(double* value, double x)
{
    const double old = *value;
    if (x < old) *value = x;
    return old;
}

// log2(f / 640 Hz) / 10 + 0.5: 20 Hz maps to 0, 640 Hz to 0.5, 20480 Hz to 1.
inline double frequencyToUnit(float frequencyHz)
{
    return (std::log(static_cast<double>(frequencyHz)) - 6.461468176) * 0.144269504088895 + 0.5;
}

// About 2^(4x) for x in -1..1 (1/16 .. 16): the fourth power of a cubic
// approximation of 2^x, the curve of envelope segments and pitch modulation.
inline double fastExp2x4(double x)
{
    const double p =
        ((0.05362607007876781 * x + 0.2480732860777168) * x + 0.695218770961068) * x + 1.0;
    const double p2 = p * p;
    return p2 * p2;
}

// 0..32767, from the program's shared generator.
inline int randomInt()
{
    return os::rand15();
}

// Slope 1 at zero, saturating, with a linear leak of 0.1 x.
inline double softClip(double x)
{
    return x / (0.38 * x * x + 1.11111111111) + 0.1 * x;
}

// The same shape as softClip, saturating later.
inline double softClipWide(double x)
{
    return x / (0.042213778 * x * x + 1.11111111111) + 0.1 * x;
}

// On equal values this returns the second argument.
inline float minFloat(float a, float b)
{
    return a < b ? a : b;
}

namespace dspmath_detail
{
constexpr double kRoundingMagic = 6755399441055744.0; // 1.5 x 2^52
constexpr double kAlmostHalf = 0.499999999999;

inline int32_t lowWord(double rounded)
{
    uint64_t bits;
    std::memcpy(&bits, &rounded, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}
} // namespace dspmath_detail

// floor(x) for |x| < 2^31 under round-to-nearest.
inline int32_t fastFloor(double x)
{
    const double shifted = x + -dspmath_detail::kAlmostHalf;
    return dspmath_detail::lowWord(shifted + dspmath_detail::kRoundingMagic);
}

// Rounds toward zero for |x| < 2^31 under round-to-nearest.
inline int32_t fastTrunc(double x)
{
    const double shifted =
        x > 0.0 ? x - dspmath_detail::kAlmostHalf : x + dspmath_detail::kAlmostHalf;
    return dspmath_detail::lowWord(shifted + dspmath_detail::kRoundingMagic);
}

// x modulo 2048 keeping the sign of x: 0..2048 for positive x, -2048..0 for
// negative x.
inline double wrap2048(double x)
{
    const double turns = x * 0.00048828125;
    return (turns - std::trunc(turns)) * 2048.0;
}

inline float absFloat(float x)
{
    return x >= 0.0f ? x : -0.0f - x;
}
