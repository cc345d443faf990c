// The table sum with 256-bit AVX vectors: the same operations per sample as
// the SSE2 path (no fused multiply-add), eight samples at a time. This file
// alone is built for AVX and is called only after the CPU check.
#include "engine/TableSum.h"

#include "engine/TableSumKernel.h"

#include <immintrin.h>

namespace tablesum
{
namespace
{

struct Avx
{
    using T = __m256;
    static constexpr int kWidth = 8;
    static T zero() { return _mm256_setzero_ps(); }
    static T load(const float* p) { return _mm256_load_ps(p); }
    static T broadcast(const float* p) { return _mm256_broadcast_ss(p); }
    static void store(float* p, T v) { _mm256_storeu_ps(p, v); }
    static T add(T a, T b) { return _mm256_add_ps(a, b); }
    static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T max(T a, T b) { return _mm256_max_ps(a, b); }
    static T abs(T a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
};

} // namespace

void sumStepsAvx(float* const* steps, const Plan* plans, int count, float* peaks)
{
    sumStepsWith<Avx, 4>(steps, plans, count, peaks);
    _mm256_zeroupper();
}

} // namespace tablesum
