// The stereo delay of the effect slots ("VDS5"): one delay line per input
// channel, each with its own time in milliseconds or as a note value at the
// host tempo. The echo passes a one-pole high-pass and a one-pole low-pass on
// its way out; with "Filters in Feedback" the filtered echo also goes back
// into the line, so every repeat is filtered once more. "Feedback Link" lets
// both lines lose the same level per second when their times differ, and
// "Stereo" narrows or swaps the delayed pair (the dry pair stays as it is).
// Read positions glide towards changed times as in the ping-pong delay.
//
// Every object holds its two rings from the first rate change on; switched
// off, it keeps them and clears them, so the next switch-on starts silent.
#pragma once

#include "effects/DelayRing.h"
#include "effects/EffectPass.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class DelaySt6_c : public VariatorInst_c
{
public:
    static constexpr int kInputs =
        7; // wet, time left, time right, feedback, low pass, high pass, stereo

    enum Param
    {
        kVersion = 0,
        kOffOn = 1,
        kTimeL = 2,
        kSyncL = 3,
        kTimeR = 4,
        kSyncR = 5,
        kFeedback = 6,
        kCutLo = 7,
        kCutHi = 8,
        kFormerWet = 9, // the wet level of older programs; only the upgrade reads it
        kStereo = 10,
        kFeedbackLink = 11,
        kCrossdelay = 12,
        kFiltersInFeedback = 13,
        kWet = 14,
        kParamCount = 15,
    };

    DelaySt6_c();
    ~DelaySt6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VDS5"); }
    // How long a sound may stay inside before any of it leaves: the longest time: a ring of under 2
    // x 1.3 s.
    float getTailSeconds() const override { return 2.6f; }
    bool dependsOnTempo() const override { return true; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void setSampleRate(float rateHz) override;
    void stopAndWait() override;
    void activate() override;
    void markInitialised() override;
    void onSuspend() override;
    void notify(int kind, int set, int parameter) override;
    void renderEffect(int n) override;
    void idle(int n) override;

    int ringSize() const { return rings_.size(); }

private:
    const Parameter_c* row() const;
    // Shuts the pass out while the rings change; activates again unless the
    // caller's base rate change does so once its own fields are written.
    void allocateRings(float rateHz, bool activateAfter = true);
    void beginPass();
    void updateControls(const EffectTick& t);
    void updateTaps();
    void updateSample();

    // Settings derived from the parameters by notify, on whichever thread
    // changed them; each pass reads them into locals.
    struct Settings
    {
        std::atomic<float> leftBase{0.0f}; // samples
        std::atomic<float> rightBase{0.0f};
        std::atomic<float> wetTarget{0.0f};    // 0..1
        std::atomic<float> feedbackBase{0.0f}; // 0..0.99
        std::atomic<float> lowPassPos{0.0f};   // 20 Hz at 0, 640 Hz at 0.5, 20480 Hz at 1
        std::atomic<float> highPassPos{0.0f};
        std::atomic<float> stereoBase{0.0f}; // -1 swapped .. 1 as is
        std::atomic<bool> feedbackLink{false};
        std::atomic<bool> filtersInFeedback{false};
    } settings_;
    std::atomic<bool> restartPending_{false};
    std::atomic<bool> clearPending_{false};

    // Rings (left, right), changed only with the pass shut out.
    DelayRing rings_;
    float maxDelay_ = 0.0f; // ringSize - 16

    // Audio thread only.
    bool restart_ = false;
    bool feedbackLink_ = false;
    bool filtersInFeedback_ = false;
    float leftBase_ = 0.0f, rightBase_ = 0.0f, feedbackBase_ = 0.0f;
    float lowPassPos_ = 0.0f, highPassPos_ = 0.0f, stereoBase_ = 0.0f;
    float lowL_ = 0.0f, lowR_ = 0.0f;             // the filtered echoes
    float highStateL_ = 0.0f, highStateR_ = 0.0f; // low-passed echoes the high-pass subtracts
    float wetBase_ = 0.0f;
    float wet_ = 0.0f, wetStep_ = 0.0f, dry_ = 0.0f, dryStep_ = 0.0f;
    float leftDelay_ = 0.0f, rightDelay_ = 0.0f; // modulated times, samples
    float feedbackL_ = 0.0f, feedbackStepL_ = 0.0f, feedbackR_ = 0.0f, feedbackStepR_ = 0.0f;
    float lowPassCoeff_ = 0.0f, highPassCoeff_ = 0.0f;
    float stereo_ = 0.0f, stereoStep_ = 0.0f; // 0 swapped .. 0.5 mono .. 1 as is
    int writeIndex_ = 0;
    double leftPos_ = 0.0, leftSpeed_ = 1.0;
    double rightPos_ = 0.0, rightSpeed_ = 1.0;
};
