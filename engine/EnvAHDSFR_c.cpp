// Stage machine of the voice envelope on top of the segment planner.
#include "engine/EnvAHDSFR_c.h"

#include "core/HostTempo.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>
#include <cmath>

namespace
{
// A sustain without fall gets this length instead of 0, because enterStage passes over any stage
// of zero ticks and would run straight on into the release.
constexpr double kFallForeverSec = 99999.0;
constexpr double kEndlessReleaseSec = 10800.0;
constexpr float kTimeLimitSec = 300.0f;
} // namespace

EnvAHDSFR_c::EnvAHDSFR_c() = default;

EnvAHDSFR_c::~EnvAHDSFR_c() = default;

void EnvAHDSFR_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // On an "Amp" envelope the maximum release shows as endless.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::numeric(kATime, "A Time", "sec", 7.0f, 0, 15000, 3, 0),
        pd::numeric(kHTime, "H Time", "sec", 5.0f, 0, 5000, 3, 0),
        pd::numeric(kDTime, "D Time", "sec", 5.0f, 0, 15000, 3, 1),
        pd::numeric(kSLevel, "S Level", "%", 2.0f, 0, 1000, 1, 1000),
        pd::numeric(kFTime, "F Time", nullptr, 0.0f, -1000, 1000, 2, 0),
        pd::numeric(kRTime, "R Time", "sec", 4.0f, 4, kRTimeMax, 3, 40),
        pd::numeric(kPitScale, "Pit Scale", "%", 0.0f, -100, 100, 0, 0),
        pd::numeric(kVelScale, "Vel Scale", "%", 0.0f, -100, 100, 0, 0),
        pd::numeric(kACurve, "A c", nullptr, 0.0f, 20, 180, 2, 100),
        pd::numeric(kDCurve, "D c", nullptr, 0.0f, 20, 180, 2, 100),
        pd::numeric(kFCurve, "F c", nullptr, 0.0f, 20, 180, 2, 100),
        pd::numeric(kRCurve, "R c", nullptr, 0.0f, 20, 180, 2, 100),
        pd::onOff(kSync, "Sync", 0),
        pd::numeric(kASync, "A Sync", "16th", 0.0f, 0, 3200, 2, 0),
        pd::numeric(kHSync, "H Sync", "16th", 0.0f, 0, 3200, 2, 0),
        pd::numeric(kDSync, "D Sync", "16th", 0.0f, 0, 3200, 2, 0),
        pd::numeric(kFSync, "F Sync", "16th", 0.0f, -6400, 6400, 2, 0),
        pd::numeric(kRSync, "R Sync", "16th", 0.0f, 0, 3200, 2, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    // amp_ is read at this moment, so setAmp must come before the declaration for the "R Time"
    // column to be passed; -1 passes none.
    declareFrom(holder, setCount, kParamCount, kColumns, amp_ ? kRTime : -1);
}

void EnvAHDSFR_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Envelope_c::noteOn(row, note, reuse, legato);
    if (!hasRow() || !bound_) return;
    float keyFactor = 1.0f;
    keyTimeFactor_ = applyKeyTracking(keyFactor, param(kPitScale) / 100.0f);
    // Reset first, because applyVelocity works on the member in place and must not start from the
    // previous note's factor.
    velocityTimeFactor_ = 1.0f;
    applyVelocity(velocityTimeFactor_, param(kVelScale) / 100.0f);
    // A reused voice keeps its level, so its next stage starts from there and not from 0.
    if (!reuse) *value_ = 0.0f;
    // On a legato note an envelope that has already ended keeps its flag, and noteOff then parks
    // it instead of starting a release.
    if (!legato) ended_ = false;
    // Negative means unknown: the next ensureSustainLevel works the level out for this note.
    sustainLevel_ = -1.0f;
}

void EnvAHDSFR_c::noteOff(int row, Note_c note)
{
    Envelope_c::noteOff(row, note);
    if (!bound_) return;
    if (ended_)
    {
        *count_ = kNever;
        return;
    }
    // Must be set before enterStage, which reads it. From sustain it is false, and the release is
    // planned from the current value.
    releaseFromTop_ = state_ < kSustain;
    enterStage(kRelease);
}

int EnvAHDSFR_c::fallValue() const
{
    return param(param(kSync) != 0 ? kFSync : kFTime);
}

void EnvAHDSFR_c::ensureSustainLevel()
{
    // Computed once per note and then kept, so a later change of "S Level" does not move a
    // sounding note. A raw 750 gives 0.75 before the offset.
    if (sustainLevel_ < 0.0f) sustainLevel_ = offsetLevel(param(kSLevel) / 1000.0f, 3);
}

float EnvAHDSFR_c::stageTarget(int stage)
{
    ensureSustainLevel();
    switch (stage)
    {
    case kAttack:
    case kHold:
        return 1.0f;
    case kDecay:
        return sustainLevel_;
    case kSustain:
    {
        const int fall = fallValue();
        // Only the sign of the fall picks the target; its size sets the duration in stageTicks.
        return fall > 0 ? 1.0f : fall < 0 ? 0.0f : sustainLevel_;
    }
    default:
        return 0.0f;
    }
}

float EnvAHDSFR_c::stageCurve(int stage) const
{
    switch (stage)
    {
    case kAttack:
        return param(kACurve) / 100.0f;
    case kDecay:
        return param(kDCurve) / 100.0f;
    case kSustain:
        return param(kFCurve) / 100.0f;
    case kRelease:
        return param(kRCurve) / 100.0f;
    default:
        return 1.0f;
    }
}

void EnvAHDSFR_c::scaleTimeUp(float& time, int index, float /*x*/)
{
    // No value counts as 0, a factor of 1; the 300 s limit still applies.
    const float* m = noteValue(index);
    // 64^m saturates the limit long before m = +-8; the bound keeps inf * 0 away.
    const double exponent = std::clamp(static_cast<double>(m != nullptr ? *m : 0.0f), -8.0, 8.0);
    // 2^(6m) equals 64^m: m = 0.5 makes 2 s into 16 s, m = -1 divides the time by 64.
    const double scaled = time * std::exp2(6.0 * exponent);
    time = static_cast<float>(std::clamp(scaled, 0.0, static_cast<double>(kTimeLimitSec)));
}

int EnvAHDSFR_c::stageTicks(int stage)
{
    const float rate = controlRateHz();
    // Written as a negation so that a NaN rate also gives 0. With 0 ticks for each stage,
    // enterStage runs through to forceEnd.
    if (!hasRow() || stage < 0 || !(rate > 0.0f)) return 0;
    if (stage > kRelease) return kNever;
    double seconds = 0.0;
    if (param(kSync) != 0)
    {
        // Indexed by stage, so the order must match the Stage enum. Raw values are hundredths of a
        // sixteenth, and a sixteenth lasts 15 / bpm seconds: 400 at 120 bpm is 4 x 0.125 = 0.5 s.
        // The sign of "F Sync" is only a direction, hence the abs. Key, velocity and per-note
        // factors do not enter here.
        static constexpr Param kSyncParam[] = {kASync, kHSync, kDSync, kFSync, kRSync};
        // The value counts sixteenth notes.
        seconds = std::abs(param(kSyncParam[stage])) / 100.0 * 15.0 / sharedTempoBpm();
        if (stage == kSustain && seconds == 0.0) seconds = kFallForeverSec;
    }
    else
    {
        float t = 0.0f;
        switch (stage)
        {
        case kAttack:
            t = velocityTimeFactor_ * keyTimeFactor_ * (param(kATime) / 1000.0f);
            scaleTimeUp(t, 0);
            seconds = t;
            break;
        case kHold:
            t = keyTimeFactor_ * (param(kHTime) / 1000.0f);
            scaleTimeUp(t, 1);
            seconds = t;
            break;
        case kDecay:
            t = keyTimeFactor_ * (param(kDTime) / 1000.0f);
            scaleTimeUp(t, 2);
            seconds = t;
            break;
        case kSustain:
        {
            // A larger value falls faster: 1 takes 10 s, 500 takes 5.01 s and 1000 takes 0.01 s,
            // before the key factor. The extra 0.01 keeps the fastest fall above zero. Per-note
            // modulation is not applied.
            const int fall = param(kFTime);
            seconds =
                fall != 0 ? (10.01f - std::abs(fall) / 100.0f) * keyTimeFactor_ : kFallForeverSec;
            break;
        }
        case kRelease:
            // The endless release bypasses both key tracking and per-note scaling.
            if (amp_ && param(kRTime) >= kRTimeMax)
            {
                seconds = kEndlessReleaseSec;
            }
            else
            {
                t = param(kRTime) / 1000.0f * keyTimeFactor_;
                scaleTimeUp(t, 4);
                seconds = t;
            }
            break;
        }
    }
    return ticksFrom(seconds * rate);
}

void EnvAHDSFR_c::enterStage(int stage)
{
    if (!bound_ || !hasRow()) return;
    ensureSustainLevel();
    // Saved before the loop, which may overwrite the value with 1 or with the target of a skipped
    // stage.
    const float from = *value_;
    bool continueFromLevel = false;
    state_ = stage;
    // Looks for the first stage that lasts at least one tick. Stages of no length only set their
    // target: with "A Time" and "H Time" at 0 the value jumps to 1 and the decay is planned from
    // there.
    while (state_ < kEnded)
    {
        // Sustaining at silence with no rise ahead can never become audible again, so the envelope
        // ends now.
        if (state_ == kSustain && std::fabs(*value_) < 0.0001f && fallValue() < 1) break;
        // The plan runs from 1 to 0, then seekLevel moves into it to the level held at note-off.
        // Released at 0.4, the envelope follows only the part of the curve below 0.4 and ends
        // sooner than the full release time.
        if (state_ == kRelease && releaseFromTop_)
        {
            *value_ = 1.0f;
            continueFromLevel = true;
        }
        targetLevel_ = stageTarget(state_);
        const int ticks = stageTicks(state_);
        if (ticks > 0)
        {
            // Without a fall the value is set to the target first, so the plan is level.
            if (state_ == kSustain && fallValue() == 0) *value_ = targetLevel_;
            planSegments(targetLevel_, ticks, stageCurve(state_));
            if (continueFromLevel) seekLevel(1.0f, from);
            return;
        }
        *value_ = targetLevel_;
        ++state_;
    }
    forceEnd();
}

void EnvAHDSFR_c::run()
{
    if (!bound_) return;
    float increment;
    int ticks;
    // While the plan has segments left, each call only hands over the next one; the code below
    // runs once it is used up.
    if (nextSegment(increment, ticks))
    {
        *increment_ = increment;
        *count_ = ticks;
        return;
    }
    if (state_ == kSustain)
    {
        // The fall's plan has run out: a rise holds at the top, a fall ends.
        *increment_ = 0.0f;
        *count_ = kNever;
        // The targets are 1 and 0, so the midpoint tells a rise from a fall even if the last
        // segment stopped slightly off.
        if (std::fabs(*value_) >= 0.5f)
            *value_ = 1.0f;
        else
            forceEnd();
        return;
    }
    // The value is set to the exact target, so that rounding in the segments does not carry into
    // the next stage's plan.
    if (state_ >= kAttack && state_ <= kDecay)
    {
        *value_ = stageTarget(state_);
        enterStage(state_ + 1);
        return;
    }
    // Reached at the end of the release.
    forceEnd();
}

void EnvAHDSFR_c::forceEnd()
{
    if (!bound_) return;
    state_ = kEnded;
    *value_ = 0.0f;
    *increment_ = 0.0f;
    *count_ = kNever;
    ended_ = true;
}
