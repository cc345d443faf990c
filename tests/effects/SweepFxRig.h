// A bench for the filtering slot effects (filter, phaser, wah): one effect
// object between stereo buses of one sub-block, parameters set by raw value,
// modulation inputs bound to constant streams, whole signals rendered in
// sub-blocks, and the measurements their tests share: the level of a tone in
// a rendered signal and the transfer of a rendered impulse response at any
// frequency, with searches for its peaks and notches.
#pragma once

#include "core/ConstantBlocks.h"
#include "instrument/InBuffer2_c.h"
#include "instrument/VariatorInst_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"
#include "support/StereoSignal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace sweepfx
{
using teststereo::allFinite;
using teststereo::constant;
using teststereo::noise;
using teststereo::Stereo;

constexpr double kPi = 3.14159265358979323846;

// An effect whose modulation inputs a test may bind to constant streams.
template <class Fx> class Bound : public Fx
{
public:
    void bindConstant(int input, float value)
    {
        std::fill(std::begin(streams_[input]), std::end(streams_[input]), value);
        this->inputs_[input] = streams_[input];
    }

private:
    float streams_[VariatorInst_c::kMaxInputs][InBuffer2_c::kBlockFrames] = {};
};

template <class Fx> class Rig
{
public:
    static constexpr int kBlock = 64;

    explicit Rig(float rateHz)
    {
        in_.init("in", kBlock, 2, silenceBlock(), false, true);
        out_.init("out", kBlock, 2, silenceBlock(), false, true);
        fx.declareParameters(set_, 1);
        fx.setSampleRate(rateHz);
        fx.setPendingInput(&in_);
        fx.setPendingSideBuffers(&out_, nullptr);
        fx.init();
    }
    ~Rig()
    {
        if (!fx.ownsParaSet()) delete set_;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // A parameter by its raw integer value, as the host or a chunk sets it.
    void set(int index, int value) { fx.setInt(0, index, value); }
    float rate() const { return fx.getSampleRate(); }

    Stereo render(const Stereo& input, int block = kBlock)
    {
        Stereo output(input.size());
        for (size_t at = 0; at < input.size();)
        {
            const int n =
                static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - at));
            in_.beginBlock(n);
            out_.beginBlock(n);
            in_.writeStereo(input.left.data() + at, input.right.data() + at, n);
            fx.renderEffect(n);
            float* l = nullptr;
            float* r = nullptr;
            if (out_.getLastAccess() != InBuffer2_c::kAccessNone && out_.getStereoRead(&l, &r))
            {
                std::copy(l, l + n, output.left.begin() + static_cast<std::ptrdiff_t>(at));
                std::copy(r, r + n, output.right.begin() + static_cast<std::ptrdiff_t>(at));
            }
            at += static_cast<size_t>(n);
        }
        return output;
    }
    Stereo silence(size_t n) { return render(Stereo(n)); }

    Bound<Fx> fx;

private:
    ParaSet_c* set_ = nullptr;
    InBuffer2_c in_, out_;
};

inline Stereo tone(size_t n, double hz, double rateHz, float level)
{
    Stereo s(n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] =
            static_cast<float>(level * std::sin(2.0 * kPi * hz * static_cast<double>(i) / rateHz));
    return s;
}

inline Stereo impulse(size_t n, float level)
{
    Stereo s(n);
    s.left[0] = s.right[0] = level;
    return s;
}

inline std::vector<float> slice(const std::vector<float>& x, size_t from, size_t to)
{
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(from),
                              x.begin() + static_cast<std::ptrdiff_t>(to));
}

// Amplitude of the component at exactly hz: Hann-windowed projection, exact
// for a steady tone of any phase over many periods.
inline double toneLevel(const std::vector<float>& x, double hz, double rateHz)
{
    std::complex<double> sum = 0.0;
    double weights = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (static_cast<double>(i) + 0.5) /
                                              static_cast<double>(n));
        sum += w * static_cast<double>(x[i]) *
               std::polar(1.0, -2.0 * kPi * hz * static_cast<double>(i) / rateHz);
        weights += w;
    }
    return 2.0 * std::abs(sum) / weights;
}

inline double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// |H(hz)| of an impulse response h to an impulse of the given level.
inline double transfer(const std::vector<float>& h, double hz, double rateHz, double level = 1.0)
{
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * hz / rateHz);
    std::complex<double> turn = 1.0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        sum += static_cast<double>(h[i]) * turn;
        turn *= step;
        if ((i & 1023) == 1023) turn /= std::abs(turn);
    }
    return std::abs(sum) / level;
}

// The frequency in [lo, hi] where f is smallest (or largest): a coarse
// logarithmic scan, then a golden-section search around the best point.
inline double extremum(const std::function<double(double)>& f, double lo, double hi, bool largest,
                       int steps = 200)
{
    const double sign = largest ? -1.0 : 1.0;
    const double ratio = std::pow(hi / lo, 1.0 / steps);
    double best = lo;
    double bestValue = sign * f(lo);
    for (int i = 1; i <= steps; ++i)
    {
        const double hz = lo * std::pow(ratio, i);
        const double v = sign * f(hz);
        if (v < bestValue)
        {
            bestValue = v;
            best = hz;
        }
    }
    double a = std::max(lo, best / ratio);
    double b = std::min(hi, best * ratio);
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int i = 0; i < 60; ++i)
    {
        const double c = b - g * (b - a);
        const double d = a + g * (b - a);
        if (sign * f(c) < sign * f(d))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

// Local minima of |H| below `depthDb` relative to `referenceLevel`, scanned on
// a logarithmic grid between lo and hi.
inline int countNotches(const std::vector<float>& h, double rateHz, double lo, double hi,
                        double referenceLevel, double depthDb, int steps = 2000)
{
    const double ratio = std::pow(hi / lo, 1.0 / steps);
    std::vector<double> v;
    for (int i = 0; i <= steps; ++i)
        v.push_back(transfer(h, lo * std::pow(ratio, i), rateHz));
    int count = 0;
    for (size_t i = 1; i + 1 < v.size(); ++i)
        if (v[i] <= v[i - 1] && v[i] < v[i + 1] && dB(v[i] / referenceLevel) < depthDb) ++count;
    return count;
}
} // namespace sweepfx
