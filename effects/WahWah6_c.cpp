// WahWah6_c: parameters, envelope times once per pass, the control tick that
// places the filter corner, and the follower, envelope and filter per sample.
#include "effects/WahWah6_c.h"

#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

WahWah6_c::WahWah6_c()
{
    inputCount_ = kInputs;
    resetInputs();
}

WahWah6_c::~WahWah6_c() = default;

void WahWah6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kUnused, "Unused", 1),
        pd::numeric(kUnusedWet, "Wet", "%", 0.0f, 0, 200, 0, 100),
        pd::numeric(kCutoff, "Cutoff", "Hz", 4.0f, 20, 20480, 0, 440),
        pd::numeric(kResonance, "Resonance", "%", 0.0f, 0, 100, 2, 0),
        pd::decibel(kLevel, "Level (D+W)", -12, 6, 0, false),
        pd::numeric(kSensitivity, "Sensivety", "%", 4.0f, 1, 1000, 3, 100),
        pd::numeric(kAttack, "Attack", "s", 4.0f, 5, 8000, 3, 200),
        pd::numeric(kRelease, "Release", "s", 4.0f, 5, 8000, 3, 2000),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // If the declaration reports false, no initial notification is sent.
    if (!pd::declareSet(paraSet_, kColumns)) return;
    activateAndNotify(kNotifyInit);
}

void WahWah6_c::activate()
{
    // notify returns early while the effect is inactive, so the rate divisions there run only
    // above the lowest usable rate and with a row present.
    active_ = getSampleRate() > kLowestUsableRateHz && getParamRow(0) != nullptr;
}

void WahWah6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    // The filter and envelopes belong to the audio thread: the next pass clears them.
    restart_.store(true, std::memory_order_relaxed);
    wet_.restart();
}

void WahWah6_c::notify(int kind, int, int)
{
    const Parameter_c* row = getParamRow(0);
    // Every target is read afresh from row 0, whichever parameter moved, so the set and parameter
    // arguments are ignored. Plain change notifications are dropped; onParamChanged passes its own
    // kind, which gets through.
    if (kind == kNotifyChange || !row || !isActive()) return;
    cutoffTarget_.store(frequencyToPosition(row[kCutoff].getScaled()), std::memory_order_relaxed);
    resBase_.store(row[kResonance].getScaled(), std::memory_order_relaxed);
    levelGain_.store(row[kLevel].getGain(), std::memory_order_relaxed);
    wet_.setTarget(row[kWet].getScaled() * 0.01f);
    const float rate = getSampleRate();
    // Stores the reciprocal of the time in samples: 0.2 s at 44100 Hz gives 1/8820. The pass can
    // then apply its modulation input as a plain factor.
    attackBase_.store(1.0f / (rate * row[kAttack].getScaled()), std::memory_order_relaxed);
    releaseBase_.store(1.0f / (rate * row[kRelease].getScaled()), std::memory_order_relaxed);
    sensitivity_.store(row[kSensitivity].getScaled(), std::memory_order_relaxed);
}

void WahWah6_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    notify(kNotifyListenedChange, set, parameter);
}

// ------------------------------------------------------------- processing

void WahWah6_c::takeRestart()
{
    // The exchange reads and lowers the flag in one step, so each request is taken once and one
    // raised during the clearing stays for the next pass.
    if (!restart_.exchange(false, std::memory_order_relaxed)) return;
    std::fill(std::begin(low_), std::end(low_), 0.0);
    std::fill(std::begin(band_), std::end(band_), 0.0);
    std::fill(std::begin(peak_), std::end(peak_), 0.0f);
    std::fill(std::begin(env_), std::end(env_), 0.0f);
    attackCoeff_ = releaseCoeff_ = 0.0f;
    // Starting from zero level, the wet signal ramps up at the next tick instead of jumping in.
    level_ = levelStep_ = 0.0f;
    damping_ = cutoffCoeff_ = 0.0f;
    filterCoeff_ = 0.0;
}

// Positive inputs lengthen the times. At the cap of 0.1 the envelope takes
// at least 36.9 % of the distance per sample and a peak keeps at least half.
void WahWah6_c::updateEnvelopeTimes(float attackInput, float releaseInput)
{
    const float a = std::min(
        kMaxEnvelopeStep, attackBase_.load(std::memory_order_relaxed) *
                              static_cast<float>(fastPow32(std::clamp(-attackInput, -2.0f, 2.0f))));
    // With a = 1/8820, each sample leaves 0.01^(1/8820) of the distance, so 0.01 of it remains
    // after 8820 samples.
    attackCoeff_ = 1.0f - powFloat(0.01f, a); // 99 % of a step in the attack time
    const float r =
        std::min(kMaxEnvelopeStep,
                 releaseBase_.load(std::memory_order_relaxed) *
                     static_cast<float>(fastPow32(std::clamp(-releaseInput, -2.0f, 2.0f))));
    releaseCoeff_ = powFloat(0.001f, r); // 60 dB down in the release time
}

void WahWah6_c::tick(const EffectTick& t)
{
    // The powers are costly and depend on just two inputs, so they are worked out on the first
    // tick of a pass and hold for the rest of it.
    if (t.first) updateEnvelopeTimes(t.input(4), t.input(5));
    wet_.tick(t.input(0));
    // The cutoff input moves the position at full scale.
    const float pos =
        std::clamp(cutoffTarget_.load(std::memory_order_relaxed) + t.input(1), 0.0f, 1.0f);
    cutoffCoeff_ = positionCoefficient(pos);
    const float q =
        std::clamp(resBase_.load(std::memory_order_relaxed) + 0.5f * t.input(2), 0.0f, 1.0f);
    // Equals (1 - q) squared: q = 0 gives full damping of 1, 0.5 gives 0.25 and 1 gives none, so
    // resonance rises smoothly towards the top.
    damping_ = 1.0f - (2.0f - q) * q;
    // One 32nd of the remaining gap is added per sample, so the level arrives after 32 samples.
    // Measuring from the current level keeps rounding errors from building up over ticks.
    levelStep_ =
        (levelGain_.load(std::memory_order_relaxed) * t.input(kVolumeInput) - level_) * 0.03125f;
    // The envelopes as they stand at the tick place the corner until the next.
    const double x = std::clamp(static_cast<double>(env_[1] + env_[0]) *
                                        sensitivity_.load(std::memory_order_relaxed) +
                                    static_cast<double>(cutoffCoeff_),
                                0.0, 1.0);
    // x * (2 - x) bends the clamped sum upwards: 0 stays 0, 0.5 becomes 0.75 and 1 stays 1, before
    // the smoothing factor scales it.
    filterCoeff_ = static_cast<double>(getSmoothingFactor()) * (2.0 - x) * x;
}

void WahWah6_c::renderEffect(int n)
{
    runEffectPass(
        *this, n,
        [&]
        {
            // The restart comes before the ticks, because it zeroes coefficients that the first
            // tick then fills in again.
            takeRestart();
            wet_.pass();
        },
        [&](const EffectTick& t) { tick(t); },
        [&](float inL, float inR, float& outL, float& outR)
        {
            wet_.sample();
            level_ += levelStep_;
            const float in[2] = {inL, inR};
            float out[2];
            // Both channels use the one corner set from their summed envelopes, so a loud left
            // input opens the filter on the right as well.
            const double f = filterCoeff_;
            const double damping = damping_;
            const float wetLevel = wet_.wet();
            const float dry = wet_.dry();
            for (int c = 0; c < 2; ++c)
            {
                const float magnitude = std::fabs(in[c]);
                // The peak jumps to a louder sample at once and otherwise decays by the release
                // factor.
                peak_[c] = magnitude > peak_[c] ? magnitude : peak_[c] * releaseCoeff_;
                // Without the clamp the cubic would run away: a state of 20 would turn into 20 -
                // 160 = -140. Held at 10 it gives 10 - 20 = -10, so the limited value stays within
                // +-10.
                const double b = std::clamp(band_[c], -kBandLimit, kBandLimit);
                const double bandLimited = b - 0.02 * b * b * b;
                // Uses the peak just updated. With peak 1, envelope 0.2 and a coefficient of 0.1
                // the envelope moves to 0.28; once the peak drops below it, it takes the peak's
                // value, so it follows the release decay.
                env_[c] =
                    peak_[c] > env_[c] ? env_[c] + (peak_[c] - env_[c]) * attackCoeff_ : peak_[c];
                // The order matters: the high part uses the old low state, the band uses this new
                // high, and the low state then adds the new band.
                const double high = static_cast<double>(in[c]) - low_[c] - damping * bandLimited;
                band_[c] = high * f + bandLimited;
                low_[c] = band_[c] * f + low_[c];
                out[c] = static_cast<float>(band_[c] * level_ * wetLevel +
                                            static_cast<double>(in[c] * dry));
            }
            outL = out[0];
            outR = out[1];
        });
}
