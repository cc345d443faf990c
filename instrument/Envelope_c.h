// Segment-envelope base: a curved move approximated by up to 32 straight
// segments, played by the voice at the control rate.
//
// planSegments cuts a move from the current value to a target into segments
// of about 12.5 ms each (at most 32). The segment ends lie on y = r^l (curve
// above 1: slow first) or y = 1 - (1 - r)^l (curve up to 1: fast first), so a
// curve of 1 is a straight line. seekLevel continues such a plan from any
// level on it, so that a release planned from 1 to 0 can take over wherever an
// interrupted attack stood, with the same curve shape.
#pragma once

#include "instrument/Modulator_c.h"

class Envelope_c : public Modulator_c
{
public:
    static constexpr int kMaxSegments = 32;

    struct Segment
    {
        float endLevel = 0.0f;
        float increment = 0.0f; // per tick
        int ticks = 0;
    };

    Envelope_c();
    ~Envelope_c() override;

    // The module's note start; clears the plan unless legato (extra).
    void noteOn(int row, Note_c note, int reuse, int legato) override;

    // Advances to the next planned segment (not while stopping after all notes
    // off); writes its increment and ticks and returns true, else writes 0, 0
    // and returns false.
    bool nextSegment(float& increment, int& ticks);
    // Plans the move from the current value to target over ticks with curve
    // (0.2 .. 1.9); the first segment goes to the increment and count outputs.
    void planSegments(float target, int ticks, float curve);
    // Continues the plan (made from startLevel) at level.
    void seekLevel(float startLevel, float level);

    // time x 16^-y and time x 16^y, y = clamp(x x per-note value[index], -1, 1).
    virtual void scaleTimeDown(float& time, int index, float x);
    virtual void scaleTimeUp(float& time, int index, float x);
    // clamp(level + per-note value[index], 0, 1).
    virtual float offsetLevel(float level, int index);

    int segmentCount() const { return segmentCount_; }
    int currentSegment() const { return current_; }
    const Segment& segment(int i) const { return plan_[static_cast<unsigned>(i) % kMaxSegments]; }

protected:
    // Forgets the plan: a straight move set by the subclass has no further segments.
    void clearPlan()
    {
        current_ = 0;
        segmentCount_ = 0;
    }

private:
    void scaleTime(float& time, int index, float x, float sign);

    Segment plan_[kMaxSegments];
    int current_ = 0;      // index of the segment being played
    int segmentCount_ = 0; // planned segments, 0..32
};
