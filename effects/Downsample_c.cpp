// Downsample_c: two state-variable low-pass steps per output sample, their
// average, and the DC tracker; the order of the steps is part of the sound.
#include "effects/Downsample_c.h"

#include "instrument/InBuffer2_c.h"
#include "services/Float4.h"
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

bool Downsample_c::begin()
{
    if (!beginBlock())
        return false;
    // A plain load first: the exchange, a locked operation, only when set.
    if (clearRequested_.load(std::memory_order_relaxed) && clearRequested_.exchange(false))
        left_ = right_ = Channel{};
    return true;
}

Downsample_c::Pass Downsample_c::open(int n)
{
    Pass pass;
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    const bool working = in && (in->getLastAccess() != InBuffer2_c::kAccessNone ||
                                std::fabs(left_.dc) > kSettledDc || std::fabs(right_.dc) > kSettledDc);
    float *inL = nullptr, *inR = nullptr;
    // The filter stores every output sample: a bus that holds nothing yet is
    // written without its clear.
    if (working && n >= 0 && 2 * n <= in->getCapacity() && in->getStereoRead(&inL, &inR) && out &&
        n <= out->getCapacity() &&
        ((inL && inR && out->getStereoOverwrite(&pass.outL, &pass.outR, n)) ||
         out->getStereoWrite(&pass.outL, &pass.outR)))
    {
        pass.opened = true;
        pass.inL = inL;
        pass.inR = inR;
        pass.ready = inL && inR && pass.outL && pass.outR;
    }
    return pass;
}

void Downsample_c::run(const Pass& pass, int n)
{
    if (pass.ready)
        decimate(left_, right_, pass.inL, pass.inR, pass.outL, pass.outR, n,
                 dcCoeff_.load(std::memory_order_relaxed));
}

void Downsample_c::finish(const Pass& pass)
{
    if (pass.opened)
        outputBus()->endStereoWrite();
    endBlock();
}

bool Downsample_c::idleThisBlock() const
{
    if (clearRequested_.load(std::memory_order_relaxed))
        return false;
    const InBuffer2_c* in = pendingInput_.load();
    return !in || (in->getLastAccess() == InBuffer2_c::kAccessNone && std::fabs(left_.dc) <= kSettledDc &&
                   std::fabs(right_.dc) <= kSettledDc);
}

void Downsample_c::renderEffect(int n)
{
    if (idleThisBlock() || !begin())
        return;
    const Pass pass = open(n);
    run(pass, n);
    finish(pass);
}

void Downsample_c::renderGroup(Downsample_c* group, int count, int n)
{
    constexpr int kMost = 8;
    if (!group || count <= 0)
        return;
    if (count > kMost)
    {
        for (int i = 0; i < count; ++i)
            group[i].renderEffect(n);
        return;
    }
    // A decimator that writes a bus another one reads or writes must run
    // after it as before: then the passes run one by one, in order. Asked of
    // the buses handed over, and again of those the handshakes take.
    const InBuffer2_c* ins[kMost];
    const InBuffer2_c* outs[kMost];
    auto distinct = [&](const bool* taking)
    {
        for (int i = 0; i < count; ++i)
        {
            if (!taking[i] || !outs[i])
                continue;
            for (int j = 0; j < count; ++j)
                if (taking[j] && (outs[i] == ins[j] || (i != j && outs[i] == outs[j])))
                    return false;
        }
        return true;
    };
    // The handed-over buses change only when routes are evaluated again: the
    // answer is kept with the buses it was found for.
    Topology& known = group[0].topology_;
    bool same = known.count == count;
    for (int i = 0; i < count; ++i)
    {
        ins[i] = group[i].pendingInput_.load();
        outs[i] = group[i].pendingSideInput_.load();
        same = same && known.ins[i] == ins[i] && known.outs[i] == outs[i];
    }
    if (!same)
    {
        const bool all[kMost] = {true, true, true, true, true, true, true, true};
        known.count = count;
        for (int i = 0; i < count; ++i)
        {
            known.ins[i] = ins[i];
            known.outs[i] = outs[i];
        }
        known.distinct = distinct(all);
    }
    if (!known.distinct)
    {
        for (int i = 0; i < count; ++i)
            group[i].renderEffect(n);
        return;
    }
    // The handshakes first, which give each its buses; one with nothing to
    // do skips its handshake too.
    bool begun[kMost] = {};
    for (int i = 0; i < count; ++i)
    {
        begun[i] = !group[i].idleThisBlock() && group[i].begin();
        ins[i] = begun[i] ? group[i].inputBus() : nullptr;
        outs[i] = begun[i] ? group[i].outputBus() : nullptr;
    }
    Pass passes[kMost];
    if (!distinct(begun))
    {
        for (int i = 0; i < count; ++i)
            if (begun[i])
            {
                passes[i] = group[i].open(n);
                group[i].run(passes[i], n);
                group[i].finish(passes[i]);
            }
        return;
    }
    int waiting = -1; // a ready decimator without a partner yet
    for (int i = 0; i < count; ++i)
    {
        if (!begun[i])
            continue;
        passes[i] = group[i].open(n);
        if (!passes[i].ready)
            continue;
        if (waiting < 0)
        {
            waiting = i;
            continue;
        }
        decimatePair(group[waiting], passes[waiting], group[i], passes[i], n);
        waiting = -1;
    }
    if (waiting >= 0)
        group[waiting].run(passes[waiting], n);
    for (int i = 0; i < count; ++i)
        if (begun[i])
            group[i].finish(passes[i]);
}

void Downsample_c::decimatePair(Downsample_c& a, const Pass& pa, Downsample_c& b, const Pass& pb, int n)
{
    // The same steps as decimate, one lane per channel: each lane rounds as
    // the scalar loop does.
    const Float4 f = splat4(kFrequencyCoeff);
    const Float4 half = splat4(0.5f);
    const float ca = a.dcCoeff_.load(std::memory_order_relaxed);
    const float cb = b.dcCoeff_.load(std::memory_order_relaxed);
    const Float4 dcCoeff = make4(ca, ca, cb, cb);
    Float4 band = make4(a.left_.band, a.right_.band, b.left_.band, b.right_.band);
    Float4 low = make4(a.left_.low, a.right_.low, b.left_.low, b.right_.low);
    Float4 dc = make4(a.left_.dc, a.right_.dc, b.left_.dc, b.right_.dc);
    Float4 high = make4(a.left_.high, a.right_.high, b.left_.high, b.right_.high);
    // One output sample from its two inputs x1 and x2.
    auto step = [&](Float4 x1, Float4 x2)
    {
        high = x1 - low - band;
        band = band + f * high;
        const Float4 low1 = low + f * band;
        low = low1;
        high = x2 - low - band;
        band = band + f * high;
        const Float4 low2 = low + f * band;
        low = low2;
        const Float4 y = (low1 + low2) * half - dc;
        dc = dc + dcCoeff * y;
        return y;
    };
    const float* in[4] = {pa.inL, pa.inR, pb.inL, pb.inR};
    float* out[4] = {pa.outL, pa.outR, pb.outL, pb.outR};
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // Eight inputs per channel, turned into one vector per input time.
        Float4 x0 = load4(in[0] + 2 * i), x1 = load4(in[1] + 2 * i), x2 = load4(in[2] + 2 * i),
               x3 = load4(in[3] + 2 * i);
        Float4 x4 = load4(in[0] + 2 * i + 4), x5 = load4(in[1] + 2 * i + 4), x6 = load4(in[2] + 2 * i + 4),
               x7 = load4(in[3] + 2 * i + 4);
        transpose4(x0, x1, x2, x3);
        transpose4(x4, x5, x6, x7);
        Float4 y0 = step(x0, x1);
        Float4 y1 = step(x2, x3);
        Float4 y2 = step(x4, x5);
        Float4 y3 = step(x6, x7);
        transpose4(y0, y1, y2, y3);
        store4(out[0] + i, y0);
        store4(out[1] + i, y1);
        store4(out[2] + i, y2);
        store4(out[3] + i, y3);
    }
    for (; i < n; ++i)
    {
        const Float4 x1 = make4(in[0][2 * i], in[1][2 * i], in[2][2 * i], in[3][2 * i]);
        const Float4 x2 = make4(in[0][2 * i + 1], in[1][2 * i + 1], in[2][2 * i + 1], in[3][2 * i + 1]);
        float y[4];
        store4(y, step(x1, x2));
        for (int c = 0; c < 4; ++c)
            out[c][i] = y[c];
    }
    float v[4][4];
    store4(v[0], high);
    store4(v[1], band);
    store4(v[2], low);
    store4(v[3], dc);
    Channel* channels[4] = {&a.left_, &a.right_, &b.left_, &b.right_};
    for (int c = 0; c < 4; ++c)
        *channels[c] = Channel{v[0][c], v[1][c], v[2][c], v[3][c]};
}
