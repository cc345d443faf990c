// Limiter_c: gain glide, soft limiting and the silence clock.
#include "effects/Limiter_c.h"

#include "effects/StereoPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Limiter_c::Limiter_c() = default;
Limiter_c::~Limiter_c() = default;

namespace
{
void deliver(float* out, const float* limited, int n, bool store)
{
    if (store)
        std::memcpy(out, limited, sizeof(float) * static_cast<size_t>(n));
    else
        for (int i = 0; i < n; ++i)
            out[i] += limited[i];
}

// Above the knee the sample bends smoothly towards the ceiling, never past it.
inline float softLimit(float x, float knee, float ceiling)
{
    const float a = std::fabs(x);
    if (!(a > knee))
        return a == a ? x : 0.0f; // a NaN leaves as silence
    const float room = ceiling - knee;
    const float bent = knee + room * std::tanh((a - knee) / room);
    return x < 0.0f ? -bent : bent;
}
} // namespace

void Limiter_c::processWithGainGlide(int n, float gain)
{
    if (!(gain >= 0.0f))
        gain = 0.0f;
    const float rate = getSampleRate();
    if (n <= 0 || !beginBlock())
        return;
    if (appliedGain_ < 0.0f)
        appliedGain_ = gain;
    float peak = 0.0f;
    StereoPass pass;
    if (pass.open(*this, n))
    {
        const bool store = storesSamples();
        const float step = (gain - appliedGain_) / static_cast<float>(n);
        float g = appliedGain_;
        for (int done = 0; done < n;)
        {
            const int m = std::min(n - done, kMaxBlock);
            for (int i = 0; i < m; ++i)
            {
                g += step;
                const float l = softLimit(pass.inLeft[done + i] * g, kKnee, ceiling_);
                const float r = softLimit(pass.inRight[done + i] * g, kKnee, ceiling_);
                scratchLeft_[i] = l;
                scratchRight_[i] = r;
                peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
            }
            deliver(pass.outLeft + done, scratchLeft_, m, store);
            deliver(pass.outRight + done, scratchRight_, m, store);
            done += m;
        }
        pass.close();
    }
    appliedGain_ = gain;
    endBlock();

    // The envelope falls with its time constant and jumps to new peaks.
    const float fall = rate > 0.0f ? std::exp(-static_cast<float>(n) / (kReleaseSeconds * rate)) : 0.0f;
    peakEnvelope_ = std::max(peak, peakEnvelope_ * fall);
    if (peakEnvelope_ < 1e-30f)
        peakEnvelope_ = 0.0f;
    if (peakEnvelope_ < kSilenceThreshold && rate > 0.0f)
        silenceSeconds_ += static_cast<double>(n) / rate;
    else
        silenceSeconds_ = 0.0;
}
