// ReverbComb_c: its line at a rate, clearing, and the modulation settings.
#include "effects/ReverbComb_c.h"

ReverbComb_c::ReverbComb_c()
{
    recomputeStep();
}

bool ReverbComb_c::setSampleRate(float rateHz)
{
    const bool allocated = allocate(rateHz);
    // allocate stores the new rate even when it fails, so the step is renewed before the early
    // return and matches the rate either way.
    recomputeStep();
    if (!allocated) return false;
    clear();
    return true;
}

void ReverbComb_c::clear()
{
    clearSamples();
    filterState_ = 0.0f;
}

float ReverbComb_c::read(bool modulated) const
{
    const float* b = buffer_.get();
    if (!b) return 0.0f;
    if (!modulated) return b[position_];
    int j = modOffset_ + position_;
    // The sum wraps once at either end: with length 100, position 95 and offset 10, 105 becomes 5;
    // for j = 99 the neighbour is 0.
    j = j >= length_ ? j - length_ : (j < 0 ? j + length_ : j);
    const int k = j + 1 >= length_ ? 0 : j + 1;
    return (1.0f - modFraction_) * b[j] + modFraction_ * b[k];
}

void ReverbComb_c::advanceOffset()
{
    modFraction_ += modStep_;
    normaliseOffset();
}

void ReverbComb_c::setModRate(float hz)
{
    modRate_ = hz;
    recomputeStep();
}

void ReverbComb_c::setModDepth(int samples)
{
    modDepth_ = samples;
    recomputeStep();
}
