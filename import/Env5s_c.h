// The five-stage envelope of the Brunholt module model ("ME07"): four timed
// points P0 to P3, each with a level, then a hold at P3 or a loop back to
// P0; a note-off moves to the release level. Times are seconds scaled by key
// and velocity, or tempo-synced sixteenths.
//
// In this plug-in the import model holds one as a parameter model; nothing
// binds its outputs or runs it.
#pragma once

#include "instrument/Envelope_c.h"

#include <cstdint>

class Env5s_c : public Envelope_c
{
public:
    enum Param
    {
        kVersion,
        kP0Time,
        kP0Level,
        kP1Time,
        kP1Level,
        kP2Time,
        kP2Level,
        kP3Time,
        kP3Level,
        kReleaseTime,
        kReleaseLevel,
        kPitchScale,
        kVelocityScale,
        kUnused13,
        kLoop,
        kSync,
        kP0Sync,
        kP1Sync,
        kP2Sync,
        kP3Sync,
        kReleaseSync,
        kParamCount
    };
    static constexpr uint32_t kTypeId = makeTypeCode("ME07");

    Env5s_c();
    ~Env5s_c() override;

    static constexpr int kStageRelease = 4;
    static constexpr int kStageEnded = 5;

    void noteOn(int row, Note_c note, int reuse, int legato) override;
    // Moves from where the value is to "Rel.Level" (unless idle).
    void noteOff(int row, Note_c note) override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
    // The driver's count ran out: the next stage.
    void run() override;

    // Level (0..1) and control ticks of stage k (clamped to 0..4).
    float stageLevel(int k) const;
    int stageTicks(int k) const;

private:
    void enterStage(int k, bool release);
    void sustain();
    void end();

    const int lastLoopStage_ = 3;
    const int lastStage_ = kStageRelease;
    const bool zeroAtEnd_ = true;
    float keyTimeFactor_ = 1.0f;
    float velocityTimeFactor_ = 1.0f;
};
