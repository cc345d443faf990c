// The harmonic oscillator: parameters, note start, control ticks and the
// per-sample oscillator, filter, routing and FM high-pass.
#include "engine/GenVeltrana_c.h"

#include "engine/FloatVectors.h"
#include "engine/OscFilterKernel.h"
#include "engine/OscFilterWideKernel.h"
#include "engine/OscPhaseKernel.h"
#include "engine/OscReadKernel.h"
#include "engine/OscReadWideKernel.h"
#include "engine/OscWide.h"
#include "engine/OutputStageKernel.h"
#include "engine/WaveROMVeltrana_c.h"
#include "engine/WavetableSet_c.h"
#include "instrument/InBuffer2_c.h"
#include "platform/os/Rand15.h"
#include "core/CodedEnuData_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <iterator>
#include <type_traits>

using namespace osc;

namespace
{

// Wide paths (table reads eight samples at a time, output stages of four
// pairs at once) where the processor has 256-bit registers: every lane goes
// through the same operations as in the SSE2 paths (no fused multiply-add),
// so both give the same values to the bit. Chosen once per call, never per
// sample.
#ifdef VELTRANA_WIDE_READS
// Asked once, when the library loads.
const bool wideReadsAtLoad = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<bool> wideReadsAllowed{true};
#endif

// About 2^t for t in -1..1.
inline double cubicExp2(double t)
{
    return ((0.05362607007876781 * t + 0.2480732860777168) * t + 0.695218770961068) * t + 1.0;
}

inline float rampStep(float target, float current, float limit)
{
    return std::clamp((target - current) * (1.0f / 16.0f), -limit, limit);
}

// Equal to the bit (-0 and +0 differ, a NaN equals itself): a value that
// holds its bits gives the same results when worked on again.
inline bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
inline bool sameBits(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

} // namespace

// ------------------------------------------------------------------ render

void GenVeltrana_c::mainLevelTick(int tick)
{
    mainLevelStep_ = (inputs_[kMainLevelInput][tick] - mainLevel_) * (1.0f / 16.0f);
}

[[gnu::always_inline]] inline bool GenVeltrana_c::pairTick(int k, int tick, bool first, Running& r)
{
    Pair& p = pairs_[k];
    const float amplitude = std::clamp(input(k, kInAmplitude, tick), -32.0f, 32.0f);
    p.amplitudeStep = rampStep(amplitude, r.amplitude, 0.02f);
    p.gainStep = rampStep(input(k, kInGain, tick), r.gain, 0.02f);
    p.filterAmplitudeStep = rampStep(input(k, kInFilterAmplitude, tick), r.filterAmplitude, 0.02f);
    p.panStep = rampStep(std::clamp(input(k, kInPan, tick), -1.0f, 1.0f), r.panValue, 0.002f);

    const double t = std::clamp(static_cast<double>(input(k, kInPitch, tick)), -1.0, 1.0);
    const double p2 = cubicExp2(t) * cubicExp2(t);
    const double u = std::max(0.0, p2 * p2 * p.baseIncrement);

    p.spreadVolume =
        std::clamp(0.047f * input(k, kInSpreadVolume, tick) + 0.9f * p.spreadVolume, 0.0f, 0.47f);
    p.stereoWidth = std::clamp(0.1f * input(k, kInStereo, tick) + 0.9f * p.stereoWidth, 0.0f, 1.0f);
    p.detuneRate = input(k, kInSpreadDetune, tick) * 0.0293;

    // Filter: cutoff, resonance, LP+ offset, route balance.
    p.cutoff = 0.9f * p.cutoff +
               0.1f * std::clamp(p.keyVelocityOffset + input(k, kInCutoff, tick), 0.0f, 1.0f);
    const float resonance = std::clamp(input(k, kInResonance, tick), 0.0f, 1.0f);
    const float d = 1.0f - resonance;
    if (p.filterOn)
    {
        const float kc = p.cutoff;
        p.resonanceAmount = (4.0f - 4.4f * kc + 0.6f * kc * kc * kc) * (1.0f - d * d);
        p.lpOffset =
            0.9f * p.lpOffset + 0.05f * std::clamp(input(k, kInLpOffset, tick), -1.0f, 1.0f);
    }
    else
    {
        p.resonanceAmount = 0.0f;
    }
    p.damping = 1.08f * d * d - 0.08f;
    p.balanceStep = std::clamp(
        (input(k, kInRouteBalance, tick) + 1.0f - r.balance) * (1.0f / 16.0f), -0.005f, 0.005f);

    // Pitch position: the note, the pitch input and the filter curve's placement.
    const float m = std::clamp(input(k, kInWaveMix, tick), -1.0f, 1.0f);
    const double target =
        p.basePitchPosition + 48.0 * t + 60.0 - 120.0 * static_cast<double>(p.cutoff);
    if (first)
    {
        r.pitchPosition = target;
        p.weightA = (1.0f - m) * 0.5f;
        r.phaseOffset = input(k, kInPhase, tick);
    }
    p.pitchStep = std::clamp((target - r.pitchPosition) * (1.0 / 16.0), -0.25, 0.25);
    p.weightA = std::clamp(0.8f * p.weightA + 0.1f * (1.0f - m), 0.0f, 1.0f);

    // A new mip level when the increment leaves the current one's bounds;
    // above 1024 the wave object halves it (an octave down, never aliasing).
    double increment = u;
    // The first tick of a call checks as a new selection would, its upper
    // bound excluded: the level stays only where a selection would pick it
    // again, so its tables and their pointers stay too.
    const bool outside = p.mipFresh ? !(increment < p.upperBound) || increment < p.lowerBound
                                    : increment > p.upperBound || increment < p.lowerBound;
    p.mipFresh = false;
    if (outside)
    {
        WaveROMVeltrana_c* wave = waves_[k];
        p.tablesOk = wave && wave->isReady();
        if (p.tablesOk)
            p.levelOffset =
                wave->selectMipLevel(increment, p.upperBound, p.lowerBound, p.stepFactor, p.mask);
        r.lastPitchStep = -999999;
        r.lastPitch = -999999.9;
    }
    p.increment = increment;

    p.symmetry = std::clamp(input(k, kInSymmetry, tick), 0.05f, 1.95f);
    if (p.symmetry != 1.0f)
    {
        p.slopeLow = 1.0f / p.symmetry;
        p.slopeHigh = 1.0f / (2.0f - p.symmetry);
        p.splitPoint = p.symmetry * 1024.0f;
    }
    else
    {
        p.slopeLow = p.slopeHigh = 1.0f;
        p.splitPoint = 1024.0f;
    }
    p.phaseOffsetStep = (input(k, kInPhase, tick) - r.phaseOffset) * (1.0 / 16.0);
    if (r.fmPhase > 2048.0)
        r.fmPhase -= 2048.0;
    else if (r.fmPhase < -2048.0)
        r.fmPhase += 2048.0;
    return !outside;
}

bool GenVeltrana_c::routedPairTick(int k, int tick, bool first, Running& r)
{
    return pairTick(k, tick, first, r);
}

namespace
{

// Every input a pair's tick reads.
constexpr int kTickInputs[] = {
    GenVeltrana_c::kInPitch,           GenVeltrana_c::kInPhase,     GenVeltrana_c::kInAmplitude,
    GenVeltrana_c::kInWaveMix,         GenVeltrana_c::kInSymmetry,  GenVeltrana_c::kInSpreadDetune,
    GenVeltrana_c::kInSpreadVolume,    GenVeltrana_c::kInStereo,    GenVeltrana_c::kInGain,
    GenVeltrana_c::kInCutoff,          GenVeltrana_c::kInResonance, GenVeltrana_c::kInLpOffset,
    GenVeltrana_c::kInFilterAmplitude, GenVeltrana_c::kInPan,       GenVeltrana_c::kInRouteBalance};

} // namespace

void GenVeltrana_c::keepHold(int k, int tick)
{
    static_assert(std::size(kTickInputs) == kTickInputCount);
    Pair& p = pairs_[k];
    const float* const* in = inputs_ + k * kInputsPerPair;
#pragma GCC unroll 16
    for (int i = 0; i < kTickInputCount; ++i)
        p.heldInputs[i] = in[kTickInputs[i]][tick];
    p.heldBaseIncrement = p.baseIncrement;
    p.heldBasePitchPosition = p.basePitchPosition;
    p.heldKeyVelocityOffset = p.keyVelocityOffset;
    p.heldTick = tick;
    p.held = true;
}

template <typename Expected>
bool GenVeltrana_c::ticksHold(int k, int tick, int ticks, Expected expected) const
{
    const float* const* in = inputs_ + k * kInputsPerPair;
    if (tick + 4 <= stride_)
    {
        // Four ticks of a stream in one load, each compared bit for bit.
        Ints4 same = ints4(-1);
#pragma GCC unroll 16
        for (int i = 0; i < kTickInputCount; ++i)
        {
            const Ints4 v = bitsOf(loadFloats4(in[kTickInputs[i]] + tick));
            same = same & equal(v, bitsOf(floats4(expected(i))));
        }
        const int lanes = (1 << ticks) - 1;
        return (laneMask(same) & lanes) == lanes;
    }
    for (int t = 0; t < ticks; ++t)
    {
        const int later = std::min(tick + t, stride_ - 1);
        for (int i = 0; i < kTickInputCount; ++i)
            if (!sameBits(in[kTickInputs[i]][later], expected(i))) return false;
    }
    return true;
}

bool GenVeltrana_c::holdCarries(int k, int tick, int ticks) const
{
    const Pair& p = pairs_[k];
    if (!sameBits(p.baseIncrement, p.heldBaseIncrement) ||
        !sameBits(p.basePitchPosition, p.heldBasePitchPosition) ||
        !sameBits(p.keyVelocityOffset, p.heldKeyVelocityOffset))
        return false;
    // A call's first tick keeps the level only where a new selection would pick it again.
    if (p.mipFresh && (!(p.increment < p.upperBound) || p.increment < p.lowerBound)) return false;
    auto held = [&p](int i) { return p.heldInputs[i]; };
    // Streams nobody wrote since the hold was kept still hold its inputs,
    // one value in every slot it and these ticks read.
    if (tick + ticks <= unwrittenSlots_ && p.heldTick < unwrittenSlots_)
    {
#ifdef VELTRANA_CHECK_KEPT
        if (!ticksHold(k, tick, ticks, held)) std::abort();
#endif
        return true;
    }
    return ticksHold(k, tick, ticks, held);
}

bool GenVeltrana_c::inputsRepeat(int k, int tick, int ticks) const
{
    const float* const* in = inputs_ + k * kInputsPerPair;
    return ticksHold(k, tick, ticks, [in, tick](int i) { return in[kTickInputs[i]][tick]; });
}

namespace
{

// Destinations of a pair while no route is in use.
constexpr float kDefaultDestinations[GenVeltrana_c::kDestinations] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

bool GenVeltrana_c::fmCoefficients(float* out, int n, int count)
{
    // A coefficient at its end value stays: one value serves every sample.
    if (!(fmCoefficient_ > fmEndCoefficient_))
    {
        out[0] = fmCoefficient_;
        return false;
    }
    // It decays once per active pair and sample, in the order they meet it.
    for (int j = 0; j < n; ++j)
        for (int a = 0; a < count; ++a)
        {
            out[j * count + a] = fmCoefficient_;
            if (fmCoefficient_ > fmEndCoefficient_) fmCoefficient_ *= fmDecay_;
        }
    return true;
}

void GenVeltrana_c::renderTicks(int start, int n, bool first, bool blockEnd)
{
    // The main level and the FM high-pass coefficient for the whole pass, in
    // the order sample by sample rendering meets them.
    // The call's pairs are the latched ones (takePairSettings).
    int active[kPairs];
    int count = 0;
    for (unsigned pairs = latchedPairs_; pairs != 0; pairs &= pairs - 1)
        active[count++] = std::countr_zero(pairs);
    // The first pair steps the main level along with its own sums; with no
    // pair active it steps alone.
    float levels[kPassSamples];
    if (count == 0)
    {
        for (int t0 = 0; t0 < n; t0 += kTickSamples)
        {
            mainLevelTick(std::min((start + t0) / kTickSamples, stride_ - 1));
            const int end = std::min(n, t0 + kTickSamples);
            for (int j = t0; j < end; ++j)
                mainLevel_ += mainLevelStep_;
        }
    }
    float coefficients[kPassSamples * kPairs];
    const bool decaying = fmCoefficients(coefficients, n, count);
    const int stride = decaying ? count : 0;
    const int firstTick = start / kTickSamples;
    for (int a = 0; a < count; ++a)
    {
        const int k = active[a];
        const Pair& p = pairs_[k];
        const float* c = coefficients + (decaying ? a : 0);
        const float* d = kDefaultDestinations;
        const bool spread = p.spreadCount > 1;
        if (p.filterOn)
        {
            if (spread)
                renderStretch<true, true>(k, firstTick, n, d, levels, a == 0, c, stride, first,
                                          blockEnd);
            else
                renderStretch<true, false>(k, firstTick, n, d, levels, a == 0, c, stride, first,
                                           blockEnd);
        }
        else
        {
            if (spread)
                renderStretch<false, true>(k, firstTick, n, d, levels, a == 0, c, stride, first,
                                           blockEnd);
            else
                renderStretch<false, false>(k, firstTick, n, d, levels, a == 0, c, stride, first,
                                            blockEnd);
        }
    }
    filterPairs(active, count, n, kDefaultDestinations, levels);
}

void GenVeltrana_c::stepMainLevel(float* levels, int from, int to)
{
    float mainLevel = mainLevel_;
    const float step = mainLevelStep_;
    if (step == 0.0f)
    {
        // x + 0 is x but for -0, once: the held value fills whole groups of four.
        mainLevel += step;
        const Floats4 held = floats4(mainLevel);
        for (int j = from; j < to; j += 4)
            store(levels + j, held);
    }
    else
    {
        for (int j = from; j < to; ++j)
        {
            mainLevel += step;
            levels[j] = mainLevel;
        }
    }
    mainLevel_ = mainLevel;
}

template <bool kSpread>
void GenVeltrana_c::holdRest(Stretch& w, int t0, int from, int to, int ticks)
{
    fillLanes(t0, from, to, {w.filterAmplitude, w.pan, w.balance});
    if (!w.heldReads) fillLanes(t0, from, to, {w.weightA, w.level, w.gain, w.stepFractions});
    if constexpr (kSpread) fillLanes(t0, from, to, {w.spreadVolume, w.panSpan});
    const int tick = t0 / kTickSamples;
    for (int t = 1; t <= ticks; ++t)
        w.filter[tick + t] = w.filter[tick];
}

// A tick of a pass: where it is, whether the pass may still look for a
// hold, and the values the tick's derivations carry on as they stood before
// them.
struct GenVeltrana_c::TickContext
{
    int tick;
    int firstTick;
    bool holdTried;
    float spreadVolume, stereoWidth, cutoff, lpOffset, weightA;
    double fmPhase;
};

// The filter values of a tick, as the output stage reads them.
template <class F, class P> [[gnu::always_inline]] inline void keepFilterTick(F& ft, const P& p)
{
    ft.cutoff = p.cutoff;
    ft.lpOffset = p.lpOffset;
    ft.resonanceAmount = p.resonanceAmount;
    ft.damping = p.damping;
    ft.oscVolumeGain = p.oscVolumeGain;
    ft.lpEnabled = p.lpEnabled;
    ft.lpPoles = p.lpPoles;
}

template <bool kFilterOn>
[[gnu::always_inline]] inline void GenVeltrana_c::takeReadSettings(int k, ReadSettings& rs,
                                                                   bool tablesOk) const
{
    const Pair& p = pairs_[k];
    rs.tablesOk = tablesOk;
    rs.needOsc = !kFilterOn || p.resonanceAmount > 0.01f || oscSourceUsed_[k];
    rs.splitPoint = p.splitPoint;
    rs.slopeLow = p.slopeLow;
    rs.slopeHigh = p.slopeHigh;
    rs.stepFactor = p.stepFactor;
    rs.mask = p.mask;
}

template <bool kFilterOn, bool kSpread>
[[gnu::always_inline]] inline void GenVeltrana_c::heldPass(int k, int firstTick, int n,
                                                           const PassTerms& terms, float* levels,
                                                           bool leadLevels, ReadSettings& rs)
{
    // The last tick rendered was held and every tick of this pass repeats
    // its inputs and note values: each derives and fills what it did, from
    // the values it left.
    Pair& p = pairs_[k];
    Stretch& w = stretch_[k];
    p.mipFresh = false;
    takeReadSettings<kFilterOn>(k, rs, p.tablesOk && rs.tables[0]);
    keepFilterTick(w.filter[0], p);
    w.weightA[0] = p.weightA;
    w.level[0] = terms.amFactor * p.amplitude;
    w.gain[0] = p.gain;
    w.filterAmplitude[0] = p.filterAmplitude;
    w.pan[0] = p.panValue;
    w.balance[0] = p.balance;
    w.stepFractions[0] = static_cast<float>(p.stepFraction);
    w.spreadVolume[0] = p.spreadVolume;
    w.panSpan[0] = (1.0f - std::fabs(p.panValue)) * p.stereoWidth;
    // One voice's reads take the held values as they are, without lanes.
    w.heldReads = !kSpread;
    holdRest<kSpread>(w, 0, 0, n, (n - 1) / kTickSamples);
    // One voice without detune reads its detune phase only to learn
    // whether it has left the finite numbers, which these bounds rule out
    // for the whole pass.
    const double detuneStep = p.detuneRate * p.increment;
    w.detuneSkipped = !kSpread && p.detune[0] == 0.0 && std::fabs(p.detunePhase) < 1e300 &&
                      std::fabs(detuneStep) < 1e300;
    heldPhases(w, p.phase, p.detunePhase, p.increment, detuneStep,
               (terms.pmTerm + p.phaseOffset) * 2048.0, p.fmPhase,
               w.detuneSkipped ? nullptr : w.detunePhases, 0, n);
    if (leadLevels) stepMainLevels(levels, firstTick, 0, n);
}

[[gnu::always_inline]] inline void GenVeltrana_c::stepMainLevels(float* levels, int firstTick,
                                                                 int from, int n)
{
    for (int t1 = from; t1 < n; t1 += kTickSamples)
    {
        mainLevelTick(std::min(firstTick + t1 / kTickSamples, stride_ - 1));
        stepMainLevel(levels, t1, std::min(n, t1 + kTickSamples));
    }
}

template <bool kSpread>
[[gnu::always_inline]] inline bool
GenVeltrana_c::holdOn(int k, int t0, int end, int n, const TickContext& c, const PassTerms& terms,
                      Running& r, double detuneStep, float* levels, bool leadLevels)
{
    // With the rest of the pass repeating its inputs, its ticks derive and
    // fill what this one did; only the phases and the main level step on.
    // The hold carries on into the next pass.
    Pair& p = pairs_[k];
    Stretch& w = stretch_[k];
    keepHold(k, c.tick);
    holdRest<kSpread>(w, t0, end, n, (n - end + kTickSamples - 1) / kTickSamples);
    heldPhases(w, r.phase, r.detunePhase, p.increment, detuneStep,
               (terms.pmTerm + r.phaseOffset) * 2048.0, r.fmPhase, w.detunePhases, end, n);
    if (leadLevels) stepMainLevels(levels, c.firstTick, end, n);
    return true;
}

template <class Read>
[[gnu::always_inline]] inline void
GenVeltrana_c::pitchLanes(int k, int t0, int end, double pitchStep, double pitchShift, Running& r,
                          ReadSettings& rs, int& from, Read& read)
{
    // Tables change where the pitch moves to another step, and the samples
    // before read the old ones. A still pitch position holds every sample of
    // the tick at the first's value, so the first tells for all.
    const Pair& p = pairs_[k];
    Stretch& w = stretch_[k];
    float fraction = static_cast<float>(r.stepFraction);
    const int pitchEnd = pitchStep == 0.0 ? t0 + 1 : end;
    for (int j = t0; j < pitchEnd; ++j)
    {
        r.pitchPosition += pitchStep;
        const double b = r.pitchPosition - pitchShift;
        if (b != r.lastPitch)
        {
            const int step = static_cast<int>(b);
            if (step != r.lastPitchStep && p.tablesOk)
            {
                // Samples so far read the tables they started with.
                if (j > from)
                {
                    read(from, j, false);
                    from = j;
                }
                waves_[k]->getTablePointers(b, p.levelOffset, rs.tables);
                rs.tablesOk = rs.tables[0] != nullptr;
            }
            r.lastPitch = b;
            r.lastPitchStep = step;
            r.stepFraction = b - step;
            fraction = static_cast<float>(r.stepFraction);
        }
        w.stepFractions[j] = fraction;
    }
    for (int j = pitchEnd; j < end; j += 4)
        store(w.stepFractions + j, floats4(fraction));
}

// A held tick: its ramps and phase offset still, and every value it carries
// on left as it found it (r as the tick's lanes found it in start, the rest
// as it stood before the tick's derivations), so that a tick with the same
// inputs derives the same values again.
[[gnu::always_inline]] inline bool GenVeltrana_c::valuesHeld(const Running& r, const Running& start,
                                                             const Pair& p,
                                                             const TickContext& before)
{
    return sameBits(r.amplitude, start.amplitude) && sameBits(r.gain, start.gain) &&
           sameBits(r.filterAmplitude, start.filterAmplitude) &&
           sameBits(r.panValue, start.panValue) && sameBits(r.balance, start.balance) &&
           sameBits(r.pitchPosition, start.pitchPosition) &&
           sameBits(r.phaseOffset, start.phaseOffset) && sameBits(r.fmPhase, before.fmPhase) &&
           sameBits(r.fmHighPass, start.fmHighPass) &&
           sameBits(p.spreadVolume, before.spreadVolume) &&
           sameBits(p.stereoWidth, before.stereoWidth) && sameBits(p.cutoff, before.cutoff) &&
           sameBits(p.lpOffset, before.lpOffset) && sameBits(p.weightA, before.weightA);
}

template <bool kFilterOn, bool kSpread, class Read>
[[gnu::always_inline]] inline bool
GenVeltrana_c::renderTick(int k, int t0, int n, TickContext& c, const PassTerms& terms,
                          float* levels, bool leadLevels, const float* coefficients,
                          int coefficientStride, bool keptLevel, ReadSettings& rs, int& from,
                          Read& read, Running& r)
{
    Pair& p = pairs_[k];
    Stretch& w = stretch_[k];
    const int end = std::min(n, t0 + kTickSamples);
    const Running start = r;
    const double pitchStep = p.pitchStep, phaseOffsetStep = p.phaseOffsetStep;
    const double increment = p.increment;
    const float balanceStep = p.balanceStep;
    const float stereoWidth = p.stereoWidth;
    // Without FM and with the high-pass at rest the phase offset stays put.
    const bool fmQuiet = terms.fmIn == 0.0f && r.fmHighPass == 0.0f;
    const double detuneStep = p.detuneRate * increment;

    bool rampsHeld;
    const Floats4 values =
        rampLanes<kSpread>(w, t0, end, terms.amFactor, stereoWidth,
                           floats4(p.amplitudeStep, p.gainStep, p.filterAmplitudeStep, p.panStep),
                           floats4(r.amplitude, r.gain, r.filterAmplitude, r.panValue), rampsHeld);
    {
        alignas(16) float last[4];
        storeAligned(last, values);
        r.amplitude = last[0];
        r.gain = last[1];
        r.filterAmplitude = last[2];
        r.panValue = last[3];
    }
    const bool balanceHeld = balanceLanes(w, t0, end, balanceStep, r.balance);
    if (leadLevels) stepMainLevel(levels, t0, end);
    heldLanes<kSpread>(w, t0, end, values, terms.amFactor, stereoWidth, p.weightA, p.spreadVolume,
                       r.balance, rampsHeld, balanceHeld);
    phaseLanes(w, t0, end, r, increment, detuneStep, phaseOffsetStep, terms.pmTerm, terms.fmIn,
               fmQuiet, coefficients, coefficientStride);
    pitchLanes(k, t0, end, pitchStep, terms.pitchShift, r, rs, from, read);
    const bool held = keptLevel && rampsHeld && balanceHeld && pitchStep == 0.0 && fmQuiet &&
                      phaseOffsetStep == 0.0 && valuesHeld(r, start, p, c);
    p.held = false;
    if (!held) return false;
    const int ticks = (n - end + kTickSamples - 1) / kTickSamples;
    if (ticks == 0)
        keepHold(k, c.tick);
    else if (c.holdTried && inputsRepeat(k, c.tick, ticks + 1))
        return holdOn<kSpread>(k, t0, end, n, c, terms, r, detuneStep, levels, leadLevels);
    else
        c.holdTried = false;
    return false;
}

template <bool kFilterOn, bool kSpread>
void GenVeltrana_c::renderStretch(int k, int firstTick, int n, const float* dest, float* levels,
                                  bool leadLevels, const float* coefficients, int coefficientStride,
                                  bool first, bool blockEnd)
{
    // The same arithmetic as renderPairAs, in three passes: the ramps and
    // phases sample by sample; the table reads four samples at a time; the
    // filters and bus writes, in filterPairs with the other pairs. Each value
    // goes through the same operations in the same order, so the sound is
    // unchanged.
    Pair& p = pairs_[k];
    // Scratch of the pass: lanes past what the pass has written may hold
    // another voice's values or anything; what they give is never used.
    Stretch& w = stretch_[k];
    const PassTerms terms = passTerms(dest);
    ReadSettings rs;
    for (int t = 0; t < 6; ++t)
        rs.tables[t] = p.tables[t];
    auto read = [&](int from, int to, bool atBlockEnd)
    {
        if (p.plainReads)
            readStretch<kFilterOn, kSpread, true>(k, from, to, rs, atBlockEnd);
        else
            readStretch<kFilterOn, kSpread, false>(k, from, to, rs, atBlockEnd);
    };
    // The pass's reads from `from` on, and what later passes take from them.
    auto finish = [&](int from)
    {
        read(from, n, blockEnd);
        if (rs.needOsc || blockEnd) p.lastOsc = w.e0[n - 1];
        for (int t = 0; t < 6; ++t)
            p.tables[t] = rs.tables[t];
    };
    w.detuneSkipped = false;
    w.heldReads = false;
    if (p.held && !first &&
        holdCarries(k, std::min(firstTick, stride_ - 1), (n + kTickSamples - 1) / kTickSamples))
    {
        heldPass<kFilterOn, kSpread>(k, firstTick, n, terms, levels, leadLevels, rs);
        finish(0);
        return;
    }
    // The pair's running values stay in hand for the whole pass.
    Running r = Running::load(p);
    int from = 0;
    TickContext c;
    c.holdTried = true; // a pass checks its inputs for a hold once
    c.firstTick = firstTick;
    for (int t0 = 0; t0 < n; t0 += kTickSamples)
    {
        const int tick = std::min(firstTick + t0 / kTickSamples, stride_ - 1);
        if (leadLevels) mainLevelTick(tick);
        // What the tick's derivations carry on, as it stands before them.
        c.tick = tick;
        c.spreadVolume = p.spreadVolume;
        c.stereoWidth = p.stereoWidth;
        c.cutoff = p.cutoff;
        c.lpOffset = p.lpOffset;
        c.weightA = p.weightA;
        c.fmPhase = r.fmPhase;
        const bool firstTick0 = first && t0 == 0;
        const bool keptLevel = pairTick(k, tick, firstTick0, r);

        // The tick's read settings; samples before a change read with the
        // old. Field by field: a copy of the whole record through memory
        // stalled on its own narrow stores.
        const bool tablesOk = p.tablesOk && rs.tables[0];
        const bool needOsc = !kFilterOn || p.resonanceAmount > 0.01f || oscSourceUsed_[k];
        if (t0 > from &&
            (tablesOk != rs.tablesOk || needOsc != rs.needOsc || p.splitPoint != rs.splitPoint ||
             p.slopeLow != rs.slopeLow || p.slopeHigh != rs.slopeHigh ||
             p.stepFactor != rs.stepFactor || p.mask != rs.mask))
        {
            read(from, t0, false);
            from = t0;
        }
        takeReadSettings<kFilterOn>(k, rs, tablesOk);
        keepFilterTick(w.filter[t0 / kTickSamples], p);
        if (renderTick<kFilterOn, kSpread>(k, t0, n, c, terms, levels, leadLevels, coefficients,
                                           coefficientStride, keptLevel && !firstTick0, rs, from,
                                           read, r))
            break;
    }
    r.store(p);
    finish(from);
}

void GenVeltrana_c::allowWideReads(bool allowed)
{
#ifdef VELTRANA_WIDE_READS
    wideReadsAllowed.store(allowed, std::memory_order_relaxed);
#else
    (void)allowed;
#endif
}

template <bool kFilterOn, bool kSpread, bool kPlain>
void GenVeltrana_c::readStretch(int k, int from, int to, const ReadSettings& rs, bool blockEnd)
{
    const Pair& p = pairs_[k];
    Stretch& w = stretch_[k];
    if (!rs.tablesOk)
    {
        for (int j = from; j < to; ++j)
            w.left[j] = w.right[j] = w.s0[j] = w.e0[j] = 0.0f;
        return;
    }
    const float* const* tables = rs.tables;
    const bool needOsc = rs.needOsc;
    // The last sample of the block keeps the cross-modulation source exact.
    const bool oscAtEnd = !needOsc && blockEnd;
    const IndexShape shape = indexShape(rs.splitPoint, rs.slopeLow, rs.slopeHigh,
                                        static_cast<float>(rs.stepFactor), rs.mask);
    const bool symmetric = shape.symmetric;
    const bool scaled = shape.scaled;
#ifdef VELTRANA_WIDE_READS
    const bool wide = kPlain && wideReadsAtLoad && wideReadsAllowed.load(std::memory_order_relaxed);
#endif
    int j = from;
    if constexpr (!kSpread)
    {
        // One voice, whose detune is 0: its term adds a zero to the phase
        // while the detune phase is finite (a value that is not stays so,
        // so the last sample tells for all of them).
        const bool detuned =
            p.detune[0] != 0.0 || (!w.detuneSkipped && !std::isfinite(w.detunePhases[to - 1]));
        // The groups from here on read the unfiltered sample too.
        const int eFrom = !kFilterOn || needOsc ? from : oscAtEnd ? to - 4 : to;
        const OneVoiceReads reads{
            {tables[0], tables[1], tables[2], tables[3], tables[4], tables[5]},
            symmetric,
            scaled,
            rs.splitPoint,
            rs.slopeLow,
            rs.slopeHigh,
            static_cast<float>(rs.stepFactor),
            rs.mask,
            eFrom,
            w.phaseBase,
            w.stepFractions,
            w.level,
            w.gain,
            w.weightA,
            w.left,
            w.s0,
            w.e0,
            w.detunePhases,
            p.detune[0],
            detuned};
#ifdef VELTRANA_WIDE_READS
        if (wide && !detuned)
            j = w.heldReads ? readOneWide<kFilterOn, true>(reads, from, to)
                            : readOneWide<kFilterOn, false>(reads, from, to);
#endif
        if (w.heldReads)
            readOneVoice4<kFilterOn, kPlain, true>(reads, shape, j, to);
        else
            readOneVoice4<kFilterOn, kPlain, false>(reads, shape, j, to);
    }
    else
    {
        const SpreadReads reads{tables,
                                needOsc,
                                oscAtEnd,
                                symmetric,
                                scaled,
                                rs.splitPoint,
                                rs.slopeLow,
                                rs.slopeHigh,
                                static_cast<float>(rs.stepFactor),
                                rs.mask,
                                p.spreadCount,
                                p.detune,
                                p.pan,
                                w.phaseBase,
                                w.detunePhases,
                                w.stepFractions,
                                w.level,
                                w.gain,
                                w.pan,
                                w.panSpan,
                                w.weightA,
                                w.spreadVolume,
                                w.left,
                                w.right,
                                w.s0,
                                w.e0};
#ifdef VELTRANA_WIDE_READS
        if (wide) j = readSpreadWide<kFilterOn>(reads, from, to);
#endif
        readSpread4<kFilterOn, kPlain>(reads, shape, j, to);
    }
}

template <bool kFilterOn, bool kSpread>
void GenVeltrana_c::filterStretch(int k, int from, int n, const float* dest, const float* levels)
{
    Pair& p = pairs_[k];
    const Stretch& w = stretch_[k];
    const float* panOf = w.pan;
    const float* filterAmplitudeOf = w.filterAmplitude;
    const float* balanceOf = w.balance;
    const float* leftOf = w.left;
    const float* rightOf = w.right;
    const float* s0Of = w.s0;
    const float* e0Of = w.e0;
    OutputState<kSpread> st = loadOutputState<kSpread>(p);
    const float filterVolume = p.filterVolume;
    float lastFilter = p.lastFilter;
    auto settingsOf = [&](int tick) {
        return outputSettings<kFilterOn>(w.filter[tick], dest, lpTable_.data(),
                                         resonantTable_.data());
    };
    for (int j = from; j < n;)
    {
        // Each tick has its settings; ticks in a row whose stage holds no
        // state run as one.
        const OutputSettings settings = settingsOf(j / kTickSamples);
        const bool stateless = !settings.lpRuns && !settings.resonant;
        int to = std::min(n, (j / kTickSamples + 1) * kTickSamples);
        while (stateless && to < n)
        {
            const OutputSettings next = settingsOf(to / kTickSamples);
            if (next.lpRuns || next.resonant) break;
            to = std::min(n, to + kTickSamples);
        }
        if (stateless)
        {
            // No state to carry: eight or four samples at a time, each bus
            // element taking its additions in the same order as sample by sample.
            const outputstage::Stateless in{filterVolume, levels, filterAmplitudeOf, leftOf,
                                            rightOf,      panOf,  balanceOf};
            const int start = j;
#ifdef VELTRANA_WIDE_READS
            if (wideReadsAtLoad && wideReadsAllowed.load(std::memory_order_relaxed))
                j = outputstage::addStatelessAvx<kSpread>(j, to, in, st.out);
#endif
            j = outputstage::addStateless<simd::Sse2, kSpread>(j, to, in, st.out);
            if (j > start) lastFilter = s0Of[j - 1];
        }
        for (; j < to; ++j)
        {
            const float g = filterVolume * levels[j] * filterAmplitudeOf[j];
            lastFilter = outputSample<kSpread>(settings, st, leftOf[j], rightOf[j], s0Of[j],
                                               e0Of[j], panOf[j], g, balanceOf[j]);
        }
    }
    storeOutputState<kSpread>(p, st);
    p.lastFilter = lastFilter;
}

auto GenVeltrana_c::tickSettings(int k, int tick, const float* dest) const
{
    const FilterTick& ft = stretch_[k].filter[tick];
    return pairs_[k].filterOn
               ? outputSettings<true>(ft, dest, lpTable_.data(), resonantTable_.data())
               : outputSettings<false>(ft, dest, lpTable_.data(), resonantTable_.data());
}

bool GenVeltrana_c::chained(int k, int tick, const float* dest) const
{
    const OutputSettings s = tickSettings(k, tick, dest);
    return s.lpRuns || s.resonant;
}

[[gnu::always_inline]] inline void
GenVeltrana_c::filterAlone(int k, int from, int to, const float* dest, const float* levels)
{
    const Pair& p = pairs_[k];
    const bool spread = p.spreadCount > 1;
    if (p.filterOn)
    {
        if (spread)
            filterStretch<true, true>(k, from, to, dest, levels);
        else
            filterStretch<true, false>(k, from, to, dest, levels);
    }
    else
    {
        if (spread)
            filterStretch<false, true>(k, from, to, dest, levels);
        else
            filterStretch<false, false>(k, from, to, dest, levels);
    }
}

// The pairs whose output stages run side by side, their lanes and states.
struct GenVeltrana_c::FilterGroup
{
    FilterLane lanes[kPairs];
    OutputState<true> spreadStates[kPairs];
    OutputState<false> plainStates[kPairs];
};

[[gnu::always_inline]] inline void GenVeltrana_c::bindLane(FilterGroup& g, int i, int k) const
{
    const Pair& p = pairs_[k];
    const Stretch& w = stretch_[k];
    FilterLane& lane = g.lanes[i];
    lane.spread = p.spreadCount > 1;
    lane.filterVolume = p.filterVolume;
    lane.lastFilter = p.lastFilter;
    lane.left = w.left;
    lane.right = w.right;
    lane.s0 = w.s0;
    lane.e0 = w.e0;
    lane.pan = w.pan;
    lane.filterAmplitude = w.filterAmplitude;
    lane.balance = w.balance;
}

bool GenVeltrana_c::filterFourWide(const int* pairs, int n, const float* dest, const float* levels,
                                   FilterGroup& g)
{
#ifdef VELTRANA_WIDE_READS
    // Four spread pairs whose stages fit 256-bit registers in every tick
    // run the whole pass in one call.
    const int ticks = (n + kTickSamples - 1) / kTickSamples;
    OutputSettings passSettings[kPassTicks][kPairs];
    bool uniform = true;
    for (int a = 0; a < kPairs && uniform; ++a)
        uniform = pairs_[pairs[a]].spreadCount > 1;
    for (int t = 0; t < ticks && uniform; ++t)
    {
        for (int a = 0; a < kPairs; ++a)
            passSettings[t][a] = tickSettings(pairs[a], t, dest);
        uniform = uniformFour(passSettings[t]);
    }
    if (!uniform) return false;
    for (int a = 0; a < kPairs; ++a)
    {
        bindLane(g, a, pairs[a]);
        g.spreadStates[a] = loadOutputState<true>(pairs_[pairs[a]]);
    }
    fourSpreadLanesWide(g.lanes, passSettings, g.spreadStates, 0, n, levels);
    for (int a = 0; a < kPairs; ++a)
    {
        Pair& p = pairs_[pairs[a]];
        storeOutputState<true>(p, g.spreadStates[a]);
        p.lastFilter = g.lanes[a].lastFilter;
    }
    return true;
#else
    (void)pairs, (void)n, (void)dest, (void)levels, (void)g;
    return false;
#endif
}

void GenVeltrana_c::filterGroup(const int* pairs, int used, int t, int n, const float* dest,
                                const float* levels, FilterGroup& g)
{
    const int t0 = t * kTickSamples;
    const int t1 = std::min(n, t0 + kTickSamples);
    FilterLane* lanes = g.lanes;
    bool allSpread = true;
    for (int i = 0; i < used; ++i)
    {
        const int k = pairs[i];
        const Pair& p = pairs_[k];
        FilterLane& lane = lanes[i];
        bindLane(g, i, k);
        lane.settings = tickSettings(k, t, dest);
        allSpread = allSpread && lane.spread;
        if (lane.spread)
            g.spreadStates[i] = loadOutputState<true>(p);
        else
            g.plainStates[i] = loadOutputState<false>(p);
    }
#ifdef VELTRANA_WIDE_READS
    OutputSettings settingsAt[kPassTicks][kPairs];
    for (int i = 0; i < used; ++i)
        settingsAt[t][i] = lanes[i].settings;
    if (used == 4 && allSpread && uniformFour(settingsAt[t]))
        fourSpreadLanesWide(lanes, settingsAt, g.spreadStates, t0, t1, levels);
    else
#endif
        if (allSpread)
    {
        // Two by two; a third renders after them.
        for (int i = 0; i + 1 < used; i += 2)
            spreadLanes(lanes + i, g.spreadStates + i, t0, t1, levels);
        if (used & 1)
            for (int j = t0; j < t1; ++j)
                laneSample<true>(lanes[used - 1], g.spreadStates[used - 1], j, levels[j]);
    }
    else
    {
        for (int j = t0; j < t1; ++j)
            for (int i = 0; i < used; ++i)
            {
                if (lanes[i].spread)
                    laneSample<true>(lanes[i], g.spreadStates[i], j, levels[j]);
                else
                    laneSample<false>(lanes[i], g.plainStates[i], j, levels[j]);
            }
    }
    for (int i = 0; i < used; ++i)
    {
        Pair& p = pairs_[pairs[i]];
        if (lanes[i].spread)
            storeOutputState<true>(p, g.spreadStates[i]);
        else
            storeOutputState<false>(p, g.plainStates[i]);
        p.lastFilter = lanes[i].lastFilter;
    }
}

void GenVeltrana_c::filterPairs(const int* pairs, int count, int n, const float* dest,
                                const float* levels)
{
    // Side by side only where a tick has two stateful pairs in a row.
    const int ticks = (n + kTickSamples - 1) / kTickSamples;
    bool together = false;
    for (int t = 0; t < ticks && !together; ++t)
        for (int a = 0; a + 1 < count && !together; ++a)
            together = chained(pairs[a], t, dest) && chained(pairs[a + 1], t, dest);
    if (!together)
    {
        for (int a = 0; a < count; ++a)
            filterAlone(pairs[a], 0, n, dest, levels);
        return;
    }

#ifdef VELTRANA_WIDE_READS
    const bool wide = wideReadsAtLoad && wideReadsAllowed.load(std::memory_order_relaxed);
#else
    const bool wide = false;
#endif
    FilterGroup g;
    if (wide && count == kPairs && filterFourWide(pairs, n, dest, levels, g)) return;
    for (int t = 0; t < ticks; ++t)
    {
        int a = 0;
        while (a < count)
        {
            // The next stateful pairs in a row, two at a time (their chains
            // keep their states in registers; more would spill them), four
            // where they fit 256-bit registers; one renders alone.
            int end = a;
            while (end < count && end - a < (wide ? 4 : 2) && chained(pairs[end], t, dest))
                ++end;
            if (end - a < 2)
                filterAlone(pairs[a], t * kTickSamples, std::min(n, (t + 1) * kTickSamples), dest,
                            levels);
            else
                filterGroup(pairs + a, end - a, t, n, dest, levels, g);
            a = std::max(end, a + 1);
        }
    }
}
