// The oscillator's phase and ramp kernels: the phase sums of a stretch, with
// the phase and the detune phase side by side in one register, the control
// ramps of a tick turned into per-sample lanes, and the lanes a held value
// fills. Included by the generator alone.
#pragma once

#include "engine/FloatVectors.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace osc
{
namespace
{

using namespace simd;

// x - trunc(x), with the common range done by a plain integer conversion.
inline double fraction(double x)
{
    if (x > -2147483648.0 && x < 2147483648.0) return x - static_cast<double>(static_cast<int>(x));
    return x - std::trunc(x);
}

// The phase sums of samples from..to (an even count) with FM and the phase
// offset still: the phase and the detune phase step side by side in one
// register, two samples per round, their sums stored once and never
// reloaded. Without an offset or FM their two additions of zero go (x + 0
// is x but for -0, and the bias makes the same sum of either zero); without
// detune lanes only the phases are stored.
template <bool kOffset, bool kDetuneLanes>
inline Doubles2 stillPhasesAs(Doubles2 phases, Doubles2 phaseSteps, Doubles2 offset, Doubles2 fm,
                              double* phaseBase, double* detunePhases, int from, int to)
{
    const Doubles2 wrap = doubles2(2048.0, 0.0);
    const Doubles2 bias = doubles2(204800000.0);
    auto storeSums = [&](int j, Doubles2 first, Doubles2 second)
    {
        Doubles2 own = interleaveLow(first, second);
        if constexpr (kOffset) own = own + offset + fm;
        store(phaseBase + j, own + bias);
        if constexpr (kDetuneLanes) store(detunePhases + j, interleaveHigh(first, second));
    };
    // Where eight steps clearly stay below the wrap, with room for every
    // rounding, none of the next eight samples wraps and their checks can
    // go (a falling phase stays below where it starts).
    const double span = 8.0 * std::max(firstLane(phaseSteps), 0.0) + 1e-6;
    int j = from;
    for (; j + 8 <= to && firstLane(phases) + span < 2048.0; j += 8)
    {
        for (int i = 0; i < 8; i += 2)
        {
            const Doubles2 first = phases;
            phases += phaseSteps;
            const Doubles2 second = phases;
            phases += phaseSteps;
            storeSums(j + i, first, second);
        }
    }
    for (; j < to; j += 2)
    {
        if (firstLane(phases) > 2048.0) phases -= wrap;
        const Doubles2 first = phases;
        phases += phaseSteps;
        if (firstLane(phases) > 2048.0) phases -= wrap;
        const Doubles2 second = phases;
        phases += phaseSteps;
        storeSums(j, first, second);
    }
    return phases;
}

// Returns the phases after the last sample; detunePhases null: no detune lanes.
inline Doubles2 stillPhases(Doubles2 phases, Doubles2 phaseSteps, Doubles2 offset, Doubles2 fm,
                            double* phaseBase, double* detunePhases, int from, int to)
{
    const bool shifted = firstLane(offset) != 0.0 || firstLane(fm) != 0.0;
    if (detunePhases)
        return shifted ? stillPhasesAs<true, true>(phases, phaseSteps, offset, fm, phaseBase,
                                                   detunePhases, from, to)
                       : stillPhasesAs<false, true>(phases, phaseSteps, offset, fm, phaseBase,
                                                    detunePhases, from, to);
    return shifted ? stillPhasesAs<true, false>(phases, phaseSteps, offset, fm, phaseBase,
                                                detunePhases, from, to)
                   : stillPhasesAs<false, false>(phases, phaseSteps, offset, fm, phaseBase,
                                                 detunePhases, from, to);
}

// Lanes from..to of each row take the row's value at t0.
template <int kRows>
[[gnu::always_inline]] inline void fillLanes(int t0, int from, int to, float* const (&rows)[kRows])
{
    Floats4 v[kRows];
    for (int r = 0; r < kRows; ++r)
        v[r] = floats4(rows[r][t0]);
    for (int j = from; j < to; j += 4)
        for (int r = 0; r < kRows; ++r)
            store(rows[r] + j, v[r]);
}

// The ramps of one tick, samples t0..end: amplitude, gain, filter amplitude
// and pan step side by side in one register, each lane taking its own
// additions as a scalar would; the rows then turn into the level, gain,
// filter amplitude, pan (and pan span) lanes four samples at a time. A step
// of zero leaves its value as the first addition gives it (x + 0 is x, and
// only -0 turns into +0, once), so ramps that all hold write no lanes here
// (rampsHeld): heldLanes fills them. Answers the values after the tick.
template <bool kSpread, class W>
[[gnu::always_inline]] inline Floats4 rampLanes(W& w, int t0, int end, float amFactor,
                                                float stereoWidth, Floats4 steps, Floats4 values,
                                                bool& rampsHeld)
{
    const Floats4 one = floats4(1.0f);
    const Floats4 widths = floats4(stereoWidth);
    const Floats4 amFactors = floats4(amFactor);
    rampsHeld = allZero(steps);
    if (rampsHeld) return values + steps;
    float(*rows)[4] = w.ramps - t0;
    for (int j = t0; j < end; ++j)
    {
        values += steps;
        storeAligned(rows[j], values);
    }
    int j = t0;
    for (; j + 4 <= end; j += 4)
    {
        Floats4 r0 = loadAlignedFloats4(rows[j]);
        Floats4 r1 = loadAlignedFloats4(rows[j + 1]);
        Floats4 r2 = loadAlignedFloats4(rows[j + 2]);
        Floats4 r3 = loadAlignedFloats4(rows[j + 3]);
        transpose(r0, r1, r2, r3);
        store(w.level + j, amFactors * r0);
        store(w.gain + j, r1);
        store(w.filterAmplitude + j, r2);
        store(w.pan + j, r3);
        if constexpr (kSpread) store(w.panSpan + j, (one - abs(r3)) * widths);
    }
    for (; j < end; ++j)
    {
        w.level[j] = amFactor * rows[j][0];
        w.gain[j] = rows[j][1];
        w.filterAmplitude[j] = rows[j][2];
        w.pan[j] = rows[j][3];
        if constexpr (kSpread) w.panSpan[j] = (1.0f - std::fabs(rows[j][3])) * stereoWidth;
    }
    return values;
}

// The route balance's ramp over samples t0..end; answers whether it holds
// (its lanes are then left to heldLanes).
template <class W>
[[gnu::always_inline]] inline bool balanceLanes(W& w, int t0, int end, float step, float& balance)
{
    if (step == 0.0f)
    {
        balance += step;
        return true;
    }
    for (int j = t0; j < end; ++j)
    {
        balance += step;
        w.balance[j] = balance;
    }
    return false;
}

// The lanes of samples t0..end whose values hold over the tick, in whole
// groups of four (a tick's lanes past its end are the next tick's or
// spare): Wave A's weight, the spread volume, and the ramps and balance
// where they hold. values: amplitude, gain, filter amplitude and pan.
template <bool kSpread, class W>
[[gnu::always_inline]] inline void heldLanes(W& w, int t0, int end, Floats4 values, float amFactor,
                                             float stereoWidth, float weightA, float spreadVolume,
                                             float balance, bool rampsHeld, bool balanceHeld)
{
    const Floats4 one = floats4(1.0f);
    const Floats4 widths = floats4(stereoWidth);
    const Floats4 amFactors = floats4(amFactor);
    const Floats4 weightAs = floats4(weightA);
    const Floats4 spreadVolumes = floats4(spreadVolume);
    const Floats4 level = amFactors * lane<0>(values);
    const Floats4 gains = lane<1>(values);
    const Floats4 filterAmplitudes = lane<2>(values);
    const Floats4 pans = lane<3>(values);
    const Floats4 panSpan = (one - abs(pans)) * widths;
    const Floats4 balances = floats4(balance);
    for (int j = t0; j < end; j += 4)
    {
        store(w.weightA + j, weightAs);
        if constexpr (kSpread) store(w.spreadVolume + j, spreadVolumes);
        if (rampsHeld)
        {
            store(w.level + j, level);
            store(w.gain + j, gains);
            store(w.filterAmplitude + j, filterAmplitudes);
            store(w.pan + j, pans);
            if constexpr (kSpread) store(w.panSpan + j, panSpan);
        }
        if (balanceHeld) store(w.balance + j, balances);
    }
}

// The phase sums of samples t0..end into the phase and detune lanes, from
// and into the running values r (phase, detunePhase, phaseOffset, fmPhase,
// fmHighPass): the phase and the detune phase step side by side in one
// register. Without
// FM (fmQuiet) the loop carries no high-pass; with a still offset as well,
// the sums are formed two samples at a time. The FM high-pass coefficient of
// sample j is coefficients[j x coefficientStride].
template <class W, class R>
[[gnu::always_inline]] inline void phaseLanes(W& w, int t0, int end, R& r, double increment,
                                              double detuneStep, double phaseOffsetStep,
                                              double pmTerm, float fmIn, bool fmQuiet,
                                              const float* coefficients, int coefficientStride)
{
    Doubles2 phases = doubles2(r.phase, r.detunePhase);
    const Doubles2 phaseSteps = doubles2(increment, detuneStep);
    const Doubles2 wrap = doubles2(2048.0, 0.0);
    double phaseOffset = r.phaseOffset, fmPhase = r.fmPhase;
    float fmHighPass = r.fmHighPass;
    if (fmQuiet && phaseOffsetStep == 0.0)
    {
        // A tick's length is even.
        phaseOffset += phaseOffsetStep;
        const Doubles2 offset = doubles2((pmTerm + phaseOffset) * 2048.0);
        phases = stillPhases(phases, phaseSteps, offset, doubles2(fmPhase), w.phaseBase,
                             w.detunePhases, t0, end);
    }
    else
    {
        auto phaseSums = [&](auto fm)
        {
            for (int j = t0; j < end; ++j)
            {
                if (firstLane(phases) > 2048.0) phases -= wrap;
                phaseOffset += phaseOffsetStep;
                // Stored through the scratch itself: one base register
                // for both instead of a pointer each, which the loop
                // would reload.
                const double offset = (pmTerm + phaseOffset) * 2048.0;
                w.phaseBase[j] = firstLane(phases) + offset + fmPhase + 204800000.0;
                storeSecond(w.detunePhases + j, phases);
                if constexpr (decltype(fm)::value)
                {
                    const float y = fmIn - fmHighPass;
                    fmHighPass += coefficients[j * coefficientStride] * y;
                    fmPhase += static_cast<double>(y) * increment;
                }
                phases += phaseSteps;
            }
        };
        if (fmQuiet)
            phaseSums(std::false_type{});
        else
            phaseSums(std::true_type{});
    }
    r.phase = firstLane(phases);
    r.detunePhase = secondLane(phases);
    r.phaseOffset = phaseOffset;
    r.fmPhase = fmPhase;
    r.fmHighPass = fmHighPass;
}

// Still phases over samples from..to of a held stretch: their sums into the
// lanes (no detune lanes where detunePhases is null), the phases after the
// last sample into phase and detunePhase.
template <class W>
[[gnu::always_inline]] inline void
heldPhases(W& w, double& phase, double& detunePhase, double increment, double detuneStep,
           double offset, double fmPhase, double* detunePhases, int from, int to)
{
    const Doubles2 phases =
        stillPhases(doubles2(phase, detunePhase), doubles2(increment, detuneStep), doubles2(offset),
                    doubles2(fmPhase), w.phaseBase, detunePhases, from, to);
    phase = firstLane(phases);
    detunePhase = secondLane(phases);
}

} // namespace
} // namespace osc
