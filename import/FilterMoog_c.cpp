// FilterMoog_c: parameters, note start and the four filter loops.
#include "import/FilterMoog_c.h"

#include "effects/EffectMath.h"
#include "instrument/DspMath.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Filters one voice's mono input with the loop chosen by the type parameter and adds the result to
// the output bus. renderEffect opens the output, picks the loop and closes the write; the loop
// itself fetches the input. Each loop works in ticks of eight samples, taking fresh coefficients
// from the control streams at the start of a tick and ramping the level within it. The stage array
// is shared by the filter types, each with its own layout, so a loop has to load and store it in
// the same order.
constexpr int kRingMask = FilterMoog_c::kRingSize - 1;

// About 2^x: the fourth power of a cubic fit of 2^(x/4), in single precision.
inline float pow2Band(float x)
{
    // At x = 0 the result is exactly 1. At the ends used by renderBand, -4 and 4, it is about
    // 0.062 and 15.9, so the coefficient scaled by 0.0625 stays just under 1 without a clamp.
    const float p =
        ((0.000837907344980747f * x + 0.0155045803798573f) * x + 0.173804692740267f) * x + 1.0f;
    const float p2 = p * p;
    return p2 * p2;
}

inline double softClipCubic(double y)
{
    // Nearly linear for small values and bending with size: 1 becomes about 0.833, and the curve
    // peaks near 0.943 at an input of about 1.414.
    return y - y * y * y * 0.166666;
}
} // namespace

FilterMoog_c::FilterMoog_c() = default;

void FilterMoog_c::attach(const float* cutoff, const float* resonance, const float* level,
                          const float* pan)
{
    bindStreams(cutoff, resonance, level, pan);
}

void FilterMoog_c::setSampleRate(float rateHz)
{
    if (!(rateHz > 0.0f)) return;
    // Scales the cutoff coefficient down at higher rates so that the pitch holds: 96000 Hz gives
    // about 0.459. Rates below 44100 Hz stay at 1.
    rateFactor_ = std::clamp(44100.0f / rateHz, 0.1f, 1.0f);
    ringScale_ = rateHz * 0.0000125f;
    VariatorTone_c::setSampleRate(rateHz);
}

void FilterMoog_c::activate()
{
    active_ = streamsBound() && getSampleRate() > kActiveAboveHz;
}

void FilterMoog_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "OffOn", 1),
        pd::enumeration(kType, "Type ", "", -1, 2, 6, 1, "LP 12 LP 24 BP 24 HP 12 "),
        pd::numeric(kCutoff, "Cutoff", "Hz", 4.0f, 40, 20000, 0, 20000),
        pd::numeric(kResonance, "Resonance", "%", 0.0f, 0, 100, 0, 0),
        pd::numeric(kRoutBal, "RoutBal", "%", 0.0f, -100, 100, 2, 0),
        pd::numeric(kCutKeyF, "Cut KeyF", "%", 0.0f, 0, 100, 2, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

uint32_t FilterMoog_c::getTypeId() const
{
    return makeTypeCode("VF01");
}

float FilterMoog_c::getModBase(int index) const
{
    const Parameter_c* row = getCurrentRow();
    if (!row) return 0.0f;
    switch (index)
    {
    case 0:
    {
        // The factor is 1 / (8 ln 2), so each octave costs one eighth: a quarter of the reference
        // frequency gives 0.75.
        return std::log(trackedCutoff(row, kCutoff, kCutKeyF, 0.00005f)) * 0.18033688f + 1.0f;
    }
    case 1:
        return row[kResonance].getScaled() * 0.01f;
    case 2:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void FilterMoog_c::startNote(int row, Note_c note, int legato)
{
    VariatorTone_c::startNote(row, note, legato);
    // A legato note keeps the ring, the stages and the level, so the sound carries on without a
    // break.
    if (!getCurrentRow() || legato) return;
    std::fill(std::begin(ring_), std::end(ring_), 0.0f);
    ringWrite_ = 0;
    std::fill(std::begin(z_), std::end(z_), 0.0f);
    panState_ = 1.0f;
    level_ = 0.0f;
}

void FilterMoog_c::renderEffect(int n)
{
    const Parameter_c* row = getCurrentRow();
    if (!row) return;
    InBuffer2_c* out = outputBus();
    float* y = nullptr;
    if (!out || !out->getMonoWrite(&y, false))
    {
        endBlock();
        return;
    }
    if (!row[kOnOff].isOn())
        renderBypass(n, y);
    else
        switch (row[kType].getValue())
        {
        case kLp12:
            renderLadder<true>(n, y);
            break;
        case kLp24:
            renderLadder<false>(n, y);
            break;
        case kBp24:
            renderBand(n, y);
            break;
        case kHp12:
            renderHighpass(n, y);
            break;
        default:
            break;
        }
    out->endMonoWrite();
}

const float* FilterMoog_c::input()
{
    // An inactive filter yields null without ending the block, while a missing or unreadable input
    // ends it. Either way the loops return at once and leave their state as it was.
    if (!isActive()) return nullptr;
    InBuffer2_c* in = inputBus();
    float* x = nullptr;
    if (!in || !in->getMonoRead(&x, false))
    {
        endBlock();
        return nullptr;
    }
    return x;
}

template <bool kTwelve> void FilterMoog_c::renderLadder(int n, float* out)
{
    const float* x = input();
    if (!x) return;
    // The first four slots hold the stage outputs, the last four the previous input of each stage.
    // The work runs in double and is stored as float between blocks.
    double y1 = z_[0], y2 = z_[1], y3 = z_[2], y4 = z_[3];
    double x0Old = z_[4], y1Old = z_[5], y2Old = z_[6], y3Old = z_[7];
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        const double c = std::clamp(cutoff_[tick], 0.000001f, 1.0f);
        const double g = std::clamp(fastExp2x4(2.0 * c - 1.0) * 0.0625 * rateFactor_, 0.0004, 1.0);
        g_ = static_cast<float>(g);
        r_ = std::clamp(resonance_[tick], 0.000001f, 0.96f);
        levelTarget_ = levelIn_[tick] * 8.0f;
        rampLevel(levelTarget_);
        // Together with the next line this fixes each stage's gain at DC to 2a / (1 + w) = 1,
        // before clipping. At g = 0.0625, w is -0.78125 and a is 0.109375.
        const double w = 3.6 * g - 1.6 * g * g - 1.0;
        const double a = (w + 1.0) * 0.5;
        const float gSquared = g_ * g_;
        // Lower cutoffs need more feedback for the same resonance: the factor is 0.75 at g = 1 and
        // about 3.16 at g = 0.0625.
        const double feedback = (0.75f - std::log10(gSquared)) * r_;
        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            level_ += levelIncrement_;
            // The input is scaled by an eighth to keep it in the gentle part of the clipper, and
            // the level target's factor of 8 restores it. The feedback uses the previous sample's
            // y4.
            const double x0 = 0.125 * x[i] - feedback * y4;
            y1 = (x0 + x0Old) * a - w * y1;
            y2 = (y1 + y1Old) * a - w * y2;
            // All four stages run even when the second is the output, because the feedback is
            // taken from the fourth.
            if constexpr (kTwelve) y2 = softClipCubic(y2);
            y3 = (y2 + y2Old) * a - w * y3;
            y4 = softClipCubic((y3 + y3Old) * a - w * y4);
            out[i] += level_ * static_cast<float>(kTwelve ? y2 : y4);
            x0Old = x0;
            y1Old = y1;
            y2Old = y2;
            y3Old = y3;
        }
    }
    const double state[8] = {y1, y2, y3, y4, x0Old, y1Old, y2Old, y3Old};
    for (int k = 0; k < 8; ++k)
        z_[k] = static_cast<float>(state[k]);
}

void FilterMoog_c::renderBand(int n, float* out)
{
    const float* x = input();
    if (!x) return;
    float z1 = z_[0], z2 = z_[1], z3 = z_[2], z4 = z_[3], z5 = z_[4], z6 = z_[5], z7 = z_[6],
          z8 = z_[7];
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        const float c = std::clamp(cutoff_[tick], 0.000001f, 1.0f);
        const float g = pow2Band(8.0f * c - 4.0f) * 0.0625f;
        g_ = g;
        // Lowers the level as the cutoff opens: the gain is about 14.3 at g = 0.0625 and falls to
        // roughly 0.18 near the top.
        const float damp = 1.0f - 0.9f * g;
        levelTarget_ = damp * damp * 16.0f * levelIn_[tick];
        rampLevel(levelTarget_);
        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            level_ += levelIncrement_;
            z1 += (x[i] - z1) * g;
            z2 += (z1 - z2) * g;
            z3 += (z2 - z3) * g;
            z4 += (z3 - z4) * g;
            // Subtracting z5 and z6 makes two highpass stages out of the lowpassed signal, and z7
            // below adds a third. Both differences are taken before these states are updated; z8
            // then smooths the result.
            const float u = z4 - z5 - z6;
            const float v = u - z7;
            z5 += (z4 - z5) * g;
            z6 += u * g;
            z8 += (v - z8) * g;
            z7 += v * g;
            out[i] += level_ * z8;
        }
    }
    const float state[8] = {z1, z2, z3, z4, z5, z6, z7, z8};
    std::memcpy(z_, state, sizeof z_);
}

void FilterMoog_c::renderHighpass(int n, float* out)
{
    const float* x = input();
    if (!x) return;
    float z5 = z_[4], z6 = z_[5];
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        const float c = std::clamp(cutoff_[tick], 0.000001f, 1.0f);
        float g = static_cast<float>(fastPow2(10.0 * c - 5.0) * 0.03125);
        r_ = std::clamp(std::clamp(resonance_[tick], 0.000001f, 1.0f), 0.0f, 1.0f);
        g = std::clamp(g * rateFactor_, 0.002f, 1.0f);
        g_ = g;
        // The delay shortens as the cutoff rises. At 44100 Hz, g = 0.002 gives about 277.2
        // samples, so slots 277 and 278 behind the write are blended with fraction 0.175.
        const float d = ringScale_ / g + 1.55f;
        const int m = std::clamp(static_cast<int>(d), 1, kRingSize - 1);
        ringFraction_ = d - static_cast<float>(m);
        // The mask also wraps negative positions back into the ring.
        ringRead1_ = (ringWrite_ - m) & kRingMask;
        ringRead2_ = (ringWrite_ - m - 1) & kRingMask;
        levelTarget_ = levelIn_[tick] * 0.5f;
        rampLevel(levelTarget_);
        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            level_ += levelIncrement_;
            const float tap =
                ((1.0f - ringFraction_) * ring_[ringRead1_] + ringFraction_ * ring_[ringRead2_]) *
                r_;
            const float a = tap + x[i] - z5;
            const float b = a - z6;
            z5 += g * a;
            z6 += g * b;
            out[i] += level_ * b;
            // Bounds the feedback: the curve reaches its largest magnitude of 1 at b = 2 or -2, so
            // no ring value exceeds 1 however loud b gets.
            lastRing_ = b / (0.25f * b * b + 1.0f);
            ring_[ringWrite_] = lastRing_;
            ringWrite_ = (ringWrite_ + 1) & kRingMask;
            ringRead1_ = (ringRead1_ + 1) & kRingMask;
            ringRead2_ = (ringRead2_ + 1) & kRingMask;
        }
    }
    z_[4] = z5;
    z_[5] = z6;
}

void FilterMoog_c::renderBypass(int n, float* out)
{
    const float* x = input();
    if (!x) return;
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        // The level still ramps here, so a changing level stream does not step; the stage and ring
        // state is left alone.
        levelTarget_ = levelIn_[tick];
        rampLevel(levelTarget_);
        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            level_ += levelIncrement_;
            out[i] += level_ * x[i];
        }
    }
}
