// Base of the voice's control-rate modulators (envelopes, LFOs, glide).
//
// A modulator computes nothing per sample. It owns three outputs that live in
// the voice's storage: a value, a per-tick increment and a tick count. The
// voice adds the increment to the value once per control tick (8 samples) and
// calls run() when the count has run out; run() then sets the next increment
// and count. So a modulator costs one addition per tick and a call every few
// ticks.
//
// A modulator is a module: its stored sample rate is the control rate, and
// its parameters come from the row of the note being played.
#pragma once

#include "core/ParaDecl.h"
#include "core/Part_c.h"

#include <cstdint>
#include <span>

class ParaSet_c;

class Modulator_c : public Part_c
{
public:
    // A count that never runs out in practice (hexadecimal 7FFFFBFF).
    static constexpr int kNever = 2147482623;
    // State while stopping after all notes off.
    static constexpr int kStateStopping = 99;

    Modulator_c();
    ~Modulator_c() override;

    // rate: the voice's sample rate; the modulator runs at one eighth of it.
    void setSampleRate(float rateHz) override;
    // Ramps the value to 0 within 10 ms, then stops (state 99).
    void allNotesOff() override;
    // Ignored when any reference is null. Sets value 0, increment 0, count never.
    virtual void bindOutputs(float* value, float* increment, int* count);
    // Called by the voice when the count has reached 0 or less.
    virtual void run() {}

    float controlRateHz() const { return getSampleRate(); }
    bool isBound() const { return bound_; }
    bool hasEnded() const { return ended_; }
    int state() const { return state_; }
    float targetLevel() const { return targetLevel_; }

    // Raw integer value (shown value x 10^decimals) of parameter index in the
    // row of the current note; 0 without a row.
    int param(int index) const;
    bool hasRow() const { return getCurrentRow() != nullptr; }
    // Per-note value index (0..15), null outside.
    float* noteValue(int index) { return getNoteValue(index); }
    int noteKey() const { return getCurrentNote().key; }

protected:
    // Creates the set of `count` columns and declares them from the table
    // (once per set); column maxInfiniteIndex, when given, shows its top as
    // infinite.
    void declareFrom(ParaSet_c*& holder, int setCount, int count, std::span<const ParaDecl> table,
                     int maxInfiniteIndex = -1);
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
};
