// A bench for one effect object: stereo input and output buses of one
// sub-block, its parameter set declared, parameters set by value, modulation
// inputs bound to constant streams, and whole signals rendered in sub-blocks.
#pragma once

#include "core/ConstantBlocks.h"
#include "instrument/InBuffer2_c.h"
#include "instrument/VariatorInst_c.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "support/StandInSynth.h"
#include "support/StereoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fxrig
{
using teststereo::allFinite;
using teststereo::noise;
using teststereo::Stereo;

class Rig
{
public:
    static constexpr int kBlock = 64;

    explicit Rig(VariatorInst_c& fx) : fx_(fx)
    {
        fx_.setSynth(&testsupport::quietSynth()
                          .moduleHost()); // modulation inputs bind only with a plug-in object
        in_.init("in", kBlock, 2, silenceBlock(), false, true);
        out_.init("out", kBlock, 2, silenceBlock(), false, true);
        fx_.declareParameters(set_, 1);
        fx_.setPendingInput(&in_);
        fx_.setPendingSideBuffers(&out_, nullptr);
    }

    // Sets a parameter by its raw integer value and tells the effect.
    void set(int index, int value)
    {
        fx_.getParam(0, index)->setValue(value);
        fx_.notify(PartGroup_c::kNotifyListenedChange, 0, index);
    }

    // A constant value on modulation input i.
    void modulate(int i, float value)
    {
        std::fill(std::begin(streams_[i]), std::end(streams_[i]), value);
        fx_.setModulationInput(i, streams_[i]);
    }

    // Renders the input in sub-blocks of `block` samples; `idle` calls the
    // silent-rack work instead for the whole signal.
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
            fx_.renderEffect(n);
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

    void idle(int samples)
    {
        for (int at = 0; at < samples; at += kBlock)
            fx_.idle(std::min(kBlock, samples - at));
    }

private:
    VariatorInst_c& fx_;
    ParaSet_c* set_ = nullptr;
    InBuffer2_c in_, out_;
    float streams_[VariatorInst_c::kMaxInputs][InBuffer2_c::kBlockFrames] = {};
};

inline Stereo impulse(size_t n, size_t at, float left, float right)
{
    Stereo s(n);
    s.left[at] = left;
    s.right[at] = right;
    return s;
}

// Where an impulse arrives within [from, to): the centre of its magnitude, so
// a fractional delay split over two samples reads as the fraction.
inline double arrival(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
    {
        sum += std::fabs(x[i]);
        weighted += std::fabs(x[i]) * static_cast<double>(i);
    }
    return sum > 0.0 ? weighted / sum : -1.0;
}

// Sum of the samples within [from, to): an impulse's level, however it is
// split over neighbouring samples.
inline double area(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        sum += x[i];
    return sum;
}

inline double peakIn(const std::vector<float>& x, size_t from, size_t to)
{
    double peak = 0.0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
    return peak;
}

// Index of the largest magnitude within [from, to).
inline size_t peakAt(const std::vector<float>& x, size_t from, size_t to)
{
    size_t at = from;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        if (std::fabs(x[i]) > std::fabs(x[at])) at = i;
    return at;
}
} // namespace fxrig
