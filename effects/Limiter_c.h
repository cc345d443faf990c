// The output limiter: applies a gain that glides from call to call, softly
// limits peaks to its ceiling of 1.0, and keeps a peak envelope from which it
// reports how long its output has stayed silent (below 0.0001). LimiterR_c
// stores its output instead of adding it (it writes the host outputs).
#pragma once

#include "instrument/VariatorInst_c.h"

class Limiter_c : public VariatorInst_c
{
public:
    static constexpr float kSilenceThreshold = 0.0001f;
    static constexpr float kReleaseSeconds = 0.05f; // peak envelope fall time constant
    static constexpr float kKnee = 0.9f;            // soft limiting starts here, below the ceiling

    Limiter_c();
    ~Limiter_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VL01"); }
    // Reads its stereo input bus and writes its stereo output bus with the
    // gain applied; the gain glides there from the previous call's gain.
    virtual void processWithGainGlide(int n, float gain);

    float getCeiling() const { return ceiling_; }
    float getPeakEnvelope() const { return peakEnvelope_; }
    float getAppliedGain() const { return appliedGain_; }
    double getSilenceSeconds() const { return silenceSeconds_; }

protected:
    float ceiling_ = 1.0f;
    float peakEnvelope_ = 0.1f;
    float appliedGain_ = -1.0f; // unset until the first call
    double silenceSeconds_ = 0.0;

private:
    static constexpr int kMaxBlock = 64;
    float scratchLeft_[kMaxBlock] = {};
    float scratchRight_[kMaxBlock] = {};
};
