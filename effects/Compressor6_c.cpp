// Compressor6_c: parameters, the per-tick curve and the per-sample gain.
// The exponent 0.33333 is the single-precision constant, not 1/3: the shapes
// and their cubes do not quite invert, and the sound keeps that.
#include "effects/Compressor6_c.h"

#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <math.h>

namespace
{
// Compresses both sides with one gain taken from the louder of them. The notify method stores the
// parameters as 0..1 shapes in atomics; each tick adds the modulation inputs to the shapes and
// derives the curve and the envelope coefficients, and each sample follows the peak and applies
// the gain. Settings are only taken over while the effect is active, so activation has to come
// before the notification that fills them.
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr float kActiveAboveHz = 22000.0f;
constexpr float kCubeRoot = 0.33333f;
} // namespace

Compressor6_c::Compressor6_c()
{
    inputCount_ = kInputs;
    resetInputs();
}

Compressor6_c::~Compressor6_c() = default;

void Compressor6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kUnused, "Unused", 1),
        pd::numeric(kRatio, "Ratio", ":1", 4.0f, 100, 4000, 2, 100),
        pd::numeric(kThreshold, "Threshold", "dB", 0.0f, -360, 0, 1, -150),
        // Both times count milliseconds under the unit "s".
        pd::numeric(kRelease, "Release", "s", 4.0f, 1, 4000, 0, 500),
        pd::numeric(kAttack, "Attack", "s", 4.0f, 0, 4000, 1, 500),
        pd::decibel(kOutVol, "Out Vol.", -18, 6, 0, false),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 100),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareOneRow(holder, setCount, kParamCount, kColumns);
}

void Compressor6_c::activate()
{
    active_ = getSampleRate() > kActiveAboveHz && row_;
}

// Recomputes every setting whichever parameter changed.
void Compressor6_c::notify(int kind, int, int)
{
    if (kind == kNotifyChange || !active_ || !row_) return;
    const Parameter_c* r = row_;
    wet_.setTarget(r[kWet].getScaled() * 0.01f);
    // Maps ratios 1..40 to 0..1 on a cube-root scale, which the tick cubes again: 4:1 gives 3 /
    // 39, a shape of about 0.425, and returns to about 4.
    ratioShape_.store(powf((r[kRatio].getScaled() - 1.0f) * 0.025641026f, kCubeRoot), kRelaxed);
    thresholdShape_.store(r[kThreshold].getScaled() * -0.027777778f, kRelaxed);
    outGain_.store(r[kOutVol].getGain(), kRelaxed);
    // 50 ms gives 0.125 and a shape of about 0.5; the tick turns that back into 0.5^3 x 0.4 = 0.05
    // seconds.
    attackShape_.store(powf(r[kAttack].getScaled() * 0.0025f, kCubeRoot), kRelaxed);
    releaseShape_.store(powf(r[kRelease].getScaled() * 0.00025f, kCubeRoot), kRelaxed);
    rate_.store(getSampleRate(), kRelaxed);
}

void Compressor6_c::renderEffect(int n)
{
    runEffectPass(
        *this, n,
        [&]
        {
            if (restartPending_.exchange(false))
            {
                // The small starting envelope and zero volume make the output gain fade in after a
                // restart.
                envelope_ = 0.001f;
                volume_ = 0.0f;
                volumeStep_ = 0.0f;
            }
            wet_.pass();
        },
        [&](const EffectTick& t)
        {
            const float rate = rate_.load(kRelaxed);
            wet_.tick(t.input(0));
            const float ratio =
                std::clamp(ratioShape_.load(kRelaxed) + 0.5f * t.input(1), 0.0f, 1.0f);
            // The shape grows as the threshold falls, hence the minus: an input of 1 raises the
            // threshold by 18 dB, at most to 0 dB.
            const float threshold =
                std::clamp(thresholdShape_.load(kRelaxed) - 0.5f * t.input(2), 0.0f, 1.0f);
            const float attack =
                std::clamp(attackShape_.load(kRelaxed) + 0.5f * t.input(3), 0.0f, 1.0f);
            const float release =
                std::clamp(releaseShape_.load(kRelaxed) + 0.5f * t.input(4), 0.0f, 1.0f);
            // Applied per sample, this covers 8/32, a quarter of the remaining way, in a tick of 8
            // samples, which avoids steps in the volume.
            volumeStep_ = (outGain_.load(kRelaxed) * t.input(kVolumeInput) - volume_) * 0.03125f;

            // The static curve: ratio 1 .. 40, make-up that keeps 0 dB at 0 dB.
            const float r = ratio * ratio * ratio * 39.0f + 1.0f;
            invRatio_ = safeDivide(1.0f, r);
            thresholdDb_ = threshold * -36.0f;
            // At 4:1 and -15 dB this is 3 x 15 / 4 = 11.25 dB. A 0 dB peak then comes out at 15 /
            // 4 - 15 + 11.25 = 0 dB.
            makeupDb_ =
                static_cast<double>(r - 1.0f) * static_cast<double>(-thresholdDb_) * invRatio_;
            thresholdLin_ = std::pow(10.0, static_cast<double>(thresholdDb_) * 0.05);
            belowGain_ = static_cast<float>(std::pow(10.0, makeupDb_ * 0.05)) * volume_;
            // Release falls 100 dB in about release^3 x 4 seconds; 0 restarts
            // the envelope every sample.
            const float span = release * rate * release * release * 4.0f;
            releaseCoef_ = span > 0.0f ? powf(0.00001f, 1.0f / span) : 0.0f;
            const float a3 = attack * attack * attack * 0.4f;
            // Zero attack takes the peak over at once, and the limit of 1 stops the envelope from
            // overshooting it. A shape of 0.5 at 44100 Hz gives 1 / 2205.
            attackCoef_ = a3 > 0.0f ? std::min(safeDivide(1.0f, rate) / a3, 1.0f) : 1.0f;
        },
        [&](float inL, float inR, float& outL, float& outR)
        {
            wet_.sample();
            volume_ += volumeStep_;
            envelope_ *= releaseCoef_;
            // Sharing one peak keeps the stereo balance unchanged under compression.
            const float peak = std::max(std::fabs(inL), std::fabs(inR));
            if (peak > envelope_) envelope_ += (peak - envelope_) * attackCoef_;
            float g = belowGain_;
            // The threshold is at least -36 dB, so the envelope is above zero here and both the
            // logarithm and the division below are defined. Under it the gain is constant and
            // needs no power function.
            if (static_cast<double>(envelope_) >= thresholdLin_)
            {
                // In double, rounded once: the two builds' single-precision
                // log10 differ in the last bit, this gives the same float.
                const float level =
                    static_cast<float>(std::log10(static_cast<double>(envelope_))) * 20.0f;
                const double db = static_cast<double>(level - thresholdDb_) * invRatio_ +
                                  thresholdDb_ + makeupDb_;
                // Dividing the wanted output level by the envelope turns it into a gain; at the
                // threshold it meets belowGain_ without a jump.
                g = static_cast<float>(std::pow(10.0, db * 0.05)) * (volume_ / envelope_);
            }
            const float gain = g * wet_.wet() + wet_.dry();
            outL = gain * inL;
            outR = gain * inR;
        });
}
