// FilterSV3_c: parameters, coefficient work, lifecycle and the per-type
// sample loops of the mono, stereo and modulated paths.
#include "import/FilterSV3_c.h"

#include "effects/EffectMath.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>

namespace
{
// Filters one voice with state-variable sections whose high, band and low outputs are combined
// according to the type. renderEffect chooses the modulated, stereo or mono path; the path opens
// its buffers and hands a pair of callbacks to runTicks, which calls controlTick once per eight
// samples and then the sample callback. Smoothed cutoff, level and section states persist between
// blocks, while the loops work on local copies of the sections and write them back at the end. A
// non-legato note start clears the sections and arms a jump of the smoothed cutoff to the stream's
// first value.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kSixthPi = 0.5235987755982988;

using Stage = FilterSV3_c::Stage;
using Channel = FilterSV3_c::Channel;

// One section: high, band, low in that order; the low value optionally held
// within +-limit (and kept so).
inline void runStage(Stage& s, double u, double coefficient, double damping, double gain,
                     double limit)
{
    // The order matters: high uses the old band and low, band then takes the new high, and low
    // takes the new band. Reordering these updates changes the response and the stability of the
    // section.
    s.high = (u - s.low - damping * s.band) * gain;
    s.band += coefficient * s.high;
    s.low += coefficient * s.band;
    // The clamped value is stored, so the limit also bounds what the next sample feeds back. A
    // limit of 0 switches it off.
    if (limit > 0.0) s.low = std::clamp(s.low, -limit, limit);
}

// One sample of types 1..8 on one channel; gain is the highpass factor of
// the first stage (1 for the other types).
template <int kType>
inline double filterSample(Channel& ch, float x, double coefficient, double damping, double gain)
{
    constexpr bool kPlainInput = kType == FilterSV3_c::kLp12 || kType == FilterSV3_c::kBr12;
    // The types scaled by 0.7 here return their result times 1.42, which brings the overall factor
    // back to about 0.994. The plain ones skip both and get the wider limit of 1.
    const double u = kPlainInput ? static_cast<double>(x) : static_cast<double>(0.7f * x);
    const double limit = kPlainInput ? 1.0 : 0.75;
    const bool highGain = kType == FilterSV3_c::kHp12 || kType == FilterSV3_c::kHp24;
    runStage(ch.first, u, coefficient, damping, highGain ? gain : 1.0, limit);
    const Stage& a = ch.first;
    if constexpr (kType == FilterSV3_c::kLp12)
        return a.low;
    else if constexpr (kType == FilterSV3_c::kLp24)
    {
        runStage(ch.second, static_cast<float>(a.low), coefficient, 1.0, 1.0, 1.0);
        return 1.42 * ch.second.low;
    }
    else if constexpr (kType == FilterSV3_c::kHp12)
        return 1.42 * a.high;
    else if constexpr (kType == FilterSV3_c::kHp24)
    {
        // Second stages use a fixed damping of 1, so the resonance comes from the first stage
        // alone; here the low value is also left unlimited.
        runStage(ch.second, a.high, coefficient, 1.0, 1.0, 0.0);
        return 1.42 * ch.second.high;
    }
    else if constexpr (kType == FilterSV3_c::kBp12)
        return 1.42 * a.band;
    else if constexpr (kType == FilterSV3_c::kBp24)
    {
        runStage(ch.second, a.band, coefficient, 1.0, 1.0, 0.0);
        return 1.42 * ch.second.band;
    }
    else if constexpr (kType == FilterSV3_c::kBr12)
        return a.low + a.high;
    else
    {
        runStage(ch.second, a.high + a.low, coefficient, 1.0, 1.0, 1.0);
        return 1.42 * (ch.second.high + ch.second.low);
    }
}

// The two LP2+ stages of one sub-step; returns the second stage's low.
inline double lp2PlusStep(Channel& ch, float x, double b1, double b2, double damping)
{
    runStage(ch.first, x, b1, damping, 1.0, 1.0);
    runStage(ch.second, static_cast<float>(ch.first.low), b2, 1.0, 1.0, 0.0);
    return ch.second.low;
}

// The audio-rate coefficient of the modulated paths.
inline double modulatedCoefficient(float m, float e)
{
    // The cube stands in for an exponential pitch curve: m = 0 leaves e unchanged, m = 1
    // multiplies it by about 6.02 and m = -1 by about 0.006, before the clamp.
    const double s = 1.0 + 0.819 * static_cast<double>(m);
    return std::clamp(s * s * s * static_cast<double>(e), static_cast<double>(0.0001f), 1.0);
}
} // namespace

struct FilterSV3_c::Tick
{
    double f; // (2 - e) e
    double q; // damping
};

FilterSV3_c::FilterSV3_c()
{
    initialised_ = false;
}

void FilterSV3_c::attach(Synth* synth, const float* cutoff, const float* resonance,
                         const float* level, const float* pan)
{
    Part_c::attach(moduleHostOf(synth), nullptr);
    bindStreams(cutoff, resonance, level, pan);
}

void FilterSV3_c::notify(int kind, int, int)
{
    const Parameter_c* row = getCurrentRow();
    if (kind == kNotifyChange || !row) return;
    const float c = trackedCutoff(row, kCutoff, kCutKeyF, 5e-5f);
    cutoffFraction_ = c;
    // Equals 1 + log2(c) / 8, so c = 0.25 gives 0.75.
    cutoffBase_ = 1.0f - std::log(1.0f / c) * 0.18033688f;
    resonanceBase_ = row[kResonance].getScaled() * 0.01f;
    // The render paths read this cached type rather than the row, so a changed type takes effect
    // only through this method.
    type_ = row[kType].getValue();
}

void FilterSV3_c::activate()
{
    active_ = streamsBound() && getSampleRate() > kActiveAboveHz;
}

void FilterSV3_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "OffOn", 1),
        pd::enumeration(kType, "Type ", "", 1, 9, 4, 1, "LP12LP24HP12HP24BP12BP24BR12BR24LP2+"),
        pd::numeric(kCutoff, "Cutoff", "", 4.0f, 40, 20000, 0, 20000),
        pd::numeric(kResonance, "Resonance", "", 0.0f, 0, 100, 0, 0),
        pd::numeric(kRoutBal, "RoutBal", "", 0.0f, -100, 100, 2, 0),
        pd::numeric(kCutKeyF, "Cut KeyF", "", 0.0f, 0, 100, 2, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

uint32_t FilterSV3_c::getTypeId() const
{
    return makeTypeCode("VFS0");
}

void FilterSV3_c::startNote(int row, Note_c note, int legato)
{
    VariatorTone_c::startNote(row, note, legato);
    if (!getCurrentRow()) return;
    // A legato note drops any pending jump, so the smoothed cutoff glides on from where it is.
    initialised_ = false;
    if (legato) return;
    left_ = Channel();
    right_ = Channel();
    level_ = 0.0f;
    panState_ = 1.0f;
    m_ = 1.0f;
    previousB1_ = 0.7071067811865476;
    previousB2_ = 0.25881904510252074;
    // Here the flag means that the next rendered block has to load the smoothed cutoff;
    // renderEffect clears it once that is done.
    initialised_ = true;
}

double FilterSV3_c::fastSine(double t)
{
    constexpr double kPi = 3.141592653589793;
    // A cubic fit for the first quarter wave, giving about 0.9999 at half pi. The branches below
    // fold the other quarters onto it; the angle is not wrapped, so it has to lie between 0 and
    // two pi.
    auto s = [](double u) { return 0.964693 * u - 0.133 * u * u * u; };
    if (t <= kHalfPi) return s(t);
    if (t <= kPi) return s(kPi - t);
    if (t <= 3.0 * kHalfPi) return -s(t - kPi);
    return -s(2.0 * kPi - t);
}

FilterSV3_c::Tick FilterSV3_c::controlTick(int tick)
{
    const float r = std::clamp(0.9f * resonance_[tick], 0.0f, 0.9f);
    // This is (1 - r)^2, so damping shrinks quickly with resonance: a stream value of 0.5 gives r
    // = 0.45 and 0.3025, and full resonance gives about 0.01.
    damping_ = 1.0f - (2.0f - r) * r;
    levelIncrement_ = (levelIn_[tick] - level_) * 0.125f;
    // Advances the smoothing by one step, so it has to run exactly once per tick and in tick
    // order.
    e_ = cutoffCurve(cutoff_[tick]) * smoothing_ + 0.8f * e_;
    const double e = e_;
    return {(2.0 - e) * e, damping_};
}

void FilterSV3_c::renderEffect(int n)
{
    if (!isActive()) return;
    if (!beginBlock())
    {
        endBlock();
        return;
    }
    if (isInitialised())
    {
        // Without this jump a new note would sweep in from the cutoff left by the previous one.
        e_ = cutoffCurve(cutoff_[0]);
        initialised_ = false;
    }
    InBuffer2_c* in = inputBus();
    bool done;
    if (modeWord_ != 0)
        done = renderModulatedPath(n);
    else if (in && in->isStereo())
        done = renderStereoPath(n);
    else
        done = renderMonoPath(n);
    if (done)
    {
        InBuffer2_c* out = outputBus();
        // Repeats the choice of path made above, since the write has to be closed the way it was
        // opened. A change to one test needs the same change in the other.
        if (modeWord_ == 0 && in && in->isStereo())
            out->endStereoWrite();
        else
            out->endMonoWrite();
    }
    endBlock();
}

// ------------------------------------------------------------------ paths

bool FilterSV3_c::renderMonoPath(int n)
{
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    float* x = nullptr;
    float* y = nullptr;
    // The buffers are asked for in turn and the first failure stops the chain. Returning false
    // keeps the caller from closing a write that was not completed.
    if (!in || !out || !in->getMonoRead(&x, false) || !out->getMonoWrite(&y, false)) return false;
    // This type has its own loop with three sub-steps per sample; the others are turned from a
    // run-time value into a template argument, so the sample loop carries no type switch.
    if (type_ == kLp2Plus)
        renderLp2PlusMono(n, x, y);
    else
        forType<kLp12, kBr24>(type_, [&](auto t) { renderMono<decltype(t)::value>(n, x, y); });
    return true;
}

bool FilterSV3_c::renderStereoPath(int n)
{
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    float *xl = nullptr, *xr = nullptr, *yl = nullptr, *yr = nullptr;
    if (!in || !out || !in->getStereoRead(&xl, &xr) || !out->getStereoWrite(&yl, &yr)) return false;
    forType<kLp12, kBr24>(type_,
                          [&](auto t) { renderStereo<decltype(t)::value>(n, xl, xr, yl, yr); });
    return true;
}

bool FilterSV3_c::renderModulatedPath(int n)
{
    InBuffer2_c* in = inputBus();
    // The second main buffer supplies the audio-rate modulation signal.
    InBuffer2_c* second = getMainBuffer(false);
    InBuffer2_c* out = outputBus();
    float *x = nullptr, *v = nullptr, *y = nullptr;
    if (!in || !second || !out || !in->getMonoRead(&x, false) || !second->getMonoRead(&v, false) ||
        !out->getMonoWrite(&y, false))
        return false;
    if (type_ == kLp2Plus)
        renderLp2PlusModulated(n, x, v, y);
    else
        forType<kLp12, kBr24>(type_,
                              [&](auto t) { renderModulated<decltype(t)::value>(n, x, v, y); });
    return true;
}

// ------------------------------------------------------------------ loops

// The tick loop of every path: the level ramp runs per sample from level_,
// which controlTick reads at each tick's start.
template <class PerTick, class PerSample>
void FilterSV3_c::runTicks(int n, PerTick&& perTick, PerSample&& perSample)
{
    float level = level_;
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        // controlTick derives the ramp from the member, so the running level is stored first.
        // After a short last tick the ramp is incomplete, and the next block continues from the
        // level reached.
        level_ = level;
        perTick(controlTick(tick));
        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            level += levelIncrement_;
            perSample(i, level);
        }
    }
    level_ = level;
}

template <int kType> void FilterSV3_c::renderMono(int n, const float* x, float* y)
{
    Channel ch = left_;
    Tick t{};
    double gain = 0.0;
    runTicks(
        n,
        [&](const Tick& tick)
        {
            t = tick;
            // Only the highpass types use this factor, which trims their high output as the cutoff
            // opens: f = 0.75 gives 0.625.
            gain = 1.0 - t.f * 0.5;
        },
        [&](int i, float level)
        { y[i] += static_cast<float>(filterSample<kType>(ch, x[i], t.f, t.q, gain) * level); });
    left_ = ch;
}

template <int kType>
void FilterSV3_c::renderStereo(int n, const float* xl, const float* xr, float* yl, float* yr)
{
    Channel l = left_, r = right_;
    // Read once per block. The two channel gains always add up to 2: s = 1 leaves both at unity,
    // and s = 0 gives 2 on the left and silence on the right.
    const float s = panState_;
    Tick t{};
    double gain = 0.0;
    runTicks(
        n,
        [&](const Tick& tick)
        {
            t = tick;
            gain = 1.0 - t.f * 0.5;
        },
        [&](int i, float level)
        {
            const double a = filterSample<kType>(l, xl[i], t.f, t.q, gain);
            const double b = filterSample<kType>(r, xr[i], t.f, t.q, gain);
            yl[i] += static_cast<float>((2.0f - s) * level * a);
            yr[i] += static_cast<float>(s * level * b);
        });
    left_ = l;
    right_ = r;
}

template <int kType>
void FilterSV3_c::renderModulated(int n, const float* x, const float* v, float* y)
{
    Channel ch = left_;
    float m = m_;
    Tick t{};
    float e = 0.0f;
    runTicks(
        n,
        [&](const Tick& tick)
        {
            t = tick;
            e = e_;
        },
        [&](int i, float level)
        {
            double gain = 1.0;
            double sum = 0.0;
            for (int sub = 0; sub < 2; ++sub)
            {
                // Smooths the modulation in each sub-step, so after both, 0.5625 of the old value
                // remains.
                m = 0.25f * v[i] + 0.75f * m;
                const double d = modulatedCoefficient(m, e);
                // Halved because the section runs twice per sample; the two results are averaged
                // below. With d = 1 the coefficient is 0.5.
                const double coefficient = (2.0 - d) * d * 0.5;
                // Set in the first sub-step and reused in the second, although the coefficient
                // itself is computed anew.
                if (sub == 0) gain = 1.0 - coefficient * 0.5;
                sum += filterSample<kType>(ch, x[i], coefficient, t.q, gain);
            }
            y[i] += static_cast<float>(sum * 0.5 * level);
        });
    m_ = m;
    left_ = ch;
}

void FilterSV3_c::renderLp2PlusMono(int n, const float* x, float* y)
{
    Channel ch = left_;
    double q = 0.0, b1 = 0.0, b2 = 0.0;
    runTicks(
        n,
        [&](const Tick& t)
        {
            // Stretches the resonance range slightly past zero damping: 1 stays 1, but 0.01
            // becomes about -0.02. The first stage can then sustain itself, with its low value
            // held within 1 by the limit in lp2PlusStep.
            q = 1.0 - (1.0 - t.q) * 1.03;
            const double e = e_;
            // Takes the smoothed cutoff itself, not the tick's f. The inner factor bends the curve
            // downwards below full cutoff: e = 1 reaches half pi, while e = 0.5 gives only a sixth
            // of pi.
            b1 = fastSine((1.0 - (1.0 - e) * 0.6666666) * e * kHalfPi);
            b2 = fastSine(e * kSixthPi);
        },
        [&](int i, float level)
        {
            double sum = 0.0;
            // The same input sample is run through both stages three times, and the mean of the
            // three results is the output.
            for (int sub = 0; sub < 3; ++sub)
                sum += lp2PlusStep(ch, x[i], b1, b2, q);
            y[i] += static_cast<float>(sum * 0.3333333f * level);
        });
    left_ = ch;
}

void FilterSV3_c::renderLp2PlusModulated(int n, const float* x, const float* v, float* y)
{
    Channel ch = left_;
    float m = m_;
    double q = 0.0;
    float e = 0.0f;
    runTicks(
        n,
        [&](const Tick& t)
        {
            q = 1.0 - (1.0 - t.q) * 1.03;
            e = e_;
        },
        [&](int i, float level)
        {
            double sum = 0.0;
            for (int sub = 0; sub < 3; ++sub)
            {
                // Three sub-steps leave about 0.551 of the old value per sample, close to the
                // 0.5625 of the two-step loop.
                m = 0.82f * m + 0.18f * v[i];
                // Both stage coefficients follow the modulation in every sub-step, while damping
                // and e change only at ticks.
                const double d = modulatedCoefficient(m, e);
                const double b1 = fastSine((1.0 - (1.0 - d) * 0.6666666) * d * kHalfPi);
                const double b2 = fastSine(d * kSixthPi);
                sum += lp2PlusStep(ch, x[i], b1, b2, q);
            }
            y[i] += static_cast<float>(sum * 0.333f * level);
        });
    m_ = m;
    left_ = ch;
}
