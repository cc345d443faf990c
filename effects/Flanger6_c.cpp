// Flanger6_c: ring allocation, parameter reading, the control tick and the
// render pass.
#include "effects/Flanger6_c.h"

#include "effects/EffectPass.h"
#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kTempoChange = PartGroup_c::kNotifyChange;
} // namespace

Flanger6_c::Flanger6_c()
{
    coupleParams(0, kModRate, kFrequency);
    inputCount_ = kInputs;
    resetInputs();
}

Flanger6_c::~Flanger6_c() = default;

void Flanger6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOffOn, "OffOn", 1),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 25),
        pd::onOff(kInvertWetUnused, "Invert Wet Unused", 0),
        pd::numeric(kTime, "Time", "msec", 4.0f, 1, 8500, 2, 200),
        pd::numeric(kFeed, "Feed", "%", 0.0f, 0, 999, 3, 100),
        pd::onOff(kInvert, "Invert Feed+Wet", 0),
        pd::numeric(kStereo, "Stereo", "%", 2.0f, 0, 100, 0, 5),
        pd::numeric(kModRate, "ModRate", "Hz", 4.0f, 1, 5000, 3, 400),
        pd::enumeration(kFrequency, "Frequency", "Notes", kNoteRateListMin, kNoteRateListMax,
                        kNoteCellWidth, 7, kNoteRateCells),
        pd::numeric(kTimeDepth, "Time Depth", "", 3.0f, 0, 999, 3, 250),
        pd::numeric(kPanDepth, "Pan Depth", "", 4.0f, 0, 999, 3, 0),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 25),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_) return;
    pd::declareSet(paraSet_, kColumns);
    row_ = paraSet_->getRow(0);
    activateAndNotify(kNotifyInit);
}

void Flanger6_c::setSampleRate(float rateHz)
{
    // The rings are sized for the new rate before the base class takes it over. The notify inside
    // allocateRings() therefore still works with the previous rate, and the base call has to come
    // last.
    if (isEnabled()) allocateRings(rateHz);
    Part_c::setSampleRate(rateHz);
}

void Flanger6_c::requestReset()
{
    Part_c::requestReset();
    // This also provides rings for a rate that arrived while the effect was disabled, when
    // setSampleRate() does not allocate.
    if (getSampleRate() > kLowestUsableRateHz) allocateRings(getSampleRate());
}

void Flanger6_c::stopAndWait()
{
    // The pass has to be shut out before the rings are released. Afterwards activate() refuses
    // until allocateRings() has run again.
    deactivateAndWait();
    Part_c::stopAndWait();
    rings_.release();
}

void Flanger6_c::allocateRings(float rateHz)
{
    const double rate = std::max(static_cast<double>(rateHz), 11025.0);
    // Room for twice the longest Time setting, 85 ms, because the sweep can double the delay. At
    // 44100 Hz this is 2 x 3749 = 7498 samples, which rounds up to a ring of 8192.
    const int n = 2 * (1 - static_cast<int>(-0.085 * rate));
    deactivateAndWait();
    const int size = nextPowerOfTwo(n);
    // With a triangle peak of 1 and full depth the tap lies two delays back. For a ring of 8192
    // the limit is 4080, so the sweep reaches 8160 and still leaves room for the 8 extra samples
    // that updateControls() adds.
    maxDelay_ = size / 2 - 16;
    rings_.allocate(size, 2);
    clearRings();
    activateAndNotify(kNotifyInit);
}

void Flanger6_c::clearRings()
{
    // Lowered before the work, so a suspend that arrives during the clearing is kept for the next
    // pass.
    clearPending_.store(false);
    rings_.clear();
    // One ring length addresses the same sample as 0 through the mask, and it keeps the write
    // index ahead of the read positions.
    writeIndex_ = rings_.size();
    readPosL_ = readPosR_ = 0.0;
    readStepL_ = readStepR_ = 1.0;
}

void Flanger6_c::activate()
{
    active_ = rings_.holds() && getSampleRate() > kLowestUsableRateHz && row_;
}

void Flanger6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    // Both requests are only flags here; the next pass takes them, fades the wet level in from 0
    // and resets the controls.
    wet_.restart();
    initPending_.store(true);
}

void Flanger6_c::onSuspend()
{
    clearPending_.store(true);
}

void Flanger6_c::notify(int kind, int, int)
{
    if (!active_ || !row_) return;
    const Parameter_c* r = row_;
    const float reciprocal = getSampleRateReciprocal();
    const Parameter_c& sync = r[kFrequency];
    // A Frequency setting above its minimum selects the tempo-synced note rate, and the minimum
    // hands the rate to ModRate. Either way it is stored in cycles per sample: 0.4 Hz at 44100 Hz
    // is about 0.000009.
    if (sync.getValue() > sync.getMin())
        lfoRateBase_.store(static_cast<float>(noteSyncRateHz(sync.getValue()) * reciprocal),
                           kRelaxed);
    else
        lfoRateBase_.store(r[kModRate].getScaled() * reciprocal, kRelaxed);
    // Only the sweep rate depends on the tempo, so a tempo change has nothing more to update.
    if (kind == kTempoChange) return;
    wet_.setTarget(r[kWet].getScaled() * 0.01f);
    // Milliseconds become samples: 2 ms at 44100 Hz is 88.2.
    timeBase_.store(r[kTime].getScaled() * getSampleRate() * 0.001f, kRelaxed);
    feedbackBase_.store(r[kFeed].getScaled(), kRelaxed);
    stereoBase_.store(r[kStereo].getScaled() * 0.01f, kRelaxed);
    timeDepthBase_.store(r[kTimeDepth].getScaled(), kRelaxed);
    panDepthBase_.store(r[kPanDepth].getScaled(), kRelaxed);
    // This factor scales both the feedback and the wet signal, so inverting flips the two
    // together.
    polarity_.store(r[kInvert].isOn() ? -1.0f : 0.975f, kRelaxed);
}

void Flanger6_c::updateControls(const float* m, int samplesLeft)
{
    wet_.tick(m[0]);
    // The modulation is exponential: an input of 0.2 about doubles the delay and -0.2 about halves
    // it.
    const double timeScale = fastPow32(std::clamp(m[1], -2.0f, 2.0f));
    delay_ = static_cast<float>(std::max(
        1.0, std::min(static_cast<double>(maxDelay_), timeBase_.load(kRelaxed) * timeScale)));
    // Feed can be set up to 0.999, but the limit of 0.99, with a polarity of at most 1 in size,
    // keeps the loop gain below 1.
    const float feedGoal = std::clamp(feedbackBase_.load(kRelaxed) + 0.5f * m[2], 0.0f, 0.99f);
    // An eighth of the gap per sample, at most 0.01: from 0 towards 0.5 the step is 0.01, so a
    // whole tick reaches 0.08.
    feedbackStep_ = std::clamp((feedGoal - feedback_) * 0.125f, -0.01f, 0.01f);
    stereo_ = std::clamp(stereoBase_.load(kRelaxed) + 0.5f * m[3], 0.0f, 1.0f);
    lfoRate_ =
        static_cast<float>(lfoRateBase_.load(kRelaxed) * fastPow32(std::clamp(m[4], -2.0f, 2.0f)));
    lfo_.setIncrement(lfoRate_);
    timeDepth_ = std::clamp(timeDepthBase_.load(kRelaxed) + 0.5f * m[5], 0.0f, 1.0f);
    panDepth_ = std::clamp(panDepthBase_.load(kRelaxed) + 0.5f * m[6], 0.0f, 1.0f);

    // A whole tick steps an eighth of the way; a shorter one, at the end of
    // a pass, gets to the same point of the sweep in its fewer samples.
    const int samples = std::min(samplesLeft, 8);
    // Advanced before the triangle is read, so the steps below aim at the sweep's value for the
    // end of this tick.
    lfo_.advance(samples);
    const double tL = lfo_.triangle(0.0);
    // At stereo 0 both channels follow the same sweep; at 1 the right one reads it at an offset of
    // 0.5.
    const double tR = lfo_.triangle(0.5 * stereo_);
    const double share = 1.0 / samples;
    // The 8 samples taken off keep the tap behind the write index even when the sweep shrinks the
    // delay to 0. With a steady delay of 88.2 the tap sits 96.2 behind, and the step comes out as
    // (96.2 - 88.2) / 8 = 1.
    const int end = writeIndex_ + samples - 8;
    readStepL_ = (end - (tL * timeDepth_ + 1.0) * delay_ - readPosL_) * share;
    readStepR_ = (end - (tR * timeDepth_ + 1.0) * delay_ - readPosR_) * share;
}

void Flanger6_c::renderEffect(int n)
{
    // The pass callable sets the polarity and the tick callable sets t; the sample callable reads
    // both.
    float polarity = 1.0f;
    double t = 0.0;
    runEffectPass(
        *this, n,
        [&]
        {
            // Clearing comes before the rebase and the first tick, because it resets the write
            // index and the read positions they work on.
            if (clearPending_.load()) clearRings();
            if (initPending_.exchange(false))
            {
                restart_ = true;
                delay_ = 1.0f;
                // Feedback starts at 0 and ramps up through feedbackStep_; the other values are
                // replaced by the first tick.
                panDepth_ = timeDepth_ = lfoRate_ = stereo_ = feedback_ = 0.0f;
            }
            // Keeps the positions small; the ring addresses the same samples.
            rings_.rebase(writeIndex_, readPosL_, readPosR_);
            wet_.pass();
            polarity = polarity_.load(kRelaxed);
        },
        [&](const EffectTick& tick)
        {
            float m[kInputs];
            for (int i = 0; i < kInputs; ++i)
                m[i] = tick.input(i);
            updateControls(m, tick.samples);
            t = lfo_.triangle(0.0);
        },
        [&](float inL, float inR, float& outL, float& outR)
        {
            wet_.sample();
            feedback_ += feedbackStep_;
            // The ring holds the signal at a tenth of its level and the output multiplies by 10,
            // so the dry path has unity gain and the ring's limit of 4 corresponds to 40 at the
            // output.
            const float xL = inL * 0.1f;
            const float xR = inR * 0.1f;
            const float rL = rings_.readInterpolated(0, readPosL_);
            const float rR = rings_.readInterpolated(1, readPosR_);
            const float wet = wet_.wet();
            const float dry = wet_.dry();
            // Panning scales only the wet part, in opposite directions: with t x depth at 0.5 the
            // left echo is 1.5 times and the right 0.5 times its level.
            outL = static_cast<float>(((1.0 + t * panDepth_) * (wet * polarity * rL) + xL * dry) *
                                      10.0);
            outR = static_cast<float>(((1.0 - t * panDepth_) * (wet * polarity * rR) + xR * dry) *
                                      10.0);
            // The feedback takes the raw tap, before wet level and panning, so neither changes how
            // long the echoes last. The clamp bounds what can build up in the loop.
            rings_.write(0, writeIndex_, std::clamp(feedback_ * polarity * rL + xL, -4.0f, 4.0f));
            rings_.write(1, writeIndex_, std::clamp(feedback_ * polarity * rR + xR, -4.0f, 4.0f));
            ++writeIndex_;
            readPosL_ += readStepL_;
            readPosR_ += readStepR_;
        });
}
