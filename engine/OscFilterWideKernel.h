// The output stages of four spread pairs at once in 256-bit registers,
// built for AVX2: left and right of two pairs per register, each lane taking
// the same operations as one pair's two-lane chain. Included by the generator
// alone, called after the CPU check.
#pragma once

#include "engine/OscFilterKernel.h"
#include "engine/OscWide.h"

#include <immintrin.h>
#include <type_traits>

namespace osc
{
namespace
{

#ifdef VELTRANA_WIDE_READS

[[gnu::always_inline]] VELTRANA_WIDE inline __m256d joinPd(__m128d a, __m128d b)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
}

// A setting of the four pairs in their left and right lanes.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 pairLanes(const OutputSettings* s,
                                                             float OutputSettings::*field)
{
    const float a = s[0].*field, b = s[1].*field, c = s[2].*field, d = s[3].*field;
    return _mm256_setr_ps(a, a, b, b, c, c, d, d);
}

// Four floats from a in the low half, four from b in the high half.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 halves(const float* a, const float* b)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

// The resonant stage of two pairs (left and right of each): inLow is the
// input less the low state, the left lanes in double, the right lanes in
// float and widened after; the low state as floats, as OutputState holds it.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 resonantTwo(__m128 x, __m256d& band, __m128& low,
                                                               __m256d fc, __m256d q)
{
    const __m256d lowWide = _mm256_cvtps_pd(low);
    const __m256d inLow = _mm256_blend_pd(_mm256_sub_pd(_mm256_cvtps_pd(x), lowWide),
                                          _mm256_cvtps_pd(_mm_sub_ps(x, low)), 0xA);
    const __m256d hp = _mm256_sub_pd(inLow, _mm256_mul_pd(band, q));
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(hp, fc), band);
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.38), v), v),
                                    _mm256_set1_pd(1.11111111111));
    const __m256d sat =
        _mm256_mul_pd(_mm256_add_pd(_mm256_div_pd(_mm256_set1_pd(1.0), y), _mm256_set1_pd(0.1)), v);
    const __m128 bandFloat = _mm256_cvtpd_ps(sat);
    band = _mm256_cvtps_pd(bandFloat);
    low = _mm256_cvtpd_ps(_mm256_add_pd(lowWide, _mm256_mul_pd(band, fc)));
    return _mm256_castps128_ps256(bandFloat);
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
    __m256 volume02, volume13, one, leftSign;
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
    const __m256 volume02 = in.volume02, volume13 = in.volume13, one = in.one,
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
        const __m256 l02 = halves(lanes[0].left + j, lanes[2].left + j);
        const __m256 r02 = halves(lanes[0].right + j, lanes[2].right + j);
        const __m256 l13 = halves(lanes[1].left + j, lanes[3].left + j);
        const __m256 r13 = halves(lanes[1].right + j, lanes[3].right + j);
        const __m256 lo02 = _mm256_unpacklo_ps(l02, r02), hi02 = _mm256_unpackhi_ps(l02, r02);
        const __m256 lo13 = _mm256_unpacklo_ps(l13, r13), hi13 = _mm256_unpackhi_ps(l13, r13);
        _mm256_store_ps(inputs[i], _mm256_shuffle_ps(lo02, lo13, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_store_ps(inputs[i + 1], _mm256_shuffle_ps(lo02, lo13, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm256_store_ps(inputs[i + 2], _mm256_shuffle_ps(hi02, hi13, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_store_ps(inputs[i + 3], _mm256_shuffle_ps(hi02, hi13, _MM_SHUFFLE(3, 2, 3, 2)));
    }
    {
        const __m256 level = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(levels + j));
        const __m256 g02 =
            _mm256_mul_ps(_mm256_mul_ps(volume02, level),
                          halves(lanes[0].filterAmplitude + j, lanes[2].filterAmplitude + j));
        const __m256 g13 =
            _mm256_mul_ps(_mm256_mul_ps(volume13, level),
                          halves(lanes[1].filterAmplitude + j, lanes[3].filterAmplitude + j));
        const __m256 lo = _mm256_unpacklo_ps(g02, g13), hi = _mm256_unpackhi_ps(g02, g13);
        _mm256_store_ps(gains[i], _mm256_permute_ps(lo, _MM_SHUFFLE(1, 1, 0, 0)));
        _mm256_store_ps(gains[i + 1], _mm256_permute_ps(lo, _MM_SHUFFLE(3, 3, 2, 2)));
        _mm256_store_ps(gains[i + 2], _mm256_permute_ps(hi, _MM_SHUFFLE(1, 1, 0, 0)));
        _mm256_store_ps(gains[i + 3], _mm256_permute_ps(hi, _MM_SHUFFLE(3, 3, 2, 2)));
    }
    {
        const __m256 p02 = halves(lanes[0].pan + j, lanes[2].pan + j);
        const __m256 p13 = halves(lanes[1].pan + j, lanes[3].pan + j);
        const __m256 lo = _mm256_unpacklo_ps(p02, p13), hi = _mm256_unpackhi_ps(p02, p13);
        // 1 - pan as 1 + (-pan): the same value.
        auto weights = [&](__m256 v) VELTRANA_WIDE
        { return _mm256_add_ps(one, _mm256_xor_ps(v, leftSign)); };
        _mm256_store_ps(panWeights[i], weights(_mm256_permute_ps(lo, _MM_SHUFFLE(1, 1, 0, 0))));
        _mm256_store_ps(panWeights[i + 1], weights(_mm256_permute_ps(lo, _MM_SHUFFLE(3, 3, 2, 2))));
        _mm256_store_ps(panWeights[i + 2], weights(_mm256_permute_ps(hi, _MM_SHUFFLE(1, 1, 0, 0))));
        _mm256_store_ps(panWeights[i + 3], weights(_mm256_permute_ps(hi, _MM_SHUFFLE(3, 3, 2, 2))));
    }
    __m256d fc[4], q[4];
    for (int p = 0; p < 4; ++p)
    {
        const OutputSettings& s = settings[j / kTick][p];
        const __m256d e = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(lanes[p].e0 + j)),
                                        _mm256_set1_pd(s.oscVolumeWide));
        // Clamped to 0..1 as std::clamp does (a -0 gives the same index).
        const __m256d cut =
            _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(_mm256_set1_pd(s.hWide),
                                                      _mm256_mul_pd(_mm256_set1_pd(0.0032), e)),
                                        _mm256_setzero_pd()),
                          _mm256_set1_pd(1.0));
        const __m128i index = _mm256_cvttpd_epi32(_mm256_mul_pd(cut, _mm256_set1_pd(2047.45)));
        fc[p] = _mm256_cvtps_pd(_mm_mask_i32gather_ps(_mm_setzero_ps(), s.resonantTable, index,
                                                      _mm_castsi128_ps(_mm_set1_epi32(-1)), 4));
        q[p] = _mm256_add_pd(_mm256_set1_pd(s.qBase), _mm256_mul_pd(_mm256_set1_pd(0.15), e));
    }
    // Samples 0 and 2 of the group from the low lanes, 1 and 3 from the high ones.
    auto pairRows = [&](const __m256d* v, int a, double(*out)[4]) VELTRANA_WIDE
    {
        const __m256d evenA = _mm256_unpacklo_pd(v[a], v[a]),
                      evenB = _mm256_unpacklo_pd(v[a + 1], v[a + 1]);
        const __m256d oddA = _mm256_unpackhi_pd(v[a], v[a]),
                      oddB = _mm256_unpackhi_pd(v[a + 1], v[a + 1]);
        _mm256_store_pd(out[i], _mm256_permute2f128_pd(evenA, evenB, 0x20));
        _mm256_store_pd(out[i + 1], _mm256_permute2f128_pd(oddA, oddB, 0x20));
        _mm256_store_pd(out[i + 2], _mm256_permute2f128_pd(evenA, evenB, 0x31));
        _mm256_store_pd(out[i + 3], _mm256_permute2f128_pd(oddA, oddB, 0x31));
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
    __m128 left[4], right[4];
    for (int half = 0; half < 2; ++half)
    {
        const __m128 r0 =
            half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i]), 1) : _mm_load_ps(mixed[i]);
        const __m128 r1 = half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i + 1]), 1)
                               : _mm_load_ps(mixed[i + 1]);
        const __m128 r2 = half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i + 2]), 1)
                               : _mm_load_ps(mixed[i + 2]);
        const __m128 r3 = half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i + 3]), 1)
                               : _mm_load_ps(mixed[i + 3]);
        const __m128 lo01 = _mm_unpacklo_ps(r0, r1), lo23 = _mm_unpacklo_ps(r2, r3);
        const __m128 hi01 = _mm_unpackhi_ps(r0, r1), hi23 = _mm_unpackhi_ps(r2, r3);
        left[2 * half] = _mm_movelh_ps(lo01, lo23);
        right[2 * half] = _mm_movehl_ps(lo23, lo01);
        left[2 * half + 1] = _mm_movelh_ps(hi01, hi23);
        right[2 * half + 1] = _mm_movehl_ps(hi23, hi01);
    }
    for (int p = 0; p < 4; ++p)
    {
        const __m128 w2 = _mm_loadu_ps(lanes[p].balance + from + i);
        const __m128 w1 = _mm_sub_ps(_mm_set1_ps(2.0f), w2);
        float* const* bus = states[p].out;
        _mm_storeu_ps(bus[0] + i, _mm_add_ps(_mm_loadu_ps(bus[0] + i), _mm_mul_ps(w1, left[p])));
        _mm_storeu_ps(bus[1] + i, _mm_add_ps(_mm_loadu_ps(bus[1] + i), _mm_mul_ps(w1, right[p])));
        _mm_storeu_ps(bus[2] + i, _mm_add_ps(_mm_loadu_ps(bus[2] + i), _mm_mul_ps(w2, left[p])));
        _mm_storeu_ps(bus[3] + i, _mm_add_ps(_mm_loadu_ps(bus[3] + i), _mm_mul_ps(w2, right[p])));
    }
}

// The four pairs' filter states back from the joint registers.
[[gnu::always_inline]] VELTRANA_WIDE inline void storeFourStates(OutputState<true>* states,
                                                                 const __m256 (&lp)[4],
                                                                 __m256d band01, __m256d band23,
                                                                 __m128 low01, __m128 low23)
{
    for (int i = 0; i < 4; ++i)
    {
        states[0].lp[i] = _mm_movelh_ps(_mm256_castps256_ps128(lp[i]), _mm_setzero_ps());
        states[1].lp[i] = _mm_movehl_ps(_mm_setzero_ps(), _mm256_castps256_ps128(lp[i]));
        states[2].lp[i] = _mm_movelh_ps(_mm256_extractf128_ps(lp[i], 1), _mm_setzero_ps());
        states[3].lp[i] = _mm_movehl_ps(_mm_setzero_ps(), _mm256_extractf128_ps(lp[i], 1));
    }
    states[0].band = _mm256_castpd256_pd128(band01);
    states[1].band = _mm256_extractf128_pd(band01, 1);
    states[2].band = _mm256_castpd256_pd128(band23);
    states[3].band = _mm256_extractf128_pd(band23, 1);
    states[0].low = _mm_movelh_ps(low01, _mm_setzero_ps());
    states[1].low = _mm_movehl_ps(_mm_setzero_ps(), low01);
    states[2].low = _mm_movelh_ps(low23, _mm_setzero_ps());
    states[3].low = _mm_movehl_ps(_mm_setzero_ps(), low23);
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
    __m256 lp[4];
    for (int i = 0; i < 4; ++i)
        lp[i] = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_movelh_ps(states[0].lp[i], states[1].lp[i])),
            _mm_movelh_ps(states[2].lp[i], states[3].lp[i]), 1);
    __m256d band01 = joinPd(states[0].band, states[1].band);
    __m256d band23 = joinPd(states[2].band, states[3].band);
    __m128 low01 = _mm_movelh_ps(states[0].low, states[1].low);
    __m128 low23 = _mm_movelh_ps(states[2].low, states[3].low);
    constexpr int kTick = GenVeltrana_c::kTickSamples;
    const __m256 one = _mm256_set1_ps(1.0f);
    __m256 bandLast = _mm256_setzero_ps();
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
        return _mm256_setr_ps(x, x, x, x, y, y, y, y);
    };
    const __m256 volume02 = perPair(&FilterLane::filterVolume, 0, 2);
    const __m256 volume13 = perPair(&FilterLane::filterVolume, 1, 3);
    // Lane pattern: the left lanes take -pan.
    const __m256 leftSign = _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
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
        const __m256 c = pairLanes(s, &OutputSettings::c);
        const __m256 resonance = pairLanes(s, &OutputSettings::resonanceAmount);
        // The stages that run, entered at the first by constant index so
        // that the states stay in registers.
        auto chain = [&](auto firstStage) VELTRANA_WIDE
        {
            for (int r = tickStart; r < tickEnd; ++r)
            {
                if ((r & 3) == 0 && r + 4 < n) prepare(r + 4);
                __m256 x = _mm256_load_ps(inputs[r]);
                auto stage = [&](int k) VELTRANA_WIDE
                {
                    lp[k] = _mm256_add_ps(lp[k], _mm256_mul_ps(_mm256_sub_ps(x, lp[k]), c));
                    x = lp[k];
                };
                if constexpr (decltype(firstStage)::value <= 0) stage(0);
                if constexpr (decltype(firstStage)::value <= 1) stage(1);
                if constexpr (decltype(firstStage)::value <= 2) stage(2);
                if constexpr (decltype(firstStage)::value <= 3) stage(3);
                const __m256 gain = _mm256_load_ps(gains[r]);
                __m256 o = _mm256_mul_ps(x, gain);
                const __m128 b01 = _mm256_castps256_ps128(
                    resonantTwo(_mm256_castps256_ps128(x), band01, low01, _mm256_load_pd(fc01[r]),
                                _mm256_load_pd(q01[r])));
                const __m128 b23 = _mm256_castps256_ps128(
                    resonantTwo(_mm256_extractf128_ps(x, 1), band23, low23, _mm256_load_pd(fc23[r]),
                                _mm256_load_pd(q23[r])));
                const __m256 bands = _mm256_mul_ps(
                    _mm256_insertf128_ps(_mm256_castps128_ps256(b01), b23, 1), resonance);
                bandLast = bands;
                o = _mm256_add_ps(
                    o, _mm256_mul_ps(_mm256_mul_ps(bands, _mm256_load_ps(panWeights[r])), gain));
                _mm256_store_ps(mixed[r], o);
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
    _mm256_store_ps(b, bandLast);
    for (int p = 0; p < 4; ++p)
        lanes[p].lastFilter = b[2 * p] + b[2 * p + 1] + lanes[p].s0[to - 1];
}

#endif

} // namespace
} // namespace osc
