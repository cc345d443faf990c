// The Brunholt chorus ("VCH1"), kept as a parameter model for the legacy
// import and as a whole module. Each channel goes into a 10 ms line and
// comes back through two moving taps mixed with the dry signal. Three inner
// triangle LFOs move the taps: LFO 1 swings the first tap of each side in
// opposite directions between 0 and the depth, LFOs 2 and 3 (at 1.39 and
// 1.31 times the speed) scale the second taps to up to twice the depth. Tap
// positions glide towards targets one control tick ahead at 0.7937 to 1.26
// samples per sample, so time changes bend the pitch by at most a third of
// an octave instead of clicking.
//
// The inner LFOs take their rows from the chorus's voice index; a driver
// declares their parameters.
#pragma once

#include "effects/DelayRing.h"
#include "import/LFOSimp_c.h"
#include "instrument/VariatorInst_c.h"

#include <cstdint>
#include <memory>

class Chorus2_c : public VariatorInst_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kTime = 2,
        kSpeed = 4,
        kWet = 6,
        kParamCount = 9, // indices 3, 5, 7 and 8 are not declared
    };
    static constexpr int kLfos = 3;
    static constexpr int kWrapAt = 1 << 17;

    Chorus2_c();
    ~Chorus2_c() override;

    void setSampleRate(float rateHz) override;
    void init() override;
    void notify(int kind, int set, int parameter) override;
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void onSuspend() override;
    uint32_t getTypeId() const override;
    void renderEffect(int n) override;

    LFOSimp_c& lfo(int i) { return lfo_[i]; }
    int lineLength() const { return lines_.size(); }
    float depth() const { return depth_; }
    float wet() const { return wet_; }
    int writePosition() const { return writePosition_; }
    // Delay in samples of tap 0..3 (L1, L2, R1, R2) behind the write position.
    double tapDelay(int tap) const { return writePosition_ - position_[tap]; }
    double tapStep(int tap) const { return step_[tap]; }

private:
    struct LfoOutput
    {
        float value = 0.0f; // -1..1
        float step = 0.0f;  // per control tick
        int count = 0;      // control ticks until the LFO runs again
    };
    enum Tap
    {
        kL1,
        kL2,
        kR1,
        kR2,
        kTaps
    };
    // Whether the LFOs have rows to write at the chorus's voice index.
    bool lfoRowsReady() const;
    void controlTick();

    LFOSimp_c lfo_[kLfos];
    LfoOutput output_[kLfos];
    float depth_ = 0.0f;          // samples: "Chorus Time" x rate / 1000
    float wet_ = 0.0f;            // 0..1
    double position_[kTaps] = {}; // absolute positions in the lines
    double step_[kTaps] = {};     // per-sample advance, 0.7937..1.26
    bool restart_ = true;         // the next tick places the taps
    int32_t writePosition_ = 0;   // counts up; the lines are addressed with & mask
    DelayRing lines_;             // left, right
};
