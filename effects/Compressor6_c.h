// The compressor of the effect slots. A peak envelope follows the louder
// channel (attack and release from their parameters); above the threshold
// the level is reduced by the ratio and raised by an automatic make-up gain
// (R - 1)(-T)/R, so a full-scale level always leaves at full scale; below it
// every level is raised by the make-up alone. One gain for both channels,
// then "Out Vol." (input 5 multiplies it and the volume ramps there by 1/32
// of the way per sample from a restart), then the wet/dry mix. Active above
// 22000 Hz. Curve values are recomputed each control tick; the per-sample
// logarithm and power run only while the envelope is at or above the
// threshold.
#pragma once

#include "effects/EffectPass.h"
#include "effects/SlotEffect_c.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class Compressor6_c : public SlotEffect_c
{
public:
    enum Param
    {
        kVersion,
        kUnused,
        kRatio,
        kThreshold,
        kRelease,
        kAttack,
        kOutVol,
        kUnusedWet,
        kWet,
        kParamCount
    };
    static constexpr int kInputs = 6;
    static constexpr int kVolumeInput = 5; // a gain input; the others add

    Compressor6_c();
    ~Compressor6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VCP5"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void activate() override;
    void notify(int kind, int set, int parameter) override;
    bool isModulationAdditive(int i) const override { return i != kVolumeInput; }
    void renderEffect(int n) override;

private:
    // shared: written by the parameter reaction on any thread
    std::atomic<float> ratioShape_{0.0f};     // ((Ratio - 1) / 39)^0.33333
    std::atomic<float> thresholdShape_{0.0f}; // 0 dB at 0, -36 dB at 1
    std::atomic<float> attackShape_{0.0f};    // (Attack x 0.0025)^0.33333
    std::atomic<float> releaseShape_{0.0f};   // (Release x 0.00025)^0.33333
    std::atomic<float> outGain_{0.0f};        // linear gain of "Out Vol."
    std::atomic<float> rate_{0.0f};           // sample rate of the last notification

    // audio thread only
    float envelope_ = 0.001f;
    float volume_ = 0.0f;
    float volumeStep_ = 0.0f;
    float thresholdDb_ = 0.0f;
    double invRatio_ = 1.0;
    double makeupDb_ = 0.0;
    double thresholdLin_ = 1.0;
    float belowGain_ = 0.0f;
    float attackCoef_ = 1.0f;
    float releaseCoef_ = 0.0f;
};
