// The attack-decay-sustain-fade-release envelope of the Brunholt module model
// ("ME03"). After attack and decay a fade stage moves the sustain level up to
// 1, down to 0, or holds it, at a rate set by a signed fade value. Stages are
// straight or curved ("Log Decay"), timed in seconds scaled by key and
// velocity, or tempo-synced.
//
// In this plug-in the import model holds one as a parameter model; nothing
// binds its outputs or runs it.
#pragma once

#include "instrument/Envelope_c.h"

#include <cstdint>

class EnvADSFR_c : public Envelope_c
{
public:
    enum Param
    {
        kVersion,
        kATime,
        kDTime,
        kSLevel,
        kFTime,
        kRTime,
        kPitchScale,
        kVelocityScale,
        kVelocityAttack,
        kLogDecay,
        kACurve,
        kDCurve,
        kFCurve,
        kRCurve,
        kSync,
        kASync,
        kDSync,
        kFSync,
        kRSync,
        kParamCount
    };
    static constexpr uint32_t kTypeId = makeTypeCode("ME03");

    EnvADSFR_c();
    ~EnvADSFR_c() override;

    enum Stage
    {
        kStageAttack,
        kStageDecay,
        kStageFade,
        kStageRelease,
        kStageEnded
    };

    void noteOn(int row, Note_c note, int reuse, int legato) override;
    // Starts the release from any stage (only the count while idle).
    void noteOff(int row, Note_c note) override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
    // The next planned segment, else the next stage, the fade's hold or the end.
    void run() override;

    // Target level of stage k: attack 1, decay "S Level", fade up, down or
    // held by the sign of the fade value, release 0.
    float stageTarget(int k) const;
    // Curve of stage k ("A c", "D c", "F c", "R c"), 1 for the others.
    float stageCurve(int k) const;
    // Control ticks of stage k, at least 1.
    int stageTicks(int k);
    // Ends at once: value 0, held, idle.
    void end();

private:
    int fadeValue() const; // "FSync" with "Sync" on, else "F Time"
    void enterStage(int k);

    bool releaseFromFullScale_ = false;
    float keyTimeFactor_ = 1.0f;
    float velocityTimeFactor_ = 1.0f;
};
