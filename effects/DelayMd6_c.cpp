// DelayMd6_c: parameters and their older single filter control, rings, the
// control tick with the tap glide, and the render pass.
#include "effects/DelayMd6_c.h"

#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRingSeconds = 2.6000001234933734; // the float just above 2.6
// Sets the smallest ring: 11025 Hz gives 28665 samples, rounded up to 32768.
constexpr float kMinRingRateHz = 11025.0f;

// Triangle over the phase 0..4: 0 at 0, 1 at 1, -1 at 3, back to 0 at 4.
inline float triangle(float p)
{
    if (p <= 1.0f) return p;
    if (p <= 3.0f) return 2.0f - p;
    return p - 4.0f;
}

inline float stepTowards(float goal, float now)
{
    // An eighth of the way per sample would arrive in 8 samples; the limit of 0.01 stretches
    // larger jumps. From 0 to 1 the step is 0.01 for the first 96 samples, then 0.005 for the last
    // 8.
    return std::clamp((goal - now) * 0.125f, -0.01f, 0.01f);
}
} // namespace

DelayMd6_c::DelayMd6_c()
{
    Part_c::stopAndWait();
    // While a note value is chosen, the time knob and the note move together
    // (longer time, earlier entry); the rate knob and its note likewise.
    coupleParamsInverted(0, kTime, kDelaySync);
    coupleParams(1, kModRate, kModSpeedSync);
    inputCount_ = kInputs;
    resetInputs();
}

DelayMd6_c::~DelayMd6_c()
{
    active_ = false;
    rings_.release();
}

void DelayMd6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // A new set starts with "Fil " at its converted mark, so onParamChanged leaves the two cutoffs
    // at their own defaults.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::numeric(kTime, "Time", "msec", 4.0f, 2, 13000, 1, 1250),
        pd::numeric(kFeed, "Feed", "%", 0.0f, 0, 99, 2, 0),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 25),
        pd::numeric(kModRate, "ModRate", "Hz", 4.0f, 1, 1000, 2, 50),
        pd::numeric(kModDepth, "ModDept", "", 4.0f, 0, 999, 3, 0),
        pd::enumeration(kDelaySync, "Delay Sync", "Notes", kDelaySyncOff, kNoteDelayListMax, 5, 13,
                        kNoteDelayCells),
        pd::numeric(kFil, "Fil ", "", 0.0f, -101, 100, 2, kFilConverted),
        pd::enumeration(kModSpeedSync, "Mod Speed Sync", "Notes", kModSpeedSyncOff,
                        kNoteRateListMax, 5, kModSpeedSyncOff, kNoteRateCells),
        pd::numeric(kStereo, "Stereo", "%", 0.0f, -100, 100, 0, 0),
        pd::numeric(kCutLo, "CutLo", "Hz", 2.0f, 20, 20480, 0, 20480),
        pd::numeric(kCutHi, "CutHi", "Hz", 2.0f, 10, 2750, 0, 10),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 25),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // If the columns cannot be declared, the effect is not activated.
    if (!pd::declareSet(paraSet_, kColumns)) return;
    activateAndNotify(kNotifyInit);
}

// ------------------------------------------------------------------ rings

void DelayMd6_c::allocateRings(float rateHz)
{
    const int count =
        static_cast<int>(static_cast<double>(std::max(rateHz, kMinRingRateHz)) * kRingSeconds);
    const int size = nextPowerOfTwo(count);
    // Half the ring, because the sweep can double the delay. At 48000 Hz the ring has 131072
    // samples and the limit is 65520; doubled, that is 131040, still 32 short of the ring. The
    // longest "Time", 1300 ms, needs 62400.
    timeLimit_ = size / 2 - 16;
    rings_.allocate(size, 2);
    clearNow();
}

void DelayMd6_c::clearNow()
{
    if (!hasRings()) return;
    rings_.clear();
    // Writing starts one ring length up, so a read position placed behind it by the longest swept
    // delay is still positive.
    writeIndex_ = rings_.size();
    readPosL_ = readPosR_ = 0.0;
    readStepL_ = readStepR_ = 1.0;
}

// ------------------------------------------------------------ life cycle

void DelayMd6_c::setSampleRate(float rateHz)
{
    if (isEnabled())
    {
        // The pass has to be out of the rings before they are replaced, hence the wait before the
        // allocation.
        deactivateAndWait();
        allocateRings(rateHz);
    }
    Part_c::setSampleRate(rateHz); // activates again and re-reads every parameter
}

void DelayMd6_c::requestReset()
{
    Part_c::requestReset();
    const float rate = getSampleRate();
    // The same sequence as for a rate change, at the present rate; without a usable rate the rings
    // are left alone. The final notification is needed because the time in samples depends on the
    // limit that allocateRings sets.
    if (rate > kLowestUsableRateHz)
    {
        deactivateAndWait();
        allocateRings(rate);
        activateAndNotify(kNotifyInit);
    }
}

void DelayMd6_c::stopAndWait()
{
    active_ = false;
    Part_c::stopAndWait();
    // Released after the base class has waited, not before, since a pass still running reads and
    // writes this memory.
    rings_.release();
}

void DelayMd6_c::activate()
{
    // Rendering needs the rings, a usable rate and a parameter row; if one is absent the effect
    // stays inactive until a later activate finds them.
    active_ = hasRings() && getSampleRate() > kLowestUsableRateHz && getParamRow(0) != nullptr;
}

void DelayMd6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    // Only a request is left here; takeRequests carries it out at the start of a pass, because the
    // filter and tap state belongs to the audio side.
    restartRequest_.store(true, std::memory_order_relaxed);
}

void DelayMd6_c::onSuspend()
{
    // The rings belong to the audio thread: the next pass clears them.
    clearRequest_.store(true, std::memory_order_relaxed);
}

// ------------------------------------------------------- parameter reactions

void DelayMd6_c::notify(int kind, int, int)
{
    const Parameter_c* row = getParamRow(0);
    if (!row || !isActive()) return;
    // Goes through timeLimit_, so the rings must be allocated before this notification for the
    // time to fit them.
    timeSamples_.store(timeConstantSamples(row, kTime, kDelaySync, timeLimit_),
                       std::memory_order_relaxed);
    double hz = row[kModRate].getScaled();
    // A chosen note value replaces the rate knob altogether.
    if (row[kModSpeedSync].getValue() > kModSpeedSyncOff)
        hz = noteSyncRateHz(row[kModSpeedSync].getValue());
    // The triangle's phase runs from 0 to 4 per cycle, hence the 4: 1 Hz at 48000 Hz advances it
    // by about 0.000083 per sample.
    modRate_.store(static_cast<float>(hz * getSampleRateReciprocal() * 4.0),
                   std::memory_order_relaxed);
    // A tempo change can move the two note-synced values above; the ones below do not depend on
    // it.
    if (kind == kNotifyChange) return;
    wetTarget_.store(row[kWet].getScaled() * 0.01f, std::memory_order_relaxed);
    feedbackBase_.store(row[kFeed].getScaled(), std::memory_order_relaxed);
    lowPassPos_.store(frequencyToPosition(row[kCutLo].getScaled()), std::memory_order_relaxed);
    highPassPos_.store(frequencyToPosition(row[kCutHi].getScaled()), std::memory_order_relaxed);
    depthBase_.store(row[kModDepth].getScaled(), std::memory_order_relaxed);
    stereoBase_.store(row[kStereo].getScaled() * 0.01f, std::memory_order_relaxed);
}

void DelayMd6_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    notify(kNotifyListenedChange, set, parameter);
    // Programs from before the two cutoffs had one control, "Fil ": below 0 a
    // low-pass, above 0 a high-pass. It becomes the two cutoffs once.
    Parameter_c* row = getParamRow(set);
    // -1 stands for the whole row. The converted mark ends the matter here, so cutoffs set by hand
    // later are not overwritten.
    if (!row || (parameter != -1 && parameter != kFil) || row[kFil].getValue() == kFilConverted)
        return;
    // The sign is turned round, so a positive v is the old low-pass side: -1.00 gives 22 Hz and
    // -0.50 gives 11011 Hz, with the high-pass at its lowest value.
    const double v = -static_cast<double>(row[kFil].getScaled());
    if (v > 0.0)
    {
        row[kCutLo].setIntClamped(static_cast<int>(((1.0 - v) * 0.999 + 0.001) * 22000.0 + 0.5));
        row[kCutHi].setIntClamped(10);
    }
    else
    {
        row[kCutLo].setIntClamped(22000);
        // Squaring spreads the low frequencies over more of the travel: 0.50 gives 696 Hz, and 0
        // gives 11 Hz, close to the column's lowest value of 10.
        row[kCutHi].setIntClamped(static_cast<int>((v * v * 0.996 + 0.004) * 2750.0 + 0.5));
    }
    row[kFil].setIntClamped(kFilConverted);
}

// ------------------------------------------------------------- processing

void DelayMd6_c::takeRequests()
{
    rings_.rebase(writeIndex_, readPosL_, readPosR_);
    // Runs before the restart below and before the tick, so the taps are aimed from the reset
    // positions and not from the old ones.
    if (clearRequest_.exchange(false, std::memory_order_relaxed)) clearNow();
    const float wetTarget = wetTarget_.load(std::memory_order_relaxed);
    if (restartRequest_.exchange(false, std::memory_order_relaxed))
    {
        // The next tick sees this flag and puts the taps straight on their delays instead of
        // gliding there.
        restart_ = true;
        lpStateL_ = lpStateR_ = hpStateL_ = hpStateR_ = 0.0f;
        modPhase_ = stereo_ = depth_ = modRateNow_ = 0.0f;
        // Both gains start from 0, so after a restart the dry signal fades in along with the
        // echoes, in steps of at most 0.01 per sample.
        highPassCoef_ = lowPassCoef_ = feedback_ = dry_ = wet_ = 0.0f;
        // The wet base takes its target at once; the fade of the gains already hides the jump.
        wetBase_ = wetTarget;
    }
    smoothTowards(wetBase_, wetTarget);
}

void DelayMd6_c::tick(const EffectTick& t)
{
    // Up to the middle the dry signal stays full and the echoes rise; beyond it the echoes stay
    // full and the dry signal falls. A wet of 25 % gives c = 0.5, dry 1 and wet 0.5; 75 % gives
    // dry 0.5 and wet 1.
    const float c = std::clamp(wetBase_ * 2.0f + t.input(0), 0.0f, 2.0f);
    dryStep_ = stepTowards(c < 1.0f ? 1.0f : 2.0f - c, dry_);
    wetStep_ = stepTowards(std::min(c, 1.0f), wet_);

    const float bend = static_cast<float>(fastPow32(std::clamp(t.input(1), -2.0f, 2.0f)));
    // The time input multiplies the delay, so the product is capped again: the limit applied in
    // notify does not cover the bend.
    delay_ = std::min(static_cast<float>(timeSamples_.load(std::memory_order_relaxed)) * bend,
                      static_cast<float>(timeLimit_));

    const float feedbackGoal =
        std::clamp(feedbackBase_.load(std::memory_order_relaxed) + 0.5f * t.input(2), 0.0f, 0.99f);
    feedbackStep_ = stepTowards(feedbackGoal, feedback_);

    const float compensation = getSmoothingFactor();
    lowPassCoef_ =
        compensation * positionCoefficient(std::clamp(
                           lowPassPos_.load(std::memory_order_relaxed) + t.input(3), 0.0f, 1.0f));
    highPassCoef_ =
        compensation * positionCoefficient(std::clamp(
                           highPassPos_.load(std::memory_order_relaxed) + t.input(4), 0.0f, 1.0f));
    modRateNow_ = static_cast<float>(fastPow32(std::clamp(t.input(5), -2.0f, 2.0f)) *
                                     static_cast<double>(modRate_.load(std::memory_order_relaxed)));
    depth_ = std::clamp(depthBase_.load(std::memory_order_relaxed) + 0.5f * t.input(6), 0.0f, 1.0f);
    // A one-pole glide that moves 1 % of the way per tick; it keeps the offset between the two
    // sweeps from jumping.
    stereo_ = std::clamp((stereoBase_.load(std::memory_order_relaxed) + t.input(7)) * 0.01f +
                             stereo_ * 0.99f,
                         -1.0f, 1.0f);

    // The taps: each channel's delay swept by its triangle, the read steps the
    // mean of the old step and the one that meets the target in 8 samples.
    const float p = modPhase_;
    // A stereo of 1 puts the right sweep half a cycle, 2 phase units, from the left: p = 3 gives q
    // = 5, wrapped to 1, so one channel is at -1 while the other is at 1. The offset is at most 2
    // either way, so one wrap is enough.
    float q = stereo_ * 2.0f + p;
    if (q > 4.0f)
        q -= 4.0f;
    else if (q < 0.0f)
        q += 4.0f;
    // At full depth the triangle's low point brings the delay to 0; the floor of one sample keeps
    // the tap behind the write position.
    const double dL = std::max(static_cast<double>((depth_ * triangle(p) + 1.0f) * delay_), 1.0);
    const double dR = std::max(static_cast<double>((depth_ * triangle(q) + 1.0f) * delay_), 1.0);
    // The targets are where the taps should stand 8 samples from now. With the write index at 1000
    // and a delay of 100 the target is 908, which a tap at 900 meets with a step of 1.
    const double ahead = static_cast<double>(writeIndex_) + 8.0;
    const double tL = ahead - dL;
    const double tR = ahead - dR;
    if (restart_)
    {
        restart_ = false;
        // Taking the 8 samples off again places the tap at its exact delay, so its first glide
        // starts without a bend in pitch.
        readPosL_ = tL - 8.0;
        readPosR_ = tR - 8.0;
    }
    readStepL_ = tapGlide(tL, readPosL_, readStepL_);
    readStepR_ = tapGlide(tR, readPosR_, readStepR_);
    modPhase_ += static_cast<float>(t.samples) * modRateNow_;
    if (modPhase_ >= 4.0f) modPhase_ -= 4.0f;
}

void DelayMd6_c::renderEffect(int n)
{
    runEffectPass(
        *this, n, [&] { takeRequests(); }, [&](const EffectTick& t) { tick(t); },
        [&](float inL, float inR, float& outL, float& outR)
        {
            wet_ += wetStep_;
            dry_ += dryStep_;
            feedback_ += feedbackStep_;
            // Both taps are read before this sample is written, so the feedback uses earlier
            // samples alone.
            const float tapL = rings_.readInterpolated(0, readPosL_);
            const float tapR = rings_.readInterpolated(1, readPosR_);
            outL = inL * dry_ + tapL * wet_;
            outR = inR * dry_ + tapR * wet_;
            // What enters the ring is the input plus feedback, less the slow part held in hpState,
            // which is a one-pole high-pass; the low-pass follows. As both sit inside the loop,
            // the first echo is filtered once and later repeats again on each round. The dry path
            // bypasses them.
            const float xL = feedback_ * tapL + inL - hpStateL_;
            const float xR = feedback_ * tapR + inR - hpStateR_;
            hpStateL_ += highPassCoef_ * xL;
            hpStateR_ += highPassCoef_ * xR;
            lpStateL_ += (xL - lpStateL_) * lowPassCoef_;
            lpStateR_ += (xR - lpStateR_) * lowPassCoef_;
            // The bound limits what can circulate in the loop, whatever the level of the input.
            rings_.write(0, writeIndex_, std::clamp(lpStateL_, -kRingBound, kRingBound));
            rings_.write(1, writeIndex_, std::clamp(lpStateR_, -kRingBound, kRingBound));
            ++writeIndex_;
            readPosL_ += readStepL_;
            readPosR_ += readStepR_;
        });
}

void DelayMd6_c::idle(int n)
{
    // The ticks and ramps run as in renderEffect, and write and read positions advance together,
    // so the delay distances and the sweep stay current. The rings are neither read nor written,
    // and the two filter states keep their values.
    runEffectIdle(
        *this, n, [&] { takeRequests(); }, [&](const EffectTick& t) { tick(t); },
        [&]
        {
            wet_ += wetStep_;
            dry_ += dryStep_;
            feedback_ += feedbackStep_;
            ++writeIndex_;
            readPosL_ += readStepL_;
            readPosR_ += readStepR_;
        });
}
