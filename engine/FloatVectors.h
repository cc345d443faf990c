// Vectors of floats for the kernels written once for every width: zero,
// loads, broadcasts, store, add, sub, mul, max and abs. Avx exists only in
// files built for AVX. Everything has internal linkage, so a function built
// for AVX never stands in for the same one built for SSE2.
//
// Below them, the lane types the oscillator's kernels use by name (four and
// eight floats, two and four doubles, four and eight ints) and the
// operations on them, named for what they do. Add, subtract, multiply and
// divide of float and double lanes are the compiler's own vector operators
// (+ - * /), lane by lane, the very instructions of the SSE2 and AVX forms;
// int lanes take their sums here (their + would add 64-bit halves). The
// operations on 256-bit lanes carry the AVX2 target themselves: call them
// only from functions built for AVX2 and reached after the CPU check.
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
    // Leaving AVX code: clears the upper halves, so that SSE code after it
    // pays no transition.
    static void leave() { _mm256_zeroupper(); }
};
#endif

using Floats4 = __m128;
using Doubles2 = __m128d;
using Ints4 = __m128i;

#define SIMD_OP [[gnu::always_inline]] inline

// Four floats: made, loaded, stored.
SIMD_OP Floats4 floats4(float x)
{
    return _mm_set1_ps(x);
}
SIMD_OP Floats4 floats4(float a, float b, float c, float d)
{
    return _mm_setr_ps(a, b, c, d);
}
// a and b in lanes 0 and 1, zero above.
SIMD_OP Floats4 floats2(float a, float b)
{
    return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
}
SIMD_OP Floats4 loadFloats4(const float* p)
{
    return _mm_loadu_ps(p);
}
SIMD_OP Floats4 loadAlignedFloats4(const float* p)
{
    return _mm_load_ps(p);
}
// a[0], a[1], b[0], b[1]: two pairs of neighbours in one register.
SIMD_OP Floats4 loadPairs(const float* a, const float* b)
{
    return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a)),
                        reinterpret_cast<const __m64*>(b));
}
SIMD_OP void store(float* p, Floats4 v)
{
    _mm_storeu_ps(p, v);
}
SIMD_OP void storeAligned(float* p, Floats4 v)
{
    _mm_store_ps(p, v);
}
SIMD_OP float firstLane(Floats4 v)
{
    return _mm_cvtss_f32(v);
}
SIMD_OP float secondLane(Floats4 v)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}
// Lane k in every lane.
template <int k> SIMD_OP Floats4 lane(Floats4 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k));
}

// Four floats: the rest of their arithmetic.
SIMD_OP Floats4 abs(Floats4 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}
// Every lane compares equal to zero (-0 included).
SIMD_OP bool allZero(Floats4 v)
{
    return _mm_movemask_ps(_mm_cmpeq_ps(v, _mm_setzero_ps())) == 15;
}
// The lanes where a >= b, all bits set.
SIMD_OP Floats4 atLeast(Floats4 a, Floats4 b)
{
    return _mm_cmpge_ps(a, b);
}
// Lane by lane: yes where the mask is set, no elsewhere.
SIMD_OP Floats4 select(Floats4 mask, Floats4 yes, Floats4 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
// Rows become columns: afterwards a holds the first lane of each input, etc.
SIMD_OP void transpose(Floats4& a, Floats4& b, Floats4& c, Floats4& d)
{
    _MM_TRANSPOSE4_PS(a, b, c, d);
}

// Four floats: shuffles. Low halves: a0 a1 b0 b1; high halves: a2 a3 b2 b3;
// interleaved low: a0 b0 a1 b1; interleaved high: a2 b2 a3 b3; even lanes:
// a0 a2 b0 b2; odd lanes: a1 a3 b1 b3.
SIMD_OP Floats4 lowHalves(Floats4 a, Floats4 b)
{
    return _mm_movelh_ps(a, b);
}
SIMD_OP Floats4 highHalves(Floats4 a, Floats4 b)
{
    return _mm_movehl_ps(b, a);
}
SIMD_OP Floats4 interleaveLow(Floats4 a, Floats4 b)
{
    return _mm_unpacklo_ps(a, b);
}
SIMD_OP Floats4 interleaveHigh(Floats4 a, Floats4 b)
{
    return _mm_unpackhi_ps(a, b);
}
SIMD_OP Floats4 evenLanes(Floats4 a, Floats4 b)
{
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
}
SIMD_OP Floats4 oddLanes(Floats4 a, Floats4 b)
{
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// Two doubles.
SIMD_OP Doubles2 doubles2(double x)
{
    return _mm_set1_pd(x);
}
SIMD_OP Doubles2 doubles2(double a, double b)
{
    return _mm_setr_pd(a, b);
}
SIMD_OP Doubles2 loadDoubles2(const double* p)
{
    return _mm_loadu_pd(p);
}
SIMD_OP void store(double* p, Doubles2 v)
{
    _mm_storeu_pd(p, v);
}
SIMD_OP void storeAligned(double* p, Doubles2 v)
{
    _mm_store_pd(p, v);
}
SIMD_OP void storeSecond(double* p, Doubles2 v)
{
    _mm_storeh_pd(p, v);
}
SIMD_OP double firstLane(Doubles2 v)
{
    return _mm_cvtsd_f64(v);
}
SIMD_OP double secondLane(Doubles2 v)
{
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}
// a0 b0 and a1 b1.
SIMD_OP Doubles2 interleaveLow(Doubles2 a, Doubles2 b)
{
    return _mm_unpacklo_pd(a, b);
}
SIMD_OP Doubles2 interleaveHigh(Doubles2 a, Doubles2 b)
{
    return _mm_unpackhi_pd(a, b);
}
// b's first lane, a's second.
SIMD_OP Doubles2 withFirstLane(Doubles2 a, Doubles2 b)
{
    return _mm_move_sd(a, b);
}
SIMD_OP Doubles2 abs(Doubles2 v)
{
    return _mm_andnot_pd(_mm_set1_pd(-0.0), v);
}
// The lanes where a < b, all bits set; both masks' lanes; every lane set.
SIMD_OP Doubles2 less(Doubles2 a, Doubles2 b)
{
    return _mm_cmplt_pd(a, b);
}
SIMD_OP Doubles2 both(Doubles2 a, Doubles2 b)
{
    return _mm_and_pd(a, b);
}
SIMD_OP bool allSet(Doubles2 mask)
{
    return _mm_movemask_pd(mask) == 3;
}

// Conversions. Floats 0 and 1 widened; doubles narrowed into lanes 0 and 1
// (zero above); toward zero into int lanes 0 and 1 (zero above) or 0..3;
// int lanes 0 and 1 widened, or all four made floats.
SIMD_OP Doubles2 toDoubles(Floats4 v)
{
    return _mm_cvtps_pd(v);
}
SIMD_OP Floats4 toFloats(Doubles2 v)
{
    return _mm_cvtpd_ps(v);
}
SIMD_OP Ints4 truncate(Doubles2 v)
{
    return _mm_cvttpd_epi32(v);
}
SIMD_OP Ints4 truncate(Floats4 v)
{
    return _mm_cvttps_epi32(v);
}
SIMD_OP Doubles2 toDoubles(Ints4 v)
{
    return _mm_cvtepi32_pd(v);
}
SIMD_OP Floats4 toFloats(Ints4 v)
{
    return _mm_cvtepi32_ps(v);
}
// A float's bits as an int lane.
SIMD_OP Ints4 bitsOf(Floats4 v)
{
    return _mm_castps_si128(v);
}

// Four ints; & | are the compiler's bitwise operators.
SIMD_OP Ints4 ints4(int x)
{
    return _mm_set1_epi32(x);
}
SIMD_OP Ints4 loadInts4(const int* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
SIMD_OP void storeAligned(int* p, Ints4 v)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}
SIMD_OP Ints4 addInts(Ints4 a, Ints4 b)
{
    return _mm_add_epi32(a, b);
}
// The lanes where a == b (a > b), all bits set; any such lane; the lanes' top bits.
SIMD_OP Ints4 equal(Ints4 a, Ints4 b)
{
    return _mm_cmpeq_epi32(a, b);
}
SIMD_OP Ints4 greater(Ints4 a, Ints4 b)
{
    return _mm_cmpgt_epi32(a, b);
}
SIMD_OP bool anyEqual(Ints4 a, Ints4 b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) != 0;
}
SIMD_OP int laneMask(Ints4 v)
{
    return _mm_movemask_ps(_mm_castsi128_ps(v));
}
// The smaller of each pair of lanes (SSE2 has no 32-bit minimum: a
// compare and a select); the smallest of the four lanes.
SIMD_OP Ints4 minInts(Ints4 a, Ints4 b)
{
    const Ints4 aBigger = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aBigger, b), _mm_andnot_si128(aBigger, a));
}
SIMD_OP int lowestLane(Ints4 v)
{
    v = minInts(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = minInts(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

using Floats8 = __m256;
using Doubles4 = __m256d;
using Ints8 = __m256i;

#define SIMD_AVX2_OP [[gnu::always_inline, gnu::target("avx2")]] inline

// Eight floats: made, loaded, stored, joined and split in halves of four.
SIMD_AVX2_OP Floats8 floats8(float x)
{
    return _mm256_set1_ps(x);
}
SIMD_AVX2_OP Floats8 floats8(float a, float b, float c, float d, float e, float f, float g, float h)
{
    return _mm256_setr_ps(a, b, c, d, e, f, g, h);
}
SIMD_AVX2_OP Floats8 broadcastFloats8(const float* p)
{
    return _mm256_broadcast_ss(p);
}
// Four floats in both halves.
SIMD_AVX2_OP Floats8 broadcastFour(const float* p)
{
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p));
}
SIMD_AVX2_OP Floats8 loadFloats8(const float* p)
{
    return _mm256_loadu_ps(p);
}
SIMD_AVX2_OP Floats8 loadAlignedFloats8(const float* p)
{
    return _mm256_load_ps(p);
}
SIMD_AVX2_OP void store(float* p, Floats8 v)
{
    _mm256_storeu_ps(p, v);
}
SIMD_AVX2_OP void storeAligned(float* p, Floats8 v)
{
    _mm256_store_ps(p, v);
}
SIMD_AVX2_OP Floats8 join(Floats4 low, Floats4 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}
SIMD_AVX2_OP Floats4 lowHalf(Floats8 v)
{
    return _mm256_castps256_ps128(v);
}
SIMD_AVX2_OP Floats4 highHalf(Floats8 v)
{
    return _mm256_extractf128_ps(v, 1);
}

// Eight floats: the rest of their arithmetic.
SIMD_AVX2_OP Floats8 atLeast(Floats8 a, Floats8 b)
{
    return _mm256_cmp_ps(a, b, _CMP_GE_OQ);
}
SIMD_AVX2_OP Floats8 select(Floats8 mask, Floats8 yes, Floats8 no)
{
    return _mm256_or_ps(_mm256_and_ps(mask, yes), _mm256_andnot_ps(mask, no));
}
// Lanes where the mask is set keep their value, the others become +0.
SIMD_AVX2_OP Floats8 keepWhere(Floats8 mask, Floats8 v)
{
    return _mm256_and_ps(v, mask);
}
// Each lane's sign flipped where signs holds -0.
SIMD_AVX2_OP Floats8 flipSigns(Floats8 v, Floats8 signs)
{
    return _mm256_xor_ps(v, signs);
}

// Eight floats: shuffles within each half of four, as the four-float ones
// of the same names; eachTwiceLow: a0 a0 a1 a1, eachTwiceHigh: a2 a2 a3 a3.
SIMD_AVX2_OP Floats8 lowHalves(Floats8 a, Floats8 b)
{
    return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
}
SIMD_AVX2_OP Floats8 highHalves(Floats8 a, Floats8 b)
{
    return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
}
SIMD_AVX2_OP Floats8 interleaveLow(Floats8 a, Floats8 b)
{
    return _mm256_unpacklo_ps(a, b);
}
SIMD_AVX2_OP Floats8 interleaveHigh(Floats8 a, Floats8 b)
{
    return _mm256_unpackhi_ps(a, b);
}
SIMD_AVX2_OP Floats8 evenLanes(Floats8 a, Floats8 b)
{
    return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
}
SIMD_AVX2_OP Floats8 oddLanes(Floats8 a, Floats8 b)
{
    return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}
SIMD_AVX2_OP Floats8 eachTwiceLow(Floats8 a)
{
    return _mm256_permute_ps(a, _MM_SHUFFLE(1, 1, 0, 0));
}
SIMD_AVX2_OP Floats8 eachTwiceHigh(Floats8 a)
{
    return _mm256_permute_ps(a, _MM_SHUFFLE(3, 3, 2, 2));
}

// Four doubles.
SIMD_AVX2_OP Doubles4 doubles4(double x)
{
    return _mm256_set1_pd(x);
}
SIMD_AVX2_OP Doubles4 doubles4(double a, double b, double c, double d)
{
    return _mm256_setr_pd(a, b, c, d);
}
SIMD_AVX2_OP Doubles4 loadDoubles4(const double* p)
{
    return _mm256_loadu_pd(p);
}
SIMD_AVX2_OP Doubles4 loadAlignedDoubles4(const double* p)
{
    return _mm256_load_pd(p);
}
SIMD_AVX2_OP void storeAligned(double* p, Doubles4 v)
{
    _mm256_store_pd(p, v);
}
SIMD_AVX2_OP Doubles4 join(Doubles2 low, Doubles2 high)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}
SIMD_AVX2_OP Doubles2 lowHalf(Doubles4 v)
{
    return _mm256_castpd256_pd128(v);
}
SIMD_AVX2_OP Doubles2 highHalf(Doubles4 v)
{
    return _mm256_extractf128_pd(v, 1);
}
// The low halves of a and b, joined; the high halves, joined.
SIMD_AVX2_OP Doubles4 joinLows(Doubles4 a, Doubles4 b)
{
    return _mm256_permute2f128_pd(a, b, 0x20);
}
SIMD_AVX2_OP Doubles4 joinHighs(Doubles4 a, Doubles4 b)
{
    return _mm256_permute2f128_pd(a, b, 0x31);
}
// Within each half: a0 b0 and a1 b1.
SIMD_AVX2_OP Doubles4 interleaveLow(Doubles4 a, Doubles4 b)
{
    return _mm256_unpacklo_pd(a, b);
}
SIMD_AVX2_OP Doubles4 interleaveHigh(Doubles4 a, Doubles4 b)
{
    return _mm256_unpackhi_pd(a, b);
}
// Lanes 0 and 2 of a, 1 and 3 of b.
SIMD_AVX2_OP Doubles4 evenOdd(Doubles4 a, Doubles4 b)
{
    return _mm256_blend_pd(a, b, 0xA);
}
SIMD_AVX2_OP Doubles4 abs(Doubles4 v)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}
// The larger and the smaller lane; with a NaN, b.
SIMD_AVX2_OP Doubles4 max(Doubles4 a, Doubles4 b)
{
    return _mm256_max_pd(a, b);
}
SIMD_AVX2_OP Doubles4 min(Doubles4 a, Doubles4 b)
{
    return _mm256_min_pd(a, b);
}
// Every lane a < b.
SIMD_AVX2_OP bool allLess(Doubles4 a, Doubles4 b)
{
    return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ)) == 15;
}

// Conversions of 256-bit lanes, as the four-lane ones.
SIMD_AVX2_OP Doubles4 toDoubles4(Floats4 v)
{
    return _mm256_cvtps_pd(v);
}
SIMD_AVX2_OP Doubles4 toDoubles4(Ints4 v)
{
    return _mm256_cvtepi32_pd(v);
}
SIMD_AVX2_OP Floats4 toFloats(Doubles4 v)
{
    return _mm256_cvtpd_ps(v);
}
SIMD_AVX2_OP Ints4 truncate(Doubles4 v)
{
    return _mm256_cvttpd_epi32(v);
}
SIMD_AVX2_OP Ints8 truncate(Floats8 v)
{
    return _mm256_cvttps_epi32(v);
}
SIMD_AVX2_OP Floats8 toFloats(Ints8 v)
{
    return _mm256_cvtepi32_ps(v);
}

// Eight ints.
SIMD_AVX2_OP Ints8 ints8(int x)
{
    return _mm256_set1_epi32(x);
}
SIMD_AVX2_OP Ints8 ints8(int a, int b, int c, int d, int e, int f, int g, int h)
{
    return _mm256_setr_epi32(a, b, c, d, e, f, g, h);
}
SIMD_AVX2_OP Ints8 addInts(Ints8 a, Ints8 b)
{
    return _mm256_add_epi32(a, b);
}
SIMD_AVX2_OP bool anyEqual(Ints8 a, Ints8 b)
{
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) != 0;
}
// Lane k of the result is lane order[k] of v.
SIMD_AVX2_OP Ints8 permute(Ints8 v, Ints8 order)
{
    return _mm256_permutevar8x32_epi32(v, order);
}
SIMD_AVX2_OP Ints4 lowHalf(Ints8 v)
{
    return _mm256_castsi256_si128(v);
}
SIMD_AVX2_OP Ints4 highHalf(Ints8 v)
{
    return _mm256_extracti128_si256(v, 1);
}
// Every bit set: a mask of all lanes.
SIMD_AVX2_OP Floats8 allLanes8()
{
    return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
}
SIMD_AVX2_OP Floats8 maskOf(Ints8 bits)
{
    return _mm256_castsi256_ps(bits);
}

// Gathers: table[index[k]] into lane k; four pairs of neighbours, table[index[k]]
// and table[index[k] + 1] into lanes 2k and 2k + 1. Every lane is read.
SIMD_AVX2_OP Floats4 gatherFloats(const float* table, Ints4 index)
{
    return _mm_mask_i32gather_ps(_mm_setzero_ps(), table, index,
                                 _mm_castsi128_ps(_mm_set1_epi32(-1)), 4);
}
SIMD_AVX2_OP Floats8 gatherFloats(const float* table, Ints8 index)
{
    return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), table, index, allLanes8(), 4);
}
SIMD_AVX2_OP Floats8 gatherPairs(const float* table, Ints4 index)
{
    // Any float alignment serves the 64-bit elements; the masked form with
    // every lane on has a defined start value.
    return _mm256_castpd_ps(
        _mm256_mask_i32gather_pd(_mm256_setzero_pd(), reinterpret_cast<const double*>(table), index,
                                 _mm256_castsi256_pd(_mm256_set1_epi32(-1)), 4));
}

#undef SIMD_AVX2_OP
#endif

#undef SIMD_OP

} // namespace
} // namespace simd
