// Straight-line smoothing toward a target: ramp length by rate, time or note
// value per direction; the ramp is handed to whoever reads the outputs as a
// per-tick step and a tick count.
#include "engine/Smoother_c.h"

#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/NoteLengths.h"

#include <cmath>

namespace
{

// 31 cells of 5 for the values -13 ("Off") to 17.
const char kSyncEntries[] = "Off  16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T"
                            " 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*"
                            "1/16 1/16T1/32*1/32 1/32T";
// The closing null is left out of the length. One character too few or too many in a cell would
// shift every later label: value 7 is cell 20 counting from 0, so " 1/4 " has to start at
// character 100.
static_assert(sizeof(kSyncEntries) - 1 == 31 * 5);

constexpr double kFixedRampSeconds = 0.01;

} // namespace

Smoother_c::Smoother_c() = default;
Smoother_c::~Smoother_c() = default;

void Smoother_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "S0 On/Off", 1),
        pd::enumeration(kLockMode, "LockMode", nullptr, 0, 1, 4, kSeparate, "SepaLock"),
        pd::enumeration(kUpwardMode, "UpwardMode", nullptr, 0, 1, 4, kTime, "RateTime"),
        pd::enumeration(kDownwardMode, "DownwardMode", nullptr, 0, 1, 4, kTime, "RateTime"),
        pd::numeric(kUpwardTime, "UpwardTime", "s", 4.0f, 1, 10000, 3, 100),
        pd::numeric(kDownwardTime, "DownwardTime", "s", 4.0f, 1, 10000, 3, 100),
        pd::numeric(kUpwardRate, "UpwardRate", "1/s", 4.0f, 1, 10000, 3, 100),
        pd::numeric(kDownwardRate, "DownwardRate", "1/s", 4.0f, 1, 10000, 3, 100),
        pd::enumeration(kUpwardSync, "UpwardSync", "Notes", kSyncOff, kSyncLast, 5, kSyncOff,
                        kSyncEntries),
        pd::enumeration(kDownwardSync, "DownwardSync", "Notes", kSyncOff, kSyncLast, 5, kSyncOff,
                        kSyncEntries),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

void Smoother_c::run()
{
    if (!bound_) return;
    *increment_ = 0.0f;
    *count_ = kNever;
}

bool Smoother_c::acceptTarget(float target)
{
    // The target is remembered only after every check has passed, so one refused for a missing row
    // or unbound outputs still counts as new later. The comparison is exact.
    if (!hasRow() || !bound_ || target == lastTarget_) return false;
    lastTarget_ = target;
    return true;
}

// Spreads the distance left from the current value evenly over the ticks: 0.2 to 0.8 in 300 ticks
// gives a step of 0.002. The value itself is not moved here.
void Smoother_c::startRamp(float target, double seconds)
{
    int count = ticksFrom(controlRateHz() * seconds + 0.5);
    // A ramp too short for one tick still gets one, which covers the whole distance in a single
    // step and keeps the divisor above zero.
    if (count < 1) count = 1;
    *count_ = count;
    *increment_ = safeDivide(target - *value_, static_cast<float>(count));
}

void Smoother_c::setTarget(float target)
{
    if (!acceptTarget(target)) return;
    const float move = target - *value_;
    // Under kLock this is true for falling moves too, so the upward settings are picked below
    // whatever the direction.
    const bool upward = param(kLockMode) != kSeparate || target > *value_;
    const int sync = param(upward ? kUpwardSync : kDownwardSync);
    // A note value overrides the rate and time modes. Rates and times are stored in thousandths: a
    // move of 0.5 at rate 100 (0.1 per second) lasts 5 s, while time 100 lasts 0.1 s.
    double seconds;
    if (sync != kSyncOff)
        seconds = noteSyncSeconds(sync);
    else if (param(upward ? kUpwardMode : kDownwardMode) == kRate)
        seconds =
            safeDivideDouble(std::fabs(move), param(upward ? kUpwardRate : kDownwardRate) / 1000.0);
    else
        seconds = param(upward ? kUpwardTime : kDownwardTime) / 1000.0;
    startRamp(target, seconds);
}

// Ignores the lock, mode and sync settings but shares the remembered target with setTarget, so a
// target just accepted by one is a repeat for the other.
float Smoother_c::setTargetFixed(float target)
{
    if (!acceptTarget(target)) return target;
    startRamp(target, kFixedRampSeconds);
    return *increment_;
}
