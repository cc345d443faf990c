/*
 * Computes attack, decay, fade and release as slopes with tick counts, each stage being one
 * straight line or a chain of planned segments. noteOn() enters the attack; run() then uses up the
 * segments of the current stage before it moves on, as far as the fade, where the level is held or
 * the envelope ends. The release is entered from noteOff(). Value, increment and count are shared
 * with a driver that calls run() when the count is used up, so a new stage replaces both the old
 * slope and the old plan.
 */
#include "import/EnvADSFR_c.h"

#include "services/SafeDivide.h"
#include "core/HostTempo.h"
#include "core/ParaDecl.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

EnvADSFR_c::EnvADSFR_c() = default;
EnvADSFR_c::~EnvADSFR_c() = default;

// stageCurve() and stageTicks() add the stage number to kACurve and kASync, so the four curves and
// the four sync times must stay in the order attack, decay, fade, release.
void EnvADSFR_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::numeric(kATime, "A Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kDTime, "D Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kSLevel, "S Level", nullptr, 2.0f, 0, 1000, 3, 1000),
        pd::numeric(kFTime, "F Time", nullptr, 0.0f, -1000, 1000, 2, 0),
        pd::numeric(kRTime, "R Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kPitchScale, "Pitch Scal", "%", 0.0f, -100, 100, 0, 0),
        pd::numeric(kVelocityScale, "Veloc.Scal", "%", 0.0f, -100, 100, 0, 0),
        pd::onOff(kVelocityAttack, "Velocity Attack", 1),
        pd::onOff(kLogDecay, "Log Decay", 1),
        pd::numeric(kACurve, "A c", nullptr, 0.0f, 15, 185, 2, 71),
        pd::numeric(kDCurve, "D c", nullptr, 0.0f, 15, 185, 2, 33),
        pd::numeric(kFCurve, "F c", nullptr, 0.0f, 15, 185, 2, 90),
        pd::numeric(kRCurve, "R c", nullptr, 0.0f, 15, 185, 2, 33),
        pd::onOff(kSync, "Sync", 0),
        pd::numeric(kASync, "ASync", "16th", 0.0f, 0, 9600, 2, 100),
        pd::numeric(kDSync, "DSync", "16th", 0.0f, 0, 9600, 2, 100),
        pd::numeric(kFSync, "FSync", "16th", 0.0f, -9600, 9600, 2, 0),
        pd::numeric(kRSync, "RSync", "16th", 0.0f, 0, 9600, 2, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

namespace
{
constexpr float kSilent = 0.0001f;
constexpr double kHeldFadeSeconds = 99999.0;
constexpr double kFadeTimeBase = 10.01;
constexpr float kTimeModulationDepth = 0.5f;
} // namespace

int EnvADSFR_c::fadeValue() const
{
    return param(kSync) != 0 ? param(kFSync) : param(kFTime);
}

float EnvADSFR_c::stageTarget(int k) const
{
    const Parameter_c* row = getCurrentRow();
    const float sustain = row != nullptr ? row[kSLevel].getScaled() : 0.0f;
    switch (k)
    {
    case kStageAttack:
        return 1.0f;
    case kStageDecay:
        return sustain;
    case kStageFade:
    {
        const int f = fadeValue();
        return f > 0 ? 1.0f : f < 0 ? 0.0f : sustain;
    }
    default:
        return 0.0f;
    }
}

float EnvADSFR_c::stageCurve(int k) const
{
    const Parameter_c* row = getCurrentRow();
    if (row == nullptr || k < kStageAttack || k > kStageRelease) return 1.0f;
    return row[kACurve + k].getScaled();
}

// Not const, because the unsynced decay can reset velocityTimeFactor_. The reset lasts until the
// next noteOn(), so the fade and release that follow ignore velocity too, while a release entered
// straight from the attack still uses it.
int EnvADSFR_c::stageTicks(int k)
{
    const Parameter_c* row = getCurrentRow();
    if (row == nullptr || k > kStageRelease || k < kStageAttack) return kNever;
    float seconds;
    if (row[kSync].isOn())
    {
        seconds =
            static_cast<float>(std::fabs(row[kASync + k].getScaled()) * 15.0 / sharedTempoBpm());
    }
    else
    {
        switch (k)
        {
        case kStageAttack:
            // Velocity divides here and multiplies in the later stages: a factor of 2 halves the
            // attack and, with "Velocity Attack" off, doubles the decay.
            seconds = row[kATime].getScaled() / velocityTimeFactor_ * keyTimeFactor_;
            scaleTimeDown(seconds, 0, kTimeModulationDepth);
            break;
        case kStageDecay:
            // With "Velocity Attack" velocity acts on the attack alone.
            if (row[kVelocityAttack].isOn()) velocityTimeFactor_ = 1.0f;
            seconds = row[kDTime].getScaled() * velocityTimeFactor_ * keyTimeFactor_;
            scaleTimeDown(seconds, 1, kTimeModulationDepth);
            break;
        case kStageFade:
            // A larger amount means a faster fade: with both factors at 1, 10.00 gives 10.01 - 10
            // = 0.01 s and 0.01 gives 10 s. The sign only picks the direction, in stageTarget().
            seconds =
                row[kFTime].getValue() != 0
                    ? static_cast<float>((kFadeTimeBase - std::fabs(row[kFTime].getScaled())) *
                                         velocityTimeFactor_ * keyTimeFactor_)
                    : static_cast<float>(kHeldFadeSeconds);
            break;
        default:
            seconds = row[kRTime].getScaled() * velocityTimeFactor_ * keyTimeFactor_;
            scaleTimeDown(seconds, 2, kTimeModulationDepth);
            break;
        }
    }
    return std::max(ticksFrom(static_cast<double>(seconds) * controlRateHz()), 1);
}

void EnvADSFR_c::end()
{
    state_ = kStageEnded;
    ended_ = true;
    targetLevel_ = 0.0f;
    clearPlan();
    if (!isBound()) return;
    *value_ = 0.0f;
    *increment_ = 0.0f;
    *count_ = kNever;
}

void EnvADSFR_c::enterStage(int k)
{
    if (!isBound()) return;
    const float remembered = *value_;
    // A release out of the attack or decay is laid out from 1 down to 0 over the whole release
    // time and then joined at the present level. The value must stand at 1 before the slope and
    // the plan are worked out; remembered keeps the real level.
    const bool fromFullScale = k == kStageRelease && releaseFromFullScale_;
    if (fromFullScale) *value_ = 1.0f;
    const float target = stageTarget(k);
    const int ticks = stageTicks(k);
    const float step = safeDivide(target - *value_, static_cast<float>(ticks));
    // At level 0 with no rising fade there is nothing to hold, so the envelope ends here. A
    // positive fade value goes on, since it climbs from 0 to 1.
    if (k == kStageFade && std::fabs(*value_) < kSilent && fadeValue() <= 0)
    {
        end();
        return;
    }
    state_ = k;
    targetLevel_ = target;
    *increment_ = step;
    *count_ = ticks;
    const bool curved = param(kLogDecay) != 0;
    clearPlan();
    if (curved) planSegments(target, ticks, stageCurve(k));
    if (!fromFullScale) return;
    // A curved release is moved along its plan to the remembered level. A straight one of 100
    // ticks has a slope of -0.01, so from 0.4 its count becomes 40.
    if (curved)
    {
        seekLevel(1.0f, remembered);
    }
    else
    {
        // The full-scale slope from where the value stands ends at 0 on time.
        *value_ = remembered;
        *count_ = std::max(ticksFrom(static_cast<double>(ticks) * remembered), 1);
    }
}

void EnvADSFR_c::run()
{
    if (!isBound()) return;
    float step = 0.0f;
    int count = 0;
    if (param(kLogDecay) != 0 && nextSegment(step, count))
    {
        *increment_ = step;
        *count_ = count;
        return;
    }
    switch (state_)
    {
    case kStageAttack:
    case kStageDecay:
        enterStage(state_ + 1);
        break;
    case kStageFade:
        // The fade has reached its target; the driver's float sum of many
        // small steps may miss it by more than the silence threshold.
        *value_ = targetLevel_;
        *increment_ = 0.0f;
        *count_ = kNever;
        // A fade down to 0 ends here; a risen or held level waits for the note-off.
        if (std::fabs(*value_) < kSilent) end();
        break;
    default:
        end();
        break;
    }
}

void EnvADSFR_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Envelope_c::noteOn(row, note, reuse, legato);
    if (!hasRow() || !isBound()) return;
    keyTimeFactor_ = 1.0f;
    velocityTimeFactor_ = 1.0f;
    applyKeyTracking(keyTimeFactor_, -static_cast<float>(param(kPitchScale)) / 100.0f);
    applyVelocity(velocityTimeFactor_, static_cast<float>(param(kVelocityScale)) / 100.0f);
    // The attack divides by this factor, so it has to stay above 0.
    velocityTimeFactor_ = std::clamp(velocityTimeFactor_, 1e-7f, 1e6f);
    if (!reuse) *value_ = 0.0f;
    if (!legato)
    {
        ended_ = false;
        enterStage(kStageAttack);
    }
}

void EnvADSFR_c::noteOff(int row, Note_c note)
{
    Part_c::noteOff(row, note);
    if (!isBound()) return;
    if (ended_)
    {
        *count_ = kNever;
        return;
    }
    // Must be read before enterStage() changes state_. From the fade, the release starts at the
    // present level and takes its full time.
    releaseFromFullScale_ = state_ == kStageAttack || state_ == kStageDecay;
    enterStage(kStageRelease);
}
