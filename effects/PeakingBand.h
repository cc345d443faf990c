// One peaking (bell) band: the design from centre frequency, gain and Q, and
// the direct-form-I step that runs it. The master equaliser and the slots'
// parametric equaliser both build their bands here, so they sound alike.
//
// Design (cookbook bell): A = 10^(gain / 40), w = 2 pi min(f / rate, 1),
// alpha = sin(w) / (2 Q); b0 = 1 + alpha A, b1 = a1 = -2 cos w,
// b2 = 1 - alpha A, a2 = 1 - alpha / A, and 1 / a0 = 1 / (1 + alpha / A).
// f / rate and 1 / (2 Q) are single-precision products, everything else is
// double; samples enter and leave in single precision. At 0 dB the band is an
// identity to rounding.
#pragma once

#include <algorithm>
#include <cmath>

struct PeakingBand
{
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double invA0 = 1.0;
};

// The last two inputs and outputs of one band on one channel.
struct PeakingBandState
{
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
};

// frequencyHz and q > 0; rateReciprocal = 1 / sample rate.
inline PeakingBand designPeakingBand(float frequencyHz, float gainDb, float q, float rateReciprocal)
{
    constexpr double kTwoPi = 6.283185307179586;
    const double a = std::pow(10.0, static_cast<double>(gainDb) * 0.025);
    const float cycles = frequencyHz * rateReciprocal;
    const double w = kTwoPi * std::min(static_cast<double>(cycles), 1.0);
    const float halfOverQ = 1.0f / (2.0f * q);
    const double alpha = std::sin(w) * static_cast<double>(halfOverQ);
    const double cosTerm = -2.0 * std::cos(w);
    PeakingBand band;
    band.a1 = cosTerm;
    band.a2 = 1.0 - alpha / a;
    band.b0 = 1.0 + alpha * a;
    band.b1 = cosTerm;
    band.b2 = 1.0 - alpha * a;
    band.invA0 = 1.0 / (1.0 + alpha / a);
    return band;
}

inline float runPeakingBand(const PeakingBand& c, PeakingBandState& s, float in)
{
    const double x = in;
    const double y = (c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2) * c.invA0;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return static_cast<float>(y);
}
