// The stateless output stage with 256-bit AVX vectors. This file alone is
// built for AVX and is called only after the CPU check.
#include "engine/FloatVectors.h"
#include "engine/OutputStageKernel.h"

namespace outputstage
{

template <bool kSpread> int addStatelessAvx(int j, int to, const Stateless& in, float* (&out)[4])
{
    return addStateless<simd::Avx, kSpread>(j, to, in, out);
}

template int addStatelessAvx<false>(int, int, const Stateless&, float* (&)[4]);
template int addStatelessAvx<true>(int, int, const Stateless&, float* (&)[4]);

} // namespace outputstage
