// The oscillator's table-read kernels eight samples at a time, built for
// AVX2: every lane goes through the same operations as in the SSE2 reads (no
// fused multiply-add), so both give the same floats. The spread voices' reads
// and one voice's. Included by the generator alone, called after the CPU check.
#pragma once

#include "engine/FloatVectors.h"
#include "engine/OscReadKernel.h"
#include "engine/OscWide.h"

namespace osc
{
namespace
{

using namespace simd;

#ifdef VELTRANA_WIDE_READS

[[gnu::always_inline]] VELTRANA_WIDE inline Doubles4 fraction4(Doubles4 x)
{
    if (allLess(abs(x), doubles4(2147483648.0))) return x - toDoubles4(truncate(x));
    alignas(32) double v[4];
    storeAligned(v, x);
    return doubles4(fraction(v[0]), fraction(v[1]), fraction(v[2]), fraction(v[3]));
}

// Eight lanes' table indices either side of the position and the fraction
// between them.
struct TableIndex8
{
    Ints8 i0, mask;            // i1 = (i0 + 1) & mask
    Ints4 pairsLow, pairsHigh; // i0 of lanes 0, 1, 4, 5 and of lanes 2, 3, 6, 7
    Floats8 r, oneMinusR;
    bool adjacent; // every lane's two samples lie side by side
};

// What turns eight cycle positions into table indices, fixed for a call: the
// symmetry's two slopes and the mip level's step factor and mask.
struct IndexShape8
{
    Floats8 split, slopeHigh, slopeLow, half, stepFactor, one;
    Ints8 mask, pairOrder;
    bool symmetric; // the plain shape: both halves map a position to itself
    bool scaled;    // a step factor other than one
};

VELTRANA_WIDE inline IndexShape8 indexShape8(bool symmetric, bool scaled, float splitPoint,
                                             float slopeLow, float slopeHigh, float stepFactor,
                                             int mask)
{
    return IndexShape8{floats8(splitPoint), floats8(slopeHigh),
                       floats8(slopeLow),   floats8(1024.0f),
                       floats8(stepFactor), floats8(1.0f),
                       ints8(mask),         ints8(0, 1, 4, 5, 2, 3, 6, 7),
                       symmetric,           scaled};
}

// Eight lanes' indices for the cycle positions h (0..2048).
[[gnu::always_inline]] VELTRANA_WIDE inline void tableIndex8(Floats8 h, const IndexShape8& s,
                                                             TableIndex8& t)
{
    Floats8 qs = h;
    if (!s.symmetric)
    {
        qs = select(atLeast(h, s.split), (h - s.split) * s.slopeHigh + s.half, h * s.slopeLow);
    }
    if (s.scaled) qs *= s.stepFactor;
    const Ints8 i = truncate(qs);
    t.r = qs - toFloats(i);
    t.oneMinusR = s.one - t.r;
    t.i0 = i & s.mask;
    t.mask = s.mask;
    const Ints8 paired = permute(t.i0, s.pairOrder);
    t.pairsLow = lowHalf(paired);
    t.pairsHigh = highHalf(paired);
    // A lane at the table's last sample wraps to its first.
    t.adjacent = !anyEqual(t.i0, s.mask);
}

// Eight interpolated reads r x T[i1] + (1 - r) x T[i0] from plain memory;
// with adjacent samples each lane's two come in one 64-bit element.
[[gnu::always_inline]] VELTRANA_WIDE inline Floats8 gather8(const float* table,
                                                            const TableIndex8& t)
{
    Floats8 lo, hi;
    if (t.adjacent)
    {
        const Floats8 x = gatherPairs(table, t.pairsLow);
        const Floats8 y = gatherPairs(table, t.pairsHigh);
        lo = evenLanes(x, y);
        hi = oddLanes(x, y);
    }
    else
    {
        const Ints8 i1 = addInts(t.i0, ints8(1)) & t.mask;
        lo = gatherFloats(table, t.i0);
        hi = gatherFloats(table, i1);
    }
    return t.r * hi + t.oneMinusR * lo;
}

// The unfiltered and filtered samples of eight lanes, as unfiltered4 and
// filtered4 form them.
[[gnu::always_inline]] VELTRANA_WIDE inline Floats8 unfiltered8(const float* const* tables,
                                                                const TableIndex8& t, Floats8 a,
                                                                Floats8 oneMinusA, Floats8 level)
{
    return (a * gather8(tables[0], t) + oneMinusA * gather8(tables[1], t)) * level;
}

[[gnu::always_inline]] VELTRANA_WIDE inline Floats8 filtered8(const float* const* tables,
                                                              const TableIndex8& t, Floats8 a,
                                                              Floats8 oneMinusA, Floats8 f,
                                                              Floats8 oneMinusF, Floats8 level)
{
    // A pitch step that repeats the one below comes as the same table: read once.
    const Floats8 ab = gather8(tables[2], t);
    const Floats8 ac = tables[3] == tables[2] ? ab : gather8(tables[3], t);
    const Floats8 bb = gather8(tables[4], t);
    const Floats8 bc = tables[5] == tables[4] ? bb : gather8(tables[5], t);
    const Floats8 waveA = f * ac + oneMinusF * ab;
    const Floats8 waveB = f * bc + oneMinusF * bb;
    return (a * waveA + oneMinusA * waveB) * level;
}

// Whether every voice's phase y (table samples) over samples from..to
// lies well inside 0..2^31: then its place in the cycle, (x - trunc(x)) x
// 2048 with x = y / 2048, is y less its 32-bit integer part with the low
// eleven bits cleared, the same value exactly, with no check per voice.
VELTRANA_WIDE bool phasesInRange(const SpreadReads& a, int from, int to)
{
    double largestDetune = 0.0;
    for (int l = 0; l < a.count; ++l)
        largestDetune = std::max(largestDetune, std::fabs(a.detune[l]));
    Doubles4 lowest = doubles4(2147483648.0);
    Doubles4 highest = doubles4(0.0);
    Doubles4 widest = doubles4(0.0);
    for (int j = from; j + 4 <= to; j += 4)
    {
        const Doubles4 base = loadDoubles4(a.phaseBase + j);
        // A NaN lane answers false below: max and min pass their second operand on.
        lowest = min(base, lowest);
        highest = max(base, highest);
        widest = max(abs(loadDoubles4(a.detunePhases + j)), widest);
    }
    alignas(32) double low[4], high[4], wide[4];
    storeAligned(low, lowest);
    storeAligned(high, highest);
    storeAligned(wide, widest);
    const double span =
        std::max(std::max(wide[0], wide[1]), std::max(wide[2], wide[3])) * largestDetune;
    const double least = std::min(std::min(low[0], low[1]), std::min(low[2], low[3])) - span;
    const double most = std::max(std::max(high[0], high[1]), std::max(high[2], high[3])) + span;
    // Margins far beyond the rounding of the voices' products and sums.
    return least >= 1.0 && most <= 2147483648.0 - 4096.0;
}

// Samples from.. in groups of eight while a whole group fits before to;
// answers where it stopped. kInRange: phasesInRange holds.
template <bool kFilterOn, bool kInRange>
VELTRANA_WIDE int readSpreadGroups(const SpreadReads& a, int from, int to)
{
    const IndexShape8 shape = indexShape8(a.symmetric, a.scaled, a.splitPoint, a.slopeLow,
                                          a.slopeHigh, a.stepFactor, a.mask);
    const Floats8 one = shape.one;
    const Doubles4 scale = doubles4(1.0 / 2048.0);
    const Doubles4 tableLength = doubles4(2048.0);
    const float* const* tables = a.tables;
    int j = from;
    for (; j + 8 <= to; j += 8)
    {
        Floats8 left = floats8(0.0f);
        Floats8 right = floats8(0.0f);
        const Floats8 wa = loadFloats8(a.weightA + j);
        const Floats8 oneMinusA = one - wa;
        const Floats8 level = loadFloats8(a.level + j);
        const Floats8 gain = loadFloats8(a.gain + j);
        const Floats8 f = loadFloats8(a.stepFractions + j);
        const Floats8 oneMinusF = one - f;
        const Doubles4 base0 = loadDoubles4(a.phaseBase + j);
        const Doubles4 base1 = loadDoubles4(a.phaseBase + j + 4);
        const Doubles4 detune0 = loadDoubles4(a.detunePhases + j);
        const Doubles4 detune1 = loadDoubles4(a.detunePhases + j + 4);
        const Floats8 panSpan = loadFloats8(a.panSpan + j);
        const Floats8 pan = loadFloats8(a.pan + j);
        const Floats8 spreadVolume = loadFloats8(a.spreadVolume + j);
        // The last group of the block keeps the cross-modulation source exact.
        const bool oscHere = a.needOsc || (a.oscAtEnd && to - j <= 8);
        // Voice 0 last, on its own: it alone stores its samples and reads
        // the unfiltered sample.
        auto voice = [&](int l, auto isFirst) VELTRANA_WIDE __attribute__((always_inline))
        {
            constexpr bool kFirst = decltype(isFirst)::value;
            const Doubles4 d = doubles4(a.detune[l]);
            const Doubles4 y0 = detune0 * d + base0;
            const Doubles4 y1 = detune1 * d + base1;
            Floats8 h;
            if constexpr (kInRange)
            {
                const Ints4 cycleMask = ints4(~2047);
                const Doubles4 start0 = toDoubles4(truncate(y0) & cycleMask);
                const Doubles4 start1 = toDoubles4(truncate(y1) & cycleMask);
                h = join(toFloats(y0 - start0), toFloats(y1 - start1));
            }
            else
            {
                h = join(toFloats(fraction4(y0 * scale) * tableLength),
                         toFloats(fraction4(y1 * scale) * tableLength));
            }
            TableIndex8 t;
            tableIndex8(h, shape, t);
            Floats8 e = floats8(0.0f);
            if (!kFilterOn || (kFirst && oscHere)) e = unfiltered8(tables, t, wa, oneMinusA, level);
            Floats8 s;
            if constexpr (kFilterOn)
                s = filtered8(tables, t, wa, oneMinusA, f, oneMinusF, level);
            else
                s = e;
            s *= gain;
            if constexpr (kFirst)
            {
                store(a.s0 + j, s);
                store(a.e0 + j, e);
            }
            const Floats8 pos = panSpan * floats8(a.panPattern[l]) + pan;
            const Floats8 lv = s * (kFirst ? one - floats8(1.12766f) * spreadVolume : spreadVolume);
            left += (one - pos) * lv;
            right += (one + pos) * lv;
        };
        for (int l = a.count - 1; l >= 1; --l)
            voice(l, std::false_type{});
        voice(0, std::true_type{});
        store(a.left + j, left);
        store(a.right + j, right);
    }
    return j;
}

template <bool kFilterOn> VELTRANA_WIDE int readSpreadWide(const SpreadReads& a, int from, int to)
{
    const int end = from + (to - from) / 8 * 8;
    return phasesInRange(a, from, end) ? readSpreadGroups<kFilterOn, true>(a, from, to)
                                       : readSpreadGroups<kFilterOn, false>(a, from, to);
}

// The one-voice reads eight samples at a time while a whole group fits
// before to, each half as the four-sample loop reads it; answers where it
// stopped. Held: each lane of weightA, level, gain and stepFractions holds
// the first's value, which alone is written.
template <bool kFilterOn, bool kHeld>
VELTRANA_WIDE int readOneWide(const OneVoiceReads& a, int from, int to)
{
    const IndexShape8 shape = indexShape8(a.symmetric, a.scaled, a.splitPoint, a.slopeLow,
                                          a.slopeHigh, a.stepFactor, a.mask);
    const Floats8 one = shape.one;
    const Doubles4 scale = doubles4(1.0 / 2048.0);
    const Doubles4 tableLength = doubles4(2048.0);
    const Floats8 upperLanes = maskOf(ints8(0, 0, 0, 0, -1, -1, -1, -1));
    const float* const* tables = a.tables;
    int j = from;
    for (; j + 8 <= to; j += 8)
    {
        const Floats8 h =
            join(toFloats(fraction4(loadDoubles4(a.phaseBase + j) * scale) * tableLength),
                 toFloats(fraction4(loadDoubles4(a.phaseBase + j + 4) * scale) * tableLength));
        TableIndex8 t;
        tableIndex8(h, shape, t);
        const Floats8 wa = kHeld ? broadcastFloats8(a.weightA) : loadFloats8(a.weightA + j);
        const Floats8 oneMinusA = one - wa;
        const Floats8 level = kHeld ? broadcastFloats8(a.level) : loadFloats8(a.level + j);
        Floats8 e = floats8(0.0f);
        if (j + 4 >= a.eFrom)
        {
            e = unfiltered8(tables, t, wa, oneMinusA, level);
            if (j < a.eFrom) e = keepWhere(upperLanes, e);
        }
        Floats8 s;
        if constexpr (kFilterOn)
        {
            const Floats8 f =
                kHeld ? broadcastFloats8(a.stepFractions) : loadFloats8(a.stepFractions + j);
            s = filtered8(tables, t, wa, oneMinusA, f, one - f, level);
        }
        else
        {
            s = e;
        }
        s *= (kHeld ? broadcastFloats8(a.gain) : loadFloats8(a.gain + j));
        store(a.s0 + j, s);
        store(a.e0 + j, e);
        store(a.left + j, s);
    }
    return j;
}

#endif

} // namespace
} // namespace osc
