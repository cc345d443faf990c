// The crusher of the effect slots: a bit-depth quantiser (plain, or with a
// level-following gain that keeps quiet signals on the full scale, one for
// both channels following the louder, and with optional error feedback), a DC
// blocker for the offset the quantiser adds, a sample-rate divider that holds
// ("STP"), slides ("SLD") or averages ("AVG"), and a 12 dB state-variable
// filter before or after the divider, then the wet/dry mix. Each stage is a
// loop of its own over the sub-block through two work arrays; each stage's
// control tick comes on its first sample and every 8th. Active at every rate.
// Older blocks (indicator not 2) have their cutoff and divider converted
// once.
#pragma once

#include "effects/EffectPass.h"
#include "effects/SlotEffect_c.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class Crush6_c : public SlotEffect_c
{
public:
    enum Param
    {
        kVersion,
        kIndicator, // "Verson 6 indicator": 2 in current blocks
        kResolution,
        kDither,
        kUnused,
        kDividerMode,
        kFilterType,
        kCutoff,
        kResonance,
        kPostFilter,
        kAutoVolume,
        kUnusedWet,
        kDivider,
        kWet,
        kParamCount
    };
    enum DividerMode
    {
        kAverage = 1,
        kStep = 2,
        kSlide = 3
    };
    enum FilterType
    {
        kLowPass = 1,
        kHighPass = 2,
        kBandPass = 3,
        kBandReject = 4
    };
    static constexpr int kInputs = 5;
    static constexpr int kMaxPass = 64; // samples per stage pass; longer calls run as several

    Crush6_c();
    ~Crush6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VCX5"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    // A rate of 0 or less changes nothing.
    void setSampleRate(float rateHz) override;
    void notify(int kind, int set, int parameter) override;
    void onParamChanged(int set, int parameter) override;
    void renderEffect(int n) override;
    void idle(int n) override;

private:
    // The parameter reaction's values, read into locals once per call.
    struct Settings
    {
        float levels;
        float bits;
        bool dither;
        bool autoVolume;
        bool postFilter;
        int dividerMode;
        int filterType;
        float dividerLog;
        float resonanceShape;
        float dcCoef;
        float envelopeDecay;
        float rateCompensation;
    };
    struct Channel
    {
        float error = 0.0f;
        float dc = 0.0f;
        double low = 0.0, high = 0.0, band = 0.0, notch = 0.0;
        float hold = 0.0f;
        float slope = 0.0f;
    };

    Settings loadSettings() const;
    void restartIfPending();
    void pass(const Settings& s, const float* inL, const float* inR, float* outL, float* outR,
              int n);
    void quantise(const Settings& s, const float* inL, const float* inR, int n);
    void quantiseAutoVolume(const Settings& s, const float* inL, const float* inR, int n);
    void filter(const Settings& s, int n);
    void divide(const Settings& s, int n);

    // shared: written by the parameter reaction and rate changes on any thread
    std::atomic<float> levels_{32767.5f}; // (number of levels - 1) / 2
    std::atomic<float> bits_{16.0f};
    std::atomic<bool> dither_{false};
    std::atomic<bool> autoVolume_{false};
    std::atomic<bool> postFilter_{false};
    std::atomic<int> dividerMode_{kSlide};
    std::atomic<int> filterType_{kLowPass};
    std::atomic<float> dividerLog_{0.0f};     // log2 of "Divider"
    std::atomic<float> cutoffTarget_{1.0f};   // position on the 20 Hz .. 20480 Hz scale
    std::atomic<float> resonanceShape_{0.0f}; // 0 .. 1.0999
    std::atomic<float> dcCoef_{0.0f};         // 5 / rate
    std::atomic<float> envelopeDecay_{0.1f};  // halves the envelope in 25 ms
    std::atomic<float> rateCompensation_{1.0f};

    // audio thread only
    float workL_[kMaxPass] = {};
    float workR_[kMaxPass] = {};
    Channel left_;
    Channel right_;
    float envelope_ = 0.01f; // auto-volume level, shared by both channels
    float cutoffBase_ = 1.0f;
    float damping_ = 0.0f;
    float divider_ = 1.0f; // samples, this tick
    float dividerCount_ = 0.0f;
    float avgCoef_ = 1.0f;
    float avgRest_ = 0.0f;
};
