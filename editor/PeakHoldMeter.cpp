/*
 * Turns audio peaks into stepped display values: feed() raises the held level on a new peak, then
 * tick() posts the quantised level and afterwards applies the fall and the two sample countdowns.
 */
#include "editor/PeakHoldMeter.h"

#include "services/SafeDivide.h"
#include "shell/Synth.h"

PeakHoldMeter::PeakHoldMeter(Synth* owner, ParaSet_c* set, int parameterIndex, int stepCount)
    : owner_(owner), set_(set), parameterIndex_(parameterIndex < 0 ? 0 : parameterIndex),
      stepCount_(stepCount <= 0 ? 1 : stepCount), stepSize_(safeDivideDouble(1.0, stepCount_))
{
}

void PeakHoldMeter::feed(float level, int samples)
{
    if (level < 0.0f) level = 0.0f;
    if (!owner_) return;
    if (level > heldLevel_)
    {
        heldLevel_ = level;
        // Zero makes the tick() below report the new peak at once instead of waiting out the
        // interval already running.
        reportCountdown_ = 0;
        holdCountdown_ = static_cast<int32_t>(owner_->getSampleRate() * 0.2f);
    }
    tick(samples);
}

void PeakHoldMeter::tick(int samples)
{
    if (!owner_) return;
    if (reportCountdown_ <= 0)
    {
        reportedLevel_ = quantize(heldLevel_);
        owner_->commandQueues().postIdleCommand(kMeterCommand, 0, parameterIndex_, set_,
                                                reinterpret_cast<const char*>(&reportedLevel_),
                                                CommandQueues::kPushRemoveEqual);
        reportCountdown_ = static_cast<int32_t>(owner_->getSampleRate() * 0.2f);
    }
    // The fall is per call, so its speed follows the caller's block length.
    if (holdCountdown_ <= 0) heldLevel_ *= 0.9f;
    reportCountdown_ -= samples;
    holdCountdown_ -= samples;
}

double PeakHoldMeter::quantize(float level) const
{
    // The thresholds descend, so the first one reached wins: with 4 steps, 0.6 passes 0.5 at i = 2
    // and gives (4 - 2) * 0.25 = 0.5.
    for (int i = 0; i < stepCount_ && i < kThresholdCount; ++i)
        if (level >= kThresholds[i]) return (stepCount_ - i) * stepSize_;
    return 0.0;
}
