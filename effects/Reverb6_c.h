// The slot reverb: the input pair is summed to mono, delayed by a predelay
// (milliseconds or a tempo-synced note) in a power-of-two ring read with a
// gliding position, then fed to eight parallel lowpass-feedback combs per
// channel, whose sum passes 2 to 6 series allpass diffusors and is mixed
// with the dry input. Comb and allpass lengths are fixed at 44.1 kHz and
// scaled to the running rate. Feedback gives 60 dB of decay per "RevTime"
// over the combs' common 29 ms loop.
//
// The buffers exist only while the reverb is a slot's chosen effect: they are
// taken when it is switched on (requestReset) and given back when it is
// switched off (stopAndWait), both off the audio thread.
#pragma once

#include "effects/DelayRing.h"
#include "effects/EffectPass.h"
#include "effects/ReverbAllpass_c.h"
#include "effects/ReverbComb_c.h"
#include "effects/SlotEffect_c.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class Reverb6_c : public SlotEffect_c
{
public:
    static constexpr int kCombs = 8;     // per channel
    static constexpr int kAllpasses = 6; // per channel
    static constexpr int kInputs = 4;    // Wet, Pre-Delay, Room-Size, Damp

    // Parameter indices.
    enum Param
    {
        kVersion = 0,
        kOffOn,
        kUnused,
        kRevTime,
        kDamping,
        kPredelay,
        kUnusedWet,
        kFrequency,
        kModulationOn,
        kDiffusors,
        kModDepth,
        kWet,
        kParamCount
    };
    static constexpr int kFrequencyOff = 9;

    static const int kCombBaseLength[2][kCombs];
    static const float kCombModRate[2][kCombs];
    static const int kAllpassBaseLength[2][kAllpasses];

    Reverb6_c();
    ~Reverb6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VR05"); }
    // How long a sound may stay inside before any of it leaves: the pre-delay ring (under 2 x 0.3
    // s) and the combs.
    float getTailSeconds() const override { return 0.7f; }
    bool dependsOnTempo() const override { return true; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void setSampleRate(float rateHz) override;
    void requestReset() override;
    void stopAndWait() override;
    void init() override;
    void activate() override;
    void onSuspend() override;
    void notify(int kind, int set, int parameter) override;
    void onParamChanged(int set, int parameter) override;
    void renderEffect(int n) override;
    void idle(int n) override;

    // Every comb k of both channels gets depth d + 7 - k.
    void setCombModDepth(int d);

    // Inspection.
    bool hasBuffers() const;
    const ReverbComb_c& comb(int channel, int k) const { return combs_[channel][k]; }
    const ReverbAllpass_c& allpass(int channel, int k) const { return allpasses_[channel][k]; }
    int getPredelaySize() const { return ring_.size(); }
    float getMaxPredelay() const { return maxPredelay_; }
    float getFeedback() const { return feedback_; }
    float getInputGain() const { return inputGain_.load(std::memory_order_relaxed); }
    float getPredelayBase() const { return predelayBase_.load(std::memory_order_relaxed); }

private:
    // Takes the buffers for rate x (at least 11025 Hz), cleared; the pass must be
    // shut out.
    void allocateBuffers(float rateHz);
    void freeBuffers();
    void clearNow();
    // Audio thread, at the start of a pass or an idle call: the counter wrap
    // of the previous one, then what other threads asked for since.
    void takeRequests();
    void tick(const EffectTick& t);

    ReverbComb_c combs_[2][kCombs];
    ReverbAllpass_c allpasses_[2][kAllpasses];
    DelayRing ring_;           // predelay ring
    float maxPredelay_ = 0.0f; // samples: ring size - 16

    // shared: atomics written by the parameter reactions and the resets
    std::atomic<float> roomBase_{0.0f};     // 0.029 s / "RevTime"
    std::atomic<float> dampingBase_{0.0f};  // 0 .. 0.95
    std::atomic<float> predelayBase_{8.0f}; // samples, at least 8
    std::atomic<float> inputGain_{0.0f};
    std::atomic<bool> modulation_{false};
    std::atomic<int> diffusors_{4}; // 2 .. 6
    std::atomic<int> modDepth_{-1}; // wanted "Mod Depth"; -1 until the first reaction
    std::atomic<bool> clearRequest_{false};

    // audio thread only (and the switch-on, with the pass shut out)
    int appliedModDepth_ = -1;
    float roomExponent_ = 0.0f;
    float damping_ = 0.0f;
    float feedback_ = 0.0f;
    float predelay_ = 0.0f; // samples, 1 .. maximum predelay
    int writeCounter_ = 0;  // predelay ring write index, grows and is rebased
    double readPos_ = 0.0;  // predelay read position
    double readStep_ = 1.0; // read samples per sample, 0.25 .. 4
    bool restart_ = false;  // the next tick snaps the read position
    bool modulationNow_ = false;
    int diffusorsNow_ = 4;
    float inputGainNow_ = 0.0f;
};
