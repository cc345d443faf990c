// The Brunholt per-voice multimode filter ("VXM0"), kept as a parameter
// model for the legacy import and as a whole module. Its core is a pair of
// one-pole stages (coefficient a) whose difference is fed back through a
// soft saturator scaled by the resonance curve; the 24 dB low and band types
// add two one-pole stages after the core, and the highpass types have a
// structure of their own. Seven types: 12 and 24 dB lowpass, highpass and
// bandpass, and "FLAT" (the input with the resonance peak added).
//
// Modulated mode (a cutoff stream attached): cutoff, resonance and level
// come as control-rate streams (one value per 8 samples), the cutoff is
// smoothed and the coefficient carries a small jitter. Fixed mode: the
// coefficient is the cutoff fraction itself and the level stays 1; only
// LP12, HP12 and BP12 have fixed loops.
#pragma once

#include "import/BrunholtVoiceFilter_c.h"

#include <cstdint>

class FilterXM_c : public BrunholtVoiceFilter_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kType = 2,
        kCutoff = 3,
        kResonance = 4,
        kCutKeyF = 5,
        kSlope = 6,
        kParamCount = 7,
    };
    enum Type
    {
        kLp12 = 1,
        kLp24 = 2,
        kHp12 = 3,
        kHp24 = 4,
        kBp12 = 5,
        kBp24 = 6,
        kFlat = 7,
    };
    static constexpr int32_t kJitterSeed = 191919191;

    FilterXM_c();
    ~FilterXM_c() override = default;

    // A null cutoff stream selects fixed mode.
    virtual void attach(Synth* synth, const float* cutoff, const float* resonance,
                        const float* level, const float* pan);
    void notify(int kind, int set, int parameter) override;
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
    // getModBase 0: 1 + log2(cutoff fraction of 22000 Hz) / 10; 1: resonance / 100.
    void startNote(int row, Note_c note, int legato) override;
    void renderEffect(int n) override;

    bool isModulated() const { return modulated_; }
    int type() const { return type_; }
    float cutoffFraction() const { return cutoffFraction_; }
    float cutoffSmoothed() const { return o_; }
    float panState() const { return panState_; }
    double slope() const { return slope_; }

    // R(r): 8 r below 0.25, then (r - 0.25)^2 x 8.3 + 2, r clamped to 0..1.
    static float resonanceCurve(float r);
    // (|h| + 0.6 h^2 + 3.3) h 0.33 / (h^2 + 1.1): gain 0.99 near 0, towards 0.198.
    static double saturate(double h);
    using BrunholtVoiceFilter_c::cutoffCurve;

private:
    struct Coefficients;
    int32_t nextJitter();
    Coefficients controlTick(int tick);
    template <int kType> void renderModulated(int n, const float* x, float* y);
    template <int kType> void renderFixed(int n, const float* x, float* y);
    template <int kType> double filterSample(double x, const Coefficients& c);

    int type_ = 0;                // "Type " as of the last notification, 1..7
    float cutoffFraction_ = 0.0f; // "Cutoff" / 22000 x key follow
    float o_ = -9.9f;             // smoothed cutoff curve
    float r_ = -9.9f;             // last clamped resonance
    float levelTarget_ = -9.9f;
    double slope_ = 0.0; // "Slope", carried only
    double fb_ = 0.0;    // saturated feedback
    double s1_ = 0.0, s2_ = 0.0, s3_ = 0.0, s4_ = 0.0;
    int32_t jitter_ = kJitterSeed;
    bool modulated_ = false;
};
