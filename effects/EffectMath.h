// Small numeric helpers the slot effects share: ring sizes, the two ring
// reads (interpolated and truncating), ring rebasing, the tap glide, the
// per-pass smoothing step, the polynomial powers that stand in
// for exp() in control ticks, and the logarithmic 20 Hz .. 20480 Hz scale that
// the filtering effects place their cutoffs on. Every step keeps the precision
// written here (float or double), so both architectures compute the same
// numbers.
#pragma once

#include "instrument/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The smallest power of two that is at least n, starting from 1 (1 for n <= 1).
// Capped at 2^30 so the doubling never overflows.
inline int nextPowerOfTwo(int n)
{
    int size = 1;
    while (size < n && size < (1 << 30))
        size <<= 1;
    return size;
}

// About 32^x (2^(5x)): the fifth power of a quartic fit of 2^x. Exactly 1 at
// 0, within 1.3 % for |x| <= 1 and 3.2 % for |x| <= 2, the range modulation
// inputs are clamped to.
inline double fastPow32(double x)
{
    const double p = (((0.0086594 * x + 0.0598705) * x + 0.2435245) * x + 0.6912518) * x + 1.0;
    const double p2 = p * p;
    return p2 * p2 * p;
}

// About 2^x: the fourth power of a cubic fit of 2^(x/4). Exactly 1 at 0,
// 2.0128 at 1, 8.113 at 3.
inline double fastPow2(double x)
{
    const double q =
        ((0.00082312050791077 * x + 0.0157739370387826) * x + 0.174502948013078) * x + 1.0;
    const double q2 = q * q;
    return q2 * q2;
}

// Linear read of a power-of-two ring at a fractional position; `mask` is the
// ring size - 1, so any position (negative ones too) wraps. Mixed in double,
// returned in float.
inline float readRingInterpolated(const float* buffer, double position, int mask)
{
    const int32_t i = fastFloor(position);
    const double f = position - static_cast<double>(i);
    const double a = buffer[i & mask];
    const double b = buffer[(i + 1) & mask];
    return static_cast<float>(a * (1.0 - f) + b * f);
}

// The sample at a fractional position of a power-of-two ring, the position
// cut towards zero, so a negative one leans on the next sample up. Mixed and
// returned in double.
inline double readRingTruncated(const float* buffer, double position, int mask)
{
    const int32_t k = fastTrunc(position);
    const double g = position - static_cast<double>(k);
    return (1.0 - g) * buffer[k & mask] + g * buffer[(k + 1) & mask];
}

// The speed of a delay tap following its target: a quarter to four times
// normal while it glides.
inline double tapGlide(double target, double position, double speed)
{
    return std::clamp(((target - position) * 0.125 + speed) * 0.5, 0.25, 4.0);
}

// One-pole step of 1 % towards the target, once per render pass.
inline float smoothTowards(float& state, float target)
{
    state = state + (target - state) * 0.01f;
    return state;
}

// Keeps a ring's ever-growing write index and its read positions small:
// past 128 ring lengths all of them move back by 126 lengths, which addresses
// the same samples through the mask.
template <class... Positions>
inline void rebaseRingPositions(int size, int& writeIndex, Positions&... positions)
{
    if (writeIndex > 128 * size)
    {
        const int shift = 126 * size;
        writeIndex -= shift;
        ((positions -= shift), ...);
    }
}

// A frequency on ten octaves from 20 Hz (0) through 640 Hz (0.5) to 20480 Hz
// (1). The logarithm is taken in float, the scaling in double.
inline float frequencyToPosition(float frequencyHz)
{
    const float ln = std::log(frequencyHz);
    return static_cast<float>((static_cast<double>(ln) - 6.461468176) * 0.144269504088895 + 0.5);
}

// The one-pole coefficient of a scale position t in 0..1: 0.03 at 0.5, about
// 0.968 at 1 and 0.00095 at 0 (five octaves either way).
inline float positionCoefficient(float t)
{
    return static_cast<float>(0.03 * fastPow32(2.0 * static_cast<double>(t) - 1.0));
}
