// EQ6_c: parameters, the per-tick band design and the two biquads.
#include "effects/EQ6_c.h"

#include "effects/EffectPass.h"
#include "effects/PeakingBand.h"
#include "instrument/DspMath.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kTempoChange = PartGroup_c::kNotifyChange;
constexpr float kActiveAboveHz = 22000.0f;

} // namespace

EQ6_c::EQ6_c()
{
    // One input modulates the wet factor and three more go to each band, for frequency, gain and
    // Q: 1 + 2 x 3 = 7.
    inputCount_ = kInputs;
    resetInputs();
}

EQ6_c::~EQ6_c() = default;

void EQ6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::numeric(kFreq1, "Freq", "Hz", 4.0f, 20, 20480, 0, 400),
        pd::numeric(kGain1, "Gain", "dB", 0.0f, -180, 180, 1, 0),
        pd::numeric(kQ1, "Q", "Q", 4.0f, 8, 1250, 2, 100),
        pd::numeric(kFreq2, "Freq", "Hz", 4.0f, 20, 20480, 0, 4000),
        pd::numeric(kGain2, "Gain", "dB", 0.0f, -180, 180, 1, 0),
        pd::numeric(kQ2, "Q", "Q", 4.0f, 8, 1250, 2, 100),
        pd::numeric(kFreqLo, "Freq Lo", "Hz", 4.0f, 20, 1000, 0, 100),
        pd::decibel(kGainLo, "Gain Lo", -19, 18, 0, true),
        pd::numeric(kFreqHi, "Freq Hi", "Hz", 4.0f, 440, 11000, 0, 2000),
        pd::decibel(kGainHi, "Gain Lo", -19, 18, 0, true),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareOneRow(holder, setCount, kParamCount, kColumns);
}

void EQ6_c::activate()
{
    active_ = getSampleRate() > kActiveAboveHz && row_;
}

void EQ6_c::notify(int kind, int, int)
{
    if (kind == kTempoChange || !active_ || !row_) return;
    const Parameter_c* r = row_;
    const int first[2] = {kFreq1, kFreq2};
    for (int b = 0; b < 2; ++b)
    {
        // Relies on frequency, gain and Q being consecutive in Param; reordering the enum would
        // make i + 1 and i + 2 read other parameters.
        const int i = first[b];
        // These values are stored one by one without ordering, so a tick may combine a new
        // frequency with the previous gain until the next tick reads them again.
        band_[b].freqPos.store(frequencyToPosition(r[i].getScaled()), kRelaxed);
        // The factor is 1/18, so +9 dB is stored as 0.5 and a modulation of 0.5 adds another 9 dB.
        band_[b].gainBase.store(r[i + 1].getScaled() * 0.055555556f, kRelaxed);
        // Maps the Q range onto about -1..1: ln(12.5) is 2.526, which gives 1.0, and ln(0.08)
        // gives -1.0.
        band_[b].qPos.store(logFloat(r[i + 2].getScaled()) * 0.396f, kRelaxed);
    }
    wet_.setTarget(r[kWet].getScaled() * 0.01f);
    reciprocalRate_.store(getSampleRateReciprocal(), kRelaxed);
}

void EQ6_c::updateBand(Band& band, const float* m, float wet, float reciprocalRate)
{
    const float pos = std::clamp(band.freqPos.load(kRelaxed) + m[0], 0.0f, 1.0f);
    // The position returns to Hz through the polynomial power, so the result is close but not
    // exact: 640 Hz is position 0.5 and comes back as 21215 x 0.03, about 636 Hz.
    band.freq = 21215.0f * positionCoefficient(pos);
    band.gain = std::clamp((band.gainBase.load(kRelaxed) + m[1]) * 18.0f, -18.0f, 18.0f);
    const float o = std::clamp(band.qPos.load(kRelaxed) + m[2], -1.0f, 1.0f) * 0.9112f;
    band.q = static_cast<float>(fastExp2x4(o));
    if (band.freq * reciprocalRate >= 0.5f)
    {
        // At or above half the rate the design's sine turns negative and the
        // band grows unstable: pass the signal through instead.
        band.design = PeakingBand{};
        return;
    }
    // Wet multiplies the decibels, not the signal: a 12 dB band at wet 0.5 is designed as a 6 dB
    // band.
    band.design = designPeakingBand(band.freq, band.gain * wet, band.q, reciprocalRate);
}

void EQ6_c::renderEffect(int n)
{
    // Read once, so both bands use the same rate on every tick of the pass.
    const float reciprocalRate = reciprocalRate_.load(kRelaxed);
    runEffectPass(
        *this, n,
        [&]
        {
            // The exchange takes the request once, here on the audio thread, which owns the filter
            // states.
            if (restartPending_.exchange(false))
            {
                for (PeakingBandState& st : state_)
                    st = PeakingBandState{};
                // The designs need no reset, because the first tick runs before the first sample
                // and replaces both.
                for (Band& b : band_)
                    b.q = b.freq = b.gain = 0.0f;
            }
            // Moves the base 1 % of the way to the target, so a Wet change is about half done
            // after 69 passes.
            wet_.pass();
        },
        [&](const EffectTick& tick)
        {
            float m[kInputs];
            for (int i = 0; i < kInputs; ++i)
                m[i] = tick.input(i);
            // The gains take the wet factor whole at the tick: no ramp.
            const float wet = std::clamp(m[0] * 0.5f + wet_.base(), 0.0f, 1.0f);
            // Input 0 is the wet modulation, so band 1 reads m[1..3] and band 2 reads m[4..6].
            updateBand(band_[0], m + 1, wet, reciprocalRate);
            updateBand(band_[1], m + 4, wet, reciprocalRate);
        },
        [&](float inL, float inR, float& outL, float& outR)
        {
            // The inner call runs first, so band 1 feeds band 2. Both channels share the designs,
            // but each needs its own pair of states.
            outL = runPeakingBand(band_[1].design, state_[1],
                                  runPeakingBand(band_[0].design, state_[0], inL));
            outR = runPeakingBand(band_[1].design, state_[3],
                                  runPeakingBand(band_[0].design, state_[2], inR));
        });
}
