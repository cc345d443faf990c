// Four floats in one vector register: the few operations the block kernels
// need, SSE2 where the target has it (both of our builds) and plain floats
// elsewhere. Every operation rounds as its scalar form does, lane by lane, so
// a kernel written with it gives the same results as the scalar loop it
// replaces, bit for bit.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VELTRANA_FLOAT4_SSE2 1
#include <emmintrin.h>
#else
#include <bit>
#include <cmath>
#include <cstdint>
#endif

struct Float4
{
#ifdef VELTRANA_FLOAT4_SSE2
    __m128 v;
#else
    float v[4];
#endif
};

#ifdef VELTRANA_FLOAT4_SSE2

inline Float4 load4(const float* p)
{
    return {_mm_loadu_ps(p)};
}
inline void store4(float* p, Float4 a)
{
    _mm_storeu_ps(p, a.v);
}
inline Float4 splat4(float x)
{
    return {_mm_set1_ps(x)};
}
inline Float4 make4(float a, float b, float c, float d)
{
    return {_mm_setr_ps(a, b, c, d)};
}
inline Float4 operator+(Float4 a, Float4 b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline Float4 operator-(Float4 a, Float4 b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline Float4 operator*(Float4 a, Float4 b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
// Rows become columns: afterwards a holds the first lane of each input, etc.
inline void transpose4(Float4& a, Float4& b, Float4& c, Float4& d)
{
    _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
}
// The larger lane (a > b ? a : b), absolute value, bitwise or.
inline Float4 max4(Float4 a, Float4 b)
{
    return {_mm_max_ps(a.v, b.v)};
}
inline Float4 abs4(Float4 a)
{
    return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))};
}
inline Float4 or4(Float4 a, Float4 b)
{
    return {_mm_or_ps(a.v, b.v)};
}
// Lanes that are not finite become +0; the others keep their bits.
inline Float4 finiteOrZero4(Float4 a)
{
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    const __m128i bits = _mm_and_si128(_mm_castps_si128(a.v), exponent);
    return {_mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, exponent)), a.v)};
}
// Every bit of every lane is 0 (all four are +0).
inline bool allBitsZero4(Float4 a)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_setzero_si128())) == 0xffff;
}

#else

inline Float4 load4(const float* p)
{
    return {{p[0], p[1], p[2], p[3]}};
}
inline void store4(float* p, Float4 a)
{
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}
inline Float4 splat4(float x)
{
    return {{x, x, x, x}};
}
inline Float4 make4(float a, float b, float c, float d)
{
    return {{a, b, c, d}};
}
inline Float4 operator+(Float4 a, Float4 b)
{
    return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
}
inline Float4 operator-(Float4 a, Float4 b)
{
    return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
}
inline Float4 operator*(Float4 a, Float4 b)
{
    return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
}
inline void transpose4(Float4& a, Float4& b, Float4& c, Float4& d)
{
    Float4* rows[4] = {&a, &b, &c, &d};
    for (int r = 0; r < 4; ++r)
        for (int k = r + 1; k < 4; ++k)
        {
            const float t = rows[r]->v[k];
            rows[r]->v[k] = rows[k]->v[r];
            rows[k]->v[r] = t;
        }
}
inline Float4 max4(Float4 a, Float4 b)
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
    return r;
}
inline Float4 abs4(Float4 a)
{
    for (float& x : a.v)
        x = std::fabs(x);
    return a;
}
inline Float4 or4(Float4 a, Float4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] =
            std::bit_cast<float>(std::bit_cast<uint32_t>(a.v[i]) | std::bit_cast<uint32_t>(b.v[i]));
    return a;
}
inline Float4 finiteOrZero4(Float4 a)
{
    for (float& x : a.v)
        x = std::isfinite(x) ? x : 0.0f;
    return a;
}
inline bool allBitsZero4(Float4 a)
{
    uint32_t bits = 0;
    for (const float x : a.v)
        bits |= std::bit_cast<uint32_t>(x);
    return bits == 0;
}

#endif
