// Steady-state gain of a processor for a sine, in dB: the sine runs for half
// a second to settle, then the output's RMS over exactly one second (a whole
// number of periods for any whole-hertz frequency) is compared with the
// input's.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace effecttest
{

constexpr double kPi = 3.14159265358979323846;

// process(in, out, n) turns n input samples into n output samples, keeping
// its state from call to call; it is called in blocks of at most 64.
using BlockProcess = std::function<void(const float* in, float* out, int n)>;

inline double sineGainDb(const BlockProcess& process, double hz, double rateHz,
                         float amplitude = 0.5f)
{
    const int rate = static_cast<int>(rateHz);
    const int settle = rate / 2;
    const int total = settle + rate;
    std::vector<float> in(static_cast<size_t>(total)), out(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
        in[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / rateHz));
    for (int i = 0; i < total; i += 64)
    {
        const int n = std::min(64, total - i);
        process(in.data() + i, out.data() + i, n);
    }
    double si = 0.0, so = 0.0;
    for (int i = settle; i < total; ++i)
    {
        si += static_cast<double>(in[static_cast<size_t>(i)]) * in[static_cast<size_t>(i)];
        so += static_cast<double>(out[static_cast<size_t>(i)]) * out[static_cast<size_t>(i)];
    }
    return 10.0 * std::log10(so / si);
}

} // namespace effecttest
