// Spectral and level measurements, and the float WAV reader (see the header).
#include "support/AudioAnalysis.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Magnitudes of the Hann-windowed signal zero-padded to n (a power of two).
std::vector<double> hannMagnitudes(const std::vector<float>& x, size_t n)
{
    // Needs n no smaller than x.size(), and at least two samples because the window divides by m -
    // 1. Both callers turn away fewer than 16 samples and get n from paddedSize.
    std::vector<float> in(n, 0.0f);
    const size_t m = x.size();
    for (size_t i = 0; i < m; ++i)
        in[i] = static_cast<float>(x[i] * (0.5 - 0.5 * std::cos(2.0 * kPi * i / (m - 1))));
    kiss_fftr_cfg cfg = kiss_fftr_alloc(static_cast<int>(n), 0, nullptr, nullptr);
    // A real transform of n samples yields n / 2 + 1 bins, from 0 Hz up to half the rate.
    std::vector<kiss_fft_cpx> out(n / 2 + 1);
    kiss_fftr(cfg, in.data(), out.data());
    kiss_fftr_free(cfg);
    std::vector<double> mag(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        mag[i] = std::hypot(static_cast<double>(out[i].r), static_cast<double>(out[i].i));
    return mag;
}

size_t paddedSize(size_t m, size_t factor)
{
    // Smallest power of two not below m * factor: 48000 samples with factor 8 need 384000 and get
    // 524288.
    size_t n = 1;
    while (n < m * factor)
        n <<= 1;
    return n;
}
} // namespace

double peakFrequencyHz(const std::vector<float>& x, double rateHz, double loHz, double hiHz)
{
    if (x.size() < 16) return 0.0;
    const size_t n = paddedSize(x.size(), 8);
    const std::vector<double> mag = hannMagnitudes(x, n);
    const double binHz = rateHz / static_cast<double>(n);
    // The limits stay one bin inside both ends of the spectrum, so the peak has a neighbour on
    // either side for the interpolation.
    const size_t lo = std::max<size_t>(1, static_cast<size_t>(loHz / binHz));
    const size_t hi = std::min(mag.size() - 2, static_cast<size_t>(hiHz / binHz));
    if (lo >= hi) return 0.0;
    const size_t k =
        static_cast<size_t>(std::max_element(mag.begin() + lo, mag.begin() + hi + 1) - mag.begin());
    // The tiny offset keeps the logarithm finite for an empty bin. In pure silence the three
    // values are equal, delta is 0 and the result is the frequency of bin lo, not 0.
    const double a = std::log(mag[k - 1] + 1e-300);
    const double b = std::log(mag[k] + 1e-300);
    const double c = std::log(mag[k + 1] + 1e-300);
    const double denominator = a - 2.0 * b + c;
    // Vertex of the parabola through the three logarithms, as an offset from k. With a = 1, b = 3,
    // c = 2 the denominator is -3 and delta about 0.17, towards the larger neighbour.
    const double delta = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double>(k) + delta) * binHz;
}

std::vector<double> componentAmplitudes(const std::vector<float>& x, double rateHz,
                                        const std::vector<double>& hz)
{
    std::vector<double> found(hz.size(), 0.0);
    if (x.size() < 16) return found;
    const size_t n = paddedSize(x.size(), 4);
    const std::vector<double> mag = hannMagnitudes(x, n);
    // One bin of the unpadded transform, counted in padded bins. For 48000 samples n is 262144 and
    // width about 5.46; at 48 kHz, 1000 Hz falls on bin 5461.3 and bins 5455 to 5467 are searched.
    const double width = static_cast<double>(n) / static_cast<double>(x.size());
    for (size_t k = 0; k < hz.size(); ++k)
    {
        const double bin = hz[k] * static_cast<double>(n) / rateHz;
        const size_t lo = static_cast<size_t>(std::max(1.0, bin - width));
        // For a frequency well above half the rate lo exceeds hi, the loop does not run and the
        // amplitude stays 0.
        const size_t hi = std::min(mag.size() - 1, static_cast<size_t>(bin + width + 1.0));
        double best = 0.0;
        for (size_t i = lo; i <= hi; ++i)
            best = std::max(best, mag[i]);
        // A Hann window passes half the amplitude; a real sine splits into two halves.
        found[k] = best * 4.0 / static_cast<double>(x.size());
    }
    return found;
}

double componentAmplitude(const std::vector<float>& x, double rateHz, double hz)
{
    return componentAmplitudes(x, rateHz, {hz})[0];
}

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    // Brings the default end, the largest size_t, down to the length; an empty range then gives 0
    // instead of a division by zero.
    to = std::min(to, x.size());
    if (from >= to) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

bool readWav(const std::string& path, WavData& out)
{
    // A file that cannot be opened reads as no bytes and fails the size check below.
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    // Neither reader checks bounds, so callers must have done so. The top byte is widened first
    // because shifting it by 24 as an int could reach the sign bit.
    auto u32 = [&b](size_t at)
    { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24); };
    auto u16 = [&b](size_t at) { return static_cast<uint32_t>(b[at] | (b[at + 1] << 8)); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    // A data chunk is read only after an accepted fmt chunk; one that comes earlier is skipped.
    bool formatOk = false;
    for (size_t at = 12; at + 8 <= b.size();)
    {
        const uint64_t size = u32(at + 4);
        const size_t body = at + 8;
        if (body + size > b.size()) return false;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16)
        {
            // Written before the format is judged, so out may be changed even when the result is
            // false.
            out.channels = static_cast<int>(u16(body + 2));
            out.rateHz = static_cast<int>(u32(body + 4));
            formatOk = u16(body) == 3 && u16(body + 14) == 32 && out.channels > 0;
        }
        else if (std::memcmp(b.data() + at, "data", 4) == 0 && formatOk)
        {
            // A trailing partial frame is dropped: 1003 bytes of stereo give 125 frames.
            const size_t frames = size / (4u * static_cast<unsigned>(out.channels));
            out.samples.assign(static_cast<size_t>(out.channels), std::vector<float>(frames));
            for (size_t f = 0; f < frames; ++f)
                for (int c = 0; c < out.channels; ++c)
                {
                    // Samples are interleaved: frame 2, channel 1 of a stereo file is word 5, at
                    // byte 20 of the body.
                    const uint32_t bits = u32(body + 4 * (f * out.channels + c));
                    std::memcpy(&out.samples[c][f], &bits, 4);
                }
            return true;
        }
        // Chunks are padded to even length: a size of 5 advances by 6.
        at = body + size + (size & 1);
    }
    return false;
}

} // namespace testsupport
