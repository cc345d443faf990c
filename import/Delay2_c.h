// The Brunholt delay effect ("VD02"), kept as a parameter model for the
// legacy import and as a whole module. The mono sum of the stereo input and
// the feedback go into one line of 0.68 s; two taps read it back, one per
// output channel, pushed apart and together by a sine modulator, and a
// one-pole filter in the loop ("Fil ": below 0 lowpass, above 0 highpass)
// darkens or thins the repeats. Delay time and modulation rate can follow
// the host tempo in note values.
//
// The taps glide: each control tick moves their read speed 0.2 % of the way
// towards the speed that would reach the target in 8 samples, within a
// quarter and four times normal, like tape whose speed changes slowly.
//
// Older blocks: index 4 is the earlier "Fil " with the opposite sign and
// index 8 the earlier sync switch; the parameter reaction moves them into
// index 10 and the delay note value.
#pragma once

#include "effects/DelayRing.h"
#include "instrument/VariatorInst_c.h"

#include <cstdint>
#include <memory>

class Delay2_c : public VariatorInst_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kTime = 2,
        kFeed = 3,
        kOldFilter = 4,
        kWet = 5,
        kModRate = 6,
        kModDepth = 7,
        kSync = 8,
        kDelayNote = 9,
        kFilter = 10,
        kModNote = 11,
        kParamCount = 12,
    };
    static constexpr int kDelayNoteOff = 3;
    static constexpr int kDelayNoteLast = 17;
    static constexpr int kModNoteOff = -13;

    static constexpr int kSineEntries = 512;

    Delay2_c();
    ~Delay2_c() override;

    void setSampleRate(float rateHz) override;
    void init() override;
    void notify(int kind, int set, int parameter) override;
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void onSuspend() override;
    uint32_t getTypeId() const override;
    bool dependsOnTempo() const override { return true; }
    void onParamChanged(int set, int parameter) override;
    void requestReset() override;
    void stopAndWait() override;
    void renderEffect(int n) override;
    float getTailSeconds() const override;

    // The delay time in seconds: the synced note value at the host tempo, or
    // "Time"; halved until it fits the line.
    double delaySeconds() const;
    int lineLength() const { return line_.size(); }
    float delaySamples() const { return delay_; }
    float coefficient() const { return coefficient_; }
    float modulationRate() const { return modRate_; }
    float phase() const { return phase_; }
    float phaseIncrement() const { return phaseIncrement_; }
    bool plainLoop() const { return noFilter_; }
    bool lowpassLoop() const { return lowpass_; }
    int writePosition() const { return writePosition_; }

private:
    enum class Loop
    {
        kPlain,
        kHighpass,
        kLowpass,
    };
    // Builds the line (and the sine table) for the current rate; the module
    // activates when both exist.
    void buildLine();
    void controlTick(int i, int n);
    template <Loop kLoop>
    void renderLoop(int n, const float* xl, const float* xr, float* yl, float* yr);

    float wet_ = 0.0f;
    double tapL_ = 0.0; // absolute positions in the line
    double tapR_ = 0.0;
    double stepL_ = 0.0; // per-sample advance, 0.25..4 once gliding
    double stepR_ = 0.0;
    int writePosition_ = 0;       // counts up; the line is addressed with & mask
    float s2_ = 0.0f;             // lowpass loop output
    float s1_ = 0.0f;             // highpass loop lowpass, lowpass loop DC tracker
    float phase_ = 0.0f;          // 0 .. 512, in sine-table entries
    float coefficient_ = 0.0f;    // loop filter x, at most 1
    float delay_ = 0.0f;          // samples
    float modRate_ = 0.0f;        // Hz
    float phaseIncrement_ = 0.0f; // per control tick
    float depth_ = 0.0f;
    float feedback_ = 0.0f; // "Feed" x 0.5
    bool noFilter_ = true;
    bool lowpass_ = false;
    DelayRing line_;
    std::unique_ptr<float[]> sine_; // kSineEntries (+ 17)
    int shortTicks_ = 0;            // samples that short ticks at the ends of calls lacked
};
