// A modulator that glides its output to a target along a straight line
// ("MSMO"). The ramp's length comes from a rate (|move| / rate), a fixed
// time or a tempo-synced note value, chosen separately for upward and
// downward moves; "Lock" makes the upward settings serve both directions.
// Standalone: nothing in the product creates one.
#pragma once

#include "instrument/Modulator_c.h"

class Smoother_c : public Modulator_c
{
public:
    enum Param
    {
        kVersion,
        kOnOff,
        kLockMode,
        kUpwardMode,
        kDownwardMode,
        kUpwardTime,
        kDownwardTime,
        kUpwardRate,
        kDownwardRate,
        kUpwardSync,
        kDownwardSync,
        kParamCount
    };
    enum LockMode
    {
        kSeparate,
        kLock
    };
    enum RampMode
    {
        kRate,
        kTime
    };
    static constexpr int kSyncOff = -13;
    static constexpr int kSyncLast = 17;
    static constexpr uint32_t kTypeId = 0x4D534D4F; // "MSMO"
    // The bits 0xCE5C3E22: no real target takes this value, so the first
    // target always counts as new.
    static constexpr float kNoTarget = -923764864.0f;

    Smoother_c();
    ~Smoother_c() override;

    uint32_t getTypeId() const override { return kTypeId; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    // Holds the value where it is: no step, a count that never runs out.
    void run() override;
    // Starts a ramp from the current value to target; a repeated target, a
    // missing row or unbound outputs change nothing.
    void setTarget(float target);
    // The same with a ramp of 10 ms; answers the step, or target when it did
    // nothing.
    float setTargetFixed(float target);

    float lastTarget() const { return lastTarget_; }

private:
    // Remembers target when it is new and a ramp can start.
    bool acceptTarget(float target);
    void startRamp(float target, double seconds);

    float lastTarget_ = kNoTarget;
};
