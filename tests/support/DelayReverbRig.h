// A slot effect driven the way the rack drives it: declared, given a rate,
// started and stopped as at open, switched on as a slot's chosen effect, then
// fed stereo blocks of at most 64 samples through its buses; what it adds
// into the output bus is collected per channel.
#pragma once

#include "instrument/InBuffer2_c.h"
#include "instrument/VariatorInst_c.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "support/StandInSynth.h"
#include "core/HostTempo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testsupport
{

struct Stereo
{
    std::vector<float> left, right;
};

class DelayReverbRig
{
public:
    DelayReverbRig(VariatorInst_c& fx, float rateHz) : fx_(fx)
    {
        in_.init("in", 64, 2, kSilence, false, true);
        out_.init("out", 64, 2, kSilence, false, true);
        fx.declareParameters(holder_, 1);
        fx.setSampleRate(rateHz);
        fx.init();
        fx.stopAndWait(); // as at open
        fx.setPendingInput(&in_);
        fx.setPendingSideBuffers(&out_, nullptr);
    }

    void switchOn() { fx_.requestReset(); }
    void set(int parameter, int value) { fx_.setInt(0, parameter, value); }

    // Renders the input pair (equal lengths) in blocks of `block`.
    Stereo render(const std::vector<float>& left, const std::vector<float>& right, int block = 64)
    {
        Stereo o;
        const size_t total = left.size();
        for (size_t at = 0; at < total; at += static_cast<size_t>(block))
        {
            const int n =
                static_cast<int>(std::min<size_t>(static_cast<size_t>(block), total - at));
            in_.beginBlock(n);
            out_.beginBlock(n);
            in_.writeStereo(left.data() + at, right.data() + at, n);
            fx_.renderEffect(n);
            for (int i = 0; i < n; ++i)
            {
                o.left.push_back(channel(0)[i]);
                o.right.push_back(channel(1)[i]);
            }
        }
        return o;
    }
    Stereo render(const std::vector<float>& both, int block = 64)
    {
        return render(both, both, block);
    }
    Stereo silence(size_t n) { return render(std::vector<float>(n, 0.0f)); }
    // The rack is silent: idle calls of `block` samples.
    void idle(size_t n, int block = 64)
    {
        for (size_t at = 0; at < n; at += static_cast<size_t>(block))
            fx_.idle(static_cast<int>(std::min<size_t>(static_cast<size_t>(block), n - at)));
    }

private:
    static constexpr float kSilence[128] = {};
    const float* channel(int c) const
    {
        if (out_.getLastAccess() == InBuffer2_c::kAccessNone) return kSilence;
        return out_.getArray(InBuffer2_c::kChannelArray[c]);
    }

    VariatorInst_c& fx_;
    ParaSet_c* holder_ = nullptr; // the effect owns the set it creates
    InBuffer2_c in_, out_;
};

// The host tempo for one scope.
struct TempoScope
{
    explicit TempoScope(double bpm) { setSharedTempoBpm(bpm); }
    ~TempoScope() { resetSharedTempo(); }
};

// Binds modulation input i of an effect to a constant stream (the binding
// needs a plug-in object; a closed stand-in serves).
struct ConstantInput
{
    float values[64];
    ConstantInput(VariatorInst_c& fx, int i, float v)
    {
        for (float& x : values)
            x = v;
        fx.setSynth(&quietSynth().moduleHost());
        fx.setModulationInput(i, values);
    }
};

// An impulse of `height` at `at` in n samples.
inline std::vector<float> impulse(size_t n, size_t at, float height = 1.0f)
{
    std::vector<float> x(n, 0.0f);
    x[at] = height;
    return x;
}

// Uniform noise of the given peak from a fixed seed.
inline std::vector<float> noise(size_t n, float peak, uint32_t seed = 1)
{
    std::vector<float> x(n);
    for (float& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = peak * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

// Index of the first sample at or after `from` whose magnitude exceeds the
// threshold; -1 when none.
inline long firstAbove(const std::vector<float>& x, float threshold, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return static_cast<long>(i);
    return -1;
}

inline bool allFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

inline float peakOf(const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

} // namespace testsupport
