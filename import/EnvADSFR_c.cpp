#include "import/EnvADSFR_c.h"

#include "services/SafeDivide.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

const ModParamDecl EnvADSFR_c::kParams[kParamCount] = {
    {"Version", "", 200, 9900, 2, 200, 0},
    {"A Time", "sec", 1, 10000, 3, 1, 4},
    {"D Time", "sec", 1, 10000, 3, 1, 4},
    {"S Level", "", 0, 1000, 3, 1000, 2},
    {"F Time", "", -1000, 1000, 2, 0, 0},
    {"R Time", "sec", 1, 10000, 3, 1, 4},
    {"Pitch Scal", "%", -100, 100, 0, 0, 0},
    {"Veloc.Scal", "%", -100, 100, 0, 0, 0},
    {"Velocity Attack", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"Log Decay", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"A c", "", 15, 185, 2, 71, 0},
    {"D c", "", 15, 185, 2, 33, 0},
    {"F c", "", 15, 185, 2, 90, 0},
    {"R c", "", 15, 185, 2, 33, 0},
    {"Sync", "", 0, 1, 0, 0, 0, nullptr, 0, true},
    {"ASync", "16th", 0, 9600, 2, 100, 0},
    {"DSync", "16th", 0, 9600, 2, 100, 0},
    {"FSync", "16th", -9600, 9600, 2, 0, 0},
    {"RSync", "16th", 0, 9600, 2, 100, 0},
};

EnvADSFR_c::EnvADSFR_c() = default;
EnvADSFR_c::~EnvADSFR_c() = default;

void EnvADSFR_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    declareFrom(holder, setCount, kParams, kParamCount);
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
    const bool fromFullScale = k == kStageRelease && releaseFromFullScale_;
    if (fromFullScale) *value_ = 1.0f;
    const float target = stageTarget(k);
    const int ticks = stageTicks(k);
    const float step = safeDivide(target - *value_, static_cast<float>(ticks));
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
    releaseFromFullScale_ = state_ == kStageAttack || state_ == kStageDecay;
    enterStage(kStageRelease);
}
