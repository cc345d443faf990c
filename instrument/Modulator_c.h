// Base of the voice's control-rate modulators (envelopes, LFOs, glide).
//
// A modulator computes nothing per sample. It owns three outputs that live in
// the voice's storage: a value, a per-tick increment and a tick count. The
// voice adds the increment to the value once per control tick (8 samples) and
// calls run() when the count has run out; run() then sets the next increment
// and count. So a modulator costs one addition per tick and a call every few
// ticks.
//
// Until the module tree carries them, the module's parameter row, per-note
// values and key/velocity factors are kept here behind small accessors; the
// subclasses use nothing else of the module.
#pragma once

#include <array>
#include <cstdint>

// One parameter column of a modulator, in raw integer units.
struct ModParamDecl
{
    const char* name;
    const char* unit; // "" when none
    int minimum;
    int maximum;
    int decimals;
    int defaultValue;
    int displayCurve;
    const char* entries = nullptr; // list entries, cells of entryWidth characters
    int entryWidth = 0;
    bool onOff = false;
};

class Modulator_c
{
public:
    // A count that never runs out in practice (hexadecimal 7FFFFBFF).
    static constexpr int kNever = 2147482623;
    static constexpr int kMaxParams = 24;
    static constexpr int kNoteValueCount = 16;
    // State while stopping after all notes off.
    static constexpr int kStateStopping = 99;

    Modulator_c();
    virtual ~Modulator_c();
    Modulator_c(const Modulator_c&) = delete;
    Modulator_c& operator=(const Modulator_c&) = delete;

    // rate: the voice's sample rate; the modulator runs at one eighth of it.
    virtual void setSampleRate(float rateHz);
    // Ramps the value to 0 within 10 ms, then stops (state 99).
    virtual void allNotesOff();
    // Ignored when any reference is null. Sets value 0, increment 0, count never.
    virtual void bindOutputs(float* value, float* increment, int* count);
    // Called by the voice when the count has reached 0 or less.
    virtual void run() {}

    float controlRateHz() const { return controlRateHz_; }
    bool isBound() const { return bound_; }
    bool hasEnded() const { return ended_; }
    int state() const { return state_; }
    float targetLevel() const { return targetLevel_; }

    // Module parameter row (raw integer units: shown value x 10^decimals).
    void setParam(int index, int raw);
    int param(int index) const;
    // Sets every parameter to its declared default.
    void resetParams(const ModParamDecl* decls, int count);
    void setHasRow(bool present) { hasRow_ = present; }
    bool hasRow() const { return hasRow_; }

    // Per-note values, cleared at every note start and written by the voice's
    // note-start routings. Null outside 0..15.
    float* noteValue(int index);

    // Note start of the module: key and velocity clamped to 0..127, key
    // tracking and velocity factor computed, per-note values cleared.
    void startModuleNote(int key, int velocity);
    int noteKey() const { return key_; }
    // value x 2^(amount x (key - 60) / 12); returns the factor.
    float applyKeyTracking(float& value, float amount) const;
    // Scales value by the velocity factor and amount (clamped to 0..1e9).
    float applyVelocity(float& value, float amount) const;

    // The process-wide host tempo in beats per minute (120 until a host
    // reports one), kept by the render driver.
    static double seamSharedTempoBpm();
    static void seamSetSharedTempoBpm(double bpm);

protected:
    // Converts a tick count held in floating point to an int, clamped to
    // 0..never first so that no time or speed overflows the conversion.
    static int ticksFrom(double ticks);

    float* value_ = nullptr;     // output value
    float* increment_ = nullptr; // output: added to value once per tick
    int* count_ = nullptr;       // output: ticks left in the current step
    bool ended_ = true;
    float lastSpeed_ = 0.0f;
    int state_ = 0;            // subclass stage or breakpoint; kStateStopping after all notes off
    float targetLevel_ = 0.0f; // level the current step ends at
    bool bound_ = false;

private:
    float controlRateHz_ = 0.0f; // sample rate x 0.125
    std::array<int, kMaxParams> params_{};
    bool hasRow_ = true;
    std::array<float, kNoteValueCount> noteValues_{};
    int key_ = -1;
    float keyTracking_ = 1.0f;    // (key - 60) / 96
    float velocityFactor_ = 1.0f; // about 2^(velocity / 32 - 2)
};
