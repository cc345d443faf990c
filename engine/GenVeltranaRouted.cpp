// The harmonic oscillator with routes in use: the pairs modulate each other
// through the previous sample's outputs, so every active pair renders sample
// by sample, with the same arithmetic as the passes without routes.
#include "engine/GenVeltrana_c.h"

#include "engine/OscFilterKernel.h"
#include "engine/OscReadKernel.h"
#include "engine/WaveROMVeltrana_c.h"

#include <algorithm>
#include <cmath>

using namespace osc;

void GenVeltrana_c::applyRoutes()
{
    for (int k = 0; k < kPairs; ++k)
    {
        destinations_[k][kDestAm] = 1.0f;
        destinations_[k][kDestFm] = destinations_[k][kDestPm] = 0.0f;
        destinations_[k][kDestFilterFm] = destinations_[k][kDestFilterRm] = 0.0f;
    }
    for (int i = 0; i < routeCount_; ++i)
    {
        const Route& route = routes_[i];
        const float source = route.source < kPairs ? pairs_[route.source].lastOsc
                                                   : pairs_[route.source - kPairs].lastFilter;
        float& d = destinations_[route.pair][route.destination];
        const float amount = route.amount[tick_];
        if (route.destination == kDestAm)
            d = ((source - 1.0f) * amount + 1.0f) * d;
        else
            d += amount * source;
    }
}

void GenVeltrana_c::renderRun(int n, bool blockEnd)
{
    // Values shared by the pairs, taken in the order the pairs meet them: the
    // main level steps once per sample, the FM high-pass coefficient decays
    // once per active pair and sample.
    int active[kPairs];
    int count = 0;
    for (int k = 0; k < kPairs; ++k)
        if (pairs_[k].active) active[count++] = k;
    float levels[kTickSamples];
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
        for (int a = 0; a < count; ++a)
            renderPair(active[a], destinations_[active[a]], levels + j,
                       coefficients + (decaying ? j * count + a : 0), blockEnd && j == n - 1);
    }
}

void GenVeltrana_c::renderPair(int k, const float* dest, const float* levels,
                               const float* coefficients, bool blockEnd)
{
    Pair& p = pairs_[k];
    const bool spread = p.spreadCount > 1;
    if (p.filterOn)
    {
        if (spread)
            renderPairAs<true, true>(k, 1, dest, levels, coefficients, 0, blockEnd);
        else
            renderPairAs<true, false>(k, 1, dest, levels, coefficients, 0, blockEnd);
    }
    else
    {
        if (spread)
            renderPairAs<false, true>(k, 1, dest, levels, coefficients, 0, blockEnd);
        else
            renderPairAs<false, false>(k, 1, dest, levels, coefficients, 0, blockEnd);
    }
}

template <bool kFilterOn, bool kSpread>
void GenVeltrana_c::renderPairAs(int k, int n, const float* dest, const float* levels,
                                 const float* coefficients, int coefficientStride, bool blockEnd)
{
    Pair& p = pairs_[k];
    Running r = Running::load(p);
    OutputState<kSpread> st = loadOutputState<kSpread>(p);
    float lastOsc = p.lastOsc, lastFilter = p.lastFilter;
    const float* tables[6];
    for (int t = 0; t < 6; ++t)
        tables[t] = p.tables[t];
    bool tablesOk = p.tablesOk && tables[0];

    const double pitchStep = p.pitchStep, phaseOffsetStep = p.phaseOffsetStep;
    const double increment = p.increment, detuneRate = p.detuneRate;
    const float amplitudeStep = p.amplitudeStep, gainStep = p.gainStep;
    const float filterAmplitudeStep = p.filterAmplitudeStep, panStep = p.panStep,
                balanceStep = p.balanceStep;
    const VoiceSample voices{p.weightA,      static_cast<float>(p.stepFactor),
                             p.mask,         p.splitPoint,
                             p.slopeLow,     p.slopeHigh,
                             p.spreadVolume, p.spreadCount,
                             p.detune,       p.pan};
    const float stereoWidth = p.stereoWidth;
    const float filterVolume = p.filterVolume;
    const OutputSettings settings =
        outputSettings<kFilterOn>(p, dest, lpTable_.data(), resonantTable_.data());
    const bool resonant = settings.resonant;
    // The unfiltered sample of voice 0 is the pair's cross-modulation source
    // and the resonant stage's input; kept exact at the end of every block.
    const bool needOsc = !kFilterOn || resonant || oscSourceUsed_[k];
    // The destinations hold for the run.
    const PassTerms terms = passTerms(dest);

    for (int j = 0; j < n; ++j)
    {
        if (r.phase > 2048.0) r.phase -= 2048.0;
        r.pitchPosition += pitchStep;
        const double b = r.pitchPosition - terms.pitchShift;
        if (b != r.lastPitch)
        {
            const int step = static_cast<int>(b);
            if (step != r.lastPitchStep && p.tablesOk)
            {
                waves_[k]->getTablePointers(b, p.levelOffset, tables);
                tablesOk = tables[0] != nullptr;
            }
            r.lastPitch = b;
            r.lastPitchStep = step;
            r.stepFraction = b - step;
        }
        r.amplitude += amplitudeStep;
        r.gain += gainStep;
        r.filterAmplitude += filterAmplitudeStep;
        r.panValue += panStep;
        r.balance += balanceStep;
        r.phaseOffset += phaseOffsetStep;

        const float level = terms.amFactor * r.amplitude;
        const double base =
            r.phase + (terms.pmTerm + r.phaseOffset) * 2048.0 + r.fmPhase + 204800000.0;
        const float f = static_cast<float>(r.stepFraction);
        const bool wantOsc = needOsc || (blockEnd && j == n - 1);
        float left = 0.0f, right = 0.0f, s0 = 0.0f, e0 = 0.0f;
        const float panSpan = (1.0f - std::fabs(r.panValue)) * stereoWidth;
        voicesSample<kFilterOn, kSpread>(voices, tablesOk ? tables : nullptr, r.detunePhase, base,
                                         level, r.gain, f, r.panValue, panSpan, wantOsc, left,
                                         right, s0, e0);
        if (wantOsc) lastOsc = e0;

        // Filter and output stage.
        const float g = filterVolume * levels[j] * r.filterAmplitude;
        lastFilter =
            outputSample<kSpread>(settings, st, left, right, s0, e0, r.panValue, g, r.balance);

        // FM through the high-pass.
        const float y = terms.fmIn - r.fmHighPass;
        r.fmHighPass += coefficients[j * coefficientStride] * y;
        r.phase += increment;
        r.detunePhase += detuneRate * increment;
        r.fmPhase += static_cast<double>(y) * increment;
    }

    r.store(p);
    storeOutputState<kSpread>(p, st);
    p.lastOsc = lastOsc;
    p.lastFilter = lastFilter;
    for (int t = 0; t < 6; ++t)
        p.tables[t] = tables[t];
}
