// One processor of the effect rack driven the way the rack drives it, for the
// checks every effect kind shares. A host block is cut into sub-blocks of at
// most 64 frames; each sub-block both buses begin anew, the input is written,
// the processor runs once and its output bus is collected. The decimator
// reads two input frames per output frame, the master equaliser works in
// place on its bus, the limiter runs its gain-glide pass, a slot effect adds
// into a cleared output bus.
#pragma once

#include "core/ConstantBlocks.h"
#include "instrument/InBuffer2_c.h"
#include "instrument/VariatorInst_c.h"
#include "effects/Limiter_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"
#include "support/StandInSynth.h"
#include "support/StereoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace effectrig
{
using teststereo::constant;
using teststereo::noise;
using teststereo::Stereo;

// How the rack runs a processor.
enum class Drive
{
    slot,      // an effect slot's chosen effect: adds into the slot's output bus
    decimator, // 2n voice-rate frames in, n out, written over the output bus
    masterEq,  // in place on the last effect bus
    limiter,   // the gain-glide pass into the host output bus
};

class ProcessorRig
{
public:
    static constexpr int kSubBlock = InBuffer2_c::kBlockFrames;

    // Declares the parameters (when the kind has any), sets the rate and
    // brings the processor up as the rack does at open; a slot effect then
    // waits for switchOn.
    ProcessorRig(VariatorInst_c& fx, Drive drive, float rateHz) : fx_(fx), drive_(drive)
    {
        const int inFrames = drive == Drive::decimator ? 2 * kSubBlock : kSubBlock;
        in_.init("in", inFrames, 2, silenceBlock(), false, true);
        out_.init("out", kSubBlock, 2, silenceBlock(), false, true);
        fx_.setSynth(&testsupport::quietSynth()
                          .moduleHost()); // modulation inputs bind only with a plug-in object
        fx_.declareParameters(set_, 1);
        fx_.setSampleRate(rateHz);
        if (drive == Drive::slot)
        {
            fx_.init();
            fx_.stopAndWait(); // as at open
        }
        fx_.setPendingInput(&in_);
        fx_.setPendingSideBuffers(drive == Drive::masterEq ? &in_ : &out_, nullptr);
    }
    ~ProcessorRig()
    {
        if (set_ && !fx_.ownsParaSet()) delete set_;
    }
    ProcessorRig(const ProcessorRig&) = delete;
    ProcessorRig& operator=(const ProcessorRig&) = delete;

    // Parameters of set 0 after the version, 0 when the kind has none.
    int parameterCount() const { return set_ ? set_->getParamsPerSet() : 0; }
    const Parameter_c* parameter(int index) const { return fx_.getParam(0, index); }
    // A raw value as the plug-in object writes it: the set, then the
    // module's notification.
    void set(int index, int raw)
    {
        fx_.setInt(0, index, raw);
        fx_.notify(PartGroup_c::kNotifyListenedChange, 0, index);
    }
    // A constant value on modulation input i.
    void modulate(int i, float value)
    {
        std::fill(std::begin(streams_[i]), std::end(streams_[i]), value);
        fx_.setModulationInput(i, streams_[i]);
    }
    // The limiter's target gain (the main volume the rack hands it).
    void setLimiterGain(float gain) { limiterGain_ = gain; }

    // A slot effect chosen in a slot and switched on, its parameters already
    // in place (as when a slot's type changes); the others run from the start.
    void switchOn()
    {
        if (drive_ == Drive::slot) fx_.requestReset();
    }

    // The host's reset: suspended, then resumed, as every module of the
    // plug-in is (suspend, then init).
    void restart()
    {
        fx_.suspend();
        fx_.init();
    }

    // Renders the input with host blocks of the given lengths, taken in turn
    // and repeated. The decimator's input holds two frames per output frame.
    Stereo render(const Stereo& input, const std::vector<int>& hostBlocks = {kSubBlock})
    {
        const size_t ratio = drive_ == Drive::decimator ? 2 : 1;
        const size_t frames = input.size() / ratio;
        Stereo output(frames);
        size_t at = 0;
        for (size_t k = 0; at < frames; ++k)
        {
            size_t hostLeft = std::min<size_t>(
                static_cast<size_t>(std::max(1, hostBlocks[k % hostBlocks.size()])), frames - at);
            while (hostLeft > 0)
            {
                const int n = static_cast<int>(std::min<size_t>(hostLeft, kSubBlock));
                subBlock(input, output, at, n, ratio);
                at += static_cast<size_t>(n);
                hostLeft -= static_cast<size_t>(n);
            }
        }
        return output;
    }

private:
    void subBlock(const Stereo& input, Stereo& output, size_t at, int n, size_t ratio)
    {
        const int inN = n * static_cast<int>(ratio);
        in_.beginBlock(inN);
        out_.beginBlock(n);
        in_.writeStereo(input.left.data() + at * ratio, input.right.data() + at * ratio, inN);
        switch (drive_)
        {
        case Drive::limiter:
            static_cast<Limiter_c&>(fx_).processWithGainGlide(n, limiterGain_);
            break;
        default:
            fx_.renderEffect(n);
            break;
        }
        InBuffer2_c& bus = drive_ == Drive::masterEq ? in_ : out_;
        float* l = nullptr;
        float* r = nullptr;
        if (bus.getLastAccess() != InBuffer2_c::kAccessNone && bus.getStereoRead(&l, &r) && l && r)
        {
            std::copy(l, l + n, output.left.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy(r, r + n, output.right.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }

    VariatorInst_c& fx_;
    Drive drive_;
    ParaSet_c* set_ = nullptr;
    InBuffer2_c in_, out_;
    float limiterGain_ = 1.0f;
    float streams_[VariatorInst_c::kMaxInputs][InBuffer2_c::kBlockFrames] = {};
};

inline Stereo impulse(size_t n, float left, float right)
{
    Stereo s(n);
    if (n > 0)
    {
        s.left[0] = left;
        s.right[0] = right;
    }
    return s;
}

// Both channels' energy (sum of squares) over [from, to).
inline double energy(const Stereo& s, size_t from = 0, size_t to = SIZE_MAX)
{
    double e = 0.0;
    for (size_t i = from; i < std::min(to, s.size()); ++i)
        e += static_cast<double>(s.left[i]) * s.left[i] +
             static_cast<double>(s.right[i]) * s.right[i];
    return e;
}

// Energy of a - b against the energy of a, in dB; -inf when equal.
inline double differenceDb(const Stereo& a, const Stereo& b)
{
    double d = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    {
        const double l = static_cast<double>(a.left[i]) - b.left[i];
        const double r = static_cast<double>(a.right[i]) - b.right[i];
        d += l * l + r * r;
    }
    return 10.0 * std::log10(d / std::max(energy(a), 1e-30));
}

// How far two renders of the same input sound apart: third-octave band
// levels of 2048-frame windows (half overlapped) compared in dB, in every
// band and window whose level in `a` lies within floorDb of the loudest of
// the render; the largest difference and the root mean square of all.
struct HeardDifference
{
    double worstDb = 0.0;
    double rmsDb = 0.0;
};
HeardDifference heardDifference(const Stereo& a, const Stereo& b, double rateHz,
                                double floorDb = 60.0);

// Samples neither finite nor normal nor zero: NaN, infinities, subnormals.
inline size_t badSamples(const Stereo& s)
{
    size_t bad = 0;
    for (const std::vector<float>* channel : {&s.left, &s.right})
        for (float x : *channel)
        {
            const int kind = std::fpclassify(x);
            bad += kind != FP_NORMAL && kind != FP_ZERO;
        }
    return bad;
}

} // namespace effectrig
