// The parametric equaliser of the effect slots: two peaking bands in series
// per channel (direct form I in double precision, single precision between
// the bands), redesigned on every control tick from the modulated frequency,
// gain and Q at the actual sample rate. "Wet" scales both band gains in
// decibels (0 % is flat), so there is no dry path and no ramp. The shelf
// parameters are declared and stored but have no processing behind them.
// A band at or above half the sample rate passes the signal unchanged.
#pragma once

#include "effects/EffectPass.h"
#include "effects/PeakingBand.h"
#include "effects/SlotEffect_c.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class EQ6_c : public SlotEffect_c
{
public:
    enum Param
    {
        kVersion,
        kFreq1,
        kGain1,
        kQ1,
        kFreq2,
        kGain2,
        kQ2,
        kFreqLo,
        kGainLo,
        kFreqHi,
        kGainHi, // also named "Gain Lo"
        kWet,
        kParamCount
    };
    static constexpr int kInputs = 7;

    EQ6_c();
    ~EQ6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VEQ5"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void activate() override;
    void notify(int kind, int set, int parameter) override;
    void renderEffect(int n) override;

private:
    struct Band
    {
        std::atomic<float> freqPos{0.0f};  // 0..1 on the 20 Hz .. 20480 Hz scale
        std::atomic<float> gainBase{0.0f}; // gain / 18, -1..1
        std::atomic<float> qPos{0.0f};     // ln(Q) x 0.396
        float freq = 0.0f;                 // Hz, this tick
        float gain = 0.0f;                 // dB, this tick
        float q = 0.0f;
        PeakingBand design; // an identity until the first tick
    };

    // Reads the band's three inputs m[0..2] and redesigns it for `wet`.
    void updateBand(Band& band, const float* m, float wet, float reciprocalRate);

    // wet_: only its base is used, the bands scale by it and nothing ramps
    std::atomic<float> reciprocalRate_{0.0f}; // the bands follow the actual rate

    // Audio thread only.
    Band band_[2];
    PeakingBandState state_[4]; // left band 1, left band 2, right band 1, right band 2
};
