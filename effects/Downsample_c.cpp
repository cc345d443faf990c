// Downsample_c: two state-variable low-pass steps per output sample, their
// average, and the DC tracker; the order of the steps is part of the sound.
#include "effects/Downsample_c.h"

#include "instrument/InBuffer2_c.h"
#include "services/SafeDivide.h"
#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

#include <cmath>

Downsample_c::Downsample_c() = default;
Downsample_c::~Downsample_c() = default;

void Downsample_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, 1);
    if (!paraSet_ || paraSet_->isDeclared())
        return;
    paraSet_->getRow(0)[0].defineNumeric("Version", nullptr, 0.0f, 200, 9900, 2, 200);
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

void Downsample_c::setSampleRate(float rateHz)
{
    if (!(rateHz > 0.0f))
        return;
    dcCoeff_.store(safeDivide(60.0f, rateHz), std::memory_order_relaxed);
    VariatorInst_c::setSampleRate(rateHz);
}

void Downsample_c::onSuspend() { clearRequested_.store(true); }

void Downsample_c::startNote(int row, Note_c, int)
{
    // The output bus comes through the side-buffer routes, asked for here as
    // for every module; none of the note's own handling applies.
    if (wantsSideBuffers_ && !sideBuffersGiven_)
        connectSideBuffers(row);
    onSuspend();
}

void Downsample_c::decimate(Channel& l, Channel& r, const float* inL, const float* inR, float* outL, float* outR,
                            int n, float dcCoeff)
{
    // Both channels in one pass: each is a chain of dependent steps, and
    // running the two side by side lets them overlap.
    constexpr float f = kFrequencyCoeff;
    float highL = l.high, bandL = l.band, lowL = l.low, dcL = l.dc;
    float highR = r.high, bandR = r.band, lowR = r.low, dcR = r.dc;
    for (int i = 0; i < n; ++i)
    {
        highL = inL[2 * i] - lowL - bandL;
        highR = inR[2 * i] - lowR - bandR;
        bandL = bandL + f * highL;
        bandR = bandR + f * highR;
        const float low1L = lowL + f * bandL;
        const float low1R = lowR + f * bandR;
        lowL = low1L;
        lowR = low1R;
        highL = inL[2 * i + 1] - lowL - bandL;
        highR = inR[2 * i + 1] - lowR - bandR;
        bandL = bandL + f * highL;
        bandR = bandR + f * highR;
        const float low2L = lowL + f * bandL;
        const float low2R = lowR + f * bandR;
        lowL = low2L;
        lowR = low2R;
        const float yL = (low1L + low2L) * 0.5f - dcL;
        const float yR = (low1R + low2R) * 0.5f - dcR;
        dcL = dcL + dcCoeff * yL;
        dcR = dcR + dcCoeff * yR;
        outL[i] = yL;
        outR[i] = yR;
    }
    l.high = highL;
    l.band = bandL;
    l.low = lowL;
    l.dc = dcL;
    r.high = highR;
    r.band = bandR;
    r.low = lowR;
    r.dc = dcR;
}

void Downsample_c::renderEffect(int n)
{
    if (!beginBlock())
        return;
    if (clearRequested_.exchange(false))
        left_ = right_ = Channel{};
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    const bool working = in && (in->getLastAccess() != InBuffer2_c::kAccessNone ||
                                std::fabs(left_.dc) > kSettledDc || std::fabs(right_.dc) > kSettledDc);
    float *inL = nullptr, *inR = nullptr, *outL = nullptr, *outR = nullptr;
    if (working && n >= 0 && 2 * n <= in->getCapacity() && in->getStereoRead(&inL, &inR) && out &&
        n <= out->getCapacity() && out->getStereoWrite(&outL, &outR))
    {
        if (inL && inR && outL && outR)
        {
            const float dcCoeff = dcCoeff_.load(std::memory_order_relaxed);
            decimate(left_, right_, inL, inR, outL, outR, n, dcCoeff);
        }
        out->endStereoWrite();
    }
    endBlock();
}
