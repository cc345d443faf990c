// Harmonic amplitudes through KISS FFT.
#include "support/HarmonicSpectrum.h"

#include <kiss_fftr.h>

#include <cmath>

namespace testsupport
{

std::vector<double> harmonicAmplitudes(const float* table, int n)
{
    kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    std::vector<kiss_fft_scalar> in(table, table + n);
    std::vector<kiss_fft_cpx> out(n / 2 + 1);
    kiss_fftr(cfg, in.data(), out.data());
    kiss_fftr_free(cfg);
    std::vector<double> amplitude(n / 2 + 1);
    // A sine of peak 1 over 8 samples has magnitude 4 in its bin, and 4 * 2 / 8 gives 1 again.
    // Entry n / 2 comes out doubled like entry 0, having no mirrored bin.
    for (int k = 0; k <= n / 2; ++k)
        amplitude[k] = std::hypot(out[k].r, out[k].i) * 2.0 / n;
    return amplitude;
}

} // namespace testsupport
