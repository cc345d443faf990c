// The tempo-synced step gate of the effect slots. Each channel steps through
// its own 16-step on/off pattern ("1" on, any other character off) at a note
// value of the host tempo; an on-step plays at full level, an off-step at
// (1 - depth)^2. The gain moves towards each step's level through a slope
// that itself follows its target by 0.8/0.2 per sample, and the step grid is
// read `lookahead` samples early so that the slower smoothings still land
// near the grid. The grid counts the samples the gate has rendered since its
// last init; note-ons leave it alone. "Link" keeps the right pattern equal to
// the left one (LINK) or to its inverse (XLINK).
#pragma once

#include "instrument/VariatorInst_c.h"

#include <atomic>
#include <cstdint>

class Instrument_c;

class Gator6_c : public VariatorInst_c
{
public:
    enum Param
    {
        kVersion,
        kStepsLeft,
        kStepsRight,
        kFrequency,
        kSmooth,
        kLink,
        kUnusedWet,
        kWet,
        kParamCount
    };
    enum LinkMode
    {
        kLinkOff,
        kLinkOn,
        kLinkInverted
    };
    static constexpr int kInputs = 2;
    static constexpr int kSteps = 16;

    Gator6_c();
    ~Gator6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VGT5"); }
    bool dependsOnTempo() const override { return true; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void init() override;
    void markInitialised() override;
    void notify(int kind, int set, int parameter) override;
    void onParamChanged(int set, int parameter) override;
    void renderEffect(int n) override;

    // Turns every "1" of the text into "0" and every other character into "1".
    virtual void invertSteps(char* text);

    // The instrument whose song position a resync would read; null is ignored.
    void setTimeSource(Instrument_c* source)
    {
        if (source) timeSource_ = source;
    }
    Instrument_c* getTimeSource() const { return timeSource_; }
    // Raised at every note-on. The grid keeps running from the last init, so
    // the flag is never acted on.
    void raiseResync() { resyncFlag_.store(true, std::memory_order_relaxed); }
    bool isResyncRaised() const { return resyncFlag_.load(std::memory_order_relaxed); }
    // Moves the grid's rendered-sample count (tests of long runs).
    void setRenderedSamples(double samples) { samplePos_ = samples; }

private:
    static uint16_t patternMask(const Parameter_c& text);
    void updateControls(const float* m);
    void updateSteps(int counter);

    // Written by notify on the thread that changed a parameter, read by the
    // render pass.
    std::atomic<uint16_t> patternL_{0}; // bit k: step k is on
    std::atomic<uint16_t> patternR_{0};
    std::atomic<float> lookahead_{0.0f};  // samples
    std::atomic<float> stepLength_{0.0f}; // samples per step
    std::atomic<float> wetBase_{0.0f};
    std::atomic<float> smoothBase_{0.025f};
    std::atomic<bool> initPending_{false};
    std::atomic<bool> resetStepsPending_{false};
    std::atomic<bool> resyncFlag_{false};
    float stepBeats_ = 0.5f;
    const Parameter_c* row_ = nullptr;
    Instrument_c* timeSource_ = nullptr;

    // Audio thread only.
    int stepIndex_ = -1; // -1 until the first step
    float gainL_ = 1.0f, gainR_ = 1.0f;
    float slopeL_ = 0.0f, slopeR_ = 0.0f;
    float slopeTargetL_ = 0.0f, slopeTargetR_ = 0.0f;
    double samplePos_ = 0.0; // samples rendered since the last init
    float depth_ = 0.0f;
    float smooth_ = 0.0f;
};
