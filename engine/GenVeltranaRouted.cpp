// The harmonic oscillator with routes in use: the pairs modulate each other
// through the previous sample's outputs, so every active pair renders sample
// by sample, with the same arithmetic as the passes without routes.
#include "engine/GenVeltrana_c.h"

#include "engine/OscFilterKernel.h"
#include "engine/OscReadKernel.h"
#include "engine/WaveROMVeltrana_c.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace osc;

// Runs once per sample, before any pair renders, so a route reads the values that the previous
// sample left in lastOsc and lastFilter, whatever the order of the pairs.
void GenVeltrana_c::applyRoutes()
{
    for (int k = 0; k < kPairs; ++k)
    {
        // The resting values must be neutral: amplitude routes multiply into their destination and
        // start from 1, the others add and start from 0.
        destinations_[k][kDestAm] = 1.0f;
        destinations_[k][kDestFm] = destinations_[k][kDestPm] = 0.0f;
        destinations_[k][kDestFilterFm] = destinations_[k][kDestFilterRm] = 0.0f;
    }
    for (int i = 0; i < routeCount_; ++i)
    {
        const Route& route = routes_[i];
        // Source numbers below kPairs mean a pair's oscillator, and the next kPairs mean the
        // filter outputs; with four pairs, source 5 is the filter output of pair 1.
        const float source = route.source < kPairs ? pairs_[route.source].lastOsc
                                                   : pairs_[route.source - kPairs].lastFilter;
        float& d = destinations_[route.pair][route.destination];
        const float amount = route.amount[tick_];
        // The amount fades between no effect and full multiplication by the source. With source
        // 0.5 and amount 0.5 the factor is (0.5 - 1) * 0.5 + 1 = 0.75, and a second amplitude
        // route to the same pair multiplies on top of that.
        if (route.destination == kDestAm)
            d = ((source - 1.0f) * amount + 1.0f) * d;
        else
            d += amount * source;
    }
}

// Working copy of one active pair for the length of a render call. Its phases and ramps advance
// here and reach the Pair only in endRouted, while lastOsc and lastFilter go straight to the Pair
// because applyRoutes reads them there.
struct GenVeltrana_c::RoutedPair
{
    // The order is relied on: renderRouted computes the value as 2 for a filter plus 1 for spread.
    enum Kind
    {
        kPlain,
        kSpread,
        kFiltered,
        kFilteredSpread,
    };
    Kind kind;
    Running r;
    OutputState<false> plain; // the filter state without spread
    OutputState<true> spread; // with spread
    const float* tables[6];
    bool tablesOk;
    VoiceSample voices;
    // With spread, the voices' reads four at a time: their shape and their
    // detune factors, padded to two groups.
    IndexShape shape;
    alignas(16) double detune[8];

    // f(filterOn, spread), with the pair's kind as compile-time flags: each
    // kind renders through its own instance of the sample.
    template <class F> void as(F&& f)
    {
        switch (kind)
        {
        case kPlain:
            return f(std::false_type{}, std::false_type{});
        case kSpread:
            return f(std::false_type{}, std::true_type{});
        case kFiltered:
            return f(std::true_type{}, std::false_type{});
        case kFilteredSpread:
            return f(std::true_type{}, std::true_type{});
        }
    }
};

void GenVeltrana_c::renderRouted(int samples, bool first)
{
    // Sample by sample the holds are not tracked.
    for (Pair& p : pairs_)
        p.held = false;
    // Packs the indices of the active pairs: with pairs 0 and 2 on, active holds 0, 2 and count is
    // 2. The run array is indexed by position in this list, not by pair number.
    int active[kPairs];
    int count = 0;
    for (int k = 0; k < kPairs; ++k)
        if (pairs_[k].active) active[count++] = k;
    RoutedPair run[kPairs];
    for (int a = 0; a < count; ++a)
    {
        const Pair& p = pairs_[active[a]];
        // Fixed for the whole call, so begin, tick, sample and end go through the same instance
        // and touch the same one of the two output states. A filtered pair with four voices gets 2
        // + 1 = 3, kFilteredSpread.
        run[a].kind = static_cast<RoutedPair::Kind>((p.filterOn ? 2 : 0) + (p.spreadCount > 1));
        run[a].as([&](auto filterOn, auto spread)
                  { beginRouted<filterOn(), spread()>(active[a], run[a]); });
    }
    for (int i = 0; i < samples; i += kTickSamples)
    {
        tick_ = std::min(i / kTickSamples, stride_ - 1);
        mainLevelTick(tick_);
        for (int a = 0; a < count; ++a)
        {
            // This comes before routedTick, which copies fields out of the Pair; swapped, the copy
            // would hold the values from before this call.
            routedPairTick(active[a], tick_, first && i == 0, run[a].r);
            run[a].as([&](auto filterOn, auto spread)
                      { routedTick<filterOn(), spread()>(active[a], run[a]); });
        }
        // The last run may be shorter than a tick; i + n == samples then marks the end of the call
        // for renderRun.
        const int n = std::min(kTickSamples, samples - i);
        renderRun(run, active, count, n, i + n == samples);
    }
    for (int a = 0; a < count; ++a)
        run[a].as([&](auto filterOn, auto spread)
                  { endRouted<filterOn(), spread()>(active[a], run[a]); });
}

void GenVeltrana_c::renderRun(RoutedPair* run, const int* active, int count, int n, bool blockEnd)
{
    // Values shared by the pairs, taken in the order the pairs meet them: the
    // main level steps once per sample, the FM high-pass coefficient decays
    // once per active pair and sample.
    float levels[kTickSamples];
    // The level is stepped before it is stored, and once for all pairs. Stepping it inside the
    // pair loop would make it move faster with more pairs sounding.
    for (int j = 0; j < n; ++j)
    {
        mainLevel_ += mainLevelStep_;
        levels[j] = mainLevel_;
    }
    float coefficients[kTickSamples * kPairs];
    const bool decaying = fmCoefficients(coefficients, n, count);

    // Routes take the previous sample's outputs of every pair.
    for (int j = 0; j < n; ++j)
    {
        applyRoutes();
        const bool atEnd = blockEnd && j == n - 1;
        for (int a = 0; a < count; ++a)
        {
            const int k = active[a];
            // A decaying coefficient has an entry per sample and active pair: with three pairs,
            // sample 2 and list position 1 read entry 2 * 3 + 1 = 7. Otherwise entry 0 serves them
            // all.
            const float coefficient = coefficients[decaying ? j * count + a : 0];
            run[a].as(
                [&](auto filterOn, auto spread)
                {
                    routedSample<filterOn(), spread()>(k, run[a], destinations_[k], levels[j],
                                                       coefficient, atEnd);
                });
        }
    }
}

template <bool kFilterOn, bool kSpread> void GenVeltrana_c::beginRouted(int k, RoutedPair& rp)
{
    const Pair& p = pairs_[k];
    rp.r = Running::load(p);
    if constexpr (kSpread)
        rp.spread = loadOutputState<true>(p);
    else
        rp.plain = loadOutputState<false>(p);
    // routedSample may replace these pointers when the pitch moves, so it works on a copy that
    // endRouted writes back.
    for (int t = 0; t < 6; ++t)
        rp.tables[t] = p.tables[t];
}

template <bool kFilterOn, bool kSpread> void GenVeltrana_c::routedTick(int k, RoutedPair& rp)
{
    const Pair& p = pairs_[k];
    // The voices read through the tables only when the pair has them and the first pointer is set;
    // otherwise voicesSample is handed a null table list.
    rp.tablesOk = p.tablesOk && rp.tables[0];
    rp.voices = VoiceSample{p.weightA,      static_cast<float>(p.stepFactor),
                            p.mask,         p.splitPoint,
                            p.slopeLow,     p.slopeHigh,
                            p.spreadVolume, p.spreadCount,
                            p.detune,       p.pan};
    if constexpr (kSpread)
    {
        rp.shape = indexShape(p.splitPoint, p.slopeLow, p.slopeHigh,
                              static_cast<float>(p.stepFactor), p.mask);
        // Unused places get 0.0 so that a group of four never reads past the pattern: with five
        // voices, entries 5 to 7 are filled.
        for (int l = 0; l < 8; ++l)
            rp.detune[l] = l < p.spreadCount ? p.detune[l] : 0.0;
    }
}

template <bool kFilterOn, bool kSpread> void GenVeltrana_c::endRouted(int k, const RoutedPair& rp)
{
    Pair& p = pairs_[k];
    rp.r.store(p);
    if constexpr (kSpread)
        storeOutputState<true>(p, rp.spread);
    else
        storeOutputState<false>(p, rp.plain);
    for (int t = 0; t < 6; ++t)
        p.tables[t] = rp.tables[t];
}

template <bool kFilterOn, bool kSpread>
void GenVeltrana_c::routedSample(int k, RoutedPair& rp, const float* dest, float mainLevel,
                                 float coefficient, bool atEnd)
{
    Pair& p = pairs_[k];
    Running& r = rp.r;
    // Worked out anew for each sample, because the routes may have changed the filter destinations
    // since the last one.
    const OutputSettings settings =
        outputSettings<kFilterOn>(p, dest, lpTable_.data(), resonantTable_.data());
    // The unfiltered sample of voice 0 is the pair's cross-modulation source
    // and the resonant stage's input; kept exact at the end of every call.
    const bool wantOsc = !kFilterOn || settings.resonant || oscSourceUsed_[k] || atEnd;
    const PassTerms terms = passTerms(dest);

    // One subtraction is enough as long as a sample advances the phase by less than a full cycle
    // of 2048.
    if (r.phase > 2048.0) r.phase -= 2048.0;
    r.pitchPosition += p.pitchStep;
    // Table choice follows the modulated pitch. Pointers are fetched only when the whole step
    // changes: going from 87.25 to 87.75 changes just the fraction. The test uses the Pair's own
    // flag, so a step without a table does not stop a later step from finding one.
    const double b = r.pitchPosition - terms.pitchShift;
    if (b != r.lastPitch)
    {
        const int step = static_cast<int>(b);
        if (step != r.lastPitchStep && p.tablesOk)
        {
            waves_[k]->getTablePointers(b, p.levelOffset, rp.tables);
            rp.tablesOk = rp.tables[0] != nullptr;
        }
        r.lastPitch = b;
        r.lastPitchStep = step;
        r.stepFraction = b - step;
    }
    // The ramps move before they are used, so the first sample of a tick already includes one
    // step.
    r.amplitude += p.amplitudeStep;
    r.gain += p.gainStep;
    r.filterAmplitude += p.filterAmplitudeStep;
    r.panValue += p.panStep;
    r.balance += p.balanceStep;
    r.phaseOffset += p.phaseOffsetStep;

    // The added constant is 100000 cycles of 2048. It leaves the position within the cycle
    // unchanged and keeps the sum positive when modulation pushes the phase below zero.
    const double base = r.phase + (terms.pmTerm + r.phaseOffset) * 2048.0 + r.fmPhase + 204800000.0;
    float left = 0.0f, right = 0.0f, s0 = 0.0f, e0 = 0.0f;
    // The spread narrows as the pan nears a side, so pan plus or minus the span stays within -1 to
    // 1 for widths up to 1. Pan 0.5 and width 0.8 give 0.4.
    const float panSpan = (1.0f - std::fabs(r.panValue)) * p.stereoWidth;
    const float level = terms.amFactor * r.amplitude;
    const float f = static_cast<float>(r.stepFraction);
    if (kSpread && rp.tablesOk)
    {
        if (p.plainReads)
            spreadVoicesSample<kFilterOn, true>(rp.voices, rp.shape, rp.detune, rp.tables,
                                                r.detunePhase, base, level, r.gain, f, r.panValue,
                                                panSpan, wantOsc, left, right, s0, e0);
        else
            spreadVoicesSample<kFilterOn, false>(rp.voices, rp.shape, rp.detune, rp.tables,
                                                 r.detunePhase, base, level, r.gain, f, r.panValue,
                                                 panSpan, wantOsc, left, right, s0, e0);
    }
    else
    {
        voicesSample<kFilterOn, kSpread>(rp.voices, rp.tablesOk ? rp.tables : nullptr,
                                         r.detunePhase, base, level, r.gain, f, r.panValue, panSpan,
                                         wantOsc, left, right, s0, e0);
    }
    // When nobody needs the unfiltered sample the old value stays, as e0 is not asked for then.
    if (wantOsc) p.lastOsc = e0;

    // Filter and output stage.
    const float g = p.filterVolume * mainLevel * r.filterAmplitude;
    // Returns a reference, since outputSample must advance the state kept in rp and not a copy.
    OutputState<kSpread>& st = [&]() -> OutputState<kSpread>&
    {
        if constexpr (kSpread)
            return rp.spread;
        else
            return rp.plain;
    }();
    p.lastFilter =
        outputSample<kSpread>(settings, st, left, right, s0, e0, r.panValue, g, r.balance);

    // FM through the high-pass.
    const float y = terms.fmIn - r.fmHighPass;
    // fmHighPass follows the slow part of the input, and y is what remains. A steady input of 1
    // with coefficient 0.001 gives 1, then 0.999, and so on towards 0, so a constant offset does
    // not detune the pair for good.
    r.fmHighPass += coefficient * y;
    // Phases advance after the sample is read, so a note's first sample sounds at its start phase.
    r.phase += p.increment;
    r.detunePhase += p.detuneRate * p.increment;
    r.fmPhase += static_cast<double>(y) * p.increment;
}
