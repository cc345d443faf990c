// The Brunholt per-voice comb filter ("VCM0"), kept as a parameter model for
// the legacy import and as a whole module. The voice's mono input goes
// through a 1/20 s line with inverted, soft-clipped feedback; two
// interpolated taps read it back around a delay inversely proportional to a
// smoothed frequency that follows the cutoff stream, "Stereo" spreads the
// taps apart, and a quarter of the dry signal plus the mean of the taps goes
// to the output. Cutoff, resonance, level and pan arrive as control-rate
// streams (one value per 8 samples).
//
// With a steady cutoff value c at 44100 Hz the nominal delay is about
// 36 / 2^(10c - 5) samples: 1.14 at c = 1, 36 at 0.5, 1169 at 0. The negative
// feedback puts the comb's peaks at odd multiples of rate / (2 delay).
#pragma once

#include "effects/DelayRing.h"
#include "import/BrunholtVoiceFilter_c.h"

#include <cstdint>
#include <memory>

class FilterCM_c : public BrunholtVoiceFilter_c
{
public:
    enum Param
    {
        kVersion = 0,
        kCutoff = 1,
        kResonance = 2,
        kCutKeyF = 3,
        kStereo = 4,
        kParamCount = 5,
    };

    FilterCM_c();
    ~FilterCM_c() override;

    // Binds the control-rate streams (the pan stream may be null) and
    // activates when the rate and the line allow.
    virtual void attach(const float* cutoff, const float* resonance, const float* level,
                        const float* pan);
    void setSampleRate(float rateHz) override;
    void notify(int kind, int set, int parameter) override;
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
    // getModBase 0: the cutoff base (1 + log2(fraction of 20000 Hz) / 10); 1:
    // the resonance base; 0 otherwise.
    void startNote(int row, Note_c note, int legato) override;
    void renderEffect(int n) override;

    int lineLength() const { return line_.size(); }
    float lineSpan() const { return span_; }
    float spread() const { return spread_; }
    float frequency() const { return frequency_; }
    double tapA() const { return tapA_; }
    double tapB() const { return tapB_; }
    int writePosition() const { return writePosition_; }

private:
    // The tap positions behind a write position for the current frequency.
    double delayA() const;
    double delayB() const;

    float frequency_ = -9.9f; // smoothed comb frequency e; the delay is 0.001 D / e
    float levelTarget_ = -9.9f;
    float spread_ = 1.0f;   // s: 1 - "Stereo" x 0.29289323, 1 .. 0.7071
    int writePosition_ = 0; // counts up; the line is addressed with & mask
    float span_ = 0.0f;     // D: rate x 0.05 samples
    DelayRing line_;
    double tapA_ = 0.0; // absolute positions in the line
    double tapB_ = 0.0;
    double stepA_ = 0.0; // per-sample advance
    double stepB_ = 0.0;
};
