/*
 * Moves a value through timed stages by setting a slope and a tick count for a driver, which calls
 * run() when the count is used up. noteOn() sets the time factors and enters stage 0, run() enters
 * the following stage, and noteOff() jumps to the release. The decisions are made in enterStage():
 * it wraps, holds or ends, and passes over stages that take no ticks. state_, ended_ and the bound
 * value, increment and count carry the progress from one call to the next.
 */
#include "import/Env5s_c.h"

#include "services/SafeDivide.h"
#include "core/HostTempo.h"
#include "core/ParaDecl.h"
#include "core/Parameter_c.h"

#include <algorithm>

Env5s_c::Env5s_c() = default;
Env5s_c::~Env5s_c() = default;

// The order of the columns matters: stageLevel() steps by two through the alternating times and
// levels, and stageTicks() adds the stage number to kP0Sync, which reaches kReleaseSync for stage
// 4.
void Env5s_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::numeric(kP0Time, "P0 Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kP0Level, "P0 Level", "%", 0.0f, 0, 100, 0, 100),
        pd::numeric(kP1Time, "P1 Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kP1Level, "P1 Level", "%", 0.0f, 0, 100, 0, 100),
        pd::numeric(kP2Time, "P2 Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kP2Level, "P2 Level", "%", 0.0f, 0, 100, 0, 100),
        pd::numeric(kP3Time, "P3 Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kP3Level, "P3 Level", "%", 0.0f, 0, 100, 0, 100),
        pd::numeric(kReleaseTime, "Rel.Time", "sec", 4.0f, 1, 10000, 3, 1),
        pd::numeric(kReleaseLevel, "Rel.Level", "%", 0.0f, 0, 100, 0, 0),
        pd::numeric(kPitchScale, "Pitch Scal", "%", 0.0f, -100, 100, 0, 0),
        pd::numeric(kVelocityScale, "Veloc.Scal", "%", 0.0f, -100, 100, 0, 0),
        pd::enumeration(kUnused13, "", nullptr, 0, 1, 1, 0, "11"),
        pd::onOff(kLoop, "Loop", 0),
        pd::onOff(kSync, "Sync", 0),
        pd::numeric(kP0Sync, "P0 Sync", "16th", 0.0f, 0, 9600, 2, 100),
        pd::numeric(kP1Sync, "P1 Sync", "16th", 0.0f, 0, 9600, 2, 100),
        pd::numeric(kP2Sync, "P2 Sync", "16th", 0.0f, 0, 9600, 2, 100),
        pd::numeric(kP3Sync, "P3 Sync", "16th", 0.0f, 0, 9600, 2, 100),
        pd::numeric(kReleaseSync, "Rel.Sync", "16th", 0.0f, 0, 9600, 2, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

namespace
{
constexpr float kSilent = 0.0001f;
constexpr double kSixteenthsPerMinuteFactor = 15.0; // seconds of a sixteenth = 15 / tempo
} // namespace

float Env5s_c::stageLevel(int k) const
{
    const Parameter_c* row = getCurrentRow();
    if (row == nullptr) return 0.0f;
    k = std::clamp(k, 0, kStageRelease);
    return row[k == kStageRelease ? kReleaseLevel : kP0Level + 2 * k].getNormalized();
}

int Env5s_c::stageTicks(int k) const
{
    const Parameter_c* row = getCurrentRow();
    if (row == nullptr) return 0;
    k = std::clamp(k, 0, kStageRelease);
    double seconds;
    // Synced stages leave out the key and velocity factors. One sixteenth at 120 BPM lasts 1 * 15
    // / 120 = 0.125 s.
    if (row[kSync].isOn())
        seconds = row[kP0Sync + k].getScaled() * kSixteenthsPerMinuteFactor / sharedTempoBpm();
    else
        seconds = static_cast<double>(
                      row[k == kStageRelease ? kReleaseTime : kP0Time + 2 * k].getScaled()) *
                  keyTimeFactor_ * velocityTimeFactor_;
    return ticksFrom(seconds * controlRateHz());
}

// Does nothing while ended_ is set, so noteOn() has to clear it first. With release set, stage 4
// is entered as a stage; without it, reaching 4 means that P3 is over and the envelope loops or
// holds.
void Env5s_c::enterStage(int k, bool release)
{
    if (!hasRow() || ended_ || !isBound()) return;
    const bool loop = getCurrentRow()[kLoop].isOn();
    // A loop whose stages all pass at once would never stop: one pass, then the hold.
    for (int passed = 0;; ++passed)
    {
        if (k == lastLoopStage_ + 1 && !release)
        {
            if (!loop || passed > lastLoopStage_ + 1)
            {
                sustain();
                return;
            }
            k = 0;
        }
        if (k > lastStage_)
        {
            end();
            return;
        }
        const float target = stageLevel(k);
        const int ticks = stageTicks(k);
        // A stage of 0 ticks puts its level in place at once and the next one is tried. With
        // "Sync" on, a P0 of 0 sixteenths at 100 % makes P1 start from 1.
        if (controlRateHz() > 1.0f && ticks > 0)
        {
            state_ = k;
            targetLevel_ = target;
            *increment_ = safeDivide(target - *value_, static_cast<float>(ticks));
            *count_ = ticks;
            return;
        }
        *value_ = target;
        ++k;
    }
}

void Env5s_c::sustain()
{
    // Arriving at silence ends the envelope instead of holding it, and a later note-off then
    // starts no release.
    if (*value_ < kSilent)
    {
        end();
        return;
    }
    *value_ = stageLevel(lastLoopStage_);
    state_ = lastLoopStage_;
    targetLevel_ = *value_;
    *increment_ = 0.0f;
    *count_ = kNever;
}

void Env5s_c::end()
{
    state_ = kStageEnded;
    // The value goes to 0 whatever "Rel.Level" is: a release to 50 % drops from 0.5 to 0 when its
    // ticks are over.
    if (zeroAtEnd_) *value_ = 0.0f;
    targetLevel_ = 0.0f;
    *increment_ = 0.0f;
    *count_ = kNever;
    ended_ = true;
}

void Env5s_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Envelope_c::noteOn(row, note, reuse, legato);
    if (!hasRow() || !isBound()) return;
    keyTimeFactor_ = 1.0f;
    velocityTimeFactor_ = 1.0f;
    // At 100 % the times halve per octave above key 60.
    applyKeyTracking(keyTimeFactor_, -static_cast<float>(param(kPitchScale)) / 100.0f);
    applyVelocity(velocityTimeFactor_, static_cast<float>(param(kVelocityScale)) / 100.0f);
    velocityTimeFactor_ = std::clamp(velocityTimeFactor_, 1e-7f, 1e6f);
    if (!reuse) *value_ = 0.0f;
    // A legato note keeps the slope and count of the running stage; the new time factors act from
    // the next stage entered.
    if (!legato)
    {
        ended_ = false;
        enterStage(0, false);
    }
}

void Env5s_c::noteOff(int row, Note_c note)
{
    if (!isBound()) return;
    Part_c::noteOff(row, note);
    if (!ended_) enterStage(kStageRelease, true);
}

void Env5s_c::run()
{
    enterStage(state_ + 1, false);
}
