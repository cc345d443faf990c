// The simple LFO of the Brunholt module model ("ML02"): sine, triangle,
// sawtooth and square as chains of straight segments between breakpoints,
// noise and sample-and-hold from a table of 256 random bytes of its own. The
// rate is free in Hz or a note value at the host tempo; symmetry stretches
// the first half of the cycle against the second. Like every modulator it
// hands its driver one straight segment at a time.
//
// In this plug-in it lives only inside other imported modules (the LFO with
// delay, the chorus) and never runs there.
#pragma once

#include "instrument/Modulator_c.h"

#include <cstdint>

class LFOSimp_c : public Modulator_c
{
public:
    enum Param
    {
        kVersion,
        kOnOff,
        kWaveform,
        kFrequencyHz,
        kSync,
        kNoteValue,
        kUnused6,
        kReserve7,
        kReserve8,
        kUnused9,
        kSymmetry,
        kParamCount
    };
    enum Waveform
    {
        kSine,
        kTriangle,
        kSawtooth,
        kSquare,
        kNoise,
        kSampleHold,
        kWaveformCount
    };
    static constexpr int kNoteOff = -13;
    static constexpr int kNoteLast = 26;
    static constexpr uint32_t kTypeId = makeTypeCode("ML02");
    // The note values -13 ("Off") to 26, 40 cells of 5 characters.
    static const char kNoteValueCells[];

    LFOSimp_c();
    ~LFOSimp_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
    // Switching "Sync" off clears the note value and "Sync" springs back on.
    void onParamChanged(int set, int parameter) override;

    // The "Sync" rule on any module whose parameters 4 and 5 are "Sync" and
    // the note value.
    static void applySyncRule(Part_c& module, int set, int parameter);

    // Restarts the cycle (unless legato) and hands out the first segment.
    void noteOn(int row, Note_c note, int reuse, int legato) override;
    // The driver's count ran out: the next point or random value.
    void run() override;
    // Cycle fraction per control tick at the rate of set `set`, for a caller
    // that drives setPhase itself; 0 without a row.
    virtual double phaseIncrement(int set) const;
    // Jumps to phase x (0..1) of the cycle.
    virtual void setPhase(float x);
    // Rate modulation x (segments last 4^-x as long): the running segment
    // keeps its end point and finishes sooner or later.
    void setRateMod(float x);
    // Takes over a rate modulation without touching the running segment.
    void setRateModulation(float x) { rateMod_ = x; }
    float rateModulation() const { return rateMod_; }

    // Rate in Hz: free, or the note value at the host tempo.
    double rateHz() const;
    // Share of the cycle of point i of the current waveform, after symmetry.
    double pointDuration(int i) const;
    // Level (-1..1) of point i of the current waveform.
    static float pointLevel(int waveform, int i);
    static int pointCount(int waveform);
    int waveform() const;
    int randomByte(int i) const { return random_[static_cast<unsigned>(i) & 255u]; }

private:
    struct Point
    {
        int percent; // of the cycle
        int level;   // in fiftieths of full scale
        int half;    // 0 first half, 1 second half
    };
    struct Shape
    {
        Point points[16];
        int count;
    };
    static const Shape kShapes[kWaveformCount];

    bool isRandom() const;
    double rawTicks(double share) const; // ticks of a share of the cycle, without the carry
    int segmentTicks(int point);         // with the carry
    float randomLevel(int i) const
    {
        return static_cast<float>(randomByte(i)) / 255.0f * 2.0f - 1.0f;
    }
    void nextPoint(int point);
    void nextRandom();
    void readOutputs();
    void writeOutputs();

    uint8_t random_[256] = {};
    int workCount_ = 0;
    float workValue_ = 0.0f;
    float workStep_ = 0.0f;
    float tickCarry_ = 0.0f;
    float rateMod_ = 0.0f;
    float keyTimeFactor_ = 1.0f;
    float velocityTimeFactor_ = 1.0f;
};
