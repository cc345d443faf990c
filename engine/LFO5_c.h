// The voice LFO: a waveform given as breakpoints, played at the control rate.
//
// Each breakpoint has a share of the cycle and a level; the LFO ramps linearly
// from one breakpoint's level to the next. Durations are kept in floating
// point and the fractional tick carries from breakpoint to breakpoint, so a
// 1 Hz cycle at a control rate of 5512.5 Hz lasts 5512 or 5513 ticks. Edges
// are softened to at least "Smooth" ticks, the time being borrowed from the
// next breakpoint. Symmetry stretches the first part of the cycle against the
// second. After a note start a delay (output 0) and a fade-in (levels scaled
// by the elapsed share of the fade) may run. The rate is free (Hz) or a note
// value at the host tempo; the voice modulates it by 4^-x.
#pragma once

#include "instrument/Modulator_c.h"
#include "core/TakeFlag.h"

#include <atomic>

class LfoRandomSource_c;

// What the instrument's phase channels need of an LFO.
struct LfoPhaseInfo
{
    double incrementPerSample = 0.0; // cycles per sample
    double startPhase = 0.0;         // cycles
    bool restartOnFirstNote = false; // "FreeRun" is "Pha/M"
};

class LFO5_c : public Modulator_c
{
public:
    enum Param
    {
        kVersion,
        kWaveform,
        kFrequencyHz,
        kFrequencyNotes,
        kDelay,
        kAttack,
        kSymmetry,
        kPhase,
        kPolar,
        kFormerFreeRun,
        kSmooth,
        kFreeRun,
        kParamCount
    };
    enum Waveform
    {
        kSine,
        kTriangle,
        kSawtooth,
        kPulse,
        kImpuls,
        kPeak,
        kNoise,
        kSampleHold,
        kRandomPulse,
        kWaveformCount
    };
    enum Polar
    {
        kNormal,
        kUniPlus,
        kUniMinus,
        kCutPlus,
        kCutMinus
    };
    enum FreeRun
    {
        kFreeRunPhase,
        kFreeRunFree,
        kFreeRunPhaseMon
    };
    static constexpr int kNotesOff = -13;
    static constexpr int kNotesLast = 26;
    static constexpr uint32_t kTypeId = 0x4D4C3035; // "ML05"
    // The note-value list: 40 cells of 5 characters, "Off" first.
    static const char kNoteValueEntries[];

    LFO5_c();
    ~LFO5_c() override;

    uint32_t getTypeId() const override { return kTypeId; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    // Every notification but kind 5 refreshes the cached settings.
    void notify(int kind, int set, int parameter) override;
    // "Former Free Run" on (a program from an older version) becomes "FreeRun" "Free".
    void onParamChanged(int set, int parameter) override;

    void bindRandomSource(int lfoIndex, LfoRandomSource_c* source);
    void setKeepRunning(bool keep) { keepRunning_ = keep; }
    // Set while the LFO's "LFO Mode" is "One"; nothing reads it yet.
    void setOneShot(bool oneShot) { oneShot_ = oneShot; }
    bool isOneShot() const { return oneShot_; }

    // Caches waveform, symmetry, phase, polarity and smoothing from the row.
    void refreshSettings();

    void noteOn(int row, Note_c note, int reuse, int legato) override;
    void run() override;
    // Speed modulation x: durations scale by 4^-x. Called every tick batch;
    // the same x again changes nothing and costs no call.
    void setSpeed(float x)
    {
        if (x != lastSpeed_) changeSpeed(x);
    }
    // Adds x to the fractional-tick remainder; returns the new remainder.
    double addRemainder(double x);
    // Places the LFO at phase p (0..1) of its cycle.
    void seekPhase(double p);
    void getPhaseInfo(LfoPhaseInfo& info) const;

    double frequencyHz() const;
    static double rowFrequencyHz(const Parameter_c* row);
    // -2 delay running, -1 fade-in running, 0 free running.
    int delayPhase() const { return delayPhase_; }
    double speedFactor() const { return speedFactor_; }

    struct Breakpoint
    {
        double share; // of the cycle
        float level;  // at its end; in the random shapes +1 stands for A, -1 for B
    };
    struct Shape
    {
        const Breakpoint* points;
        int count;
        int firstPart; // breakpoints that symmetry treats as the first part
    };
    static const Shape kShapes[kWaveformCount];

private:
    void changeSpeed(float x);
    const Shape& shape() const { return kShapes[waveform_]; }
    double scaledShare(int i) const; // share x 2 x (s or 1 - s)
    double duration(int i) const;    // ticks, before the speed factor
    float level(int i) const;        // after polarity, delay and fade-in
    void stepTo(int i);
    void startCycle();
    void takeRandomPair(bool force);
    static float clampIncrement(float x, float limit);

    LfoRandomSource_c* randomSource_ = nullptr;
    int lfoIndex_ = 0;
    float randomA_ = 0.0f; // -1..1
    float randomB_ = 0.0f;

    // Set by a change on any thread; the audio thread takes the settings
    // from the row at its next step, so they never change under it.
    std::atomic<bool> settingsDirty_{false};
    void takeSettings()
    {
        if (takeFlag(settingsDirty_)) refreshSettings();
    }
    int waveform_ = kTriangle;
    double symmetry_ = 0.5;   // 0.01..0.99
    float startPhase_ = 0.0f; // cycles
    int polar_ = kNormal;
    int smoothTicks_ = 1;

    int delayPhase_ = 0;
    int fadeTicks_ = kNever;  // fade-in length
    int64_t fadeElapsed_ = 0; // ticks of the fade-in done
    double fadeReciprocal_ = 0.0;
    double remainder_ = 0.0;   // fractional tick carried to the next breakpoint
    double carry_ = 0.0;       // ticks borrowed by a segment lengthened to "Smooth"
    double speedFactor_ = 1.0; // 4^-x
    bool keepRunning_ = false;
    bool oneShot_ = false;
};
