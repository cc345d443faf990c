// ReverbComb_c: buffer allocation at a rate, clearing, and the modulation
// settings.
#include "effects/ReverbComb_c.h"

#include <algorithm>
#include <new>

ReverbComb_c::ReverbComb_c() { recomputeStep(); }

bool ReverbComb_c::setSampleRate(float rateHz)
{
    sampleRate_ = rateHz;
    buffer_.reset();
    length_ = std::max(1, reverbScaledLength(baseLength_, rateHz));
    // A position at or beyond the new end would run past the buffer.
    if (position_ >= length_)
        position_ = 0;
    buffer_.reset(new (std::nothrow) float[static_cast<size_t>(length_) + kSpareFloats]);
    recomputeStep();
    if (!buffer_)
        return false;
    clear();
    return true;
}

void ReverbComb_c::freeBuffer() { buffer_.reset(); }

void ReverbComb_c::clear()
{
    if (buffer_)
        std::fill(buffer_.get(), buffer_.get() + length_, 0.0f);
    filterState_ = 0.0f;
}

float ReverbComb_c::read(bool modulated) const
{
    const float* b = buffer_.get();
    if (!b)
        return 0.0f;
    if (!modulated)
        return b[position_];
    int j = modOffset_ + position_;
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
