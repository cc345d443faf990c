// The chorus of the effect slots, in two modes chosen once after
// construction. The input goes into a short ring and comes back through four
// taps whose delays three triangle oscillators sweep; the left output hears
// taps 1 and 3, the right output taps 2 and 4, and "Chorus Stereo" crossfades
// the two mixes towards each other.
//
// Chorus ("VCH5"): one mono ring; taps 3 and 4 sit at "TimeSpread" times the
// base delay; pan and polarity act on the wet signal; full wet gives a wet
// gain of 0.55. "Chorus 2" ("VCH3"): one ring per side, half the time, tap
// delays multiplied by two oscillators (up to four times the base delay), the
// wet signal scaled by 0.6 x wet.
//
// Each tap position glides towards a target one control tick (8 samples)
// ahead, never slower than 0.7937 or faster than 1.26 samples per sample
// (about four semitones), so time changes bend the pitch instead of clicking.
#pragma once

#include "effects/DelayRing.h"
#include "effects/EffectPass.h"
#include "instrument/LfoPhase_c.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class Chorus6_c : public VariatorInst_c
{
public:
    static constexpr int kInputs = 4; // wet, time, rate, stereo
    static constexpr int kRebaseAt = 1 << 22;

    // Parameter indices shared by both modes.
    static constexpr int kVersion = 0;
    // Chorus mode.
    static constexpr int kOffOn = 1;
    static constexpr int kTimeSpread = 3;
    static constexpr int kSpeedSpread = 5;
    static constexpr int kInvert = 8;
    static constexpr int kPan = 11;
    static constexpr int kChorusParamCount = 13;
    static constexpr int kChorus2ParamCount = 7;

    Chorus6_c();
    ~Chorus6_c() override;

    // Off: the chorus; on: "Chorus 2". Called once, before the parameters
    // are declared.
    virtual void setMode(bool chorus2);

    uint32_t getTypeId() const override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void setSampleRate(float rateHz) override;
    void activate() override;
    void markInitialised() override;
    void settleAfterLoad() override { wetDry_.settle(); }
    void onSuspend() override;
    void notify(int kind, int set, int parameter) override;
    void renderEffect(int n) override;

    bool isChorus2() const { return chorus2_; }
    float maxTimeMs() const { return maxTimeMs_; }
    int timeIndex() const { return timeIndex_; }
    int speedIndex() const { return speedIndex_; }
    int wetIndex() const { return wetIndex_; }
    int stereoIndex() const { return stereoIndex_; }
    int ringSize() const { return rings_.size(); }

private:
    const Parameter_c* row() const;
    void clearRings();
    void beginPass();
    void updateControls(const EffectTick& t);
    void updateTaps(int m);
    void rebase();

    // Mode, fixed after setMode.
    bool chorus2_ = false;
    float maxTimeMs_ = 8.0f;
    int timeIndex_ = 2;
    int speedIndex_ = 4;
    int wetIndex_ = 12;
    int stereoIndex_ = 10;

    // Settings derived from the parameters by notify, on whichever thread
    // changed them; the render pass reads them into locals.
    struct Settings
    {
        std::atomic<double> increment[3] = {0.0, 0.0, 0.0}; // oscillator cycles per sample
        std::atomic<float> timeSamples{0.0f};
        std::atomic<float> spreadUp{1.0f};   // tap 3 time factor, 1..2.11
        std::atomic<float> spreadDown{1.0f}; // tap 4 time factor, 0.09..1
        std::atomic<float> invert{1.0f};     // +1 or -1
        std::atomic<float> panTarget{0.0f};  // -1..1
        std::atomic<float> stereoBase{0.0f}; // 0..1
    } settings_;
    std::atomic<bool> restartPending_{false};
    std::atomic<bool> clearPending_{false};

    EffectWetDry wetDry_; // "Chorus Wet" x 0.01 as its target

    // Rings and limits, changed only with the pass shut out (rate change):
    // the mono ring, or the left and the right one of "Chorus 2".
    DelayRing rings_;
    float maxTimeSamples_ = 0.0f;

    // Audio thread only.
    LfoPhase_c lfo_[3];
    int writeIndex_ = 0;
    double tapPos_[4] = {};
    double tapStep_[4] = {};
    bool restart_ = false;
    float delay_ = 0.0f; // modulated base delay of this tick, samples
    double rateFactor_ = 1.0;
    float stereo_ = 0.0f;
    float spread_ = 0.0f; // 0.5 (both sides hear the same mix) .. 1 (sides apart)
    float spreadRest_ = 1.0f;
    float pan_ = 0.0f;
    float gainL_ = 1.0f, gainR_ = 1.0f; // wet gains of the sides: pan and polarity
    // Copied from the settings at the start of each pass.
    float timeSamples_ = 0.0f;
    float spreadUp_ = 1.0f;
    float spreadDown_ = 1.0f;
    float stereoBase_ = 0.0f;
};
