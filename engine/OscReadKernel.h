// The oscillator's table-read kernels with SSE2, four samples at a time:
// the cycle position of each lane, its two table indices through the
// symmetry's slopes and the mip level's mask, the interpolated reads of both
// waves and of both pitch steps. Included by the generator alone.
#pragma once

#include "engine/OscPhaseKernel.h"
#include "engine/WavetableSet_c.h"

#include <cstdint>
#include <emmintrin.h>

namespace osc
{
namespace
{

inline float readTable(const float* table, int i0, int i1, float r)
{
    return r * WavetableSet_c::readSample(table + i1) +
           (1.0f - r) * WavetableSet_c::readSample(table + i0);
}

// Four interpolated reads: r x T[i1] + (1 - r) x T[i0]. Plain: the table is
// plain memory and i1 = i0 + 1 in every lane, so each lane's two samples come
// in one 64-bit load.
template <bool kPlain>
inline __m128 gather(const float* table, const int* i0, const int* i1, __m128 r, __m128 oneMinusR)
{
    if constexpr (kPlain)
    {
        // Masked indices are never negative: as unsigned they need no sign
        // extension before the address.
        auto pair = [table](int i)
        { return reinterpret_cast<const __m64*>(table + static_cast<uint32_t>(i)); };
        const __m128 zero = _mm_setzero_ps();
        const __m128 v01 = _mm_loadh_pi(_mm_loadl_pi(zero, pair(i0[0])), pair(i0[1]));
        const __m128 v23 = _mm_loadh_pi(_mm_loadl_pi(zero, pair(i0[2])), pair(i0[3]));
        const __m128 lo = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 hi = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(3, 1, 3, 1));
        return _mm_add_ps(_mm_mul_ps(r, hi), _mm_mul_ps(oneMinusR, lo));
    }
    const __m128 lo = _mm_setr_ps(
        WavetableSet_c::readSample(table + i0[0]), WavetableSet_c::readSample(table + i0[1]),
        WavetableSet_c::readSample(table + i0[2]), WavetableSet_c::readSample(table + i0[3]));
    const __m128 hi = _mm_setr_ps(
        WavetableSet_c::readSample(table + i1[0]), WavetableSet_c::readSample(table + i1[1]),
        WavetableSet_c::readSample(table + i1[2]), WavetableSet_c::readSample(table + i1[3]));
    return _mm_add_ps(_mm_mul_ps(r, hi), _mm_mul_ps(oneMinusR, lo));
}

// x - trunc(x) for two values; lanes beyond the integer range take the
// library's trunc.
inline __m128d fraction2(__m128d x)
{
    const __m128d limit = _mm_set1_pd(2147483648.0);
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
    if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, limit)) == 3)
        return _mm_sub_pd(x, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x)));
    alignas(16) double v[2];
    _mm_store_pd(v, x);
    return _mm_setr_pd(fraction(v[0]), fraction(v[1]));
}

// (x - trunc(x)) x 2048 of four values as floats, with one range check for
// all four.
inline __m128 cyclePosition4(__m128d x0, __m128d x1)
{
    const __m128d limit = _mm_set1_pd(2147483648.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d tableLength = _mm_set1_pd(2048.0);
    const __m128d inRange = _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, x0), limit),
                                       _mm_cmplt_pd(_mm_andnot_pd(sign, x1), limit));
    __m128d f0, f1;
    if (_mm_movemask_pd(inRange) == 3)
    {
        f0 = _mm_sub_pd(x0, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x0)));
        f1 = _mm_sub_pd(x1, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x1)));
    }
    else
    {
        f0 = fraction2(x0);
        f1 = fraction2(x1);
    }
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(f0, tableLength)),
                         _mm_cvtpd_ps(_mm_mul_pd(f1, tableLength)));
}

// What turns a cycle position into table indices, fixed for a call: the
// symmetry's two slopes and the mip level's step factor and mask.
struct IndexShape
{
    __m128 split, slopeHigh, slopeLow, half, stepFactor, one;
    __m128i mask, oneInt;
    bool symmetric; // the plain shape: both halves map a position to itself
    bool scaled;    // a step factor other than one
};

// Four lanes' table indices either side of the position, the fraction
// between them, and whether every lane's two samples lie side by side.
struct TableIndex4
{
    alignas(16) int i0[4];
    alignas(16) int i1[4];
    __m128 r, oneMinusR;
    bool adjacent;
};

template <bool kPlain>
[[gnu::always_inline]] inline void tableIndex4(__m128 h, const IndexShape& s, TableIndex4& t)
{
    __m128 qs = h;
    if (!s.symmetric)
    {
        const __m128 above = _mm_cmpge_ps(h, s.split);
        qs = _mm_or_ps(
            _mm_and_ps(above, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(h, s.split), s.slopeHigh), s.half)),
            _mm_andnot_ps(above, _mm_mul_ps(h, s.slopeLow)));
    }
    if (s.scaled) qs = _mm_mul_ps(qs, s.stepFactor);
    const __m128i i = _mm_cvttps_epi32(qs);
    t.r = _mm_sub_ps(qs, _mm_cvtepi32_ps(i));
    t.oneMinusR = _mm_sub_ps(s.one, t.r);
    const __m128i first = _mm_and_si128(i, s.mask);
    _mm_store_si128(reinterpret_cast<__m128i*>(t.i0), first);
    _mm_store_si128(reinterpret_cast<__m128i*>(t.i1),
                    _mm_and_si128(_mm_add_epi32(i, s.oneInt), s.mask));
    // A lane at the table's last sample wraps to its first.
    t.adjacent = kPlain && _mm_movemask_epi8(_mm_cmpeq_epi32(first, s.mask)) == 0;
}

[[gnu::always_inline]] inline __m128 read4(const float* table, const TableIndex4& t)
{
    return t.adjacent ? gather<true>(table, t.i0, t.i1, t.r, t.oneMinusR)
                      : gather<false>(table, t.i0, t.i1, t.r, t.oneMinusR);
}

// The unfiltered sample: Wave A and Wave B blended, times the level.
[[gnu::always_inline]] inline __m128 unfiltered4(const float* const* tables, const TableIndex4& t,
                                                 __m128 a, __m128 oneMinusA, __m128 level)
{
    return _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(a, read4(tables[0], t)), _mm_mul_ps(oneMinusA, read4(tables[1], t))),
        level);
}

// The filtered sample: each wave between its two pitch steps' tables by f,
// then blended, times the level.
[[gnu::always_inline]] inline __m128 filtered4(const float* const* tables, const TableIndex4& t,
                                               __m128 a, __m128 oneMinusA, __m128 f,
                                               __m128 oneMinusF, __m128 level)
{
    const __m128 ab = read4(tables[2], t);
    const __m128 ac = tables[3] == tables[2] ? ab : read4(tables[3], t);
    const __m128 bb = read4(tables[4], t);
    const __m128 bc = tables[5] == tables[4] ? bb : read4(tables[5], t);
    const __m128 waveA = _mm_add_ps(_mm_mul_ps(f, ac), _mm_mul_ps(oneMinusF, ab));
    const __m128 waveB = _mm_add_ps(_mm_mul_ps(f, bc), _mm_mul_ps(oneMinusF, bb));
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, waveA), _mm_mul_ps(oneMinusA, waveB)), level);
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

// The shape of one call's reads.
inline IndexShape indexShape(bool symmetric, bool scaled, float splitPoint, float slopeLow,
                             float slopeHigh, float stepFactor, int mask)
{
    return IndexShape{_mm_set1_ps(splitPoint),
                      _mm_set1_ps(slopeHigh),
                      _mm_set1_ps(slopeLow),
                      _mm_set1_ps(1024.0f),
                      _mm_set1_ps(stepFactor),
                      _mm_set1_ps(1.0f),
                      _mm_set1_epi32(mask),
                      _mm_set1_epi32(1),
                      symmetric,
                      scaled};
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
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128d scale = _mm_set1_pd(1.0 / 2048.0);
    const __m128d d = _mm_set1_pd(reads.detune);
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
            return _mm_set1_ps(*of);
        else
            return _mm_loadu_ps(of + at);
    };
    for (; j < to; j += 4)
    {
        __m128d x0 = _mm_loadu_pd(phaseBase + j);
        __m128d x1 = _mm_loadu_pd(phaseBase + j + 2);
        if (detuned)
        {
            x0 = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(detunePhases + j), d), x0);
            x1 = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(detunePhases + j + 2), d), x1);
        }
        const __m128 h = cyclePosition4(_mm_mul_pd(x0, scale), _mm_mul_pd(x1, scale));
        TableIndex4 t;
        tableIndex4<kPlain>(h, shape, t);
        const __m128 a = lanes(weightAOf, j);
        const __m128 oneMinusA = _mm_sub_ps(one, a);
        const __m128 level = lanes(levelOf, j);
        __m128 e = _mm_setzero_ps();
        if (j >= eFrom) e = unfiltered4(tableOf, t, a, oneMinusA, level);
        __m128 s;
        if constexpr (kFilterOn)
        {
            const __m128 f = lanes(stepFractions, j);
            s = filtered4(tableOf, t, a, oneMinusA, f, _mm_sub_ps(one, f), level);
        }
        else
        {
            s = e;
        }
        s = _mm_mul_ps(s, lanes(gainOf, j));
        _mm_storeu_ps(s0Of + j, s);
        _mm_storeu_ps(e0Of + j, e);
        _mm_storeu_ps(leftOf + j, s);
    }
}

// The spread voices' reads four samples at a time from sample j to to:
// each voice's sample panned into left and right, voice 0's filtered and
// unfiltered samples into s0 and e0.
template <bool kFilterOn, bool kPlain>
[[gnu::always_inline]] inline void readSpread4(const SpreadReads& reads, const IndexShape& shape,
                                               int j, int to)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128d scale = _mm_set1_pd(1.0 / 2048.0);
    const __m128d tableLength = _mm_set1_pd(2048.0);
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
        __m128 left = _mm_setzero_ps();
        __m128 right = _mm_setzero_ps();
        const __m128 a = _mm_loadu_ps(weightAOf + j);
        const __m128 oneMinusA = _mm_sub_ps(one, a);
        const __m128 level = _mm_loadu_ps(levelOf + j);
        const __m128 gain = _mm_loadu_ps(gainOf + j);
        const __m128 f = _mm_loadu_ps(stepFractions + j);
        const __m128 oneMinusF = _mm_sub_ps(one, f);
        const __m128d base0 = _mm_loadu_pd(phaseBase + j);
        const __m128d base1 = _mm_loadu_pd(phaseBase + j + 2);
        const __m128d detune0 = _mm_loadu_pd(detunePhases + j);
        const __m128d detune1 = _mm_loadu_pd(detunePhases + j + 2);
        for (int l = count - 1; l >= 0; --l)
        {
            const __m128d d = _mm_set1_pd(detune[l]);
            const __m128d x0 = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(detune0, d), base0), scale);
            const __m128d x1 = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(detune1, d), base1), scale);
            const __m128 h = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(fraction2(x0), tableLength)),
                                           _mm_cvtpd_ps(_mm_mul_pd(fraction2(x1), tableLength)));
            TableIndex4 t;
            tableIndex4<kPlain>(h, shape, t);
            __m128 e = _mm_setzero_ps();
            if (!kFilterOn || (l == 0 && (needOsc || (oscAtEnd && to - j <= 4))))
                e = unfiltered4(tables, t, a, oneMinusA, level);
            __m128 s;
            if constexpr (kFilterOn)
                s = filtered4(tables, t, a, oneMinusA, f, oneMinusF, level);
            else
                s = e;
            s = _mm_mul_ps(s, gain);
            if (l == 0)
            {
                _mm_storeu_ps(s0Of + j, s);
                _mm_storeu_ps(e0Of + j, e);
            }
            const __m128 pos =
                _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(panSpanOf + j), _mm_set1_ps(panPattern[l])),
                           _mm_loadu_ps(panOf + j));
            const __m128 spreadVolume = _mm_loadu_ps(spreadVolumeOf + j);
            const __m128 lv = _mm_mul_ps(
                s, l == 0 ? _mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(1.12766f), spreadVolume))
                          : spreadVolume);
            left = _mm_add_ps(left, _mm_mul_ps(_mm_sub_ps(one, pos), lv));
            right = _mm_add_ps(right, _mm_mul_ps(_mm_add_ps(one, pos), lv));
        }
        _mm_storeu_ps(leftOf + j, left);
        _mm_storeu_ps(rightOf + j, right);
    }
}

} // namespace
} // namespace osc
