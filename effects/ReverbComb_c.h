// One lowpass-feedback comb of the reverb. The buffer holds `length` samples;
// each sample the comb reads its oldest value (or, modulated, a value a
// fractional offset later, which shortens the loop by up to `depth` samples),
// damps it through a one-pole lowpass and writes it back times the feedback
// plus the input. The offset runs back and forth between 0 and the depth
// whether or not the read uses it, so switching modulation on picks up a
// moving read rather than one that starts from rest.
#pragma once

#include <cmath>
#include <memory>

// A 44.1 kHz length scaled to `rateHz`, rounded, in single precision with the
// rate ratio taken first (multiplying the length by the rate first rounds
// some lengths one sample short at 22.05 kHz).
inline int reverbScaledLength(int samplesAt44k, float rateHz)
{
    const float ratio = rateHz * 2.2675737e-5f; // 1 / 44100
    return static_cast<int>(static_cast<float>(samplesAt44k) * ratio + 0.5f);
}

class ReverbComb_c
{
public:
    static constexpr float kReferenceRateHz = 44100.0f;
    static constexpr int kSpareFloats = 10; // allocated beyond the length, never addressed

    ReverbComb_c();
    ReverbComb_c(const ReverbComb_c&) = delete;
    ReverbComb_c& operator=(const ReverbComb_c&) = delete;

    void setBaseLength(int samplesAt44k) { baseLength_ = samplesAt44k; }
    // Frees the buffer and takes one for the length at this rate (cleared);
    // false when the allocation failed (the comb then has no buffer).
    bool setSampleRate(float rateHz);
    void freeBuffer();
    void clear();
    bool hasBuffer() const { return buffer_ != nullptr; }

    float process(float x, bool modulated)
    {
        const float* b = buffer_.get();
        float y;
        if (modulated)
        {
            int j = modOffset_ + position_;
            j = j >= length_ ? j - length_ : (j < 0 ? j + length_ : j);
            const int k = j + 1 >= length_ ? 0 : j + 1;
            y = (1.0f - modFraction_) * b[j] + modFraction_ * b[k];
        }
        else
        {
            y = b[position_];
        }
        stepOffset();
        filterState_ = (1.0f - damping_) * y + damping_ * filterState_;
        buffer_[position_] = filterState_ * feedback_ + x;
        if (++position_ >= length_)
            position_ = 0;
        return y;
    }
    // The comb's current output without writing or stepping.
    float read(bool modulated) const;
    // Steps the offset without turning at the ends.
    void advanceOffset();

    void setModRate(float hz);
    void setModDepth(int samples);
    void setDamping(float d) { damping_ = d; }
    void setFeedback(float g) { feedback_ = g; }

    int getLength() const { return length_; }
    int getBaseLength() const { return baseLength_; }
    int getPosition() const { return position_; }
    int getModOffset() const { return modOffset_; }
    float getModStep() const { return modStep_; }
    int getModDepth() const { return modDepth_; }

private:
    void normaliseOffset()
    {
        if (modFraction_ >= 1.0f)
        {
            ++modOffset_;
            modFraction_ -= 1.0f;
        }
        else if (modFraction_ < 0.0f)
        {
            --modOffset_;
            modFraction_ += 1.0f;
        }
    }
    // One step of the offset, turning round beyond either end.
    void stepOffset()
    {
        modFraction_ += modStep_;
        normaliseOffset();
        if (modOffset_ > modDepth_)
        {
            modStep_ = -std::fabs(modStep_);
            modFraction_ += modStep_;
            normaliseOffset();
        }
        if (modOffset_ < 0)
        {
            modStep_ = std::fabs(modStep_);
            modFraction_ += modStep_;
            normaliseOffset();
        }
    }
    void recomputeStep() { modStep_ = static_cast<float>(modDepth_) * modRate_ * 2.0f / sampleRate_; }

    std::unique_ptr<float[]> buffer_;
    int length_ = -1;    // samples at the current rate; -1 before the first allocation
    int baseLength_ = 0; // samples at 44.1 kHz
    int position_ = 0;   // read and write index, 0 .. length - 1
    float sampleRate_ = kReferenceRateHz;
    float feedback_ = 0.0f;
    float filterState_ = 0.0f;
    float damping_ = 0.0f;    // lowpass coefficient, 0 .. 0.95
    int modOffset_ = 0;       // whole samples of the read offset, about 0 .. depth
    float modFraction_ = 0.0f; // 0 .. 1
    float modRate_ = 2.5f;    // back-and-forth cycles per second
    float modStep_ = 0.0f;    // signed change of the offset per sample
    int modDepth_ = 16;       // samples
};
