// The table sum with SSE2, the baseline of both builds, and the choice of
// the widest path once per process.
#include "engine/TableSum.h"

#include "engine/FloatVectors.h"
#include "engine/TableSumKernel.h"

namespace tablesum
{

void copyPartial(float* copy, int k, const float* table)
{
    float* slot = copy + (k - 1) * kBlock;
    for (int b = 0; b < kLength / kBlock; ++b)
        for (int n = 0; n < kBlock; ++n)
            slot[b * kBlockStride + n] = table[b * kBlock + n];
}

void sumStepsSse2(float* const* steps, const Plan* plans, int count, float* peaks)
{
    sumStepsWith<simd::Sse2, 4>(steps, plans, count, peaks);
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
