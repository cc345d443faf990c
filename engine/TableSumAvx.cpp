// The table sum with 256-bit AVX vectors: the same operations per sample as
// the SSE2 path (no fused multiply-add), eight samples at a time. This file
// alone is built for AVX and is called only after the CPU check.
#include "engine/TableSum.h"

#include "engine/FloatVectors.h"
#include "engine/TableSumKernel.h"

namespace tablesum
{

void sumStepsAvx(float* const* steps, const Plan* plans, int count, float* peaks)
{
    sumStepsWith<simd::Avx, 4>(steps, plans, count, peaks);
    simd::Avx::leave();
}

} // namespace tablesum
