// The body shared by the SSE2 and AVX builds of the table sum. V is one of
// the vectors of engine/FloatVectors.h.
// Each path includes this in its own file; nothing here has external
// linkage, so the AVX file's code never stands in for the SSE2 one.
#pragma once

#include "engine/TableSum.h"

namespace tablesum
{
namespace
{

// Every D-th sample of a block of kSpan samples starting at n0 into a level
// decimated by D, and their largest magnitude into peak.
template <int D, int kSpan>
inline void keepEvery(const float* block, float* level, int n0, float& peak)
{
    if (D > kSpan && n0 % D != 0) return;
    float* out = level + n0 / D;
#pragma GCC unroll 16
    for (int k = 0; k < (D > kSpan ? 1 : kSpan / D); ++k)
    {
        const float x = block[k * D];
        out[k] = x;
        const float m = __builtin_fabsf(x);
        peak = peak < m ? m : peak;
    }
}

// Samples n0 .. n0 + R x kWidth - 1 of one pitch step, through all levels;
// peak takes the largest magnitude written.
template <class V, int R> inline void sumBlock(int n0, float* step, const Plan& plan, float& peak)
{
    using T = typename V::T;
    constexpr int kSpan = R * V::kWidth;
    static_assert(kBlock % kSpan == 0);
    const int at = n0 / kBlock * kBlockStride + n0 % kBlock;
    const float* const* src = plan.sources;
    const float* gain = plan.gains;
    T acc[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
        acc[r] = V::zero();
    T loudest = V::zero();
    int i = 0;
    for (int j = kLevels - 1; j >= 0; --j)
    {
        const int end = plan.soundingThrough[j];
        for (; i + 4 <= end; i += 4)
        {
            const T ha = V::broadcast(gain + i);
            const T hb = V::broadcast(gain + i + 1);
            const T hc = V::broadcast(gain + i + 2);
            const T hd = V::broadcast(gain + i + 3);
            const float* a = src[i] + at;
            const float* b = src[i + 1] + at;
            const float* c = src[i + 2] + at;
            const float* d = src[i + 3] + at;
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
            {
                const int o = r * V::kWidth;
                const T ab = V::add(V::mul(ha, V::load(a + o)), V::mul(hb, V::load(b + o)));
                const T cd = V::add(V::mul(hc, V::load(c + o)), V::mul(hd, V::load(d + o)));
                acc[r] = V::add(acc[r], V::add(ab, cd));
            }
        }
        if (i + 2 <= end)
        {
            const T ha = V::broadcast(gain + i);
            const T hb = V::broadcast(gain + i + 1);
            const float* a = src[i] + at;
            const float* b = src[i + 1] + at;
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
            {
                const int o = r * V::kWidth;
                acc[r] =
                    V::add(acc[r], V::add(V::mul(ha, V::load(a + o)), V::mul(hb, V::load(b + o))));
            }
            i += 2;
        }
        if (i < end)
        {
            const T ha = V::broadcast(gain + i);
            const float* a = src[i] + at;
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
                acc[r] = V::add(acc[r], V::mul(ha, V::load(a + r * V::kWidth)));
            ++i;
        }
        float* level = step + plan.offset[j];
        const int d = plan.decimation[j];
        if (d == 1)
        {
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
            {
                V::store(level + n0 + r * V::kWidth, acc[r]);
                loudest = V::max(loudest, V::abs(acc[r]));
            }
            continue;
        }
        alignas(64) float block[kSpan];
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
            V::store(block + r * V::kWidth, acc[r]);
        switch (d)
        {
        case 2:
            keepEvery<2, kSpan>(block, level, n0, peak);
            break;
        case 4:
            keepEvery<4, kSpan>(block, level, n0, peak);
            break;
        case 8:
            keepEvery<8, kSpan>(block, level, n0, peak);
            break;
        case 16:
            keepEvery<16, kSpan>(block, level, n0, peak);
            break;
        default:
            keepEvery<32, kSpan>(block, level, n0, peak);
            break;
        }
    }
    alignas(64) float lanes[V::kWidth];
    V::store(lanes, loudest);
    for (float x : lanes)
        peak = peak < x ? x : peak;
}

// The sample blocks run outermost, so one block of every partial is read
// into the cache once and serves all the steps.
template <class V, int R>
inline void sumStepsWith(float* const* steps, const Plan* plans, int count, float* peaks)
{
    for (int s = 0; s < count; ++s)
        peaks[s] = 0.0f;
    for (int n0 = 0; n0 < kLength; n0 += R * V::kWidth)
        for (int s = 0; s < count; ++s)
            sumBlock<V, R>(n0, steps[s], plans[s], peaks[s]);
}

} // namespace
} // namespace tablesum
