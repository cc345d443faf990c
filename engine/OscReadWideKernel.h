// The oscillator's table-read kernels eight samples at a time, built for
// AVX2: every lane goes through the same operations as in the SSE2 reads (no
// fused multiply-add), so both give the same floats. The spread voices' reads
// and one voice's. Included by the generator alone, called after the CPU check.
#pragma once

#include "engine/OscReadKernel.h"
#include "engine/OscWide.h"

#include <immintrin.h>

namespace osc
{
namespace
{

#ifdef VELTRANA_WIDE_READS

[[gnu::always_inline]] VELTRANA_WIDE inline __m256d fraction4(__m256d x)
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    if (_mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(2147483648.0), _CMP_LT_OQ)) ==
        15)
        return _mm256_sub_pd(x, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)));
    alignas(32) double v[4];
    _mm256_store_pd(v, x);
    return _mm256_setr_pd(fraction(v[0]), fraction(v[1]), fraction(v[2]), fraction(v[3]));
}

// Eight lanes' table indices either side of the position and the fraction
// between them.
struct TableIndex8
{
    __m256i i0, mask;            // i1 = (i0 + 1) & mask
    __m128i pairsLow, pairsHigh; // i0 of lanes 0, 1, 4, 5 and of lanes 2, 3, 6, 7
    __m256 r, oneMinusR;
    bool adjacent; // every lane's two samples lie side by side
};

// What turns eight cycle positions into table indices, fixed for a call: the
// symmetry's two slopes and the mip level's step factor and mask.
struct IndexShape8
{
    __m256 split, slopeHigh, slopeLow, half, stepFactor, one;
    __m256i mask, pairOrder;
    bool symmetric; // the plain shape: both halves map a position to itself
    bool scaled;    // a step factor other than one
};

VELTRANA_WIDE inline IndexShape8 indexShape8(bool symmetric, bool scaled, float splitPoint,
                                             float slopeLow, float slopeHigh, float stepFactor,
                                             int mask)
{
    return IndexShape8{_mm256_set1_ps(splitPoint),
                       _mm256_set1_ps(slopeHigh),
                       _mm256_set1_ps(slopeLow),
                       _mm256_set1_ps(1024.0f),
                       _mm256_set1_ps(stepFactor),
                       _mm256_set1_ps(1.0f),
                       _mm256_set1_epi32(mask),
                       _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7),
                       symmetric,
                       scaled};
}

// Eight lanes' indices for the cycle positions h (0..2048).
[[gnu::always_inline]] VELTRANA_WIDE inline void tableIndex8(__m256 h, const IndexShape8& s,
                                                             TableIndex8& t)
{
    __m256 qs = h;
    if (!s.symmetric)
    {
        const __m256 above = _mm256_cmp_ps(h, s.split, _CMP_GE_OQ);
        qs = _mm256_or_ps(
            _mm256_and_ps(
                above,
                _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(h, s.split), s.slopeHigh), s.half)),
            _mm256_andnot_ps(above, _mm256_mul_ps(h, s.slopeLow)));
    }
    if (s.scaled) qs = _mm256_mul_ps(qs, s.stepFactor);
    const __m256i i = _mm256_cvttps_epi32(qs);
    t.r = _mm256_sub_ps(qs, _mm256_cvtepi32_ps(i));
    t.oneMinusR = _mm256_sub_ps(s.one, t.r);
    t.i0 = _mm256_and_si256(i, s.mask);
    t.mask = s.mask;
    const __m256i paired = _mm256_permutevar8x32_epi32(t.i0, s.pairOrder);
    t.pairsLow = _mm256_castsi256_si128(paired);
    t.pairsHigh = _mm256_extracti128_si256(paired, 1);
    // A lane at the table's last sample wraps to its first.
    t.adjacent = _mm256_movemask_epi8(_mm256_cmpeq_epi32(t.i0, s.mask)) == 0;
}

// Eight interpolated reads r x T[i1] + (1 - r) x T[i0] from plain memory;
// with adjacent samples each lane's two come in one 64-bit element.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 gather8(const float* table, const TableIndex8& t)
{
    __m256 lo, hi;
    if (t.adjacent)
    {
        // The gathers take any float alignment for their 64-bit elements;
        // the masked form with every lane on has a defined start value.
        const double* base = reinterpret_cast<const double*>(table);
        const __m256d zero = _mm256_setzero_pd();
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
        const __m256 x = _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, base, t.pairsLow, all, 4));
        const __m256 y =
            _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, base, t.pairsHigh, all, 4));
        lo = _mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0));
        hi = _mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1));
    }
    else
    {
        const __m256 zero = _mm256_setzero_ps();
        const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        const __m256i i1 = _mm256_and_si256(_mm256_add_epi32(t.i0, _mm256_set1_epi32(1)), t.mask);
        lo = _mm256_mask_i32gather_ps(zero, table, t.i0, all, 4);
        hi = _mm256_mask_i32gather_ps(zero, table, i1, all, 4);
    }
    return _mm256_add_ps(_mm256_mul_ps(t.r, hi), _mm256_mul_ps(t.oneMinusR, lo));
}

// The unfiltered and filtered samples of eight lanes, as unfiltered4 and
// filtered4 form them.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 unfiltered8(const float* const* tables,
                                                               const TableIndex8& t, __m256 a,
                                                               __m256 oneMinusA, __m256 level)
{
    return _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(a, gather8(tables[0], t)),
                                       _mm256_mul_ps(oneMinusA, gather8(tables[1], t))),
                         level);
}

[[gnu::always_inline]] VELTRANA_WIDE inline __m256 filtered8(const float* const* tables,
                                                             const TableIndex8& t, __m256 a,
                                                             __m256 oneMinusA, __m256 f,
                                                             __m256 oneMinusF, __m256 level)
{
    // A pitch step that repeats the one below comes as the same table: read once.
    const __m256 ab = gather8(tables[2], t);
    const __m256 ac = tables[3] == tables[2] ? ab : gather8(tables[3], t);
    const __m256 bb = gather8(tables[4], t);
    const __m256 bc = tables[5] == tables[4] ? bb : gather8(tables[5], t);
    const __m256 waveA = _mm256_add_ps(_mm256_mul_ps(f, ac), _mm256_mul_ps(oneMinusF, ab));
    const __m256 waveB = _mm256_add_ps(_mm256_mul_ps(f, bc), _mm256_mul_ps(oneMinusF, bb));
    return _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(a, waveA), _mm256_mul_ps(oneMinusA, waveB)),
                         level);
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
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d lowest = _mm256_set1_pd(2147483648.0);
    __m256d highest = _mm256_setzero_pd();
    __m256d widest = _mm256_setzero_pd();
    for (int j = from; j + 4 <= to; j += 4)
    {
        const __m256d base = _mm256_loadu_pd(a.phaseBase + j);
        // A NaN lane answers false below: max and min pass their second operand on.
        lowest = _mm256_min_pd(base, lowest);
        highest = _mm256_max_pd(base, highest);
        widest = _mm256_max_pd(_mm256_andnot_pd(sign, _mm256_loadu_pd(a.detunePhases + j)), widest);
    }
    alignas(32) double low[4], high[4], wide[4];
    _mm256_store_pd(low, lowest);
    _mm256_store_pd(high, highest);
    _mm256_store_pd(wide, widest);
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
    const __m256 one = shape.one;
    const __m256d scale = _mm256_set1_pd(1.0 / 2048.0);
    const __m256d tableLength = _mm256_set1_pd(2048.0);
    const float* const* tables = a.tables;
    int j = from;
    for (; j + 8 <= to; j += 8)
    {
        __m256 left = _mm256_setzero_ps();
        __m256 right = _mm256_setzero_ps();
        const __m256 wa = _mm256_loadu_ps(a.weightA + j);
        const __m256 oneMinusA = _mm256_sub_ps(one, wa);
        const __m256 level = _mm256_loadu_ps(a.level + j);
        const __m256 gain = _mm256_loadu_ps(a.gain + j);
        const __m256 f = _mm256_loadu_ps(a.stepFractions + j);
        const __m256 oneMinusF = _mm256_sub_ps(one, f);
        const __m256d base0 = _mm256_loadu_pd(a.phaseBase + j);
        const __m256d base1 = _mm256_loadu_pd(a.phaseBase + j + 4);
        const __m256d detune0 = _mm256_loadu_pd(a.detunePhases + j);
        const __m256d detune1 = _mm256_loadu_pd(a.detunePhases + j + 4);
        const __m256 panSpan = _mm256_loadu_ps(a.panSpan + j);
        const __m256 pan = _mm256_loadu_ps(a.pan + j);
        const __m256 spreadVolume = _mm256_loadu_ps(a.spreadVolume + j);
        // The last group of the block keeps the cross-modulation source exact.
        const bool oscHere = a.needOsc || (a.oscAtEnd && to - j <= 8);
        // Voice 0 last, on its own: it alone stores its samples and reads
        // the unfiltered sample.
        auto voice = [&](int l, auto isFirst) VELTRANA_WIDE __attribute__((always_inline))
        {
            constexpr bool kFirst = decltype(isFirst)::value;
            const __m256d d = _mm256_set1_pd(a.detune[l]);
            const __m256d y0 = _mm256_add_pd(_mm256_mul_pd(detune0, d), base0);
            const __m256d y1 = _mm256_add_pd(_mm256_mul_pd(detune1, d), base1);
            __m256 h;
            if constexpr (kInRange)
            {
                const __m128i cycleMask = _mm_set1_epi32(~2047);
                const __m256d start0 =
                    _mm256_cvtepi32_pd(_mm_and_si128(_mm256_cvttpd_epi32(y0), cycleMask));
                const __m256d start1 =
                    _mm256_cvtepi32_pd(_mm_and_si128(_mm256_cvttpd_epi32(y1), cycleMask));
                h = _mm256_insertf128_ps(
                    _mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_sub_pd(y0, start0))),
                    _mm256_cvtpd_ps(_mm256_sub_pd(y1, start1)), 1);
            }
            else
            {
                h = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_mul_pd(
                                             fraction4(_mm256_mul_pd(y0, scale)), tableLength))),
                                         _mm256_cvtpd_ps(_mm256_mul_pd(
                                             fraction4(_mm256_mul_pd(y1, scale)), tableLength)),
                                         1);
            }
            TableIndex8 t;
            tableIndex8(h, shape, t);
            __m256 e = _mm256_setzero_ps();
            if (!kFilterOn || (kFirst && oscHere)) e = unfiltered8(tables, t, wa, oneMinusA, level);
            __m256 s;
            if constexpr (kFilterOn)
                s = filtered8(tables, t, wa, oneMinusA, f, oneMinusF, level);
            else
                s = e;
            s = _mm256_mul_ps(s, gain);
            if constexpr (kFirst)
            {
                _mm256_storeu_ps(a.s0 + j, s);
                _mm256_storeu_ps(a.e0 + j, e);
            }
            const __m256 pos =
                _mm256_add_ps(_mm256_mul_ps(panSpan, _mm256_set1_ps(a.panPattern[l])), pan);
            const __m256 lv = _mm256_mul_ps(
                s, kFirst
                       ? _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(1.12766f), spreadVolume))
                       : spreadVolume);
            left = _mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(one, pos), lv));
            right = _mm256_add_ps(right, _mm256_mul_ps(_mm256_add_ps(one, pos), lv));
        };
        for (int l = a.count - 1; l >= 1; --l)
            voice(l, std::false_type{});
        voice(0, std::true_type{});
        _mm256_storeu_ps(a.left + j, left);
        _mm256_storeu_ps(a.right + j, right);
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
    const __m256 one = shape.one;
    const __m256d scale = _mm256_set1_pd(1.0 / 2048.0);
    const __m256d tableLength = _mm256_set1_pd(2048.0);
    const __m256 lowHalf = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1));
    const float* const* tables = a.tables;
    int j = from;
    for (; j + 8 <= to; j += 8)
    {
        const __m256 h = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_mul_pd(
                fraction4(_mm256_mul_pd(_mm256_loadu_pd(a.phaseBase + j), scale)), tableLength))),
            _mm256_cvtpd_ps(
                _mm256_mul_pd(fraction4(_mm256_mul_pd(_mm256_loadu_pd(a.phaseBase + j + 4), scale)),
                              tableLength)),
            1);
        TableIndex8 t;
        tableIndex8(h, shape, t);
        const __m256 wa = kHeld ? _mm256_broadcast_ss(a.weightA) : _mm256_loadu_ps(a.weightA + j);
        const __m256 oneMinusA = _mm256_sub_ps(one, wa);
        const __m256 level = kHeld ? _mm256_broadcast_ss(a.level) : _mm256_loadu_ps(a.level + j);
        __m256 e = _mm256_setzero_ps();
        if (j + 4 >= a.eFrom)
        {
            e = unfiltered8(tables, t, wa, oneMinusA, level);
            if (j < a.eFrom) e = _mm256_and_ps(e, lowHalf);
        }
        __m256 s;
        if constexpr (kFilterOn)
        {
            const __m256 f =
                kHeld ? _mm256_broadcast_ss(a.stepFractions) : _mm256_loadu_ps(a.stepFractions + j);
            s = filtered8(tables, t, wa, oneMinusA, f, _mm256_sub_ps(one, f), level);
        }
        else
        {
            s = e;
        }
        s = _mm256_mul_ps(s, kHeld ? _mm256_broadcast_ss(a.gain) : _mm256_loadu_ps(a.gain + j));
        _mm256_storeu_ps(a.s0 + j, s);
        _mm256_storeu_ps(a.e0 + j, e);
        _mm256_storeu_ps(a.left + j, s);
    }
    return j;
}

#endif

} // namespace
} // namespace osc
