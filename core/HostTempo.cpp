// The process-wide host tempo.
#include "core/HostTempo.h"

#include <atomic>

namespace
{
constexpr double kStartTempoBpm = 120.0;

std::atomic<double> gSharedTempoBpm{kStartTempoBpm};
// Minutes per beat, not seconds: 1/120 is about 0.00833 at the start tempo.
std::atomic<double> gSharedBeatPeriod{1.0 / kStartTempoBpm};
} // namespace

double sharedTempoBpm()
{
    return gSharedTempoBpm.load(std::memory_order_relaxed);
}

double sharedBeatPeriod()
{
    return gSharedBeatPeriod.load(std::memory_order_relaxed);
}

void setSharedTempoBpm(double bpm)
{
    // The negated comparison also turns away NaN, which a plain bpm <= 1.0 test would let through;
    // exactly 1.0 is refused too.
    if (!(bpm > 1.0)) return;
    gSharedTempoBpm.store(bpm, std::memory_order_relaxed);
    gSharedBeatPeriod.store(1.0 / bpm, std::memory_order_relaxed);
}

void resetSharedTempo()
{
    gSharedTempoBpm.store(kStartTempoBpm, std::memory_order_relaxed);
    gSharedBeatPeriod.store(1.0 / kStartTempoBpm, std::memory_order_relaxed);
}
