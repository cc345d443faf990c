// The oscillator's phase and ramp kernels: the phase sums of a stretch, with
// the phase and the detune phase side by side in one register, the control
// ramps of a tick turned into per-sample lanes, and the lanes a held value
// fills. Included by the generator alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <type_traits>

namespace osc
{
namespace
{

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
inline __m128d stillPhasesAs(__m128d phases, __m128d phaseSteps, __m128d offset, __m128d fm,
                             double* phaseBase, double* detunePhases, int from, int to)
{
    const __m128d wrap = _mm_setr_pd(2048.0, 0.0);
    const __m128d bias = _mm_set1_pd(204800000.0);
    auto store = [&](int j, __m128d first, __m128d second)
    {
        __m128d own = _mm_unpacklo_pd(first, second);
        if constexpr (kOffset) own = _mm_add_pd(_mm_add_pd(own, offset), fm);
        _mm_storeu_pd(phaseBase + j, _mm_add_pd(own, bias));
        if constexpr (kDetuneLanes) _mm_storeu_pd(detunePhases + j, _mm_unpackhi_pd(first, second));
    };
    // Where eight steps clearly stay below the wrap, with room for every
    // rounding, none of the next eight samples wraps and their checks can
    // go (a falling phase stays below where it starts).
    const double span = 8.0 * std::max(_mm_cvtsd_f64(phaseSteps), 0.0) + 1e-6;
    int j = from;
    for (; j + 8 <= to && _mm_cvtsd_f64(phases) + span < 2048.0; j += 8)
    {
        for (int i = 0; i < 8; i += 2)
        {
            const __m128d first = phases;
            phases = _mm_add_pd(phases, phaseSteps);
            const __m128d second = phases;
            phases = _mm_add_pd(phases, phaseSteps);
            store(j + i, first, second);
        }
    }
    for (; j < to; j += 2)
    {
        if (_mm_cvtsd_f64(phases) > 2048.0) phases = _mm_sub_pd(phases, wrap);
        const __m128d first = phases;
        phases = _mm_add_pd(phases, phaseSteps);
        if (_mm_cvtsd_f64(phases) > 2048.0) phases = _mm_sub_pd(phases, wrap);
        const __m128d second = phases;
        phases = _mm_add_pd(phases, phaseSteps);
        store(j, first, second);
    }
    return phases;
}

// Returns the phases after the last sample; detunePhases null: no detune lanes.
inline __m128d stillPhases(__m128d phases, __m128d phaseSteps, __m128d offset, __m128d fm,
                           double* phaseBase, double* detunePhases, int from, int to)
{
    const bool shifted = _mm_cvtsd_f64(offset) != 0.0 || _mm_cvtsd_f64(fm) != 0.0;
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
    __m128 v[kRows];
    for (int r = 0; r < kRows; ++r)
        v[r] = _mm_set1_ps(rows[r][t0]);
    for (int j = from; j < to; j += 4)
        for (int r = 0; r < kRows; ++r)
            _mm_storeu_ps(rows[r] + j, v[r]);
}

// The ramps of one tick, samples t0..end: amplitude, gain, filter amplitude
// and pan step side by side in one register, each lane taking its own
// additions as a scalar would; the rows then turn into the level, gain,
// filter amplitude, pan (and pan span) lanes four samples at a time. A step
// of zero leaves its value as the first addition gives it (x + 0 is x, and
// only -0 turns into +0, once), so ramps that all hold write no lanes here
// (rampsHeld): heldLanes fills them. Answers the values after the tick.
template <bool kSpread, class W>
[[gnu::always_inline]] inline __m128 rampLanes(W& w, int t0, int end, float amFactor,
                                               float stereoWidth, __m128 steps, __m128 values,
                                               bool& rampsHeld)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 widths = _mm_set1_ps(stereoWidth);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 amFactors = _mm_set1_ps(amFactor);
    rampsHeld = _mm_movemask_ps(_mm_cmpeq_ps(steps, _mm_setzero_ps())) == 15;
    if (rampsHeld) return _mm_add_ps(values, steps);
    float(*rows)[4] = w.ramps - t0;
    for (int j = t0; j < end; ++j)
    {
        values = _mm_add_ps(values, steps);
        _mm_store_ps(rows[j], values);
    }
    int j = t0;
    for (; j + 4 <= end; j += 4)
    {
        __m128 r0 = _mm_load_ps(rows[j]);
        __m128 r1 = _mm_load_ps(rows[j + 1]);
        __m128 r2 = _mm_load_ps(rows[j + 2]);
        __m128 r3 = _mm_load_ps(rows[j + 3]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(w.level + j, _mm_mul_ps(amFactors, r0));
        _mm_storeu_ps(w.gain + j, r1);
        _mm_storeu_ps(w.filterAmplitude + j, r2);
        _mm_storeu_ps(w.pan + j, r3);
        if constexpr (kSpread)
            _mm_storeu_ps(w.panSpan + j,
                          _mm_mul_ps(_mm_sub_ps(one, _mm_andnot_ps(sign, r3)), widths));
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
[[gnu::always_inline]] inline void heldLanes(W& w, int t0, int end, __m128 values, float amFactor,
                                             float stereoWidth, float weightA, float spreadVolume,
                                             float balance, bool rampsHeld, bool balanceHeld)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 widths = _mm_set1_ps(stereoWidth);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 amFactors = _mm_set1_ps(amFactor);
    const __m128 weightAs = _mm_set1_ps(weightA);
    const __m128 spreadVolumes = _mm_set1_ps(spreadVolume);
    const __m128 level =
        _mm_mul_ps(amFactors, _mm_shuffle_ps(values, values, _MM_SHUFFLE(0, 0, 0, 0)));
    const __m128 gains = _mm_shuffle_ps(values, values, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 filterAmplitudes = _mm_shuffle_ps(values, values, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 pans = _mm_shuffle_ps(values, values, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 panSpan = _mm_mul_ps(_mm_sub_ps(one, _mm_andnot_ps(sign, pans)), widths);
    const __m128 balances = _mm_set1_ps(balance);
    for (int j = t0; j < end; j += 4)
    {
        _mm_storeu_ps(w.weightA + j, weightAs);
        if constexpr (kSpread) _mm_storeu_ps(w.spreadVolume + j, spreadVolumes);
        if (rampsHeld)
        {
            _mm_storeu_ps(w.level + j, level);
            _mm_storeu_ps(w.gain + j, gains);
            _mm_storeu_ps(w.filterAmplitude + j, filterAmplitudes);
            _mm_storeu_ps(w.pan + j, pans);
            if constexpr (kSpread) _mm_storeu_ps(w.panSpan + j, panSpan);
        }
        if (balanceHeld) _mm_storeu_ps(w.balance + j, balances);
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
    __m128d phases = _mm_setr_pd(r.phase, r.detunePhase);
    const __m128d phaseSteps = _mm_setr_pd(increment, detuneStep);
    const __m128d wrap = _mm_setr_pd(2048.0, 0.0);
    double phaseOffset = r.phaseOffset, fmPhase = r.fmPhase;
    float fmHighPass = r.fmHighPass;
    if (fmQuiet && phaseOffsetStep == 0.0)
    {
        // A tick's length is even.
        phaseOffset += phaseOffsetStep;
        const __m128d offset = _mm_set1_pd((pmTerm + phaseOffset) * 2048.0);
        phases = stillPhases(phases, phaseSteps, offset, _mm_set1_pd(fmPhase), w.phaseBase,
                             w.detunePhases, t0, end);
    }
    else
    {
        auto phaseSums = [&](auto fm)
        {
            for (int j = t0; j < end; ++j)
            {
                if (_mm_cvtsd_f64(phases) > 2048.0) phases = _mm_sub_pd(phases, wrap);
                phaseOffset += phaseOffsetStep;
                // Stored through the scratch itself: one base register
                // for both instead of a pointer each, which the loop
                // would reload.
                const double offset = (pmTerm + phaseOffset) * 2048.0;
                w.phaseBase[j] = _mm_cvtsd_f64(phases) + offset + fmPhase + 204800000.0;
                _mm_storeh_pd(w.detunePhases + j, phases);
                if constexpr (decltype(fm)::value)
                {
                    const float y = fmIn - fmHighPass;
                    fmHighPass += coefficients[j * coefficientStride] * y;
                    fmPhase += static_cast<double>(y) * increment;
                }
                phases = _mm_add_pd(phases, phaseSteps);
            }
        };
        if (fmQuiet)
            phaseSums(std::false_type{});
        else
            phaseSums(std::true_type{});
    }
    r.phase = _mm_cvtsd_f64(phases);
    r.detunePhase = _mm_cvtsd_f64(_mm_unpackhi_pd(phases, phases));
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
    const __m128d phases =
        stillPhases(_mm_setr_pd(phase, detunePhase), _mm_setr_pd(increment, detuneStep),
                    _mm_set1_pd(offset), _mm_set1_pd(fmPhase), w.phaseBase, detunePhases, from, to);
    phase = _mm_cvtsd_f64(phases);
    detunePhase = _mm_cvtsd_f64(_mm_unpackhi_pd(phases, phases));
}

} // namespace
} // namespace osc
