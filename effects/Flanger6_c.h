// The flanger of the effect slots: per channel one short delay line with
// feedback, its read position swept by a triangle LFO (the right line's
// phase offset by "Stereo"), the wet signal optionally panned by the LFO.
// "Invert Feed+Wet" turns the polarity of feedback and wet path from 0.975 to
// -1. The LFO follows the tempo through "Frequency" or runs at "ModRate"; its
// phase runs on from construction and nothing resets it.
//
// The rings hold the input scaled by 0.1 and clamp every value to +-4, so a
// runaway feedback loop stays within 40 at the signal's own scale. Each
// control tick sets the read steps so that the positions reach, at the
// tick's end, the modulated delay plus 8 samples behind the write index;
// a tick cut short by the end of a pass gets there in fewer samples, so the
// sweep does not depend on how the host splits its blocks.
#pragma once

#include "effects/DelayRing.h"
#include "effects/EffectPass.h"
#include "instrument/LfoPhase_c.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class Flanger6_c : public VariatorInst_c
{
public:
    enum Param
    {
        kVersion,
        kOffOn,
        kUnusedWet,
        kInvertWetUnused,
        kTime,
        kFeed,
        kInvert,
        kStereo,
        kModRate,
        kFrequency,
        kTimeDepth,
        kPanDepth,
        kWet,
        kParamCount
    };
    static constexpr int kInputs = 7;

    Flanger6_c();
    ~Flanger6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VFL5"); }
    // How long a sound may stay inside before any of it leaves: a ring of under 2 x 0.085 s per
    // side.
    float getTailSeconds() const override { return 0.4f; }
    bool dependsOnTempo() const override { return true; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void setSampleRate(float rateHz) override;
    void requestReset() override;
    void stopAndWait() override;
    void activate() override;
    void markInitialised() override;
    void settleAfterLoad() override { wet_.settle(); }
    void onSuspend() override;
    void notify(int kind, int set, int parameter) override;
    void renderEffect(int n) override;

    int getRingSize() const { return rings_.size(); }
    int getMaxDelay() const { return maxDelay_; }

private:
    // Replaces both rings with cleared ones sized for `rateHz`, with the
    // render pass held off meanwhile.
    void allocateRings(float rateHz);
    void clearRings();
    void updateControls(const float* m, int samplesLeft);

    // Written by notify on the thread that changed a parameter, read by the
    // render pass (the wet target lives in wet_).
    std::atomic<float> timeBase_{0.0f}; // samples
    std::atomic<float> feedbackBase_{0.0f};
    std::atomic<float> stereoBase_{0.0f};  // 0..1, offset of the right LFO read-out in half cycles
    std::atomic<float> lfoRateBase_{0.0f}; // cycles per sample
    std::atomic<float> timeDepthBase_{0.0f};
    std::atomic<float> panDepthBase_{0.0f};
    std::atomic<float> polarity_{1.0f};
    std::atomic<bool> initPending_{false};
    std::atomic<bool> clearPending_{false};
    const Parameter_c* row_ = nullptr;

    // Audio thread only, or while the render pass is shut out.
    LfoPhase_c lfo_;
    DelayRing rings_;  // left, right
    int maxDelay_ = 0; // ringSize / 2 - 16
    int writeIndex_ = 0;
    double readPosL_ = 0.0, readPosR_ = 0.0;
    double readStepL_ = 1.0, readStepR_ = 1.0;
    EffectWetDry wet_;
    float delay_ = 1.0f; // samples, 1..maxDelay
    float feedback_ = 0.0f, feedbackStep_ = 0.0f;
    float stereo_ = 0.0f;
    float lfoRate_ = 0.0f;
    float timeDepth_ = 0.0f;
    float panDepth_ = 0.0f;
    bool restart_ = false; // raised by markInitialised; nothing reads it
};
