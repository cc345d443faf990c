// One allpass diffusor of the reverb: a delay of `length` samples whose
// output is fed back with the gain, returning the delayed value minus the
// input.
#pragma once

#include <memory>

class ReverbAllpass_c
{
public:
    static constexpr int kSpareFloats = 10;

    ReverbAllpass_c() = default;
    ReverbAllpass_c(const ReverbAllpass_c&) = delete;
    ReverbAllpass_c& operator=(const ReverbAllpass_c&) = delete;

    void setBaseLength(int samplesAt44k) { baseLength_ = samplesAt44k; }
    // Length and base length at once.
    void setLength(int samples)
    {
        length_ = samples;
        baseLength_ = samples;
    }
    bool setSampleRate(float rateHz);
    void freeBuffer();
    void clear();
    bool hasBuffer() const { return buffer_ != nullptr; }
    void setGain(float g) { gain_ = g; }

    float process(float x)
    {
        float* b = buffer_.get();
        const float y = b[position_];
        b[position_] = y * gain_ + x;
        if (++position_ >= length_)
            position_ = 0;
        return y - x;
    }

    int getLength() const { return length_; }
    int getPosition() const { return position_; }

private:
    std::unique_ptr<float[]> buffer_;
    int length_ = -1;
    int baseLength_ = 0;
    int position_ = 0;
    float gain_ = 0.0f;
    float sampleRate_ = 44100.0f;
};
