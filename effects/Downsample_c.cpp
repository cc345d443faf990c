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

void Downsample_c::decimate(Channel& c, const float* in, float* out, int n, float dcCoeff)
{
    constexpr float f = kFrequencyCoeff;
    float high = c.high, band = c.band, low = c.low, dc = c.dc;
    for (int i = 0; i < n; ++i)
    {
        high = in[2 * i] - low - band;
        band = band + f * high;
        const float low1 = low + f * band;
        low = low1;
        high = in[2 * i + 1] - low - band;
        band = band + f * high;
        const float low2 = low + f * band;
        low = low2;
        const float a = (low1 + low2) * 0.5f;
        const float y = a - dc;
        dc = dc + dcCoeff * y;
        out[i] = y;
    }
    c.high = high;
    c.band = band;
    c.low = low;
    c.dc = dc;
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
            decimate(left_, inL, outL, n, dcCoeff);
            decimate(right_, inR, outR, n, dcCoeff);
        }
        out->endStereoWrite();
    }
    endBlock();
}
