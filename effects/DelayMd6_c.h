// The modulated stereo delay: one ring per channel, a delay time in
// milliseconds or a tempo-synced note, and a triangle oscillator (free or
// synced) that sweeps both read positions, the right one shifted by "Stereo"
// up to half a period. The repeats run through a one-pole high-pass and a
// one-pole low-pass before they are written back. Read positions glide
// towards their targets at 0.25 to 4 samples per sample, so time changes
// bend the pitch instead of clicking.
//
// The value written into each ring is held within +-40: the high-pass in the
// loop gains up to 2 / (2 - c) near the top of the band, enough to push a
// loop with "Feed" 0.99 past unity, and the bound keeps such a loop finite
// without touching any loop that stays below it.
//
// The rings (about 1 MB at 44.1 kHz) exist only while the delay is a slot's
// chosen effect: taken at switch-on (requestReset), given back at switch-off
// (stopAndWait), both off the audio thread.
#pragma once

#include "effects/DelayRing.h"
#include "effects/EffectPass.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class DelayMd6_c : public VariatorInst_c
{
public:
    static constexpr int kInputs =
        8; // Wet, Time, Feedback, Low Pass, High Pass, Mod Rate, Mod Depth, Stereo
    static constexpr float kRingBound = 40.0f;

    enum Param
    {
        kVersion = 0,
        kTime,
        kFeed,
        kUnusedWet,
        kModRate,
        kModDepth,
        kDelaySync,
        kFil,
        kModSpeedSync,
        kStereo,
        kCutLo,
        kCutHi,
        kWet,
        kParamCount
    };
    static constexpr int kDelaySyncOff = 3;
    static constexpr int kModSpeedSyncOff = -13;
    static constexpr int kFilConverted = -101;

    DelayMd6_c();
    ~DelayMd6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VDM5"); }
    // How long a sound may stay inside before any of it leaves: the longest time: half a ring of
    // under 2 x 2.6 s.
    float getTailSeconds() const override { return 2.6f; }
    bool dependsOnTempo() const override { return true; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void setSampleRate(float rateHz) override;
    void requestReset() override;
    void stopAndWait() override;
    void activate() override;
    void markInitialised() override;
    void onSuspend() override;
    void notify(int kind, int set, int parameter) override;
    void onParamChanged(int set, int parameter) override;
    void renderEffect(int n) override;
    void idle(int n) override;

    // Inspection.
    bool hasRings() const { return rings_.holds(); }
    int getRingSize() const { return rings_.size(); }
    int getTimeLimit() const { return timeLimit_; }
    int getTimeSamples() const { return timeSamples_.load(std::memory_order_relaxed); }
    float getModRate() const { return modRate_.load(std::memory_order_relaxed); }

private:
    // Takes both rings for the rate, cleared; the pass must be shut out.
    void allocateRings(float rateHz);
    void clearNow();
    void takeRequests();
    void tick(const EffectTick& t);

    DelayRing rings_;   // left, right
    int timeLimit_ = 0; // longest delay in samples: ring size / 2 - 16

    // shared: atomics written by the parameter reactions and the resets
    std::atomic<float> wetTarget_{0.0f}; // "Wet" x 0.01
    std::atomic<int> timeSamples_{0};
    std::atomic<float> modRate_{0.0f}; // oscillator phase per sample (4 per cycle)
    std::atomic<float> feedbackBase_{0.0f};
    std::atomic<float> lowPassPos_{1.0f};
    std::atomic<float> highPassPos_{0.0f};
    std::atomic<float> depthBase_{0.0f};
    std::atomic<float> stereoBase_{0.0f};
    std::atomic<bool> clearRequest_{false};
    std::atomic<bool> restartRequest_{true};

    // audio thread only (and the switch-on, with the pass shut out)
    int writeIndex_ = 0;
    double readPosL_ = 0.0;
    double readPosR_ = 0.0;
    double readStepL_ = 1.0;
    double readStepR_ = 1.0;
    bool restart_ = false;
    float delay_ = 0.0f; // modulated delay time of the current tick, samples
    float wetBase_ = 0.0f;
    float wet_ = 0.0f;
    float wetStep_ = 0.0f;
    float dry_ = 0.0f;
    float dryStep_ = 0.0f;
    float feedback_ = 0.0f;
    float feedbackStep_ = 0.0f;
    float lowPassCoef_ = 0.0f;
    float highPassCoef_ = 0.0f;
    float lpStateL_ = 0.0f;
    float lpStateR_ = 0.0f;
    float hpStateL_ = 0.0f;
    float hpStateR_ = 0.0f;
    float modRateNow_ = 0.0f;
    float modPhase_ = 0.0f; // 0 .. 4
    float depth_ = 0.0f;    // 0 .. 1
    float stereo_ = 0.0f;   // -1 .. 1
};
