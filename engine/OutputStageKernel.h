// The oscillator's output stage over a stretch whose filter holds no state,
// written once for every vector width. V is one of the vectors of
// engine/FloatVectors.h. Each sample goes through the same operations in
// the same order at every width, so all paths give the same floats.
#pragma once

namespace outputstage
{

// One pair's stretch: the gain is volume x levels x filterAmplitude; a spread
// pair brings its own left and right, a single voice is panned by pan. The
// result is added into the four buses, crossfaded by balance.
struct Stateless
{
    float volume;
    const float* levels;
    const float* filterAmplitude;
    const float* left;
    const float* right;
    const float* pan;
    const float* balance;
};

// The AVX build of addStateless; call it only where the processor has AVX.
template <bool kSpread> int addStatelessAvx(int j, int to, const Stateless& in, float* (&out)[4]);

namespace
{

// Samples j.. in whole vectors while one fits before to; moves the bus
// pointers on and answers where it stopped.
template <class V, bool kSpread>
inline int addStateless(int j, int to, const Stateless& in, float* (&out)[4])
{
    using T = typename V::T;
    const T one = V::set1(1.0f);
    const T two = V::set1(2.0f);
    const T volume = V::set1(in.volume);
    float* out0 = out[0];
    float* out1 = out[1];
    float* out2 = out[2];
    float* out3 = out[3];
    for (; j + V::kWidth <= to; j += V::kWidth)
    {
        const T g =
            V::mul(V::mul(volume, V::loadu(in.levels + j)), V::loadu(in.filterAmplitude + j));
        const T t = V::loadu(in.left + j);
        T outLeft, outRight;
        if constexpr (kSpread)
        {
            outLeft = V::mul(t, g);
            outRight = V::mul(V::loadu(in.right + j), g);
        }
        else
        {
            const T pan = V::loadu(in.pan + j);
            outLeft = V::mul(V::mul(t, V::sub(one, pan)), g);
            outRight = V::mul(V::mul(t, V::add(one, pan)), g);
        }
        const T w2 = V::loadu(in.balance + j);
        const T w1 = V::sub(two, w2);
        V::store(out0, V::add(V::loadu(out0), V::mul(w1, outLeft)));
        V::store(out1, V::add(V::loadu(out1), V::mul(w1, outRight)));
        V::store(out2, V::add(V::loadu(out2), V::mul(w2, outLeft)));
        V::store(out3, V::add(V::loadu(out3), V::mul(w2, outRight)));
        out0 += V::kWidth;
        out1 += V::kWidth;
        out2 += V::kWidth;
        out3 += V::kWidth;
    }
    out[0] = out0;
    out[1] = out1;
    out[2] = out2;
    out[3] = out3;
    return j;
}

} // namespace
} // namespace outputstage
