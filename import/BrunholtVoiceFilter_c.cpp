// BrunholtVoiceFilter_c: stream binding, bases, smoothing and the panned output.
#include "import/BrunholtVoiceFilter_c.h"

#include "effects/EffectMath.h"
#include "instrument/InBuffer2_c.h"
#include "core/Parameter_c.h"

#include <algorithm>

// Shared base work for the voice filters: bindStreams() stores the control streams before it
// activates and notifies, openMonoBuses() readies a block, and renderPanned() hands the stored
// streams, gain and pan state to the panned output.
void BrunholtVoiceFilter_c::setSampleRate(float rateHz)
{
    // The negated test also turns away NaN, which would otherwise reach the division in
    // smoothingAt().
    if (!(rateHz > 0.0f)) return;
    smoothing_ = smoothingAt(rateHz);
    VariatorTone_c::setSampleRate(rateHz);
}

float BrunholtVoiceFilter_c::getModBase(int index) const
{
    if (index == 0) return cutoffBase_;
    return index == 1 ? resonanceBase_ : 0.0f;
}

void BrunholtVoiceFilter_c::renderPanned(int n)
{
    processPanned(n, levelIn_, pan_, level_, panState_);
}

void BrunholtVoiceFilter_c::bindStreams(const float* cutoff, const float* resonance,
                                        const float* level, const float* pan)
{
    cutoff_ = cutoff;
    resonance_ = resonance;
    levelIn_ = level;
    pan_ = pan;
    activateAndNotify(kNotifyInit);
}

float BrunholtVoiceFilter_c::trackedCutoff(const Parameter_c* row, int cutoffIndex,
                                           int keyFollowIndex, float perUnit) const
{
    float fraction = row[cutoffIndex].getScaled() * perUnit;
    applyKeyTracking(fraction, row[keyFollowIndex].getScaled());
    return fraction;
}

bool BrunholtVoiceFilter_c::openMonoBuses(float*& x, float*& y)
{
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    if (!in || !out || !in->getMonoRead(&x, false) || !out->getMonoWrite(&y, false))
    {
        endBlock();
        return false;
    }
    return true;
}

float BrunholtVoiceFilter_c::smoothingAt(float rateHz)
{
    // Rates up to 44100 Hz give 0.2; 88200 Hz gives 0.1, and 441000 Hz reaches the lower bound.
    return std::clamp(0.2f * 44100.0f / rateHz, 0.02f, 0.2f);
}

float BrunholtVoiceFilter_c::cutoffCurve(float c)
{
    // c = 1 gives 2^5 / 32 = 1, and c = 0 gives about 2^-5 / 32 = 1/1024.
    const double x = 10.0 * static_cast<double>(std::clamp(c, 0.0f, 1.0f)) - 5.0;
    return static_cast<float>(fastPow2(x) * 0.03125);
}
