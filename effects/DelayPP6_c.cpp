// DelayPP6_c: declarations, ring life cycle, control tick, tap glide, the
// render pass and the idle pass.
#include "effects/DelayPP6_c.h"

#include "effects/DelaySyncCells.h"
#include "effects/EffectMath.h"
#include "effects/EffectPass.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>

namespace
{
// Floor for the rate that sizes the rings, so that a very low rate still gives a usable length:
// 11025 * 1.3 is cut to 14332, and the next power of two is 16384 samples.
constexpr float kLowestRingRateHz = 11025.0f;
constexpr const char* kSyncCells = kDelaySyncList.text;
} // namespace

DelayPP6_c::DelayPP6_c()
{
    Part_c::stopAndWait(); // a slot switches it on
    coupleParamsInverted(0, kTimeCenter, kSyncCenter);
    coupleParamsInverted(1, kTimeLeft, kSyncLeft);
    coupleParamsInverted(2, kTimeRight, kSyncRight);
    inputCount_ = kInputs;
    resetInputs();
}

DelayPP6_c::~DelayPP6_c() = default;

void DelayPP6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::numeric(kTimeCenter, "Time Center", "msec", 4.0f, 0, 1300, 0, 125),
        pd::enumeration(kSyncCenter, "Sync Center", "Notes", 3, 22, 5, 13, kSyncCells),
        pd::numeric(kTimeLeft, "Time Left", "msec", 4.0f, 1, 1300, 0, 125),
        pd::enumeration(kSyncLeft, "Sync Left", "Notes", 3, 22, 5, 7, kSyncCells),
        pd::bipolar(kPanLeft, "Pan Left", -100),
        pd::numeric(kTimeRight, "Time Right", "msec", 4.0f, 1, 1300, 0, 125),
        pd::enumeration(kSyncRight, "Sync Right", "Notes", 3, 22, 5, 10, kSyncCells),
        pd::bipolar(kPanRight, "Pan Right", 100),
        pd::numeric(kFeedback, "Feedback L+R", "%", 0.0f, 0, 99, 2, 40),
        pd::numeric(kBalance, "Balance Pre/LR", "%", 0.0f, 0, 100, 2, 50),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 25),
        pd::onOff(kFeedbackIntermediate, "Feedback Intermediate", 0),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 25),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    pd::declareSet(paraSet_, kColumns);
    activateAndNotify(kNotifyInit);
}

// Falls back to row 0 while there is no current row; activate() and notify() still test the result
// for null.
const Parameter_c* DelayPP6_c::row() const
{
    const Parameter_c* r = getCurrentRow();
    return r ? r : getParamRow(0);
}

// Sizes the four rings for the rate. At 44100 Hz, 1.3 s is 57330 samples, so each ring gets 65536
// and maxDelay_ becomes 65520. If the block cannot be had, activate() finds no rings and the delay
// stays inactive.
void DelayPP6_c::allocateRings(float rateHz, bool activateAfter)
{
    const double r = std::max(rateHz, kLowestRingRateHz);
    const int size = nextPowerOfTwo(static_cast<int>(r * 1.3));
    deactivateAndWait();
    maxDelay_ = static_cast<float>(size - 16);
    rings_.allocate(size, 4);
    // Starting one ring length up keeps the first read positions positive: even the longest delay
    // starts at size - (size - 16) = 16.
    writeIndex_ = size;
    centrePos_ = leftPos_ = rightPos_ = 0.0;
    centreSpeed_ = leftSpeed_ = rightSpeed_ = 1.0;
    // The new rings are already silent, so a clear still pending has nothing left to do.
    clearPending_.store(false);
    if (activateAfter) activateAndNotify(kNotifyInit);
}

void DelayPP6_c::setSampleRate(float rateHz)
{
    // A switched-off delay holds no rings and gets none here; requestReset() takes them at
    // switch-on.
    if (isEnabled()) allocateRings(rateHz, false);
    Part_c::setSampleRate(rateHz); // activates with the new rate
}

void DelayPP6_c::requestReset()
{
    Part_c::requestReset();
    // Without a usable rate the rings have to wait for setSampleRate().
    if (getSampleRate() > kLowestUsableRateHz) allocateRings(getSampleRate());
}

void DelayPP6_c::stopAndWait()
{
    active_ = false;
    Part_c::stopAndWait(); // no pass runs from here on: the rings can go
    rings_.release();
}

void DelayPP6_c::activate()
{
    active_ = rings_.holds() && getSampleRate() > kLowestUsableRateHz && row();
}

// The restart is only flagged here, because the ramps and read positions it resets belong to the
// audio thread; beginPass() carries it out.
void DelayPP6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    restartPending_.store(true);
}

void DelayPP6_c::onSuspend()
{
    // Handed to the next pass: the rings belong to the render side.
    clearPending_.store(true);
}

// Turns the parameter values into targets for the next pass. Each atomic stands alone, so a pass
// may see some new values beside old ones, and the following pass picks up the rest.
void DelayPP6_c::notify(int kind, int, int)
{
    const Parameter_c* r = row();
    if (!isActive() || !r) return;
    const int limit = static_cast<int>(maxDelay_);
    const int centre = std::max(timeConstantSamples(r, kTimeCenter, kSyncCenter, limit), 8);
    settings_.centreBase.store(static_cast<float>(centre), std::memory_order_relaxed);
    settings_.leftBase.store(
        static_cast<float>(timeConstantSamples(r, kTimeLeft, kSyncLeft, limit)),
        std::memory_order_relaxed);
    settings_.rightBase.store(
        static_cast<float>(timeConstantSamples(r, kTimeRight, kSyncRight, limit)),
        std::memory_order_relaxed);
    if (kind == kNotifyChange) return; // a tempo change moves only the synced times
    settings_.panLeftBase.store(r[kPanLeft].getScaled(), std::memory_order_relaxed);
    settings_.panRightBase.store(r[kPanRight].getScaled(), std::memory_order_relaxed);
    settings_.wetTarget.store(r[kWet].getScaled() * 0.01f, std::memory_order_relaxed);
    settings_.feedbackBase.store(r[kFeedback].getScaled(), std::memory_order_relaxed);
    settings_.balanceBase.store(r[kBalance].getScaled(), std::memory_order_relaxed);
    settings_.intermediate.store(r[kFeedbackIntermediate].isOn(), std::memory_order_relaxed);
}

// Runs once before the first tick of a pass. Each exchange takes its request exactly once, so one
// that arrives during a pass waits for the next.
void DelayPP6_c::beginPass()
{
    if (clearPending_.exchange(false)) rings_.clear();
    if (restartPending_.exchange(false))
    {
        restart_ = true;
        centreDelay_ = leftDelay_ = rightDelay_ = 1.0f;
        // All gains ramp up from zero after a restart, the dry part included, while wetBase_ jumps
        // straight to its target so that the smoothing below has no old value to glide from.
        panRight_ = panLeft_ = balance_ = feedback_ = dry_ = wet_ = 0.0f;
        wetBase_ = settings_.wetTarget.load(std::memory_order_relaxed);
    }
    // Done at the start of the pass after the one that went past the limit.
    rings_.rebase(writeIndex_, centrePos_, leftPos_, rightPos_);
    centreBase_ = settings_.centreBase.load(std::memory_order_relaxed);
    leftBase_ = settings_.leftBase.load(std::memory_order_relaxed);
    rightBase_ = settings_.rightBase.load(std::memory_order_relaxed);
    panLeftBase_ = settings_.panLeftBase.load(std::memory_order_relaxed);
    panRightBase_ = settings_.panRightBase.load(std::memory_order_relaxed);
    feedbackBase_ = settings_.feedbackBase.load(std::memory_order_relaxed);
    balanceBase_ = settings_.balanceBase.load(std::memory_order_relaxed);
    intermediate_ = settings_.intermediate.load(std::memory_order_relaxed);
    smoothTowards(wetBase_, settings_.wetTarget.load(std::memory_order_relaxed));
}

void DelayPP6_c::updateControls(const EffectTick& t)
{
    // Wet 0..50 % raises the wet part with the dry part at 1; 50..100 %
    // lowers the dry part to 0.
    const float c = std::clamp(wetBase_ * 2.0f + t.input(0), 0.0f, 2.0f);
    // Wet 25 % without modulation gives c = 0.5: dry 1, wet 0.5. Wet 75 % gives c = 1.5: dry 0.5,
    // wet 1.
    dryStep_ = wetRampStep(c < 1.0f ? 1.0f : 2.0f - c, dry_);
    wetStep_ = wetRampStep(std::min(c, 1.0f), wet_);
    auto factor = [&](int k)
    { return static_cast<float>(fastPow32(std::clamp(t.input(k), -2.0f, 2.0f))); };
    // The centre time has no lower bound of one sample, unlike the two lines below, because
    // renderEffect() writes the input before it reads the centre tap. The line taps are read
    // before their slot is written, so they must stay at least one sample behind.
    centreDelay_ = std::min(factor(1) * centreBase_, maxDelay_);
    leftDelay_ = std::max(std::min(factor(2) * leftBase_, maxDelay_), 1.0f);
    rightDelay_ = std::max(std::min(factor(3) * rightBase_, maxDelay_), 1.0f);
    // A full input of 1 adds 0.5, so a feedback of 0.4 becomes 0.9; the cap at 0.99 keeps the loop
    // decaying.
    feedbackStep_ =
        wetRampStep(std::clamp(t.input(4) * 0.5f + feedbackBase_, 0.0f, 0.99f), feedback_);
    balanceStep_ = wetRampStep(std::clamp(t.input(5) * 0.5f + balanceBase_, 0.0f, 1.0f), balance_);
    // Maps the pan range -1..1 to 0..1: -1 gives 0, the centre gives 0.5.
    panLeftStep_ = wetRampStep(std::clamp((panLeftBase_ + t.input(6) + 1.0f) * 0.5f, 0.0f, 1.0f),
                               panLeft_, 0.001f);
    panRightStep_ = wetRampStep(std::clamp((panRightBase_ + t.input(7) + 1.0f) * 0.5f, 0.0f, 1.0f),
                                panRight_, 0.001f);
}

// Needs the delay times updateControls() has just set. Targets lie where each tap should be 8
// samples from now, and tapGlide() gives the speed for getting there.
void DelayPP6_c::updateTaps()
{
    const double t = static_cast<double>(writeIndex_) + 8.0;
    const double centreTarget = t - centreDelay_;
    const double leftTarget = t - leftDelay_;
    const double rightTarget = t - rightDelay_;
    if (restart_)
    {
        // Places each tap its exact delay behind the write index. With the index at 1000 and a
        // delay of 100, the target is 908 and the tap starts at 900, so normal speed reaches it in
        // 8 samples.
        restart_ = false;
        centrePos_ = centreTarget - 8.0;
        leftPos_ = leftTarget - 8.0;
        rightPos_ = rightTarget - 8.0;
    }
    centreSpeed_ = tapGlide(centreTarget, centrePos_, centreSpeed_);
    leftSpeed_ = tapGlide(leftTarget, leftPos_, leftSpeed_);
    rightSpeed_ = tapGlide(rightTarget, rightPos_, rightSpeed_);
}

void DelayPP6_c::updateSample()
{
    wet_ += wetStep_;
    dry_ += dryStep_;
    feedback_ += feedbackStep_;
    balance_ += balanceStep_;
    panLeft_ += panLeftStep_;
    panRight_ += panRightStep_;
}

// Resolves the ring pointers once per pass, sets ramps and tap speeds on each tick, then runs the
// sample step.
void DelayPP6_c::renderEffect(int n)
{
    // The rings are taken inside the pass, where no rate change replaces them.
    float *inL = nullptr, *inR = nullptr, *lineL = nullptr, *lineR = nullptr;
    int mask = 0;
    runEffectPass(
        *this, n,
        [&]
        {
            beginPass();
            inL = rings_.channel(0);
            inR = rings_.channel(1);
            lineL = rings_.channel(2);
            lineR = rings_.channel(3);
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
            inL[w] = xL;
            inR[w] = xR;
            const float preL = readRingInterpolated(inL, centrePos_, mask);
            const float preR = readRingInterpolated(inR, centrePos_, mask);
            const float tapL = readRingInterpolated(lineL, leftPos_, mask);
            const float tapR = readRingInterpolated(lineR, rightPos_, mask);
            // The left line takes the mono pre-delay plus the fed-back right tap, and the right
            // line takes the left tap, so one trip round the loop passes through both.
            lineL[w] = (preR + preL) * 0.5f + tapR * feedback_;
            // With the intermediate switch on, feedback applies on both hops. At feedback 0.5 an
            // impulse returns to the left line at 0.25 instead of 0.5.
            lineR[w] = (intermediate_ ? feedback_ : 1.0f) * tapL;
            // With the left pan at 0 and the right pan at 1, only the left tap reaches the left
            // output and only the right tap the right one.
            const float wetL = (((1.0f - panRight_) * tapR + (1.0f - panLeft_) * tapL) * balance_ +
                                (1.0f - balance_) * preL) *
                               wet_;
            const float wetR =
                ((panRight_ * tapR + panLeft_ * tapL) * balance_ + (1.0f - balance_) * preR) * wet_;
            outL = xL * dry_ + wetL;
            outR = xR * dry_ + wetR;
            ++writeIndex_;
            centrePos_ += centreSpeed_;
            leftPos_ += leftSpeed_;
            rightPos_ += rightSpeed_;
        });
}

// Pending clears and restarts are still served here.
void DelayPP6_c::idle(int n)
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
            // Must advance the same state as the sample step in renderEffect(), so that taps and
            // write index keep their distance when rendering resumes.
            updateSample();
            ++writeIndex_;
            centrePos_ += centreSpeed_;
            leftPos_ += leftSpeed_;
            rightPos_ += rightSpeed_;
        });
}
