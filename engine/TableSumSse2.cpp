// The table sum with SSE2, the baseline of both builds, and the choice of
// the widest path once per process.
#include "engine/TableSum.h"

#include "engine/TableSumKernel.h"

#include <emmintrin.h>

namespace tablesum
{
namespace
{

struct Sse2
{
    using T = __m128;
    static constexpr int kWidth = 4;
    static T zero() { return _mm_setzero_ps(); }
    static T load(const float* p) { return _mm_load_ps(p); }
    static T broadcast(const float* p) { return _mm_load1_ps(p); }
    static void store(float* p, T v) { _mm_storeu_ps(p, v); }
    static T add(T a, T b) { return _mm_add_ps(a, b); }
    static T mul(T a, T b) { return _mm_mul_ps(a, b); }
    static T max(T a, T b) { return _mm_max_ps(a, b); }
    static T abs(T a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
};

} // namespace

void copyPartial(float* copy, int k, const float* table)
{
    float* slot = copy + (k - 1) * kBlock;
    for (int b = 0; b < kLength / kBlock; ++b)
        for (int n = 0; n < kBlock; ++n)
            slot[b * kBlockStride + n] = table[b * kBlock + n];
}

void sumStepsSse2(float* const* steps, const Plan* plans, int count, float* peaks)
{
    sumStepsWith<Sse2, 4>(steps, plans, count, peaks);
}

bool cpuHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

SumSteps sumStepsForThisCpu()
{
    static const SumSteps chosen = cpuHasAvx() ? &sumStepsAvx : &sumStepsSse2;
    return chosen;
}

} // namespace tablesum
