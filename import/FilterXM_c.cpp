// FilterXM_c: parameters, note start and the filter loops of both modes.
#include "import/FilterXM_c.h"

#include "effects/EffectMath.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>

// Modulated mode derives a new set for each control tick, fixed mode one set per block. Only the
// highpass branches of filterSample read e and gain.
struct FilterXM_c::Coefficients
{
    double a;    // one-pole coefficient (the highpass types: a')
    double k;    // resonance gain R(r)
    double e;    // highpass feedback scale
    double gain; // highpass output gain
};

FilterXM_c::FilterXM_c() = default;

void FilterXM_c::attach(Synth* synth, const float* cutoff, const float* resonance,
                        const float* level, const float* pan)
{
    Part_c::attach(moduleHostOf(synth), nullptr);
    modulated_ = cutoff != nullptr;
    bindStreams(cutoff, resonance, level, pan);
}

void FilterXM_c::notify(int kind, int, int)
{
    const Parameter_c* row = getCurrentRow();
    if (kind == kNotifyChange || !row) return;
    // The factor is 1 / 22000, so a cutoff of 2200 gives 0.1 before key follow.
    cutoffFraction_ = trackedCutoff(row, kCutoff, kCutKeyF, 4.54545e-5f);
    resonanceBase_ = row[kResonance].getScaled() * 0.01f;
    // 0.1442695 is 1 / (10 ln 2), which turns the natural logarithm into octaves over ten: a
    // fraction of 0.1 gives about 0.668.
    cutoffBase_ = std::log(cutoffFraction_) * 0.1442695f + 1.0f;
    type_ = row[kType].getValue();
    slope_ = row[kSlope].getScaled();
}

void FilterXM_c::activate()
{
    // Fixed mode reads no streams, so only modulated mode has to wait for them. The mode comes
    // from attach, which therefore has to run first.
    const bool streams = !modulated_ || streamsBound();
    active_ = streams && getSampleRate() > kActiveAboveHz;
}

void FilterXM_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "OffOn", 1),
        pd::enumeration(kType, "Type ", "", 1, 7, 4, 1, "LP12LP24HP12HP24BP12BP24FLAT"),
        pd::numeric(kCutoff, "Cutoff", "", 4.0f, 25, 22000, 0, 22000),
        pd::numeric(kResonance, "Resonance", "", 0.0f, 0, 100, 0, 0),
        pd::numeric(kCutKeyF, "Cut KeyF", "", 0.0f, 0, 100, 2, 0),
        pd::numeric(kSlope, "Slope", "", 4.0f, 0, 100, 2, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

uint32_t FilterXM_c::getTypeId() const
{
    return makeTypeCode("VXM0");
}

void FilterXM_c::startNote(int row, Note_c note, int legato)
{
    VariatorTone_c::startNote(row, note, legato);
    // A legato note keeps the level, the smoothed cutoff and the filter memory, so the sound runs
    // on without a jump. A new note starts from level 0 and ramps up over its first tick.
    if (!legato)
    {
        level_ = 0.0f;
        panState_ = 1.0f;
        // Starting the smoother at the stream's first value keeps the cutoff from gliding in from
        // the previous note's.
        if (modulated_ && cutoff_) o_ = cutoffCurve(cutoff_[0]);
        fb_ = s1_ = s2_ = s3_ = s4_ = 0.0;
    }
    // With no level stream there is nothing to ramp the level, so it is set to 1 here, for legato
    // notes too.
    if (!modulated_)
    {
        level_ = 1.0f;
        panState_ = 1.0f;
    }
}

float FilterXM_c::resonanceCurve(float r)
{
    r = std::clamp(r, 0.0f, 1.0f);
    // Both pieces give 2 at r = 0.25, so the curve has no step there. From there r = 0.5 gives
    // about 2.52 and r = 1 about 6.67.
    if (r < 0.25f) return 8.0f * r;
    const float d = r - 0.25f;
    return d * d * 8.3f + 2.0f;
}

double FilterXM_c::saturate(double h)
{
    // The divisor never falls below 1.1. The curve compresses but has no ceiling: h = 1 gives 0.77
    // and h = 10 about 2.39.
    const double h2 = h * h;
    return (std::fabs(h) + 0.6 * h2 + 3.3) * h * 0.33 / (h2 + 1.1);
}

// s = s x (s mod 7), wrapping at 32 bits, remainders keeping the sign of s;
// the value is s mod 1000. From the seed it falls silent after four draws.
int32_t FilterXM_c::nextJitter()
{
    const int32_t s = jitter_;
    // The product is formed unsigned because signed overflow is undefined in C++. A negative
    // remainder still yields the right low 32 bits.
    jitter_ = static_cast<int32_t>(static_cast<uint32_t>(s) * static_cast<uint32_t>(s % 7));
    return jitter_ % 1000;
}

FilterXM_c::Coefficients FilterXM_c::controlTick(int tick)
{
    r_ = std::clamp(resonance_[tick], 0.0f, 1.0f);
    const double k = resonanceCurve(r_);
    const float c = std::clamp(cutoff_[tick], 0.0f, 0.93f);
    const int32_t j = nextJitter();
    // The smoother keeps 0.8 of its last value on each call, so controlTick must run exactly once
    // per tick.
    o_ = static_cast<float>(fastPow2(10.0 * static_cast<double>(c) - 5.0)) * 0.05249999836087227f *
             smoothing_ +
         0.8f * o_;
    // The coefficient is 1 - (1 - o)^2, so o = 0.1 gives 0.19 before jitter, which shifts it by
    // less than 10 percent. The clamp then keeps it above 0 and at most 1, where a one-pole stage
    // cannot overshoot.
    const float open = 1.0f - o_;
    const float a =
        std::clamp((1.0f - open * open) * (1.0f + static_cast<float>(j) * 0.0001f), 0.00001f, 1.0f);
    levelTarget_ = levelIn_[tick];
    // One eighth of the remaining distance per sample reaches the target at the end of a full
    // tick. Measuring from the current level each time stops rounding errors from adding up.
    levelIncrement_ = (levelTarget_ - level_) * 0.125f;
    Coefficients out{a, k, 1.0, 1.0};
    if (type_ == kHp12 || type_ == kHp24)
    {
        // The highpass coefficient never falls below 0.02. With ah = 0.5 and r = 0.5, e is 0.9 and
        // the 12 dB gain is 0.85 x 0.7 = 0.595.
        const float ah = 0.98f * a + 0.02f;
        out.a = ah;
        out.e = 1.0f - 0.4f * ah * ah;
        out.gain = type_ == kHp12 ? (1.0f - 0.3f * ah) * (1.2f - r_)
                                  : (1.0f - 0.5f * r_) * (1.0f - 0.8f * ah);
    }
    return out;
}

template <int kType> double FilterXM_c::filterSample(double x, const Coefficients& c)
{
    const double noise = nextJitter() * 1e-7;
    const double a = c.a;
    if constexpr (kType == kHp12 || kType == kHp24)
    {
        // fb_ still holds the previous sample's feedback here, which gives the loop its one-sample
        // delay.
        const double m = x + noise + fb_ - s1_;
        const double v = s2_ + (m - s2_) * a;
        // The resonance gain is applied after the saturator here, but before it in the lowpass and
        // bandpass branch, so the same k drives the two structures differently.
        fb_ = saturate(c.e * v) * c.k;
        if constexpr (kType == kHp12)
        {
            s1_ += m * a;
            // The output needs the old s2_, so v is stored only afterwards.
            const double y = (m - s2_) * c.gain;
            s2_ = v;
            return y;
        }
        else
        {
            // w and the s3_ update both use the old s2_, and w also the old s3_ and s4_, so the
            // order of these lines matters.
            const double w = m - s2_ - s3_ - s4_;
            s1_ += m * a;
            s3_ += (m - s2_ - s3_) * a;
            s2_ = v;
            s4_ += w * a;
            return w * c.gain;
        }
    }
    else
    {
        const double u = x + noise + fb_;
        // Each stage follows the value its predecessor has just reached in this same sample.
        s1_ += (u - s1_) * a;
        s2_ += (s1_ - s2_) * a;
        fb_ = saturate((s1_ - s2_) * (a + 1.0) * c.k);
        // These two stages lie outside the feedback loop, so the other types can leave them unrun
        // without changing the resonance.
        if constexpr (kType == kLp24 || kType == kBp24)
        {
            s3_ += (s2_ - s3_) * a;
            s4_ += (s3_ - s4_) * a;
        }
        if constexpr (kType == kLp12)
            return s2_;
        else if constexpr (kType == kLp24)
            return s4_;
        else if constexpr (kType == kBp12)
            return s1_ - s2_;
        else if constexpr (kType == kBp24)
            return s3_ - s4_;
        else
            return u;
    }
}

template <int kType> void FilterXM_c::renderModulated(int n, const float* x, float* y)
{
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        const Coefficients c = controlTick(tick);
        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            // The level steps before it is used, so the eighth sample has the full target. If a
            // block ends inside a tick, the next ramp starts from the level reached.
            level_ += levelIncrement_;
            y[i] += static_cast<float>(filterSample<kType>(x[i], c) * level_);
        }
    }
}

template <int kType> void FilterXM_c::renderFixed(int n, const float* x, float* y)
{
    const float r = std::clamp(resonanceBase_, 0.0f, 1.0f);
    const double a = cutoffFraction_;
    // A fraction of 0.25 with no resonance gives e = 0.975 and a gain of 0.925 x 1.2 = 1.11, read
    // by the HP12 loop only.
    const Coefficients c{a, resonanceCurve(r), 1.0 - 0.4 * a * a, (1.0 - 0.3 * a) * (1.2 - r)};
    const float level = level_;
    for (int i = 0; i < n; ++i)
        y[i] += static_cast<float>(filterSample<kType>(x[i], c) * level);
}

void FilterXM_c::renderEffect(int n)
{
    if (!isActive()) return;
    float* x = nullptr;
    float* y = nullptr;
    if (!openMonoBuses(x, y)) return;
    // The type is resolved once per block, so the sample loops carry no type test. Both modes add
    // to the output rather than replace it.
    if (modulated_)
        forType<kLp12, kFlat>(type_, [&](auto t) { renderModulated<decltype(t)::value>(n, x, y); });
    else
        switch (type_)
        {
        case kLp12:
            renderFixed<kLp12>(n, x, y);
            break;
        case kHp12:
            renderFixed<kHp12>(n, x, y);
            break;
        case kBp12:
            renderFixed<kBp12>(n, x, y);
            break;
        default:
            break;
        }
    // This closes the write that openMonoBuses began, and is reached even when a type without a
    // fixed loop has added nothing.
    outputBus()->endMonoWrite();
}
