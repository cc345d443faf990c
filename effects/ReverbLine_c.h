// The sample line a reverb comb or allpass runs on: a 44.1 kHz length scaled
// to the running rate, walked by one position that reads the oldest sample
// and writes the newest in its place. The comb and the allpass add what they
// do with the sample; the line holds the buffer, its length and the position.
#pragma once

#include <memory>

// A 44.1 kHz length scaled to `rateHz`, rounded, in single precision with the
// rate ratio taken first (multiplying the length by the rate first rounds
// some lengths one sample short at 22.05 kHz).
inline int reverbScaledLength(int samplesAt44k, float rateHz)
{
    const float ratio = rateHz * 2.2675737e-5f; // 1 / 44100
    return static_cast<int>(static_cast<float>(samplesAt44k) * ratio + 0.5f);
}

class ReverbLine_c
{
public:
    static constexpr float kReferenceRateHz = 44100.0f;
    static constexpr int kSpareFloats = 10; // allocated beyond the length, never addressed

    ReverbLine_c(const ReverbLine_c&) = delete;
    ReverbLine_c& operator=(const ReverbLine_c&) = delete;

    void setBaseLength(int samplesAt44k) { baseLength_ = samplesAt44k; }
    void freeBuffer() { buffer_.reset(); }
    bool hasBuffer() const { return buffer_ != nullptr; }

    int getLength() const { return length_; }
    int getBaseLength() const { return baseLength_; }
    int getPosition() const { return position_; }

protected:
    ReverbLine_c() = default;
    ~ReverbLine_c() = default;

    // Frees the buffer and takes one for the length at this rate, not yet
    // cleared; false when the allocation failed (the line then has none).
    bool allocate(float rateHz);
    // Silence over the length.
    void clearSamples();
    void advance()
    {
        if (++position_ >= length_) position_ = 0;
    }

    std::unique_ptr<float[]> buffer_;
    int length_ = -1;    // samples at the current rate; -1 before the first allocation
    int baseLength_ = 0; // samples at 44.1 kHz
    int position_ = 0;   // read and write index, 0 .. length - 1
    float sampleRate_ = kReferenceRateHz;
};
