// DelaySt6_c: declarations, ring life cycle, control tick with the feedback
// link, tap glide, filters, the render pass and the idle pass.
#include "effects/DelaySt6_c.h"

#include "effects/DelaySyncCells.h"
#include "effects/EffectMath.h"
#include "effects/EffectPass.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lower limit for the rate used in sizing, so that the rings never get shorter than 16384 samples
// (11025 * 1.3, rounded up to a power of two).
constexpr float kLowestRingRateHz = 11025.0f;
constexpr const char* kSyncCells = kDelaySyncList.text;
} // namespace

DelaySt6_c::DelaySt6_c()
{
    coupleParamsInverted(0, kTimeL, kSyncL);
    coupleParamsInverted(1, kTimeR, kSyncR);
    inputCount_ = kInputs;
    resetInputs();
}

DelaySt6_c::~DelaySt6_c() = default;

void DelaySt6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOffOn, "OffOn", 1),
        pd::numeric(kTimeL, "TimeL", "msec", 4.0f, 1, 1300, 0, 125),
        pd::enumeration(kSyncL, "SyncL", "Notes", 3, 22, 5, 13, kSyncCells),
        pd::numeric(kTimeR, "TimeR", "msec", 4.0f, 1, 1300, 0, 250),
        pd::enumeration(kSyncR, "SyncR", "Notes", 3, 22, 5, 10, kSyncCells),
        pd::numeric(kFeedback, "Feedback", "%", 0.0f, 0, 99, 2, 40),
        pd::numeric(kCutLo, "CutLo", "Hz", 4.0f, 20, 20480, 0, 20480),
        pd::numeric(kCutHi, "CutHi", "Hz", 4.0f, 8, 11000, 0, 8),
        pd::numeric(kFormerWet, "Wet", "%", 0.0f, 0, 200, 0, 25),
        pd::numeric(kStereo, "Stereo", "%", 0.0f, -100, 100, 2, 100),
        pd::onOff(kFeedbackLink, "Feedback Link", 1),
        pd::onOff(kCrossdelay, "Crossdelay", 0),
        pd::onOff(kFiltersInFeedback, "Filters in Feedback", 0),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 25),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    pd::declareSet(paraSet_, kColumns);
    // Comes after the declarations because activate() and notify() read the parameter row.
    activateAndNotify(kNotifyInit);
}

// Uses row 0 while no current row exists; callers test the result for null.
const Parameter_c* DelaySt6_c::row() const
{
    const Parameter_c* r = getCurrentRow();
    return r ? r : getParamRow(0);
}

// Replaces both rings and resets everything that indexes them. At 48000 Hz, 1.3 s is 62400
// samples, so each ring gets 65536 and the longest delay is 65520. The 16 samples of margin keep
// the slowest tap from running into the write position.
void DelaySt6_c::allocateRings(float rateHz, bool activateAfter)
{
    const double r = std::max(rateHz, kLowestRingRateHz);
    const int size = nextPowerOfTwo(static_cast<int>(r * 1.3));
    deactivateAndWait(); // no pass reads the rings while they change
    maxDelay_ = static_cast<float>(size - 16);
    rings_.allocate(size, 2);
    // One ring length of headroom keeps the first read positions above zero even at the longest
    // delay.
    writeIndex_ = size;
    leftPos_ = rightPos_ = 0.0;
    leftSpeed_ = rightSpeed_ = 1.0;
    clearPending_.store(false);
    if (activateAfter) activateAndNotify(kNotifyInit);
}

void DelaySt6_c::setSampleRate(float rateHz)
{
    // Done whether or not the delay is enabled: stopAndWait() clears the rings but keeps them, so
    // they are ready at the next switch-on.
    allocateRings(rateHz, false);
    Part_c::setSampleRate(rateHz); // activates with the new rate
}

void DelaySt6_c::stopAndWait()
{
    // Read before the base call, so that the clearing goes by the state on entry and a repeated
    // stop does not fill the rings again.
    const bool wasEnabled = isEnabled();
    Part_c::stopAndWait();
    if (wasEnabled && isActive())
        rings_.clear(); // no pass runs now: the next switch-on starts silent
}

void DelaySt6_c::activate()
{
    // Without rings, a usable rate and a parameter row the delay stays inactive, and notify() then
    // leaves the settings alone.
    active_ = rings_.holds() && getSampleRate() > kLowestUsableRateHz && row();
}

void DelaySt6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    // Only flagged here; beginPass() resets the filters, ramps and taps on the audio side.
    restartPending_.store(true);
}

void DelaySt6_c::onSuspend()
{
    // Handed to the next pass: the rings belong to the render side.
    clearPending_.store(true);
}

void DelaySt6_c::notify(int kind, int, int)
{
    const Parameter_c* r = row();
    if (!isActive() || !r) return;
    const int limit = static_cast<int>(maxDelay_);
    settings_.leftBase.store(static_cast<float>(timeConstantSamples(r, kTimeL, kSyncL, limit)),
                             std::memory_order_relaxed);
    settings_.rightBase.store(static_cast<float>(timeConstantSamples(r, kTimeR, kSyncR, limit)),
                              std::memory_order_relaxed);
    if (kind == kNotifyChange) return; // a tempo change moves only the synced times
    settings_.wetTarget.store(r[kWet].getScaled() * 0.01f, std::memory_order_relaxed);
    settings_.feedbackBase.store(r[kFeedback].getScaled(), std::memory_order_relaxed);
    settings_.feedbackLink.store(r[kFeedbackLink].isOn(), std::memory_order_relaxed);
    // "CutLo" sets the low-pass and "CutHi" the high-pass. Both are kept as positions from 0 to 1,
    // so that modulation can be added before they become coefficients.
    settings_.lowPassPos.store(frequencyToPosition(r[kCutLo].getScaled()),
                               std::memory_order_relaxed);
    settings_.highPassPos.store(frequencyToPosition(r[kCutHi].getScaled()),
                                std::memory_order_relaxed);
    settings_.stereoBase.store(r[kStereo].getScaled(), std::memory_order_relaxed);
    settings_.filtersInFeedback.store(r[kFiltersInFeedback].isOn(), std::memory_order_relaxed);
}

// Serves pending requests, rebases the indices and copies the settings, so that all ticks of one
// pass work from the same values.
void DelaySt6_c::beginPass()
{
    if (clearPending_.exchange(false)) rings_.clear();
    if (restartPending_.exchange(false))
    {
        restart_ = true;
        // Old filter states would leak the previous sound into the restarted output. The gains
        // start at zero and ramp up from there.
        lowL_ = lowR_ = highStateL_ = highStateR_ = 0.0f;
        stereo_ = highPassCoeff_ = lowPassCoeff_ = 0.0f;
        feedbackR_ = feedbackL_ = dry_ = wet_ = 0.0f;
        wetBase_ = settings_.wetTarget.load(std::memory_order_relaxed);
    }
    // Done at the start of the pass after the one that went past the limit.
    rings_.rebase(writeIndex_, leftPos_, rightPos_);
    leftBase_ = settings_.leftBase.load(std::memory_order_relaxed);
    rightBase_ = settings_.rightBase.load(std::memory_order_relaxed);
    feedbackBase_ = settings_.feedbackBase.load(std::memory_order_relaxed);
    lowPassPos_ = settings_.lowPassPos.load(std::memory_order_relaxed);
    highPassPos_ = settings_.highPassPos.load(std::memory_order_relaxed);
    stereoBase_ = settings_.stereoBase.load(std::memory_order_relaxed);
    feedbackLink_ = settings_.feedbackLink.load(std::memory_order_relaxed);
    filtersInFeedback_ = settings_.filtersInFeedback.load(std::memory_order_relaxed);
    smoothTowards(wetBase_, settings_.wetTarget.load(std::memory_order_relaxed));
}

void DelaySt6_c::updateControls(const EffectTick& t)
{
    // Runs from 0 to 2: up to 1 the wet part rises beside a full dry part, above 1 the dry part
    // falls. Wet 60 % gives c = 1.2, so wet 1 and dry 0.8.
    const float c = std::clamp(wetBase_ * 2.0f + t.input(0), 0.0f, 2.0f);
    dryStep_ = wetRampStep(c < 1.0f ? 1.0f : 2.0f - c, dry_);
    wetStep_ = wetRampStep(std::min(c, 1.0f), wet_);
    auto time = [&](int k, float base)
    {
        const float factor = static_cast<float>(fastPow32(std::clamp(t.input(k), -2.0f, 2.0f)));
        // At least one sample, because each ring is read before the current slot is written; at
        // most maxDelay_, so that a modulated time stays inside the ring.
        return std::max(std::min(factor * base, maxDelay_), 1.0f);
    };
    leftDelay_ = time(1, leftBase_);
    rightDelay_ = time(2, rightBase_);
    float goalL = std::clamp(t.input(3) * 0.5f + feedbackBase_, 0.0f, 0.99f);
    float goalR = goalL;
    // The shorter line repeats more often: its feedback is raised to the
    // power of the time ratio, so both lose the same level per second.
    if (feedbackLink_)
    {
        // With left 200 ms, right 100 ms and feedback 0.25, the right line gets 0.25 to the power
        // 0.5 = 0.5, and its two repeats in 200 ms lose as much as the single left one. The
        // modulated times are used, so the link follows modulation. Both are at least 1, which
        // rules out a division by zero, and equal times leave the feedback unchanged.
        if (leftDelay_ > rightDelay_)
            goalR = static_cast<float>(std::pow(static_cast<double>(goalR),
                                                static_cast<double>(rightDelay_ / leftDelay_)));
        else
            goalL = static_cast<float>(std::pow(static_cast<double>(goalL),
                                                static_cast<double>(leftDelay_ / rightDelay_)));
    }
    feedbackStepL_ = wetRampStep(goalL, feedbackL_);
    feedbackStepR_ = wetRampStep(goalR, feedbackR_);
    const float compensation = getSmoothingFactor();
    // The filter coefficients hold for the whole tick, while the gains and the stereo position
    // move a little with each sample.
    lowPassCoeff_ =
        positionCoefficient(std::clamp(lowPassPos_ + t.input(4), 0.0f, 1.0f)) * compensation;
    highPassCoeff_ =
        positionCoefficient(std::clamp(highPassPos_ + t.input(5), 0.0f, 1.0f)) * compensation;
    // Maps -1..1 to 0..1, where 0 swaps the two sides, 0.5 puts an equal mix on both and 1 keeps
    // them straight.
    stereoStep_ = wetRampStep(std::clamp((stereoBase_ + t.input(6) + 1.0f) * 0.5f, 0.0f, 1.0f),
                              stereo_, 0.001f);
}

// Aims each tap at where it should be 8 samples ahead; runs after updateControls(), which sets the
// delay times.
void DelaySt6_c::updateTaps()
{
    const double t = static_cast<double>(writeIndex_) + 8.0;
    const double leftTarget = t - leftDelay_;
    const double rightTarget = t - rightDelay_;
    if (restart_)
    {
        restart_ = false;
        // Taking the 8 samples off again puts the tap exactly its delay behind the write index, so
        // it starts at normal speed instead of gliding in.
        leftPos_ = leftTarget - 8.0;
        rightPos_ = rightTarget - 8.0;
    }
    leftSpeed_ = tapGlide(leftTarget, leftPos_, leftSpeed_);
    rightSpeed_ = tapGlide(rightTarget, rightPos_, rightSpeed_);
}

void DelaySt6_c::updateSample()
{
    wet_ += wetStep_;
    dry_ += dryStep_;
    feedbackL_ += feedbackStepL_;
    feedbackR_ += feedbackStepR_;
    stereo_ += stereoStep_;
}

// Each sample reads both taps, filters them, writes input plus feedback into the rings, and only
// then mixes the output.
void DelaySt6_c::renderEffect(int n)
{
    // The rings are taken inside the pass, where no rate change replaces them.
    float *ringL = nullptr, *ringR = nullptr;
    int mask = 0;
    runEffectPass(
        *this, n,
        [&]
        {
            beginPass();
            ringL = rings_.channel(0);
            ringR = rings_.channel(1);
            mask = rings_.mask();
        },
        [&](const EffectTick& t)
        {
            updateControls(t);
            updateTaps();
        },
        [&](float xL, float xR, float& outL, float& outR)
        {
            updateSample();
            const int w = writeIndex_ & mask;
            // Read before the write below: at the longest delays the taps come close to the oldest
            // samples, which the write replaces.
            const float dL = readRingInterpolated(ringL, leftPos_, mask);
            const float dR = readRingInterpolated(ringR, rightPos_, mask);
            // High-pass: the input minus its own slow low-pass; then the low-pass.
            highStateL_ = highStateL_ + (dL - highStateL_) * highPassCoeff_;
            highStateR_ = highStateR_ + (dR - highStateR_) * highPassCoeff_;
            // The low-pass follows the high-passed signal. From zero states with both coefficients
            // at 0.5, an input of 1 moves the high-pass state to 0.5, leaves 0.5 after the
            // high-pass and gives 0.25 here.
            lowL_ = lowL_ + ((dL - highStateL_) - lowL_) * lowPassCoeff_;
            lowR_ = lowR_ + ((dR - highStateR_) - lowR_) * lowPassCoeff_;
            // Filtered feedback makes each repeat darker and thinner than the last. Otherwise the
            // rings keep the full band and the filters shape only the output, which is why they
            // run in both cases.
            if (filtersInFeedback_)
            {
                ringL[w] = lowL_ * feedbackL_ + xL;
                ringR[w] = feedbackR_ * lowR_ + xR;
            }
            else
            {
                ringL[w] = dL * feedbackL_ + xL;
                ringR[w] = dR * feedbackR_ + xR;
            }
            ++writeIndex_;
            // At stereo_ 1 each output hears its own line, at 0 the opposite one; the dry input is
            // never crossed.
            outL = ((1.0f - stereo_) * lowR_ + stereo_ * lowL_) * wet_ + xL * dry_;
            outR = ((1.0f - stereo_) * lowL_ + stereo_ * lowR_) * wet_ + xR * dry_;
            leftPos_ += leftSpeed_;
            rightPos_ += rightSpeed_;
        });
}

// Produces no output and leaves the filter states alone.
void DelaySt6_c::idle(int n)
{
    // The indices and ramps run on; the rings keep what they hold.
    runEffectIdle(
        *this, n, [&] { beginPass(); },
        [&](const EffectTick& t)
        {
            updateControls(t);
            updateTaps();
        },
        [&]
        {
            // Keep these steps in line with renderEffect(), so that the taps hold their distance
            // from the write index across idle stretches.
            updateSample();
            ++writeIndex_;
            leftPos_ += leftSpeed_;
            rightPos_ += rightSpeed_;
        });
}
