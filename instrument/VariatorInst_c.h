// Base of the instrument-level variators: the six effect slots' effects, the
// decimators, the master equaliser and the limiter. Adds an optional level
// meter and up to eight modulation inputs, each a stream of one value per
// control tick that the modulation matrix binds; an unbound input reads the
// shared silence block (additive modulation) or unity block (multiplying).
#pragma once

#include "instrument/VariatorBase_c.h"

#include <memory>

class VariatorInst_c : public VariatorBase_c
{
public:
    static constexpr int kMaxInputs = 8;

    // The level meter an editor shows for the variator.
    class Meter
    {
    public:
        virtual ~Meter() = default;
        virtual void tick(int samples) = 0;
    };

    VariatorInst_c() = default;

    virtual void tickMeter(int n)
    {
        if (meter_) meter_->tick(n);
    }
    // Handed to the audio thread after a program load: levels that glide or
    // fade in on a change start at their targets at the next pass.
    virtual void settleAfterLoad() {}
    // Work done while the variator is switched on but the rack is silent.
    virtual void idle(int n) { (void)n; }
    virtual void accumulateSum(float*& sample, float a, float b) { *sample++ += a + b; }
    virtual void storeSum(float*& sample, float a, float b) { *sample++ = a + b; }
    virtual bool isModulationAdditive(int i) const
    {
        (void)i;
        return true;
    }
    virtual void setModulationInput(int i, const float* stream);
    virtual void resetInputs();
    virtual void snapshotInputs();
    virtual void controlUpdate() {}
    virtual void controlUpdateAlt() {}

    void setMeter(std::unique_ptr<Meter> meter) { meter_ = std::move(meter); }
    Meter* getMeter() const { return meter_.get(); }
    int getInputCount() const { return inputCount_; }
    const float* getInput(int i) const { return i >= 0 && i < kMaxInputs ? inputs_[i] : nullptr; }
    const float* getSavedInput(int i) const
    {
        return i >= 0 && i < kMaxInputs ? savedInputs_[i] : nullptr;
    }
    int getInputPosition() const { return inputPosition_; }
    // Render side, between snapshotInputs and the pass's end: input i's value
    // at the current control tick, and the step to the next tick.
    float readInput(int i) const { return savedInputs_[i][inputPosition_]; }
    void advanceInputs() { ++inputPosition_; }

protected:
    std::unique_ptr<Meter> meter_;
    int inputCount_ = 0;    // inputs setModulationInput accepts; set by subclasses
    int inputPosition_ = 0; // ticks read since the last snapshot
    const float* inputs_[kMaxInputs] = {};
    const float* savedInputs_[kMaxInputs] = {};
};
