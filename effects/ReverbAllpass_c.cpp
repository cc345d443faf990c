// ReverbAllpass_c: buffer allocation at a rate and clearing.
#include "effects/ReverbAllpass_c.h"

#include "effects/ReverbComb_c.h"

#include <algorithm>
#include <new>

bool ReverbAllpass_c::setSampleRate(float rateHz)
{
    sampleRate_ = rateHz;
    buffer_.reset();
    length_ = std::max(1, reverbScaledLength(baseLength_, rateHz));
    if (position_ >= length_)
        position_ = 0;
    buffer_.reset(new (std::nothrow) float[static_cast<size_t>(length_) + kSpareFloats]);
    if (!buffer_)
        return false;
    clear();
    return true;
}

void ReverbAllpass_c::freeBuffer() { buffer_.reset(); }

void ReverbAllpass_c::clear()
{
    if (buffer_)
        std::fill(buffer_.get(), buffer_.get() + length_, 0.0f);
}
