// Downsample_c: two state-variable low-pass steps per output sample, folded
// into one update of the filter state, their average, and the DC tracker.
#include "effects/Downsample_c.h"

#include "instrument/InBuffer2_c.h"
#include "services/Float4.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <cmath>
#include <cstring>

Downsample_c::Downsample_c() = default;
Downsample_c::~Downsample_c() = default;

void Downsample_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(0, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
    };
    createParaSet(holder, setCount, 1);
    pd::declareSet(paraSet_, kColumns);
}

void Downsample_c::setSampleRate(float rateHz)
{
    if (!(rateHz > 0.0f)) return;
    dcCoeff_.store(safeDivide(60.0f, rateHz), std::memory_order_relaxed);
    VariatorInst_c::setSampleRate(rateHz);
}

void Downsample_c::onSuspend()
{
    clearRequested_.store(true);
}

void Downsample_c::startNote(int row, Note_c, int)
{
    // The output bus comes through the side-buffer routes, asked for here as
    // for every module; none of the note's own handling applies.
    if (wantsSideBuffers_ && !sideBuffersGiven_) connectSideBuffers(row);
    onSuspend();
}

bool Downsample_c::begin()
{
    if (!beginBlock()) return false;
    // A plain load first: the exchange, a locked operation, only when set.
    if (clearRequested_.load(std::memory_order_relaxed) && clearRequested_.exchange(false))
        left_ = right_ = Channel{};
    return true;
}

void Downsample_c::open(int n, Pass& pass)
{
    pass = Pass{};
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    const bool working =
        in && (in->getLastAccess() != InBuffer2_c::kAccessNone ||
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
}

void Downsample_c::run(const Pass& pass, int n)
{
    // Alone, it fills the other two lanes with a copy of itself: they
    // compute the same values and store them to the same places.
    if (pass.ready) decimatePair(*this, pass, *this, pass, n);
}

void Downsample_c::finish(const Pass& pass)
{
    if (pass.opened) outputBus()->endStereoWrite();
    endBlock();
}

bool Downsample_c::idleThisBlock() const
{
    if (clearRequested_.load(std::memory_order_relaxed)) return false;
    const InBuffer2_c* in = pendingInput_.load();
    return !in || (in->getLastAccess() == InBuffer2_c::kAccessNone &&
                   std::fabs(left_.dc) <= kSettledDc && std::fabs(right_.dc) <= kSettledDc);
}

void Downsample_c::renderEffect(int n)
{
    if (idleThisBlock() || !begin()) return;
    Pass pass;
    open(n, pass);
    run(pass, n);
    finish(pass);
}

void Downsample_c::renderGroup(Downsample_c* group, int count, int n)
{
    constexpr int kMost = 8;
    if (!group || count <= 0) return;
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
            if (!taking[i] || !outs[i]) continue;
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
    // do skips its handshake too. Buses other than those the answer was
    // found for (a route changed in between) are checked again.
    bool begun[kMost] = {};
    bool asKnown = true;
    for (int i = 0; i < count; ++i)
    {
        begun[i] = !group[i].idleThisBlock() && group[i].begin();
        ins[i] = begun[i] ? group[i].inputBus() : nullptr;
        outs[i] = begun[i] ? group[i].outputBus() : nullptr;
        asKnown = asKnown && (!begun[i] || (ins[i] == known.ins[i] && outs[i] == known.outs[i]));
    }
    Pass passes[kMost]; // each opened before it is read
    if (!asKnown && !distinct(begun))
    {
        for (int i = 0; i < count; ++i)
            if (begun[i])
            {
                group[i].open(n, passes[i]);
                group[i].run(passes[i], n);
                group[i].finish(passes[i]);
            }
        return;
    }
    int waiting = -1; // a ready decimator without a partner yet
    for (int i = 0; i < count; ++i)
    {
        if (!begun[i]) continue;
        group[i].open(n, passes[i]);
        if (!passes[i].ready) continue;
        if (waiting < 0)
        {
            waiting = i;
            continue;
        }
        decimatePair(group[waiting], passes[waiting], group[i], passes[i], n);
        waiting = -1;
    }
    if (waiting >= 0) group[waiting].run(passes[waiting], n);
    for (int i = 0; i < count; ++i)
        if (begun[i]) group[i].finish(passes[i]);
}

namespace
{
// The two filter steps of one output sample are linear in the (band, low)
// state and the two inputs, so they fold into one update: the state after
// both steps and the average of their two low values, each a sum of four
// products. The dependent chain per output sample shrinks from twelve
// operations to a multiply and two adds; the values differ from the
// step-by-step form by rounding only. Worked out in double from the
// single-precision coefficient.
struct Fold
{
    float bandBand, bandLow, bandX1, bandX2; // band after both steps
    float lowBand, lowLow, lowX1, lowX2;     // low after both steps
    float avgBand, avgLow, avgX1, avgX2;     // half the sum of the two lows
};

constexpr Fold makeFold()
{
    const double f = static_cast<double>(Downsample_c::kFrequencyCoeff);
    // One step: band' = (1 - f) band - f low + f x,
    //           low'  = f (1 - f) band + (1 - f^2) low + f^2 x.
    const double bb = 1.0 - f, bl = -f, bx = f;
    const double lb = f * (1.0 - f), ll = 1.0 - f * f, lx = f * f;
    // Two steps: the one-step matrix squared, and the first input through it.
    const double bb2 = bb * bb + bl * lb, bl2 = bb * bl + bl * ll;
    const double lb2 = lb * bb + ll * lb, ll2 = lb * bl + ll * ll;
    const double bx1 = bb * bx + bl * lx, lx1 = lb * bx + ll * lx;
    return Fold{static_cast<float>(bb2),
                static_cast<float>(bl2),
                static_cast<float>(bx1),
                static_cast<float>(bx),
                static_cast<float>(lb2),
                static_cast<float>(ll2),
                static_cast<float>(lx1),
                static_cast<float>(lx),
                static_cast<float>(0.5 * (lb + lb2)),
                static_cast<float>(0.5 * (ll + ll2)),
                static_cast<float>(0.5 * (lx + lx1)),
                static_cast<float>(0.5 * lx)};
}

constexpr Fold kFold = makeFold();
} // namespace

namespace
{
// Filter values of four lanes.
struct LaneState
{
    Float4 band, low, dc;
};

// n output samples of four lanes from 2n inputs each, from and back into s.
void runLanes(const float* const in[4], float* const out[4], LaneState& s, Float4 dcCoeff, int n)
{
    const Float4 bandBand = splat4(kFold.bandBand), bandLow = splat4(kFold.bandLow),
                 bandX1 = splat4(kFold.bandX1), bandX2 = splat4(kFold.bandX2);
    const Float4 lowBand = splat4(kFold.lowBand), lowLow = splat4(kFold.lowLow),
                 lowX1 = splat4(kFold.lowX1), lowX2 = splat4(kFold.lowX2);
    const Float4 avgBand = splat4(kFold.avgBand), avgLow = splat4(kFold.avgLow),
                 avgX1 = splat4(kFold.avgX1), avgX2 = splat4(kFold.avgX2);
    Float4 band = s.band, low = s.low, dc = s.dc;
    // One output sample from its two inputs x1 and x2.
    auto step = [&](Float4 x1, Float4 x2)
    {
        const Float4 average = (avgBand * band + avgLow * low) + (avgX1 * x1 + avgX2 * x2);
        const Float4 nextBand = (bandBand * band + bandLow * low) + (bandX1 * x1 + bandX2 * x2);
        low = (lowBand * band + lowLow * low) + (lowX1 * x1 + lowX2 * x2);
        band = nextBand;
        const Float4 y = average - dc;
        dc = dc + dcCoeff * y;
        return y;
    };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // Eight inputs per lane, turned into one vector per input time.
        Float4 x0 = load4(in[0] + 2 * i), x1 = load4(in[1] + 2 * i), x2 = load4(in[2] + 2 * i),
               x3 = load4(in[3] + 2 * i);
        Float4 x4 = load4(in[0] + 2 * i + 4), x5 = load4(in[1] + 2 * i + 4),
               x6 = load4(in[2] + 2 * i + 4), x7 = load4(in[3] + 2 * i + 4);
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
        const Float4 x2 =
            make4(in[0][2 * i + 1], in[1][2 * i + 1], in[2][2 * i + 1], in[3][2 * i + 1]);
        float y[4];
        store4(y, step(x1, x2));
        for (int c = 0; c < 4; ++c)
            out[c][i] = y[c];
    }
    s = LaneState{band, low, dc};
}

// The 2n inputs behind a and b are the same bits (a -0 against a +0 differs).
bool sameInputs(const float* a, const float* b, int n)
{
    return a == b || std::memcmp(a, b, sizeof(float) * 2 * static_cast<size_t>(n)) == 0;
}
} // namespace

bool Downsample_c::sameChannels(const Pass& pass, int n) const
{
    // Compared as bits: a -0 against a +0 differs.
    return n >= 8 && n % 2 == 0 && n / 2 <= kResponseSpan &&
           std::memcmp(&left_, &right_, sizeof left_) == 0 && sameInputs(pass.inL, pass.inR, n);
}

void Downsample_c::takeResponse(float coeff, const float (*ends)[3], int segments, float* out,
                                int length)
{
    if (response_.coeff != coeff) workOutResponse(coeff);
    const Response& r = response_;
    const float* m = r.state[length];
    float s[3] = {ends[0][0], ends[0][1], ends[0][2]}; // where the segment before ended
    for (int k = 1; k < segments; ++k)
    {
        float* y = out + k * length;
        const Float4 band = splat4(s[0]), low = splat4(s[1]), dc = splat4(s[2]);
        int j = 0;
        for (; j + 4 <= length; j += 4)
            store4(y + j,
                   load4(y + j) + ((load4(r.output[0] + j) * band + load4(r.output[1] + j) * low) +
                                   load4(r.output[2] + j) * dc));
        for (; j < length; ++j)
            y[j] = y[j] + ((r.output[0][j] * s[0] + r.output[1][j] * s[1]) + r.output[2][j] * s[2]);
        const float* rest = ends[k];
        const float next[3] = {rest[0] + (m[0] * s[0] + m[1] * s[1]),
                               rest[1] + (m[2] * s[0] + m[3] * s[1]),
                               rest[2] + ((m[4] * s[0] + m[5] * s[1]) + m[6] * s[2])};
        std::memcpy(s, next, sizeof s);
    }
    left_ = Channel{s[0], s[1], s[2]};
    right_ = left_;
}

void Downsample_c::decimateSame(const Pass& pass, int n)
{
    // The left channel as quarters (or halves) side by side, each but the
    // first from rest; the filter is linear, so each then takes the response
    // to the state the one before it ended in (float rounding against the
    // one-by-one pass). Halves fill the lanes twice.
    const int segments = n % 4 == 0 && n >= 16 ? 4 : 2;
    const int length = n / segments;
    const float coeff = dcCoeff_.load(std::memory_order_relaxed);
    const float* in[4];
    float* out[4];
    for (int k = 0; k < 4; ++k)
    {
        in[k] = pass.inL + 2 * length * (k % segments);
        out[k] = pass.outL + length * (k % segments);
    }
    const bool halves = segments == 2;
    LaneState s{make4(left_.band, 0.0f, halves ? left_.band : 0.0f, 0.0f),
                make4(left_.low, 0.0f, halves ? left_.low : 0.0f, 0.0f),
                make4(left_.dc, 0.0f, halves ? left_.dc : 0.0f, 0.0f)};
    runLanes(in, out, s, splat4(coeff), length);
    float v[3][4];
    store4(v[0], s.band);
    store4(v[1], s.low);
    store4(v[2], s.dc);
    float ends[4][3];
    for (int k = 0; k < 4; ++k)
        for (int e = 0; e < 3; ++e)
            ends[k][e] = v[e][k];
    takeResponse(coeff, ends, segments, pass.outL, length);
    std::memcpy(pass.outR, pass.outL, sizeof(float) * static_cast<size_t>(n));
}

bool Downsample_c::sameAs(const Downsample_c& other, const Pass& pass, const Pass& otherPass,
                          int n) const
{
    // Compared as bits, as in sameChannels.
    const float c = dcCoeff_.load(std::memory_order_relaxed),
                d = other.dcCoeff_.load(std::memory_order_relaxed);
    return std::memcmp(&c, &d, sizeof c) == 0 &&
           std::memcmp(&left_, &other.left_, sizeof left_) == 0 &&
           sameInputs(pass.inL, otherPass.inL, n);
}

void Downsample_c::workOutResponse(float coeff)
{
    // With no input the folded update takes a state S = (band, low, dc) on as
    // S' = M S and gives the output C S, where
    //   M = | bandBand    bandLow    0     |     C = | avgBand  avgLow  -1 |
    //       | lowBand     lowLow     0     |
    //       | c avgBand   c avgLow   1 - c |
    const double c = coeff;
    const double m[3][3] = {{kFold.bandBand, kFold.bandLow, 0.0},
                            {kFold.lowBand, kFold.lowLow, 0.0},
                            {c * kFold.avgBand, c * kFold.avgLow, 1.0 - c}};
    const double out[3] = {kFold.avgBand, kFold.avgLow, -1.0};
    double power[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // M^j
    for (int j = 0; j <= kResponseSpan; ++j)
    {
        const double kept[7] = {power[0][0], power[0][1], power[1][0], power[1][1],
                                power[2][0], power[2][1], power[2][2]};
        for (int e = 0; e < 7; ++e)
            response_.state[j][e] = static_cast<float>(kept[e]);
        if (j == kResponseSpan) break;
        for (int e = 0; e < 3; ++e)
            response_.output[e][j] = static_cast<float>(
                out[0] * power[0][e] + out[1] * power[1][e] + out[2] * power[2][e]);
        double next[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                next[row][col] = m[row][0] * power[0][col] + m[row][1] * power[1][col] +
                                 m[row][2] * power[2][col];
        std::memcpy(power, next, sizeof power);
    }
    response_.coeff = coeff;
}

void Downsample_c::decimatePair(Downsample_c& a, const Pass& pa, Downsample_c& b, const Pass& pb,
                                int n)
{
    const bool alone = &a == &b;
    const bool sameA = a.sameChannels(pa, n);
    const bool sameB = alone ? sameA : b.sameChannels(pb, n);
    if (sameA || sameB)
    {
        // Channels of the same bits take the lanes one decimator at a time,
        // and one whose input and state are another's takes its result: what
        // it would have computed itself, bit for bit.
        const bool copy = !alone && sameA && sameB && b.sameAs(a, pb, pa, n);
        if (sameA)
            a.decimateSame(pa, n);
        else
            decimatePair(a, pa, a, pa, n);
        if (alone) return;
        if (copy)
        {
            std::memcpy(pb.outL, pa.outL, sizeof(float) * static_cast<size_t>(n));
            std::memcpy(pb.outR, pa.outL, sizeof(float) * static_cast<size_t>(n));
            b.left_ = b.right_ = a.left_;
        }
        else if (sameB)
            b.decimateSame(pb, n);
        else
            decimatePair(b, pb, b, pb, n);
        return;
    }
    // One lane per channel.
    const float ca = a.dcCoeff_.load(std::memory_order_relaxed);
    const float cb = b.dcCoeff_.load(std::memory_order_relaxed);
    const float* in[4] = {pa.inL, pa.inR, pb.inL, pb.inR};
    float* out[4] = {pa.outL, pa.outR, pb.outL, pb.outR};
    LaneState s{make4(a.left_.band, a.right_.band, b.left_.band, b.right_.band),
                make4(a.left_.low, a.right_.low, b.left_.low, b.right_.low),
                make4(a.left_.dc, a.right_.dc, b.left_.dc, b.right_.dc)};
    runLanes(in, out, s, make4(ca, ca, cb, cb), n);
    float v[3][4];
    store4(v[0], s.band);
    store4(v[1], s.low);
    store4(v[2], s.dc);
    Channel* channels[4] = {&a.left_, &a.right_, &b.left_, &b.right_};
    for (int c = 0; c < 4; ++c)
        *channels[c] = Channel{v[0][c], v[1][c], v[2][c]};
}
