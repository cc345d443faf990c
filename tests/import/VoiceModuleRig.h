// Buses and control-rate streams around one Brunholt voice module, driven
// the way a voice would: each call begins the buses, writes the input, runs
// the module's block and collects the output. The streams hold one value per
// 8 samples of a call of at most kFrames samples; tests change them between
// calls.
#pragma once

#include "instrument/InBuffer2_c.h"
#include "instrument/VariatorBase_c.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace importtest
{

constexpr int kFrames = 64;
constexpr int kTicks = kFrames / 8;

inline const float* silence()
{
    static const float kSilence[2 * InBuffer2_c::kBlockFrames] = {};
    return kSilence;
}

using Stream = std::array<float, kTicks>;

inline Stream steady(float v)
{
    Stream s;
    s.fill(v);
    return s;
}

struct VoiceRig
{
    InBuffer2_c in, out, second, out2;
    Stream cutoff = steady(1.0f), resonance = steady(0.0f), level = steady(1.0f),
           pan = steady(0.0f);

    // inPlace: the module writes into its input bus.
    explicit VoiceRig(bool inPlace = false) : inPlace_(inPlace)
    {
        in.init("in", kFrames, 2, silence(), false, true);
        out.init("out", kFrames, 2, silence(), false, true);
        second.init("second", kFrames, 2, silence(), false, true);
        out2.init("out2", kFrames, 2, silence(), false, true);
    }

    // Main input, output (first of the side pair), second output (second of
    // the side pair), second input (the main output place).
    void bind(Part_c& p)
    {
        p.setPendingInput(&in);
        p.setPendingSideBuffers(inPlace_ ? &in : &out, &out2);
        p.setPendingOutput(&second);
    }

    // One call of n samples: mono input x (and second input v when given),
    // then `render` inside the module's block. Returns the output bus's
    // first channel.
    std::vector<float> call(VariatorBase_c& module, const float* x, int n, const float* v = nullptr,
                            const std::function<void(int)>& render = {})
    {
        for (InBuffer2_c* b : {&in, &out, &second, &out2})
            b->beginBlock(n);
        writeMono(in, x, n);
        if (v) writeMono(second, v, n);
        if (module.beginBlock())
        {
            if (render)
                render(n);
            else
                module.renderEffect(n);
        }
        module.endBlock();
        const InBuffer2_c& o = inPlace_ ? in : out;
        return std::vector<float>(o.getArray(0), o.getArray(0) + n);
    }

    // Runs a whole signal in calls of `chunk` samples.
    std::vector<float> run(VariatorBase_c& module, const std::vector<float>& x, int chunk = kFrames,
                           const std::vector<float>* v = nullptr)
    {
        std::vector<float> y;
        for (size_t at = 0; at < x.size(); at += static_cast<size_t>(chunk))
        {
            const int n =
                static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), x.size() - at));
            const auto part = call(module, x.data() + at, n, v ? v->data() + at : nullptr);
            y.insert(y.end(), part.begin(), part.end());
        }
        return y;
    }

    // A stereo effect over a whole signal in calls of kFrames samples, its
    // renderEffect beginning and ending its own block: left and right in
    // (right = left when null); returns the left output and puts the right
    // one in rightOut.
    std::vector<float> runStereo(VariatorBase_c& module, const std::vector<float>& left,
                                 const std::vector<float>* right, std::vector<float>& rightOut)
    {
        std::vector<float> y;
        rightOut.clear();
        const std::vector<float>& rs = right ? *right : left;
        for (size_t at = 0; at < left.size(); at += kFrames)
        {
            const int n = static_cast<int>(std::min<size_t>(kFrames, left.size() - at));
            for (InBuffer2_c* b : {&in, &out})
                b->beginBlock(n);
            float *l = nullptr, *r = nullptr;
            in.getStereoWrite(&l, &r);
            std::copy(left.begin() + static_cast<long>(at),
                      left.begin() + static_cast<long>(at) + n, l);
            std::copy(rs.begin() + static_cast<long>(at), rs.begin() + static_cast<long>(at) + n,
                      r);
            in.endStereoWrite();
            module.renderEffect(n);
            y.insert(y.end(), out.getArray(0), out.getArray(0) + n);
            rightOut.insert(rightOut.end(), out.getArray(2), out.getArray(2) + n);
        }
        return y;
    }

private:
    static void writeMono(InBuffer2_c& bus, const float* x, int n)
    {
        float* p = nullptr;
        if (!bus.getMonoWrite(&p, false)) return;
        std::copy(x, x + n, p);
        bus.endMonoWrite();
    }

    bool inPlace_;
};

inline std::vector<float> impulse(int length, int at, float height = 1.0f)
{
    std::vector<float> x(static_cast<size_t>(length), 0.0f);
    x[static_cast<size_t>(at)] = height;
    return x;
}

inline std::vector<float> sine(int length, double hz, double rate, float amplitude = 0.5f)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
    return x;
}

// Root mean square of y from `from` on.
inline double rms(const std::vector<float>& y, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        sum += static_cast<double>(y[i]) * y[i];
    return y.size() > from ? std::sqrt(sum / static_cast<double>(y.size() - from)) : 0.0;
}

// The gain of a steady sine through a module: output rms over input rms,
// both measured over the second half.
inline double sineGain(const std::vector<float>& x, const std::vector<float>& y)
{
    return rms(y, y.size() / 2) / rms(x, x.size() / 2);
}

} // namespace importtest
