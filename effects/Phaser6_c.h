// The phaser: per channel a chain of 1 to 24 first-order allpass sections
// with feedback around it. A triangle LFO (phase 0..4 per cycle, stepped
// once per control tick, free or tempo-synced) sweeps every section of a
// channel together, four octaves either way of the centre at full depth;
// the right channel's sweep may run up to half a cycle behind. The chain
// works on the input x 0.05 and its output is scaled back by (2 - wet) x 10.
// Wet 0..50 fades the chain in over full dry; 50..100 fades the dry out.
#pragma once

#include "effects/EffectPass.h"
#include "effects/PhaserAllpass.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class Phaser6_c : public VariatorInst_c
{
public:
    static constexpr int kInputs = 6; // Wet, Center, Feedback, Stereo, Mod Rate, Mod Depth
    static constexpr int kMaxStages = 24;

    enum Param
    {
        kVersion = 0,
        kUnusedMode,
        kUnusedWet,
        kSpeed,
        kCenter,
        kDepth,
        kFeedback,
        kInvert,
        kStages,
        kStereo,
        kSync,
        kWet,
        kParamCount
    };
    static constexpr int kSyncOff = -13;
    static constexpr int kSyncLast = 11;

    Phaser6_c();
    ~Phaser6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VPH5"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void markInitialised() override;
    void notify(int kind, int set, int parameter) override;
    void onParamChanged(int set, int parameter) override;
    void renderEffect(int n) override;

private:
    void updateRate(const Parameter_c* row);
    void takeRestart();
    void tick(const EffectTick& t);

    // shared: written by the parameter reactions on any thread
    std::atomic<double> lfoRateBase_{0.0}; // phase units (4 per cycle) per control tick
    std::atomic<float> wetTarget_{0.0f};   // 0..1
    std::atomic<float> centerBase_{0.0f};  // log2(centre / 40943 Hz) / 10 + 1
    std::atomic<float> feedbackBase_{0.0f};
    std::atomic<float> stereoBase_{0.0f};
    std::atomic<float> depthBase_{0.0f};
    std::atomic<float> outputSign_{0.998f}; // -0.998 inverted
    std::atomic<int> stages_{5};
    std::atomic<bool> restart_{true};

    // audio thread only
    PhaserAllpass left_[kMaxStages];
    PhaserAllpass right_[kMaxStages];
    double lfoPhase_ = 0.0; // 0..4
    double lfoRate_ = 0.0;  // per control tick, after modulation
    float feedbackMemL_ = 0.0f;
    float feedbackMemR_ = 0.0f;
    float wetBase_ = 0.0f;
    float wet_ = 0.0f;
    float wetStep_ = 0.0f;
    float dry_ = 0.0f;
    float dryStep_ = 0.0f;
    float center_ = 0.0f;
    float feedback_ = 0.0f;
    float feedbackStep_ = 0.0f;
    float stereo_ = 0.0f;
    float depth_ = 0.0f;     // 0.4 x modulated depth
    int stagesNow_ = 5;      // the pass's section count
    float signNow_ = 0.998f; // the pass's output sign
};
