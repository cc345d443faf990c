// A coarse level display fed from an effect's block processing: holds the
// highest recent peak for 0.2 s, then lets it fall, quantises it to a few
// steps and hands the step to a display parameter through the plug-in's idle
// queue, so the parameter changes on the user-interface thread.
#pragma once

#include "instrument/VariatorInst_c.h"

#include <cstdint>

class ParaSet_c;
class Synth;

class PeakHoldMeter : public VariatorInst_c::Meter
{
public:
    static constexpr int kThresholdCount = 8;
    static constexpr float kThresholds[kThresholdCount] = {1.0f,   0.71f,   0.5f,     0.25f,
                                                           0.125f, 0.0625f, 0.03125f, 0.015625f};
    static constexpr int kMeterCommand = 28;

    // Queued commands point at the reported level: the meter must outlive
    // them.
    PeakHoldMeter(Synth* owner, ParaSet_c* set, int parameterIndex, int stepCount);

    void feed(float level, int samples);
    void tick(int samples) override;
    double quantize(float level) const;

    float getHeldLevel() const { return heldLevel_; }
    double getReportedLevel() const { return reportedLevel_; }

private:
    Synth* owner_;
    ParaSet_c* set_;
    int32_t parameterIndex_;
    float heldLevel_ = 0.0f;
    double reportedLevel_ = 0.0;
    int32_t holdCountdown_ = 0;   // samples
    int32_t reportCountdown_ = 0; // samples
    int32_t stepCount_;
    double stepSize_;
};
