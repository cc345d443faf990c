/*
 * Raises a value to 1 after a delay and lets it fall again, with one straight slope per stage.
 * noteOn() enters the delay, and run() moves on through attack and decay to end() each time the
 * driver's count is used up. Each slope starts from the present value, so the stages join without
 * a jump.
 */
#include "import/EnvDAD_c.h"

#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/Parameter_c.h"

#include <algorithm>

// Both times are called "D Time": the delay (1) and the decay (3).
EnvDAD_c::EnvDAD_c() = default;
EnvDAD_c::~EnvDAD_c() = default;

void EnvDAD_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::numeric(kDelayTime, "D Time", "sec", 4.0f, 0, 10000, 3, 0),
        pd::numeric(kAttackTime, "A Time", "sec", 4.0f, 0, 10000, 3, 0),
        pd::numeric(kDecayTime, "D Time", "sec", 4.0f, 1, 10001, 3, 10001).maxIsInfinite(),
        pd::numeric(kPitchScale, "Pitch Scal", "%", 0.0f, -100, 100, 0, 0),
        pd::numeric(kVelocityScale, "Veloc.Scal", "%", 0.0f, -100, 100, 0, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

int EnvDAD_c::stageTicks(int k) const
{
    const Parameter_c* row = getCurrentRow();
    const double rate = controlRateHz();
    if (row == nullptr || rate <= 0.0) return 0;
    double seconds;
    switch (k)
    {
    case kStageDelay:
        seconds = row[kDelayTime].getScaled() / velocityTimeFactor_ * keyTimeFactor_;
        break;
    case kStageAttack:
        seconds = row[kAttackTime].getScaled() / velocityTimeFactor_ * keyTimeFactor_;
        break;
    case kStageDecay:
        // The top of the range, 10001, stands for a decay without end; 10000, or 10.000 s, is the
        // longest one that finishes.
        if (row[kDecayTime].isAtInfiniteEnd()) return kNever;
        seconds = row[kDecayTime].getScaled() * velocityTimeFactor_ * keyTimeFactor_;
        break;
    default:
        return kNever;
    }
    // A delay or attack of 0 s still takes one tick, so with both at 0 the rise to 1 takes two
    // ticks.
    return std::max(ticksFrom(seconds * rate), 1);
}

// When a reused note starts at 0.6, the delay becomes a fall to 0: over 30 ticks the slope is
// -0.02, and the attack then climbs from 0.
void EnvDAD_c::enterStage(int k)
{
    if (!isBound()) return;
    const int ticks = stageTicks(k);
    state_ = k;
    targetLevel_ = stageTarget(k);
    *increment_ = safeDivide(targetLevel_ - *value_, static_cast<float>(ticks));
    *count_ = ticks;
}

void EnvDAD_c::end()
{
    state_ = kStageEnded;
    ended_ = true;
    if (!isBound()) return;
    *value_ = 0.0f;
    *increment_ = 0.0f;
    *count_ = kNever;
}

void EnvDAD_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Envelope_c::noteOn(row, note, reuse, legato);
    if (!hasRow() || !isBound()) return;
    // Declared, but key and velocity leave the times alone.
    keyTimeFactor_ = 1.0f;
    velocityTimeFactor_ = 1.0f;
    if (!reuse) *value_ = 0.0f;
    // A legato note leaves the running stage alone, and after the end it starts nothing.
    if (!legato)
    {
        ended_ = false;
        enterStage(kStageDelay);
    }
}

void EnvDAD_c::run()
{
    if (!hasRow() || !isBound()) return;
    if (state_ == kStageDelay || state_ == kStageAttack)
        enterStage(state_ + 1);
    else
        end();
}
