// Vectors of floats for the kernels written once for every width: zero,
// loads, broadcasts, store, add, sub, mul, max and abs. Avx exists only in
// files built for AVX. Everything has internal linkage, so a function built
// for AVX never stands in for the same one built for SSE2.
#pragma once

#include <immintrin.h>

namespace simd
{
namespace
{

struct Sse2
{
    using T = __m128;
    static constexpr int kWidth = 4;
    static T zero() { return _mm_setzero_ps(); }
    static T load(const float* p) { return _mm_load_ps(p); } // aligned
    static T loadu(const float* p) { return _mm_loadu_ps(p); }
    static T broadcast(const float* p) { return _mm_load1_ps(p); }
    static T set1(float x) { return _mm_set1_ps(x); }
    static void store(float* p, T v) { _mm_storeu_ps(p, v); }
    static T add(T a, T b) { return _mm_add_ps(a, b); }
    static T sub(T a, T b) { return _mm_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm_mul_ps(a, b); }
    static T max(T a, T b) { return _mm_max_ps(a, b); }
    static T abs(T a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
};

#ifdef __AVX__
struct Avx
{
    using T = __m256;
    static constexpr int kWidth = 8;
    static T zero() { return _mm256_setzero_ps(); }
    static T load(const float* p) { return _mm256_load_ps(p); } // aligned
    static T loadu(const float* p) { return _mm256_loadu_ps(p); }
    static T broadcast(const float* p) { return _mm256_broadcast_ss(p); }
    static T set1(float x) { return _mm256_set1_ps(x); }
    static void store(float* p, T v) { _mm256_storeu_ps(p, v); }
    static T add(T a, T b) { return _mm256_add_ps(a, b); }
    static T sub(T a, T b) { return _mm256_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T max(T a, T b) { return _mm256_max_ps(a, b); }
    static T abs(T a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
};
#endif

} // namespace
} // namespace simd
