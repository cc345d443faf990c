// The output stages of four spread pairs at once in 256-bit registers,
// built for AVX2: left and right of two pairs per register, each lane taking
// the same operations as one pair's two-lane chain. Included by the generator
// alone, called after the CPU check.
#pragma once

#include "engine/FloatVectors.h"
#include "engine/OscFilterKernel.h"
#include "engine/OscWide.h"

#include <type_traits>

namespace osc
{
namespace
{

using namespace simd;

#ifdef VELTRANA_WIDE_READS

// A setting of the four pairs in their left and right lanes.
[[gnu::always_inline]] VELTRANA_WIDE inline Floats8 pairLanes(const OutputSettings* s,
                                                              float OutputSettings::*field)
{
    const float a = s[0].*field, b = s[1].*field, c = s[2].*field, d = s[3].*field;
    return floats8(a, a, b, b, c, c, d, d);
}

// Four floats from a in the low half, four from b in the high half.
[[gnu::always_inline]] VELTRANA_WIDE inline Floats8 halves(const float* a, const float* b)
{
    return join(loadFloats4(a), loadFloats4(b));
}

// The resonant stage of two pairs (left and right of each): inLow is the
// input less the low state, the left lanes in double, the right lanes in
// float and widened after; the low state as floats, as OutputState holds it.
[[gnu::always_inline]] VELTRANA_WIDE inline Floats4
resonantTwo(Floats4 x, Doubles4& band, Floats4& low, Doubles4 fc, Doubles4 q)
{
    const Doubles4 lowWide = toDoubles4(low);
    const Doubles4 inLow = evenOdd(toDoubles4(x) - lowWide, toDoubles4(x - low));
    const Doubles4 hp = inLow - band * q;
    const Doubles4 v = hp * fc + band;
    const Doubles4 y = doubles4(0.38) * v * v + doubles4(1.11111111111);
    const Doubles4 sat = (doubles4(1.0) / y + doubles4(0.1)) * v;
    const Floats4 bandFloat = toFloats(sat);
    band = toDoubles4(bandFloat);
    low = toFloats(lowWide + band * fc);
    return bandFloat;
}

// The rows of a pass's four-pair stage: what no filter state feeds, worked
// out four samples at a time ahead of the serial chain, in the order it
// reads them (per sample the input, gain and pan weights of the four pairs
// in left and right lanes, the resonant coefficient and damping of pairs 0,
// 1 and of pairs 2, 3), and each row's outputs (left and right of the four
// pairs).
struct FourRows
{
    static constexpr int kRows = GenVeltrana_c::kTickSamples * 4;
    alignas(32) float inputs[kRows][8];
    alignas(32) float gains[kRows][8];
    alignas(32) float panWeights[kRows][8];
    alignas(32) double fc01[kRows][4], fc23[kRows][4], q01[kRows][4], q23[kRows][4];
    alignas(32) float mixed[kRows][8];
};

// What the rows are made from: the lanes and tick settings of samples
// from..from + n, each pair's volume, and the pan weights' lane pattern.
struct FourRowInputs
{
    const FilterLane* lanes;
    const OutputSettings (*settings)[4];
    const float* levels;
    int from, n;
    Floats8 volume02, volume13, one, leftSign;
};

// Rows i..i + 3, or those from i to the end. This and the bus writes are
// inlined into the chain: as calls they saved and reloaded every value the
// chain's loop holds, every four rows.
[[gnu::always_inline]] VELTRANA_WIDE inline void prepareRows(FourRows& rows,
                                                             const FourRowInputs& in, int i)
{
    constexpr int kTick = GenVeltrana_c::kTickSamples;
    auto& inputs = rows.inputs;
    auto& gains = rows.gains;
    auto& panWeights = rows.panWeights;
    auto& fc01 = rows.fc01;
    auto& fc23 = rows.fc23;
    auto& q01 = rows.q01;
    auto& q23 = rows.q23;
    const FilterLane* lanes = in.lanes;
    const OutputSettings(*settings)[4] = in.settings;
    const float* levels = in.levels;
    const int from = in.from;
    const int n = in.n;
    const Floats8 volume02 = in.volume02, volume13 = in.volume13, one = in.one,
                  leftSign = in.leftSign;
    if (i + 4 > n)
    {
        for (; i < n; ++i)
        {
            const int j = from + i;
            for (int p = 0; p < 4; ++p)
            {
                const FilterLane& lane = lanes[p];
                const OutputSettings& s = settings[j / kTick][p];
                inputs[i][2 * p] = lane.left[j];
                inputs[i][2 * p + 1] = lane.right[j];
                gains[i][2 * p] = gains[i][2 * p + 1] =
                    lane.filterVolume * levels[j] * lane.filterAmplitude[j];
                panWeights[i][2 * p] = 1.0f + -lane.pan[j];
                panWeights[i][2 * p + 1] = 1.0f + lane.pan[j];
                const double e = static_cast<double>(lane.e0[j]) * s.oscVolumeWide;
                const double cut = std::clamp(s.hWide - 0.0032 * e, 0.0, 1.0);
                double* fc = p < 2 ? fc01[i] + 2 * p : fc23[i] + 2 * (p - 2);
                double* q = p < 2 ? q01[i] + 2 * p : q23[i] + 2 * (p - 2);
                fc[0] = fc[1] = s.resonantTable[static_cast<size_t>(cut * 2047.45)];
                q[0] = q[1] = s.qBase + 0.15 * e;
            }
        }
        return;
    }
    const int j = from + i;
    // Pairs 0 and 2 in the low and high half of one register, 1 and 3 of another.
    {
        const Floats8 l02 = halves(lanes[0].left + j, lanes[2].left + j);
        const Floats8 r02 = halves(lanes[0].right + j, lanes[2].right + j);
        const Floats8 l13 = halves(lanes[1].left + j, lanes[3].left + j);
        const Floats8 r13 = halves(lanes[1].right + j, lanes[3].right + j);
        const Floats8 lo02 = interleaveLow(l02, r02), hi02 = interleaveHigh(l02, r02);
        const Floats8 lo13 = interleaveLow(l13, r13), hi13 = interleaveHigh(l13, r13);
        storeAligned(inputs[i], lowHalves(lo02, lo13));
        storeAligned(inputs[i + 1], highHalves(lo02, lo13));
        storeAligned(inputs[i + 2], lowHalves(hi02, hi13));
        storeAligned(inputs[i + 3], highHalves(hi02, hi13));
    }
    {
        const Floats8 level = broadcastFour(levels + j);
        const Floats8 g02 =
            volume02 * level * halves(lanes[0].filterAmplitude + j, lanes[2].filterAmplitude + j);
        const Floats8 g13 =
            volume13 * level * halves(lanes[1].filterAmplitude + j, lanes[3].filterAmplitude + j);
        const Floats8 lo = interleaveLow(g02, g13), hi = interleaveHigh(g02, g13);
        storeAligned(gains[i], eachTwiceLow(lo));
        storeAligned(gains[i + 1], eachTwiceHigh(lo));
        storeAligned(gains[i + 2], eachTwiceLow(hi));
        storeAligned(gains[i + 3], eachTwiceHigh(hi));
    }
    {
        const Floats8 p02 = halves(lanes[0].pan + j, lanes[2].pan + j);
        const Floats8 p13 = halves(lanes[1].pan + j, lanes[3].pan + j);
        const Floats8 lo = interleaveLow(p02, p13), hi = interleaveHigh(p02, p13);
        // 1 - pan as 1 + (-pan): the same value.
        auto weights = [&](Floats8 v) VELTRANA_WIDE { return one + flipSigns(v, leftSign); };
        storeAligned(panWeights[i], weights(eachTwiceLow(lo)));
        storeAligned(panWeights[i + 1], weights(eachTwiceHigh(lo)));
        storeAligned(panWeights[i + 2], weights(eachTwiceLow(hi)));
        storeAligned(panWeights[i + 3], weights(eachTwiceHigh(hi)));
    }
    Doubles4 fc[4], q[4];
    for (int p = 0; p < 4; ++p)
    {
        const OutputSettings& s = settings[j / kTick][p];
        const Doubles4 e = toDoubles4(loadFloats4(lanes[p].e0 + j)) * doubles4(s.oscVolumeWide);
        // Clamped to 0..1 as std::clamp does (a -0 gives the same index).
        const Doubles4 cut =
            min(max(doubles4(s.hWide) - doubles4(0.0032) * e, doubles4(0.0)), doubles4(1.0));
        const Ints4 index = truncate(cut * doubles4(2047.45));
        fc[p] = toDoubles4(gatherFloats(s.resonantTable, index));
        q[p] = doubles4(s.qBase) + doubles4(0.15) * e;
    }
    // Samples 0 and 2 of the group from the low lanes, 1 and 3 from the high ones.
    auto pairRows = [&](const Doubles4* v, int a, double(*out)[4]) VELTRANA_WIDE
    {
        const Doubles4 evenA = interleaveLow(v[a], v[a]), evenB = interleaveLow(v[a + 1], v[a + 1]);
        const Doubles4 oddA = interleaveHigh(v[a], v[a]), oddB = interleaveHigh(v[a + 1], v[a + 1]);
        storeAligned(out[i], joinLows(evenA, evenB));
        storeAligned(out[i + 1], joinLows(oddA, oddB));
        storeAligned(out[i + 2], joinHighs(evenA, evenB));
        storeAligned(out[i + 3], joinHighs(oddA, oddB));
    };
    pairRows(fc, 0, fc01);
    pairRows(fc, 2, fc23);
    pairRows(q, 0, q01);
    pairRows(q, 2, q23);
}

// The bus writes of rows i..i + 3 (or to the end), four samples at a time:
// each bus element still takes its additions pair by pair, bus 1 before
// bus 2, as sample by sample.
[[gnu::always_inline]] VELTRANA_WIDE inline void writeRows(const FourRows& rows,
                                                           const FilterLane* lanes,
                                                           const OutputState<true>* states,
                                                           int from, int n, int i)
{
    auto& mixed = rows.mixed;
    if (i + 4 > n)
    {
        for (; i < n; ++i)
            for (int p = 0; p < 4; ++p)
            {
                const float balance = lanes[p].balance[from + i];
                const float w1 = 2.0f - balance;
                const float w2 = balance;
                float* const* bus = states[p].out;
                bus[0][i] += w1 * mixed[i][2 * p];
                bus[1][i] += w1 * mixed[i][2 * p + 1];
                bus[2][i] += w2 * mixed[i][2 * p];
                bus[3][i] += w2 * mixed[i][2 * p + 1];
            }
        return;
    }
    Floats4 left[4], right[4];
    for (int half = 0; half < 2; ++half)
    {
        const Floats4 r0 =
            half ? highHalf(loadAlignedFloats8(mixed[i])) : loadAlignedFloats4(mixed[i]);
        const Floats4 r1 =
            half ? highHalf(loadAlignedFloats8(mixed[i + 1])) : loadAlignedFloats4(mixed[i + 1]);
        const Floats4 r2 =
            half ? highHalf(loadAlignedFloats8(mixed[i + 2])) : loadAlignedFloats4(mixed[i + 2]);
        const Floats4 r3 =
            half ? highHalf(loadAlignedFloats8(mixed[i + 3])) : loadAlignedFloats4(mixed[i + 3]);
        const Floats4 lo01 = interleaveLow(r0, r1), lo23 = interleaveLow(r2, r3);
        const Floats4 hi01 = interleaveHigh(r0, r1), hi23 = interleaveHigh(r2, r3);
        left[2 * half] = lowHalves(lo01, lo23);
        right[2 * half] = highHalves(lo01, lo23);
        left[2 * half + 1] = lowHalves(hi01, hi23);
        right[2 * half + 1] = highHalves(hi01, hi23);
    }
    for (int p = 0; p < 4; ++p)
    {
        const Floats4 w2 = loadFloats4(lanes[p].balance + from + i);
        const Floats4 w1 = floats4(2.0f) - w2;
        float* const* bus = states[p].out;
        store(bus[0] + i, loadFloats4(bus[0] + i) + w1 * left[p]);
        store(bus[1] + i, loadFloats4(bus[1] + i) + w1 * right[p]);
        store(bus[2] + i, loadFloats4(bus[2] + i) + w2 * left[p]);
        store(bus[3] + i, loadFloats4(bus[3] + i) + w2 * right[p]);
    }
}

// The four pairs' filter states back from the joint registers.
[[gnu::always_inline]] VELTRANA_WIDE inline void storeFourStates(OutputState<true>* states,
                                                                 const Floats8 (&lp)[4],
                                                                 Doubles4 band01, Doubles4 band23,
                                                                 Floats4 low01, Floats4 low23)
{
    for (int i = 0; i < 4; ++i)
    {
        states[0].lp[i] = lowHalves(lowHalf(lp[i]), floats4(0.0f));
        states[1].lp[i] = highHalves(lowHalf(lp[i]), floats4(0.0f));
        states[2].lp[i] = lowHalves(highHalf(lp[i]), floats4(0.0f));
        states[3].lp[i] = highHalves(highHalf(lp[i]), floats4(0.0f));
    }
    states[0].band = lowHalf(band01);
    states[1].band = highHalf(band01);
    states[2].band = lowHalf(band23);
    states[3].band = highHalf(band23);
    states[0].low = lowHalves(low01, floats4(0.0f));
    states[1].low = highHalves(low01, floats4(0.0f));
    states[2].low = lowHalves(low23, floats4(0.0f));
    states[3].low = highHalves(low23, floats4(0.0f));
}

// Samples from..to of the pass, whole ticks or the end of the pass; the
// pairs' settings of tick t in settings[t]. What no filter state feeds is
// worked out first, four samples at a time, in the order the serial chain
// reads it: per sample the input, gain and pan weights of the four pairs
// (left and right lanes) and the resonant coefficient and damping of pairs
// 0, 1 and of pairs 2, 3.
VELTRANA_WIDE void fourSpreadLanesWide(FilterLane* lanes, const OutputSettings (*settings)[4],
                                       OutputState<true>* states, int from, int to,
                                       const float* levels)
{
    // LP+ stage i of all four pairs in one register (pairs 0, 1 low, 2, 3
    // high); band and low of pairs 0, 1 and of pairs 2, 3.
    Floats8 lp[4];
    for (int i = 0; i < 4; ++i)
        lp[i] = join(lowHalves(states[0].lp[i], states[1].lp[i]),
                     lowHalves(states[2].lp[i], states[3].lp[i]));
    Doubles4 band01 = join(states[0].band, states[1].band);
    Doubles4 band23 = join(states[2].band, states[3].band);
    Floats4 low01 = lowHalves(states[0].low, states[1].low);
    Floats4 low23 = lowHalves(states[2].low, states[3].low);
    constexpr int kTick = GenVeltrana_c::kTickSamples;
    const Floats8 one = floats8(1.0f);
    Floats8 bandLast = floats8(0.0f);
    const int n = to - from;
    FourRows rows;
    auto& inputs = rows.inputs;
    auto& gains = rows.gains;
    auto& panWeights = rows.panWeights;
    auto& fc01 = rows.fc01;
    auto& fc23 = rows.fc23;
    auto& q01 = rows.q01;
    auto& q23 = rows.q23;
    auto& mixed = rows.mixed;
    auto perPair = [lanes](float FilterLane::*field, int a, int b) VELTRANA_WIDE
    {
        const float x = lanes[a].*field, y = lanes[b].*field;
        return floats8(x, x, x, x, y, y, y, y);
    };
    const Floats8 volume02 = perPair(&FilterLane::filterVolume, 0, 2);
    const Floats8 volume13 = perPair(&FilterLane::filterVolume, 1, 3);
    // Lane pattern: the left lanes take -pan.
    const Floats8 leftSign = floats8(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
    const FourRowInputs rowInputs{lanes,    settings, levels, from,    n,
                                  volume02, volume13, one,    leftSign};
    auto prepare = [&](int i) VELTRANA_WIDE __attribute__((always_inline))
    {
        prepareRows(rows, rowInputs, i);
    };
    auto write = [&](int i) VELTRANA_WIDE __attribute__((always_inline))
    {
        writeRows(rows, lanes, states, from, n, i);
    };
    // The serial chain: LP+ stages and resonant stages of the four pairs,
    // tick by tick with each tick's coefficients. The next rows' values and
    // the finished rows' bus writes go between its samples, where they fill
    // the time the chain waits for its own results.
    prepare(0);
    int written = 0;
    for (int tickStart = 0; tickStart < n;)
    {
        const OutputSettings* s = settings[(from + tickStart) / kTick];
        const int tickEnd = std::min(n, tickStart + kTick - (from + tickStart) % kTick);
        const Floats8 c = pairLanes(s, &OutputSettings::c);
        const Floats8 resonance = pairLanes(s, &OutputSettings::resonanceAmount);
        // The stages that run, entered at the first by constant index so
        // that the states stay in registers.
        auto chain = [&](auto firstStage) VELTRANA_WIDE
        {
            for (int r = tickStart; r < tickEnd; ++r)
            {
                if ((r & 3) == 0 && r + 4 < n) prepare(r + 4);
                Floats8 x = loadAlignedFloats8(inputs[r]);
                auto stage = [&](int k) VELTRANA_WIDE
                {
                    lp[k] += (x - lp[k]) * c;
                    x = lp[k];
                };
                if constexpr (decltype(firstStage)::value <= 0) stage(0);
                if constexpr (decltype(firstStage)::value <= 1) stage(1);
                if constexpr (decltype(firstStage)::value <= 2) stage(2);
                if constexpr (decltype(firstStage)::value <= 3) stage(3);
                const Floats8 gain = loadAlignedFloats8(gains[r]);
                Floats8 o = x * gain;
                const Floats4 b01 =
                    resonantTwo(lowHalf(x), band01, low01, loadAlignedDoubles4(fc01[r]),
                                loadAlignedDoubles4(q01[r]));
                const Floats4 b23 =
                    resonantTwo(highHalf(x), band23, low23, loadAlignedDoubles4(fc23[r]),
                                loadAlignedDoubles4(q23[r]));
                const Floats8 bands = join(b01, b23) * resonance;
                bandLast = bands;
                o += bands * loadAlignedFloats8(panWeights[r]) * gain;
                storeAligned(mixed[r], o);
                if ((r & 3) == 3 && r >= 7)
                {
                    write(written);
                    written += 4;
                }
            }
        };
        if (!s[0].lpRuns)
            chain(std::integral_constant<int, 4>{});
        else if (s[0].firstStage == 0)
            chain(std::integral_constant<int, 0>{});
        else if (s[0].firstStage == 1)
            chain(std::integral_constant<int, 1>{});
        else if (s[0].firstStage == 2)
            chain(std::integral_constant<int, 2>{});
        else
            chain(std::integral_constant<int, 3>{});
        tickStart = tickEnd;
    }
    for (; written < n; written += 4)
        write(written);
    for (int p = 0; p < 4; ++p)
        for (int b = 0; b < 4; ++b)
            states[p].out[b] += n;
    storeFourStates(states, lp, band01, band23, low01, low23);
    // The filter output the routes take, of the last sample.
    alignas(32) float b[8];
    storeAligned(b, bandLast);
    for (int p = 0; p < 4; ++p)
        lanes[p].lastFilter = b[2 * p] + b[2 * p + 1] + lanes[p].s0[to - 1];
}

#endif

} // namespace
} // namespace osc
