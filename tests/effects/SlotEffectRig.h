// One effect of the effect slots on its own: its parameter set, a stereo
// input and output bus, constant modulation streams and a block renderer.
// Parameters are written the way the plug-in object writes them: the set
// operation, then the module's kind-1 notification.
#pragma once

#include "core/ConstantBlocks.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "support/StandInSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{

// Runs a single effect on its own and supplies the signals and the finiteness check its tests use.
// The rig's constructor gives the effect a host, parameters, a sample rate and its buses; set,
// setText and modulate then change its settings, and render cuts a signal into blocks, copies each
// to the input bus, runs the effect and gathers the output bus. The effect and the buses belong to
// the rig, so a second render carries on from the state the first one left.
struct StereoSignal
{
    std::vector<float> left, right;
    // Counts the left side; allFinite indexes the right side with it too, so both must have the
    // same length.
    size_t size() const { return left.size(); }
};

inline std::vector<float> sine(double hz, double rateHz, size_t n, double amplitude = 1.0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * hz *
                                                       static_cast<double>(i) / rateHz));
    return x;
}

// Uniform noise in -peak..peak from a fixed seed.
inline std::vector<float> noise(size_t n, float peak, uint32_t seed = 12345u)
{
    std::vector<float> x(n);
    for (float& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the seed run from 0 to 16777215, which a float holds exactly, so
        // dividing by 8388608 and taking 1 off gives -1 up to just below 1: 12582912 becomes 1.5 -
        // 1 = 0.5, half the peak.
        v = peak * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

inline bool allFinite(const StereoSignal& y)
{
    for (size_t i = 0; i < y.size(); ++i)
        if (!std::isfinite(y.left[i]) || !std::isfinite(y.right[i])) return false;
    return true;
}

template <class Effect> class SlotEffectRig
{
public:
    static constexpr int kBlock = 64;

    explicit SlotEffectRig(float rateHz)
    {
        fx.setSynth(&quietSynth().moduleHost());
        fx.declareParameters(set_, 1);
        fx.setSampleRate(rateHz);
        fx.requestReset();
        fx.init();
        in_.init("in", kBlock, 2, silenceBlock(), false, true);
        out_.init("out", kBlock, 2, silenceBlock(), false, true);
        fx.setPendingInput(&in_);
        fx.setPendingSideBuffers(&out_, nullptr);
        for (auto& s : streams_)
            s.fill(0.0f);
    }

    // Raw integer value (shown value x 10^decimals).
    void set(int index, int raw)
    {
        fx.setInt(0, index, raw);
        fx.notify(1, 0, index);
    }
    void setText(int index, const char* text)
    {
        fx.setText(0, index, text);
        fx.notify(1, 0, index);
    }
    int get(int index) const { return fx.getInt(0, index); }
    std::string text(int index) const
    {
        std::string s;
        // One character beyond the longest text leaves room for the closing zero.
        char buffer[Parameter_c::kMaxTextLength + 1] = {};
        fx.getText(0, index, buffer);
        return buffer;
    }
    void setAllTo(bool maximum)
    {
        // Starts at 1 so that parameter 0, the version, keeps its value.
        for (int i = 1; i < Effect::kParamCount; ++i)
        {
            const Parameter_c* p = fx.getParam(0, i);
            set(i, maximum ? p->getMax() : p->getMin());
        }
    }
    // A constant value on modulation input i.
    void modulate(int i, float value)
    {
        // Input i must be below 8. The effect is handed a pointer into the rig's own array, which
        // holds one value for each sample of a full block.
        streams_[static_cast<size_t>(i)].fill(value);
        fx.setModulationInput(i, streams_[static_cast<size_t>(i)].data());
    }

    // The left length sets the count, so right must be at least as long. 150 samples go through as
    // blocks of 64, 64 and 22; an empty signal returns empty without running the effect.
    StereoSignal render(const std::vector<float>& left, const std::vector<float>& right)
    {
        StereoSignal y;
        y.left.resize(left.size());
        y.right.resize(left.size());
        for (size_t at = 0; at < left.size(); at += kBlock)
        {
            const int n = static_cast<int>(std::min<size_t>(kBlock, left.size() - at));
            in_.beginBlock(n);
            out_.beginBlock(n);
            float* l = nullptr;
            float* r = nullptr;
            if (in_.getStereoWrite(&l, &r))
            {
                std::memcpy(l, left.data() + at, sizeof(float) * n);
                std::memcpy(r, right.data() + at, sizeof(float) * n);
                in_.endStereoWrite();
            }
            fx.renderEffect(n);
            std::memcpy(y.left.data() + at, out_.getArray(InBuffer2_c::kChannelArray[0]),
                        sizeof(float) * n);
            std::memcpy(y.right.data() + at, out_.getArray(InBuffer2_c::kChannelArray[1]),
                        sizeof(float) * n);
        }
        return y;
    }
    StereoSignal render(const std::vector<float>& both) { return render(both, both); }

    Effect fx;

private:
    ParaSet_c* set_ = nullptr;
    InBuffer2_c in_, out_;
    std::array<std::array<float, 64>, 8> streams_{};
};

} // namespace testsupport
