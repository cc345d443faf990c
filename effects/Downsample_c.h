// The 2:1 decimator: reads the double-rate voice bus given as its input (2n
// samples per channel) and adds n output-rate samples into its output bus,
// through a half-band low-pass so the octave above the output's Nyquist
// frequency does not fold back.
#pragma once

#include "instrument/VariatorInst_c.h"

class Downsample_c : public VariatorInst_c
{
public:
    static constexpr int kTaps = 31; // odd, symmetric half-band FIR
    static constexpr int kMaxInput = 2 * 64;

    Downsample_c();
    ~Downsample_c() override;

    void renderEffect(int n) override;
    void clearEffectState() override;

private:
    void decimate(const float* in, float* history, float* out, int n);

    float historyLeft_[kTaps - 1 + kMaxInput] = {};
    float historyRight_[kTaps - 1 + kMaxInput] = {};
};
