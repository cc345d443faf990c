// DelayRing: taking, giving back and clearing the block.
#include "effects/DelayRing.h"

#include "core/Part_c.h"

#include <algorithm>
#include <climits>

// Manages the single block behind all channels of a delay line. The old block goes first, so a
// refused or failed request leaves the ring empty at size 0, where clear() does nothing.
bool DelayRing::allocate(int size, int channels)
{
    release();
    if (size <= 0 || channels <= 0 || static_cast<long long>(size) * channels > INT_MAX)
        return false;
    samples_ = Part_c::allocSampleBuffer(size * channels);
    if (!samples_) return false;
    size_ = size;
    channels_ = channels;
    return true;
}

void DelayRing::release()
{
    samples_.reset();
    size_ = 0;
    channels_ = 0;
}

void DelayRing::clear()
{
    if (samples_) std::fill(samples_.get(), samples_.get() + size_ * channels_, 0.0f);
}
