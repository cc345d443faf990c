// Filter-curve presets. Lowpass and highpass fall linearly (in dB per point)
// beyond the corner from -12 dB and approach it on the other side along the
// shoulder 40 log10(1 - 10^(e/40)) - 0.25 dB; the band-pass falls by growing
// steps up to its maximum; the notch deepens geometrically toward the centre;
// the comb is a stepped low cut plus six parabolic notches.
#include "engine/FilterCurveShaper.h"

#include <cmath>

namespace
{

// One twelfth, as an octave has twelve points: 24 dB per octave is 2 dB per point.
constexpr float kPointsPerOctave = 0.083333336f; // dB per point from dB per octave

float shoulder(float e)
{
    // e must stay below 0, since at 0 the logarithm's argument is 0. For e = -14 the result is
    // about -10.5 dB; for very negative e it tends to -0.25 dB.
    return 40.0f * std::log10(1.0f - std::pow(10.0f, e / 40.0f)) - 0.25f;
}

} // namespace

void FilterCurveShaper::add(int point, float db)
{
    if (point >= 0 && point < kPoints) curve_.addLevel(point, db);
}

void FilterCurveShaper::flat()
{
    for (int i = 0; i < kPoints; ++i)
        curve_.setLevel(i, 0.0f);
}

void FilterCurveShaper::lowpass(float slopeDbPerOctave)
{
    const float k = slopeDbPerOctave * kPointsPerOctave;
    for (int i = kCentre; i < kPoints; ++i)
        add(i, -12.0f - k * static_cast<float>(i - kCentre));
    // The shoulder covers 35 points, 119 down to 85; those below stay at 0 dB.
    for (int j = kCentre - 1; j >= kCentre - 35; --j)
        add(j, shoulder(-12.0f - k * static_cast<float>(kCentre - j)));
}

void FilterCurveShaper::highpass(float slopeDbPerOctave)
{
    const float k = slopeDbPerOctave * kPointsPerOctave;
    for (int i = kCentre; i >= 0; --i)
        add(i, -12.0f - k * static_cast<float>(kCentre - i));
    for (int j = kCentre + 1; j <= kCentre + 35; ++j)
        add(j, shoulder(-12.0f - k * static_cast<float>(j - kCentre)));
}

void FilterCurveShaper::bandpass(int maximumStep)
{
    float total = 0.0f;
    int step = 1;
    for (int i = kCentre; i < kPoints; ++i)
    {
        // The total grows by the step: with maximum 4 it runs -1, -3, -6, -10, -14, and from there
        // by 4 per point.
        total -= static_cast<float>(step);
        add(i, total);
        add(kPoints - 1 - i, total);
        if (step != maximumStep) ++step;
    }
}

void FilterCurveShaper::notch(float factor)
{
    float depth = 0.0f;
    float step = 0.125f;
    float growth = 1.015f;
    // Works inward from both sides, points 102 and 138 first, 119 and 121 last. The growth factor
    // itself grows, so the notch steepens toward the centre.
    for (int s = 1; s <= 18; ++s)
    {
        depth -= step;
        step *= growth;
        growth *= 1.0325f;
        add(kCentre - 19 + s, factor * depth);
        add(kCentre + 19 - s, factor * depth);
    }
    // The centre has no mirror point and is added once, outside the loop.
    depth -= step;
    add(kCentre, factor * depth);
}

void FilterCurveShaper::comb(int depth)
{
    const float notchDb = -8.0f * static_cast<float>(depth);
    // Each pass adds the same low cut again: depth 12 makes two passes, so points 114, 113 and 112
    // get -2, -6 and -12 dB.
    for (int pass = 0; pass < depth / 6; ++pass)
    {
        float total = 0.0f;
        int step = 1;
        for (int j = kCentre - 6; j >= 0; --j)
        {
            total -= static_cast<float>(step);
            add(j, total);
            ++step;
        }
    }
    struct Notch
    {
        int offset;
        int halfWidth;
    };
    // Offsets are points above the centre. Neighbouring notches share their edge point, as 132 +
    // 16 and 156 - 8 are both 148, and there the two amounts add up.
    static constexpr Notch kNotches[] = {{12, 16}, {36, 8}, {48, 4}, {54, 2}, {57, 1}, {59, 1}};
    for (const Notch& n : kNotches)
    {
        const int z = kCentre + n.offset;
        const int w = n.halfWidth;
        for (int s = 1; s <= w; ++s)
        {
            // Dividing by w + 1 keeps x below 1 on the flanks, so the full depth falls only on z.
            // With w = 1, x is 0.5 and the flank gets a quarter: -24 dB of -96.
            const float x = static_cast<float>(s) / static_cast<float>(w + 1);
            add(z - w - 1 + s, notchDb * x * x);
            add(z + w + 1 - s, notchDb * x * x);
        }
        add(z, notchDb);
    }
}

const LevelArray_c& FilterCurveShaper::build(int preset)
{
    // The shapes only add to the curve, so it must be cleared first. The returned reference is to
    // this same curve, which the next build overwrites.
    flat();
    switch (preset)
    {
    case 1:
        lowpass(30.0f);
        break;
    case 2:
        lowpass(12.0f);
        break;
    case 3:
        lowpass(24.0f);
        break;
    case 4:
        highpass(30.0f);
        break;
    case 5:
        highpass(12.0f);
        break;
    case 6:
        highpass(24.0f);
        break;
    case 7:
        bandpass(1);
        break;
    case 8:
        bandpass(2);
        break;
    case 9:
        bandpass(4);
        break;
    case 10:
        notch(1.0f);
        break;
    case 11:
        notch(2.0f);
        break;
    case 12:
        comb(12);
        break;
    case 13:
        comb(24);
        break;
    default:
        break;
    }
    return curve_;
}
