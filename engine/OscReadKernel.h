// The oscillator's table-read kernels with SSE2, four samples at a time:
// the cycle position of each lane, its two table indices through the
// symmetry's slopes and the mip level's mask, the interpolated reads of both
// waves and of both pitch steps. Included by the generator alone.
#pragma once

#include "engine/FloatVectors.h"
#include "engine/OscPhaseKernel.h"
#include "engine/WavetableSet_c.h"

#include <cstdint>

namespace osc
{
namespace
{

using namespace simd;

inline float readTable(const float* table, int i0, int i1, float r)
{
    return r * WavetableSet_c::readSample(table + i1) +
           (1.0f - r) * WavetableSet_c::readSample(table + i0);
}

// Four interpolated reads: r x T[i1] + (1 - r) x T[i0]. Plain: the table is
// plain memory and i1 = i0 + 1 in every lane, so each lane's two samples come
// in one 64-bit load.
template <bool kPlain>
inline Floats4 gather(const float* table, const int* i0, const int* i1, Floats4 r,
                      Floats4 oneMinusR)
{
    if constexpr (kPlain)
    {
        // Masked indices are never negative: as unsigned they need no sign
        // extension before the address.
        auto pair = [table](int i) { return table + static_cast<uint32_t>(i); };
        const Floats4 v01 = loadPairs(pair(i0[0]), pair(i0[1]));
        const Floats4 v23 = loadPairs(pair(i0[2]), pair(i0[3]));
        const Floats4 lo = evenLanes(v01, v23);
        const Floats4 hi = oddLanes(v01, v23);
        return r * hi + oneMinusR * lo;
    }
    const Floats4 lo = floats4(
        WavetableSet_c::readSample(table + i0[0]), WavetableSet_c::readSample(table + i0[1]),
        WavetableSet_c::readSample(table + i0[2]), WavetableSet_c::readSample(table + i0[3]));
    const Floats4 hi = floats4(
        WavetableSet_c::readSample(table + i1[0]), WavetableSet_c::readSample(table + i1[1]),
        WavetableSet_c::readSample(table + i1[2]), WavetableSet_c::readSample(table + i1[3]));
    return r * hi + oneMinusR * lo;
}

// x - trunc(x) for two values; lanes beyond the integer range take the
// library's trunc.
inline Doubles2 fraction2(Doubles2 x)
{
    const Doubles2 limit = doubles2(2147483648.0);
    if (allSet(less(abs(x), limit))) return x - toDoubles(truncate(x));
    alignas(16) double v[2];
    storeAligned(v, x);
    return doubles2(fraction(v[0]), fraction(v[1]));
}

// (x - trunc(x)) x 2048 of four values as floats, with one range check for
// all four.
inline Floats4 cyclePosition4(Doubles2 x0, Doubles2 x1)
{
    const Doubles2 limit = doubles2(2147483648.0);
    const Doubles2 tableLength = doubles2(2048.0);
    const Doubles2 inRange = both(less(abs(x0), limit), less(abs(x1), limit));
    Doubles2 f0, f1;
    if (allSet(inRange))
    {
        f0 = x0 - toDoubles(truncate(x0));
        f1 = x1 - toDoubles(truncate(x1));
    }
    else
    {
        f0 = fraction2(x0);
        f1 = fraction2(x1);
    }
    return lowHalves(toFloats(f0 * tableLength), toFloats(f1 * tableLength));
}

// What turns a cycle position into table indices, fixed for a call: the
// symmetry's two slopes and the mip level's step factor and mask.
struct IndexShape
{
    Floats4 split, slopeHigh, slopeLow, half, stepFactor, one;
    Ints4 mask, oneInt;
    bool symmetric; // the plain shape: both halves map a position to itself
    bool scaled;    // a step factor other than one
};

// Four lanes' table indices either side of the position, the fraction
// between them, and whether every lane's two samples lie side by side.
struct TableIndex4
{
    alignas(16) int i0[4];
    alignas(16) int i1[4];
    Floats4 r, oneMinusR;
    bool adjacent;
};

template <bool kPlain>
[[gnu::always_inline]] inline void tableIndex4(Floats4 h, const IndexShape& s, TableIndex4& t)
{
    Floats4 qs = h;
    if (!s.symmetric)
    {
        qs = select(atLeast(h, s.split), (h - s.split) * s.slopeHigh + s.half, h * s.slopeLow);
    }
    if (s.scaled) qs *= s.stepFactor;
    const Ints4 i = truncate(qs);
    t.r = qs - toFloats(i);
    t.oneMinusR = s.one - t.r;
    const Ints4 first = i & s.mask;
    storeAligned(t.i0, first);
    storeAligned(t.i1, addInts(i, s.oneInt) & s.mask);
    // A lane at the table's last sample wraps to its first.
    t.adjacent = kPlain && !anyEqual(first, s.mask);
}

[[gnu::always_inline]] inline Floats4 read4(const float* table, const TableIndex4& t)
{
    return t.adjacent ? gather<true>(table, t.i0, t.i1, t.r, t.oneMinusR)
                      : gather<false>(table, t.i0, t.i1, t.r, t.oneMinusR);
}

// The unfiltered sample: Wave A and Wave B blended, times the level.
[[gnu::always_inline]] inline Floats4 unfiltered4(const float* const* tables, const TableIndex4& t,
                                                  Floats4 a, Floats4 oneMinusA, Floats4 level)
{
    return (a * read4(tables[0], t) + oneMinusA * read4(tables[1], t)) * level;
}

// The filtered sample: each wave between its two pitch steps' tables by f,
// then blended, times the level.
[[gnu::always_inline]] inline Floats4 filtered4(const float* const* tables, const TableIndex4& t,
                                                Floats4 a, Floats4 oneMinusA, Floats4 f,
                                                Floats4 oneMinusF, Floats4 level)
{
    const Floats4 ab = read4(tables[2], t);
    const Floats4 ac = tables[3] == tables[2] ? ab : read4(tables[3], t);
    const Floats4 bb = read4(tables[4], t);
    const Floats4 bc = tables[5] == tables[4] ? bb : read4(tables[5], t);
    const Floats4 waveA = f * ac + oneMinusF * ab;
    const Floats4 waveB = f * bc + oneMinusF * bb;
    return (a * waveA + oneMinusA * waveB) * level;
}

// What the spread reads of one call hold fixed, and their lanes.
struct SpreadReads
{
    const float* const* tables;
    bool needOsc, oscAtEnd, symmetric, scaled;
    float splitPoint, slopeLow, slopeHigh, stepFactor;
    int mask, count;
    const double* detune;
    const float* panPattern;
    const double* phaseBase;
    const double* detunePhases;
    const float* stepFractions;
    const float* level;
    const float* gain;
    const float* pan;
    const float* panSpan;
    const float* weightA;
    const float* spreadVolume;
    float* left;
    float* right;
    float* s0;
    float* e0;
};

// What the one-voice reads of one call hold fixed, and their lanes.
struct OneVoiceReads
{
    const float* tables[6];
    bool symmetric, scaled;
    float splitPoint, slopeLow, slopeHigh, stepFactor;
    int mask;
    int eFrom; // groups of four from here on read the unfiltered sample
    const double* phaseBase;
    const float* stepFractions;
    const float* level;
    const float* gain;
    const float* weightA;
    float* left;
    float* s0;
    float* e0;
    const double* detunePhases;
    double detune; // the voice's detune factor
    bool detuned;  // the detune term can change a phase
};

// What the voices of one pair read sample by sample, fixed for a stretch.
struct VoiceSample
{
    float a;          // Wave A's weight
    float stepFactor; // the mip level's
    int mask;
    float splitPoint, slopeLow, slopeHigh;
    float spreadVolume;
    int count; // voices
    const double* detune;
    const float* pan;
};

// One sample of every voice of a pair: each voice's filtered sample panned
// into left and right (left alone without spread), voice 0's filtered and
// unfiltered samples into s0 and e0; the unfiltered read where wantOsc or
// without the filter. No tables (null): every voice reads silence.
template <bool kFilterOn, bool kSpread>
[[gnu::always_inline]] inline void
voicesSample(const VoiceSample& v, const float* const* tables, double detunePhase, double base,
             float level, float gain, float f, float panValue, float panSpan, bool wantOsc,
             float& left, float& right, float& s0, float& e0)
{
    const float a = v.a;
    for (int l = v.count - 1; l >= 0; --l)
    {
        float e = 0.0f;
        float s = 0.0f;
        if (tables)
        {
            const double x = (detunePhase * v.detune[l] + base) * (1.0 / 2048.0);
            const float h = static_cast<float>(fraction(x) * 2048.0);
            const float q =
                h >= v.splitPoint ? (h - v.splitPoint) * v.slopeHigh + 1024.0f : h * v.slopeLow;
            const float qs = q * v.stepFactor;
            const int i = static_cast<int>(qs);
            const float r = qs - static_cast<float>(i);
            const int i0 = i & v.mask;
            const int i1 = (i + 1) & v.mask;
            if (!kFilterOn || (l == 0 && wantOsc))
                e = (a * readTable(tables[0], i0, i1, r) +
                     (1.0f - a) * readTable(tables[1], i0, i1, r)) *
                    level;
            if constexpr (kFilterOn)
            {
                const float ab = readTable(tables[2], i0, i1, r);
                const float ac = readTable(tables[3], i0, i1, r);
                const float bb = readTable(tables[4], i0, i1, r);
                const float bc = readTable(tables[5], i0, i1, r);
                s = (a * (f * ac + (1.0f - f) * ab) + (1.0f - a) * (f * bc + (1.0f - f) * bb)) *
                    level;
            }
            else
            {
                s = e;
            }
            s *= gain;
        }
        if (l == 0)
        {
            s0 = s;
            e0 = e;
        }
        if constexpr (kSpread)
        {
            const float pos = panSpan * v.pan[l] + panValue;
            const float lv = l == 0 ? s * (1.0f - 1.12766f * v.spreadVolume) : s * v.spreadVolume;
            left += (1.0f - pos) * lv;
            right += (1.0f + pos) * lv;
        }
        else
        {
            left = s;
        }
    }
}

// voicesSample of a pair with spread, its voices four at a time in the
// lanes: each voice's read goes through the same operations as there, and
// the panned sums add up voice by voice in the same order, so the values
// are the same. detune holds eight entries; those past the count may be any
// finite value. tables is not null.
template <bool kFilterOn, bool kPlain>
[[gnu::always_inline]] inline void
spreadVoicesSample(const VoiceSample& v, const IndexShape& shape, const double* detune,
                   const float* const* tables, double detunePhase, double base, float level,
                   float gain, float f, float panValue, float panSpan, bool wantOsc, float& left,
                   float& right, float& s0, float& e0)
{
    alignas(16) float s[8];
    alignas(16) float e[8];
    const Floats4 one = floats4(1.0f);
    const Floats4 a = floats4(v.a);
    const Floats4 oneMinusA = one - a;
    const Floats4 levels = floats4(level);
    const Floats4 gains = floats4(gain);
    const Floats4 stepFraction = floats4(f);
    const Floats4 oneMinusF = one - stepFraction;
    const Doubles2 phase = doubles2(detunePhase);
    const Doubles2 offset = doubles2(base);
    const Doubles2 scale = doubles2(1.0 / 2048.0);
    // A spread pair has two voices or more: the first group always runs.
    int l = 0;
    do
    {
        const Doubles2 x0 = (phase * loadDoubles2(detune + l) + offset) * scale;
        const Doubles2 x1 = (phase * loadDoubles2(detune + l + 2) + offset) * scale;
        TableIndex4 t;
        tableIndex4<kPlain>(cyclePosition4(x0, x1), shape, t);
        Floats4 ev = floats4(0.0f);
        if (!kFilterOn || (l == 0 && wantOsc)) ev = unfiltered4(tables, t, a, oneMinusA, levels);
        Floats4 sv;
        if constexpr (kFilterOn)
            sv = filtered4(tables, t, a, oneMinusA, stepFraction, oneMinusF, levels);
        else
            sv = ev;
        storeAligned(s + l, sv * gains);
        storeAligned(e + l, ev);
        l += 4;
    } while (l < v.count);
    s0 = s[0];
    e0 = e[0];
    for (l = v.count - 1; l >= 0; --l)
    {
        const float pos = panSpan * v.pan[l] + panValue;
        const float lv = l == 0 ? s[l] * (1.0f - 1.12766f * v.spreadVolume) : s[l] * v.spreadVolume;
        left += (1.0f - pos) * lv;
        right += (1.0f + pos) * lv;
    }
}

// The shape of one call's reads. At the plain shape both halves map a
// position to itself exactly ((h - 1024) is exact there), and a factor of one
// leaves it too: both steps can go.
inline IndexShape indexShape(float splitPoint, float slopeLow, float slopeHigh, float stepFactor,
                             int mask)
{
    const bool symmetric = splitPoint == 1024.0f && slopeLow == 1.0f && slopeHigh == 1.0f;
    return IndexShape{floats4(splitPoint), floats4(slopeHigh), floats4(slopeLow), floats4(1024.0f),
                      floats4(stepFactor), floats4(1.0f),      ints4(mask),       ints4(1),
                      symmetric,           stepFactor != 1.0f};
}

// One voice's reads four samples at a time from sample j to to: the
// filtered sample into s0 and left, the unfiltered into e0 (from eFrom on,
// zero before). Held: each lane of weightA, level, gain and stepFractions
// holds the first's value, which alone is written. The lanes are taken into
// locals: the lane stores may alias anything, so pointers read through the
// record would be loaded again for every group.
template <bool kFilterOn, bool kPlain, bool kHeld>
[[gnu::always_inline]] inline void readOneVoice4(const OneVoiceReads& reads,
                                                 const IndexShape& shape, int j, int to)
{
    const Floats4 one = floats4(1.0f);
    const Doubles2 scale = doubles2(1.0 / 2048.0);
    const Doubles2 d = doubles2(reads.detune);
    const bool detuned = reads.detuned;
    const int eFrom = reads.eFrom;
    const float* const tableOf[6] = {reads.tables[0], reads.tables[1], reads.tables[2],
                                     reads.tables[3], reads.tables[4], reads.tables[5]};
    const double* phaseBase = reads.phaseBase;
    const double* detunePhases = reads.detunePhases;
    const float* stepFractions = reads.stepFractions;
    const float* levelOf = reads.level;
    const float* gainOf = reads.gain;
    const float* weightAOf = reads.weightA;
    float* leftOf = reads.left;
    float* s0Of = reads.s0;
    float* e0Of = reads.e0;
    auto lanes = [](const float* of, int at)
    {
        if constexpr (kHeld)
            return floats4(*of);
        else
            return loadFloats4(of + at);
    };
    for (; j < to; j += 4)
    {
        Doubles2 x0 = loadDoubles2(phaseBase + j);
        Doubles2 x1 = loadDoubles2(phaseBase + j + 2);
        if (detuned)
        {
            x0 = loadDoubles2(detunePhases + j) * d + x0;
            x1 = loadDoubles2(detunePhases + j + 2) * d + x1;
        }
        const Floats4 h = cyclePosition4(x0 * scale, x1 * scale);
        TableIndex4 t;
        tableIndex4<kPlain>(h, shape, t);
        const Floats4 a = lanes(weightAOf, j);
        const Floats4 oneMinusA = one - a;
        const Floats4 level = lanes(levelOf, j);
        Floats4 e = floats4(0.0f);
        if (j >= eFrom) e = unfiltered4(tableOf, t, a, oneMinusA, level);
        Floats4 s;
        if constexpr (kFilterOn)
        {
            const Floats4 f = lanes(stepFractions, j);
            s = filtered4(tableOf, t, a, oneMinusA, f, one - f, level);
        }
        else
        {
            s = e;
        }
        s *= lanes(gainOf, j);
        store(s0Of + j, s);
        store(e0Of + j, e);
        store(leftOf + j, s);
    }
}

// The spread voices' reads four samples at a time from sample j to to:
// each voice's sample panned into left and right, voice 0's filtered and
// unfiltered samples into s0 and e0.
template <bool kFilterOn, bool kPlain>
[[gnu::always_inline]] inline void readSpread4(const SpreadReads& reads, const IndexShape& shape,
                                               int j, int to)
{
    const Floats4 one = floats4(1.0f);
    const Doubles2 scale = doubles2(1.0 / 2048.0);
    const Doubles2 tableLength = doubles2(2048.0);
    const float* const* tables = reads.tables;
    const bool needOsc = reads.needOsc;
    const bool oscAtEnd = reads.oscAtEnd;
    const int count = reads.count;
    const double* detune = reads.detune;
    const float* panPattern = reads.panPattern;
    const double* phaseBase = reads.phaseBase;
    const double* detunePhases = reads.detunePhases;
    const float* stepFractions = reads.stepFractions;
    const float* levelOf = reads.level;
    const float* gainOf = reads.gain;
    const float* panOf = reads.pan;
    const float* panSpanOf = reads.panSpan;
    const float* weightAOf = reads.weightA;
    const float* spreadVolumeOf = reads.spreadVolume;
    float* leftOf = reads.left;
    float* rightOf = reads.right;
    float* s0Of = reads.s0;
    float* e0Of = reads.e0;
    for (; j < to; j += 4)
    {
        Floats4 left = floats4(0.0f);
        Floats4 right = floats4(0.0f);
        const Floats4 a = loadFloats4(weightAOf + j);
        const Floats4 oneMinusA = one - a;
        const Floats4 level = loadFloats4(levelOf + j);
        const Floats4 gain = loadFloats4(gainOf + j);
        const Floats4 f = loadFloats4(stepFractions + j);
        const Floats4 oneMinusF = one - f;
        const Doubles2 base0 = loadDoubles2(phaseBase + j);
        const Doubles2 base1 = loadDoubles2(phaseBase + j + 2);
        const Doubles2 detune0 = loadDoubles2(detunePhases + j);
        const Doubles2 detune1 = loadDoubles2(detunePhases + j + 2);
        for (int l = count - 1; l >= 0; --l)
        {
            const Doubles2 d = doubles2(detune[l]);
            const Doubles2 x0 = (detune0 * d + base0) * scale;
            const Doubles2 x1 = (detune1 * d + base1) * scale;
            const Floats4 h = lowHalves(toFloats(fraction2(x0) * tableLength),
                                        toFloats(fraction2(x1) * tableLength));
            TableIndex4 t;
            tableIndex4<kPlain>(h, shape, t);
            Floats4 e = floats4(0.0f);
            if (!kFilterOn || (l == 0 && (needOsc || (oscAtEnd && to - j <= 4))))
                e = unfiltered4(tables, t, a, oneMinusA, level);
            Floats4 s;
            if constexpr (kFilterOn)
                s = filtered4(tables, t, a, oneMinusA, f, oneMinusF, level);
            else
                s = e;
            s *= gain;
            if (l == 0)
            {
                store(s0Of + j, s);
                store(e0Of + j, e);
            }
            const Floats4 pos =
                loadFloats4(panSpanOf + j) * floats4(panPattern[l]) + loadFloats4(panOf + j);
            const Floats4 spreadVolume = loadFloats4(spreadVolumeOf + j);
            const Floats4 lv = s * (l == 0 ? one - floats4(1.12766f) * spreadVolume : spreadVolume);
            left += (one - pos) * lv;
            right += (one + pos) * lv;
        }
        store(leftOf + j, left);
        store(rightOf + j, right);
    }
}

} // namespace
} // namespace osc
