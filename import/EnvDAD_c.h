// The delay-attack-decay envelope of the Brunholt module model ("ME06"):
// after a delay at 0 it rises to 1 and falls back to 0; the fall can be
// switched off (an infinite decay holds 1). No sustain, no release: a
// note-off leaves it alone.
//
// In this plug-in it lives only inside the LFO with delay and never runs.
#pragma once

#include "instrument/Envelope_c.h"

#include <cstdint>

class EnvDAD_c : public Envelope_c
{
public:
    enum Param
    {
        kVersion,
        kDelayTime,
        kAttackTime,
        kDecayTime,
        kPitchScale,
        kVelocityScale,
        kParamCount
    };
    static constexpr uint32_t kTypeId = makeTypeCode("ME06");

    EnvDAD_c();
    ~EnvDAD_c() override;

    enum Stage
    {
        kStageDelay,
        kStageAttack,
        kStageDecay,
        kStageEnded
    };

    void noteOn(int row, Note_c note, int reuse, int legato) override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
    // The driver's count ran out: on to the next stage, or the end after the decay.
    void run() override;

    // Control ticks of stage k (at least 1; 0 without a row or control rate).
    int stageTicks(int k) const;
    // 1 for the attack, 0 for the other stages.
    static float stageTarget(int k) { return k == kStageAttack ? 1.0f : 0.0f; }
    // Ends at once: value 0, held, idle.
    void end();

private:
    void enterStage(int k);

    float keyTimeFactor_ = 1.0f;
    float velocityTimeFactor_ = 1.0f;
};
