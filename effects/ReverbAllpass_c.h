// One allpass diffusor of the reverb: a line of `length` samples whose
// output is fed back with the gain, returning the delayed value minus the
// input.
#pragma once

#include "effects/ReverbLine_c.h"

class ReverbAllpass_c : public ReverbLine_c
{
public:
    ReverbAllpass_c() = default;

    // Frees the buffer and takes one for the length at this rate (cleared);
    // false when the allocation failed (the allpass then has no buffer).
    bool setSampleRate(float rateHz);
    void clear() { clearSamples(); }
    void setGain(float g) { gain_ = g; }

    float process(float x)
    {
        float* b = buffer_.get();
        const float y = b[position_];
        b[position_] = y * gain_ + x;
        advance();
        return y - x;
    }

private:
    float gain_ = 0.0f;
};
