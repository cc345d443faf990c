// The Brunholt per-voice ladder filter ("VF01"), kept as a parameter model
// for the legacy import and as a whole module. "Type " picks one of four
// loops: "LP 12" and "LP 24", the second and fourth tap of a four-stage
// resonant ladder (bilinear one-poles with cubic soft clipping, resonance fed
// back from stage 4); "BP 24", a chain of one-pole stages; "HP 12", two
// one-pole highpass stages with resonant feedback through a short ring tuned
// to the cutoff. With "OffOn" off only the output level acts. Cutoff,
// resonance, level and pan arrive as control-rate streams (one value per 8
// samples); the coefficients span 8 (ladder, band) or 10 (highpass) octaves
// below the rate.
#pragma once

#include "import/BrunholtVoiceFilter_c.h"

#include <cstdint>

class FilterMoog_c : public BrunholtVoiceFilter_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kType = 2,
        kCutoff = 3,
        kResonance = 4,
        kRoutBal = 5,
        kCutKeyF = 6,
        kParamCount = 8, // index 7 is not declared
    };
    enum Type
    {
        kLp12 = -1,
        kLp24 = 0,
        kBp24 = 1,
        kHp12 = 2,
    };
    static constexpr int kRingSize = 2048;

    FilterMoog_c();
    ~FilterMoog_c() override = default;

    // Binds the control-rate streams (the pan stream may be null).
    virtual void attach(const float* cutoff, const float* resonance, const float* level,
                        const float* pan);
    void setSampleRate(float rateHz) override;
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
    // 0: 1 + log2(cutoff fraction of 20000 Hz) / 8; 1: resonance / 100;
    // 2: 1 (the level); 0 otherwise and without a row.
    float getModBase(int index) const override;
    void startNote(int row, Note_c note, int legato) override;
    void renderEffect(int n) override;

    float rateFactor() const { return rateFactor_; }
    float ringScale() const { return ringScale_; }
    float coefficient() const { return g_; }
    float resonanceValue() const { return r_; }
    float ringDelay() const
    {
        return static_cast<float>((ringWrite_ - ringRead1_) & (kRingSize - 1)) + ringFraction_;
    }

private:
    template <bool kTwelve> void renderLadder(int n, float* out);
    void renderBand(int n, float* out);
    void renderHighpass(int n, float* out);
    void renderBypass(int n, float* out);
    // The main input as mono; ends the block when there is none.
    const float* input();
    void rampLevel(float target) { levelIncrement_ = (target - level_) * 0.125f; }

    float ringScale_ = 0.0f;     // q: rate x 0.0000125
    float z_[8] = {};            // stage state shared by the types
    float ring_[kRingSize] = {}; // "HP 12" feedback ring
    int ringWrite_ = 0;          // 0..2047
    int ringRead1_ = 0;
    float lastRing_ = 0.0f;
    float g_ = 0.0f; // cutoff coefficient of the last tick
    float r_ = 0.0f; // resonance of the last tick
    float ringFraction_ = 0.0f;
    int ringRead2_ = 0;
    float rateFactor_ = 1.0f; // k: 44100 / rate, 0.1..1
    float levelTarget_ = 0.0f;
};
