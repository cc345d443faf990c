// Downsample_c: a windowed-sinc half-band FIR evaluated at every other input
// sample; the history of the last kTaps - 1 input samples carries over.
#include "effects/Downsample_c.h"

#include "effects/StereoPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
// Half-band taps: sinc(k / 2) under a Blackman window, normalised to unity
// gain at DC. Every other tap but the centre is zero.
const std::array<float, Downsample_c::kTaps> kHalfBand = [] {
    std::array<float, Downsample_c::kTaps> h{};
    constexpr int m = Downsample_c::kTaps - 1;
    constexpr double pi = 3.14159265358979323846;
    double sum = 0.0;
    for (int i = 0; i <= m; ++i)
    {
        const int k = i - m / 2;
        const double sinc = k == 0 ? 0.5 : std::sin(pi * k / 2.0) / (pi * k);
        const double w = 0.42 - 0.5 * std::cos(2.0 * pi * i / m) + 0.08 * std::cos(4.0 * pi * i / m);
        h[static_cast<size_t>(i)] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (float& x : h)
        x = static_cast<float>(x / sum);
    return h;
}();
} // namespace

Downsample_c::Downsample_c() = default;
Downsample_c::~Downsample_c() = default;

void Downsample_c::clearEffectState()
{
    std::fill(std::begin(historyLeft_), std::end(historyLeft_), 0.0f);
    std::fill(std::begin(historyRight_), std::end(historyRight_), 0.0f);
    VariatorInst_c::clearEffectState();
}

// history holds kTaps - 1 older samples followed by room for 2n new ones.
void Downsample_c::decimate(const float* in, float* history, float* out, int n)
{
    constexpr int keep = kTaps - 1;
    std::memcpy(history + keep, in, sizeof(float) * static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i)
    {
        const float* x = history + 2 * i + 1;
        float acc = 0.0f;
        for (int k = 0; k < kTaps; ++k)
            acc += kHalfBand[static_cast<size_t>(k)] * x[k];
        out[i] += acc;
    }
    std::memmove(history, history + 2 * n, sizeof(float) * keep);
}

void Downsample_c::renderEffect(int n)
{
    n = std::clamp(n, 0, kMaxInput / 2);
    if (n == 0 || !beginBlock())
        return;
    StereoPass pass;
    if (pass.open(*this, 2 * n))
    {
        decimate(pass.inLeft, historyLeft_, pass.outLeft, n);
        decimate(pass.inRight, historyRight_, pass.outRight, n);
        pass.close();
    }
    endBlock();
}
