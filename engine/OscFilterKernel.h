// The oscillator's filter and output kernels: the LP+ stages, the resonant
// stage with its saturator, pan and the two route buses for one sample, with
// the filter states held in locals (or registers) across a stretch; two
// spread pairs' chains side by side. Included by the generator alone.
#pragma once

#include "engine/FloatVectors.h"
#include "engine/GenVeltrana_c.h"

#include <algorithm>

namespace osc
{
namespace
{

using namespace simd;

// The resonant stage's saturator.
inline double saturate(double x)
{
    return (1.0 / (0.38 * x * x + 1.11111111111) + 0.1) * x;
}

// The filter states and bus pointers of a pair, held in locals across a
// stretch: the bus writes cannot alias them. Without spread only the left
// chain runs.
template <bool kSpread> struct OutputState
{
    float lpLeft[4];
    float bandLeft, lowLeft;
    float* out[4];
};

// With spread both chains run side by side, left in lane 0 and right in
// lane 1 of one register: the same operations on each lane as two scalar
// chains, in half the instructions. The band state holds float values in
// double lanes, as the scalar chain widens them; the low state is held as
// the floats it is (lanes 0, 1): the right lane takes it as it stands, and
// its serial chain needs no conversion back.
template <> struct OutputState<true>
{
    Floats4 lp[4];
    Doubles2 band;
    Floats4 low;
    float* out[4];
};

template <bool kSpread, class P> inline OutputState<kSpread> loadOutputState(const P& p)
{
    OutputState<kSpread> st;
    for (int i = 0; i < 4; ++i)
    {
        if constexpr (kSpread)
            st.lp[i] = floats4(p.lpLeft[i], p.lpRight[i], 0.0f, 0.0f);
        else
            st.lpLeft[i] = p.lpLeft[i];
        st.out[i] = p.out[i];
    }
    if constexpr (kSpread)
    {
        st.band = doubles2(p.bandLeft, p.bandRight);
        st.low = floats4(p.lowLeft, p.lowRight, 0.0f, 0.0f);
    }
    else
    {
        st.bandLeft = p.bandLeft;
        st.lowLeft = p.lowLeft;
    }
    return st;
}

template <bool kSpread, class P> inline void storeOutputState(P& p, const OutputState<kSpread>& st)
{
    for (int i = 0; i < 4; ++i)
    {
        if constexpr (kSpread)
        {
            alignas(16) float v[4];
            storeAligned(v, st.lp[i]);
            p.lpLeft[i] = v[0];
            p.lpRight[i] = v[1];
        }
        else
        {
            p.lpLeft[i] = st.lpLeft[i];
        }
        p.out[i] = st.out[i];
    }
    if constexpr (kSpread)
    {
        alignas(16) double band[2];
        alignas(16) float low[4];
        storeAligned(band, st.band);
        storeAligned(low, st.low);
        p.bandLeft = static_cast<float>(band[0]);
        p.bandRight = static_cast<float>(band[1]);
        p.lowLeft = low[0];
        p.lowRight = low[1];
    }
    else
    {
        p.bandLeft = st.bandLeft;
        p.lowLeft = st.lowLeft;
    }
}

// The output stage's values, fixed for a stretch of fixed destinations.
struct OutputSettings
{
    bool lpRuns; // the LP+ stages run, with coefficient c
    float c;
    int firstStage; // first of the four LP+ stages that runs
    bool resonant;
    float resonanceAmount;
    float damping;
    float oscVolume;
    float h; // the cutoff with filter FM
    float filterRm;
    const float* resonantTable;
    // The same, widened once for the resonant stage's double arithmetic.
    double oscVolumeWide;
    double hWide;
    double qBase; // 0.5 filterRm + damping
};

// The resonant stage's saturator on both lanes: (1 / (0.38 x x + 1.11111111111) + 0.1) x.
inline Doubles2 saturate2(Doubles2 x)
{
    const Doubles2 y = doubles2(0.38) * x * x + doubles2(1.11111111111);
    return (doubles2(1.0) / y + doubles2(0.1)) * x;
}

// LP+ stages, resonant stage, pan and the two route buses for one sample of
// the oscillator's stereo sum t/u (t alone without spread), its voice-0
// sample s0 and unfiltered e0; g is the sample's output gain. Answers the
// filter output the routes take. Always inlined: as a call its state went
// through memory every sample and its settings were reloaded each time.
template <bool kSpread>
[[gnu::always_inline]] inline float outputSample(const OutputSettings& s, OutputState<kSpread>& st,
                                                 float t, float u, float s0, float e0,
                                                 float panValue, float g, float balance)
{
    float outLeft, outRight;
    float filterOut = s0;
    if constexpr (kSpread)
    {
        Floats4 x = floats2(t, u);
        if (s.lpRuns)
        {
            // Stages by constant index, entered at the first that runs, so
            // the states stay in registers across a stretch.
            const Floats4 c = floats4(s.c);
            auto stage = [&](int i)
            {
                st.lp[i] += (x - st.lp[i]) * c;
                x = st.lp[i];
            };
            switch (s.firstStage)
            {
            case 0:
                stage(0);
                [[fallthrough]];
            case 1:
                stage(1);
                [[fallthrough]];
            case 2:
                stage(2);
                [[fallthrough]];
            default:
                stage(3);
            }
        }
        const Floats4 gain = floats4(g);
        Floats4 out = x * gain;
        if (s.resonant)
        {
            const double e = static_cast<double>(e0) * s.oscVolumeWide;
            const double cut = std::clamp(s.hWide - 0.0032 * e, 0.0, 1.0);
            const Doubles2 fc = doubles2(s.resonantTable[static_cast<size_t>(cut * 2047.45)]);
            const Doubles2 q = doubles2(s.qBase + 0.15 * e);
            // The left input less the low state in double, the right one in
            // float, widened after.
            const Doubles2 lowWide = toDoubles(st.low);
            const Doubles2 inLow = withFirstLane(toDoubles(x - st.low), toDoubles(x) - lowWide);
            const Doubles2 hp = inLow - st.band * q;
            const Floats4 band = toFloats(saturate2(hp * fc + st.band));
            st.band = toDoubles(band);
            st.low = toFloats(lowWide + st.band * fc);
            // 1 - pan as 1 + (-pan): the same value.
            const Floats4 pan = floats4(1.0f) + floats4(-panValue, panValue, 0.0f, 0.0f);
            const Floats4 b = band * floats4(s.resonanceAmount);
            out += b * pan * gain;
            alignas(16) float lanes[4];
            storeAligned(lanes, b);
            filterOut = lanes[0] + lanes[1] + s0;
        }
        outLeft = firstLane(out);
        outRight = secondLane(out);
    }
    else
    {
        (void)u;
        if (s.lpRuns)
        {
            auto stage = [&](int i)
            {
                st.lpLeft[i] += (t - st.lpLeft[i]) * s.c;
                t = st.lpLeft[i];
            };
            switch (s.firstStage)
            {
            case 0:
                stage(0);
                [[fallthrough]];
            case 1:
                stage(1);
                [[fallthrough]];
            case 2:
                stage(2);
                [[fallthrough]];
            default:
                stage(3);
            }
        }
        outLeft = t * (1.0f - panValue) * g;
        outRight = t * (1.0f + panValue) * g;
        if (s.resonant)
        {
            const double e = static_cast<double>(e0) * s.oscVolumeWide;
            const double cut = std::clamp(s.hWide - 0.0032 * e, 0.0, 1.0);
            const double fc = s.resonantTable[static_cast<size_t>(cut * 2047.45)];
            const double q = s.qBase + 0.15 * e;
            const double hp = static_cast<double>(s0) - st.lowLeft - st.bandLeft * q;
            st.bandLeft = static_cast<float>(saturate(hp * fc + st.bandLeft));
            st.lowLeft = static_cast<float>(st.lowLeft + st.bandLeft * fc);
            const float bl = st.bandLeft * s.resonanceAmount;
            outLeft += bl * (1.0f - panValue) * g;
            outRight += bl * (1.0f + panValue) * g;
            filterOut = bl + bl + s0;
        }
    }
    const float w1 = 2.0f - balance;
    const float w2 = balance;
    *st.out[0]++ += w1 * outLeft;
    *st.out[1]++ += w1 * outRight;
    *st.out[2]++ += w2 * outLeft;
    *st.out[3]++ += w2 * outRight;
    return filterOut;
}

template <bool kFilterOn, class P>
inline OutputSettings outputSettings(const P& p, const float* dest, const float* lpTable,
                                     const float* resonantTable)
{
    OutputSettings s;
    s.h = p.cutoff + 0.4f * dest[GenVeltrana_c::kDestFilterFm];
    // The LP+ coefficient and whether it runs are fixed for the stretch.
    const float lpCut = p.lpOffset + s.h;
    s.lpRuns = kFilterOn && p.lpEnabled && lpCut < 1.0f;
    s.c = s.lpRuns ? lpTable[static_cast<size_t>(std::max(lpCut, 0.0f) * 2047.45f)] : 0.0f;
    s.firstStage = GenVeltrana_c::kRouteSlots - p.lpPoles;
    s.resonanceAmount = p.resonanceAmount;
    s.resonant = s.resonanceAmount > 0.01f;
    s.damping = p.damping;
    s.oscVolume = std::min(p.oscVolumeGain, 1.0f);
    s.filterRm = dest[GenVeltrana_c::kDestFilterRm];
    s.resonantTable = resonantTable;
    s.oscVolumeWide = s.oscVolume;
    s.hWide = s.h;
    s.qBase = 0.5 * s.filterRm + s.damping;
    return s;
}

// One pair's output stage in a joint loop: its settings for the tick, its
// gain and its per-sample values.
struct FilterLane
{
    OutputSettings settings;
    bool spread;
    float filterVolume;
    float lastFilter;
    const float* left;
    const float* right;
    const float* s0;
    const float* e0;
    const float* pan;
    const float* filterAmplitude;
    const float* balance;
};

template <bool kSpread>
[[gnu::always_inline]] inline void laneSample(FilterLane& lane, OutputState<kSpread>& st, int j,
                                              float level)
{
    const float g = lane.filterVolume * level * lane.filterAmplitude[j];
    lane.lastFilter =
        outputSample<kSpread>(lane.settings, st, lane.left[j], lane.right[j], lane.s0[j],
                              lane.e0[j], lane.pan[j], g, lane.balance[j]);
}

// One sample of a spread lane whose filter output is not asked for.
[[gnu::always_inline]] inline void sampleOf(const FilterLane& lane, OutputState<true>& st, int j,
                                            float level)
{
    const float g = lane.filterVolume * level * lane.filterAmplitude[j];
    outputSample<true>(lane.settings, st, lane.left[j], lane.right[j], lane.s0[j], lane.e0[j],
                       lane.pan[j], g, lane.balance[j]);
}

// Two spread lanes, samples from..to: their states in locals, both lanes'
// samples in one loop body, so that their serial chains overlap.
[[maybe_unused]] void spreadLanes(FilterLane* lanes, OutputState<true>* states, int from, int to,
                                  const float* levels)
{
    OutputState<true> first = states[0];
    OutputState<true> second = states[1];
    for (int j = from; j < to; ++j)
    {
        sampleOf(lanes[0], first, j, levels[j]);
        sampleOf(lanes[1], second, j, levels[j]);
    }
    states[0] = first;
    states[1] = second;
    // The filter output the routes take, of the last sample only: the
    // resonant state holds that sample's band values.
    for (int i = 0; i < 2; ++i)
    {
        const FilterLane& lane = lanes[i];
        float out = lane.s0[to - 1];
        if (lane.settings.resonant)
        {
            alignas(16) float b[4];
            storeAligned(b, toFloats(states[i].band) * floats4(lane.settings.resonanceAmount));
            out = b[0] + b[1] + lane.s0[to - 1];
        }
        lanes[i].lastFilter = out;
    }
}

// Four lanes with spread, resonance and the same LP+ stages can run in
// 256-bit registers: left and right of two pairs per register, two
// registers side by side. The same operations on every lane as one pair's
// two-lane chain.
[[maybe_unused]] bool uniformFour(const OutputSettings* settings)
{
    for (int i = 0; i < 4; ++i)
    {
        const OutputSettings& s = settings[i];
        const OutputSettings& s0 = settings[0];
        if (!s.resonant || s.lpRuns != s0.lpRuns || (s.lpRuns && s.firstStage != s0.firstStage))
            return false;
    }
    return true;
}

} // namespace
} // namespace osc
