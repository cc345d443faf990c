// The envelope wah: per channel a peak follower (instant rise, release
// decay) and an envelope that approaches the peak with the attack time and
// falls with it at once. The sum of both channels' envelopes, scaled by the
// sensitivity, raises the corner of a resonant state-variable filter above
// the set cutoff; its band-pass output is the wet signal, scaled by a level.
// The filter is the filter effect's, without the input stage, and its band
// state is held within +-10 before the cubic limit for the same reason.
#pragma once

#include "effects/EffectPass.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class WahWah6_c : public VariatorInst_c
{
public:
    static constexpr int kInputs = 6; // Wet, Cutoff, Resonance, Volume, Attack, Release
    static constexpr int kVolumeInput = 3;
    static constexpr double kBandLimit = 10.0;
    static constexpr float kMaxEnvelopeStep =
        0.1f; // attack / release per sample, in 1 / (rate x seconds)

    enum Param
    {
        kVersion = 0,
        kUnused,
        kUnusedWet,
        kCutoff,
        kResonance,
        kLevel,
        kSensitivity,
        kAttack,
        kRelease,
        kWet,
        kParamCount
    };

    WahWah6_c();
    ~WahWah6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VWW5"); }
    bool isModulationAdditive(int i) const override { return i != kVolumeInput; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void activate() override;
    void markInitialised() override;
    void settleAfterLoad() override { wet_.settle(); }
    void notify(int kind, int set, int parameter) override;
    void onParamChanged(int set, int parameter) override;
    void renderEffect(int n) override;

private:
    void takeRestart();
    void updateEnvelopeTimes(float attackInput, float releaseInput);
    void tick(const EffectTick& t);

    // shared: written by the parameter reactions on any thread
    std::atomic<float> cutoffTarget_{1.0f}; // position on the 20 Hz .. 20480 Hz scale
    std::atomic<float> resBase_{0.0f};
    std::atomic<float> levelGain_{0.0f};
    std::atomic<float> attackBase_{0.0f};  // 1 / (rate x attack seconds)
    std::atomic<float> releaseBase_{0.0f}; // 1 / (rate x release seconds)
    std::atomic<float> sensitivity_{0.0f};
    std::atomic<bool> restart_{true};
    EffectWetDry wet_;

    // audio thread only
    float peak_[2] = {};
    float env_[2] = {};
    float attackCoeff_ = 0.0f;  // share of the distance to the peak per sample
    float releaseCoeff_ = 0.0f; // peak decay factor per sample
    float cutoffCoeff_ = 0.0f;
    float damping_ = 0.0f;
    float level_ = 0.0f;
    float levelStep_ = 0.0f;
    double filterCoeff_ = 0.0;
    double low_[2] = {};
    double band_[2] = {};
};
