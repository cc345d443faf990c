// ReverbLine_c: the buffer for a rate, and clearing it.
#include "effects/ReverbLine_c.h"

#include <algorithm>
#include <new>

bool ReverbLine_c::allocate(float rateHz)
{
    sampleRate_ = rateHz;
    buffer_.reset();
    length_ = std::max(1, reverbScaledLength(baseLength_, rateHz));
    // A position at or beyond the new end would run past the buffer.
    if (position_ >= length_) position_ = 0;
    buffer_.reset(new (std::nothrow) float[static_cast<size_t>(length_) + kSpareFloats]);
    return buffer_ != nullptr;
}

void ReverbLine_c::clearSamples()
{
    if (buffer_) std::fill(buffer_.get(), buffer_.get() + length_, 0.0f);
}
