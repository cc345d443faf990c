// One lowpass-feedback comb of the reverb. Its line holds `length` samples;
// each sample the comb reads its oldest value (or, modulated, a value a
// fractional offset later, which shortens the loop by up to `depth` samples),
// damps it through a one-pole lowpass and writes it back times the feedback
// plus the input. The offset runs back and forth between 0 and the depth
// whether or not the read uses it, so switching modulation on picks up a
// moving read rather than one that starts from rest.
#pragma once

#include "effects/ReverbLine_c.h"

#include <cmath>

class ReverbComb_c : public ReverbLine_c
{
public:
    ReverbComb_c();

    // Frees the buffer and takes one for the length at this rate (cleared);
    // false when the allocation failed (the comb then has no buffer).
    bool setSampleRate(float rateHz);
    void clear();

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
        advance();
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
    void recomputeStep()
    {
        modStep_ = static_cast<float>(modDepth_) * modRate_ * 2.0f / sampleRate_;
    }

    float feedback_ = 0.0f;
    float filterState_ = 0.0f;
    float damping_ = 0.0f;     // lowpass coefficient, 0 .. 0.95
    int modOffset_ = 0;        // whole samples of the read offset, about 0 .. depth
    float modFraction_ = 0.0f; // 0 .. 1
    float modRate_ = 2.5f;     // back-and-forth cycles per second
    float modStep_ = 0.0f;     // signed change of the offset per sample
    int modDepth_ = 16;        // samples
};
