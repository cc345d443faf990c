// The filter effect: a 12 dB state-variable filter per channel (low-pass,
// high-pass, band-pass or band reject), one Chamberlin step per sample in
// double precision, after a saturating input stage. A triangle LFO, free or
// tempo-synced, sweeps the cutoff by up to three octaves either way. A level
// applies to the filtered part only; wet and dry ramp per sample.
//
// The band path limits itself with band - 0.02 band^3. That cubic maps
// -10..10 into itself but feeds on itself beyond, so at zero damping a hot
// bus could drive it to infinity within a few hundred samples: the band
// state is held within +-10 before the cubic, which changes nothing while
// it stays inside.
#pragma once

#include "effects/EffectPass.h"
#include "instrument/LfoPhase_c.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class GloFil6_c : public VariatorInst_c
{
public:
    static constexpr int kInputs = 7; // Wet, Drive, Cutoff, Resonance, Volume, Mod Rate, Mod Depth
    static constexpr int kVolumeInput = 4;
    static constexpr double kBandLimit = 10.0;

    enum Param
    {
        kVersion = 0,
        kUnusedOnOff,
        kUnusedWet,
        kType,
        kSat,
        kCutoff,
        kResonance,
        kModSpeed,
        kModDepth,
        kLevel,
        kModSync,
        kWet,
        kParamCount
    };
    enum Tap
    {
        kLowPass = 0,
        kHighPass,
        kBandPass,
        kBandReject,
    };
    static constexpr int kModSyncOff = -13;

    GloFil6_c();
    ~GloFil6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VGF5"); }
    bool isModulationAdditive(int i) const override { return i != kVolumeInput; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void activate() override;
    void markInitialised() override;
    void settleAfterLoad() override { wet_.settle(); }
    void notify(int kind, int set, int parameter) override;
    void onParamChanged(int set, int parameter) override;
    void renderEffect(int n) override;
    void idle(int n) override;

private:
    template <int TapKind> void render(int n);
    void takeRestart();
    void beginPass();
    void tick(const EffectTick& t);

    // shared: written by the parameter reactions on any thread
    std::atomic<float> lfoRateBase_{0.0f};  // LFO cycles per sample
    std::atomic<float> satBase_{0.0f};      // 0..1
    std::atomic<float> cutoffTarget_{1.0f}; // position on the 20 Hz .. 20480 Hz scale
    std::atomic<float> resBase_{0.0f};      // 0..1
    std::atomic<float> levelGain_{0.0f};    // linear, 0.25..2
    std::atomic<float> modDepthBase_{0.0f}; // 0..1
    std::atomic<int> type_{kLowPass};
    std::atomic<bool> restart_{true};
    EffectWetDry wet_;

    // audio thread only
    LfoPhase_c lfo_;           // survives restarts
    float cutoffBase_ = 1.0f;  // cutoffTarget_ smoothed per pass
    float sat_ = 0.0f;         // drive after modulation and shaping, 0..1
    float cutoffCoeff_ = 0.0f; // unswept coefficient
    float damping_ = 0.0f;     // (1 - resonance)^2
    float level_ = 0.0f;       // ramps towards levelGain_ x Volume input
    float levelStep_ = 0.0f;   // per sample
    float modDepth_ = 0.0f;    // 0..1
    double filterCoeff_ = 0.0; // swept, 0.001..1
    double low_[2] = {};
    double band_[2] = {};
};
