// The sample ring of a delay line: one to four channels of a power-of-two
// length in one block, addressed through the mask, so an ever-growing write
// index and read positions (negative ones too) wrap by themselves. Users keep
// their write index and read positions; the ring rebases them, reads them
// (linear interpolation from the floor, or the truncating read whose negative
// positions lean on the next sample up) and writes at them.
//
// Taking and giving back the block happens off the audio thread with the
// pass shut out; clearing and every read and write belong to the pass.
#pragma once

#include "effects/EffectMath.h"

#include <memory>

class DelayRing
{
public:
    DelayRing() = default;
    DelayRing(const DelayRing&) = delete;
    DelayRing& operator=(const DelayRing&) = delete;

    // Replaces the block by `channels` rings of `size` samples (a power of
    // two), cleared; when the block cannot be had (or its sample count does
    // not fit an int) the ring holds nothing and its size is 0.
    bool allocate(int size, int channels = 1);
    void release();
    // Silence on every channel.
    void clear();

    bool holds() const { return samples_ != nullptr; }
    int size() const { return size_; }
    int channels() const { return channels_; }
    int mask() const { return size_ - 1; }
    float* channel(int k) { return samples_.get() + k * size_; }
    const float* channel(int k) const { return samples_.get() + k * size_; }

    void write(int k, int index, float x) { channel(k)[index & mask()] = x; }
    float readInterpolated(int k, double position) const
    {
        return readRingInterpolated(channel(k), position, mask());
    }
    double readTruncated(int k, double position) const
    {
        return readRingTruncated(channel(k), position, mask());
    }
    // Past 128 ring lengths the write index and every read position move
    // back by 126 lengths (rebaseRingPositions).
    template <class... Positions> void rebase(int& writeIndex, Positions&... positions) const
    {
        rebaseRingPositions(size_, writeIndex, positions...);
    }

private:
    std::unique_ptr<float[]> samples_;
    int size_ = 0;     // samples per channel, a power of two; 0 without a block
    int channels_ = 0; // 1..4
};
