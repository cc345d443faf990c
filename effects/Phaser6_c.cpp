// Phaser6_c: parameters, the control tick with the sweep of every section,
// and the two allpass chains per sample.
#include "effects/Phaser6_c.h"

#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

namespace
{
// The "Sync" list stops at 1/8T.
constexpr auto kSyncCells =
    cutNoteCells<Phaser6_c::kSyncLast - Phaser6_c::kSyncOff + 1>(kNoteRateCells);

// Over the phase 0..4: 0 at 0, 1 at 1, -1 at 3, back to 0 at 4.
inline double phaserTriangle(double p)
{
    // Testing from the top down lets each later test assume a smaller p: 3.5 gives -0.5, 2.5 also
    // gives -0.5, and 0.5 gives 0.5.
    if (p > 3.0) return p - 4.0;
    if (p > 1.0) return 2.0 - p;
    return p;
}

// The step per sample that covers the distance in a full tick of eight samples, limited to 0.01.
// From 0 to 1 the limit holds the first tick to 0.08, while a distance of 0.04 gives 0.005 and is
// closed in one tick. A shorter last tick stops early and the next tick starts again from the
// value reached.
inline float stepTowards(float goal, float now)
{
    return std::clamp((goal - now) * 0.125f, -0.01f, 0.01f);
}

// The section corner for a sweep value t in -1..1: four octaves either way at
// full depth (depth is 0.4 x the setting), w = frequency / 40943 Hz at 44.1 kHz.
inline float cornerOf(double t, float depth, float center, float rateRatio)
{
    // A centre of 0..1 spans ten octaves, so depth 0.4 at t = 1 adds four. A 1000 Hz centre is
    // 0.4644, which gives g = -0.356 and w = 0.0244, or 1000 / 40943.
    const double g = std::clamp((depth * t + center) * 10.0 - 5.0, -5.0, 5.0);
    const float w = static_cast<float>(fastPow2(g) * 0.03125) * rateRatio;
    // The rate ratio can push w outside its range; at most 1 keeps the allpass coefficient from
    // going negative, and the lower bound keeps it just under 1.
    return std::clamp(w, 1e-7f, 1.0f);
}
} // namespace

Phaser6_c::Phaser6_c()
{
    // While a note value is chosen, the speed knob and the note move together.
    coupleParams(0, kSpeed, kSync);
    inputCount_ = kInputs;
    resetInputs();
}

Phaser6_c::~Phaser6_c() = default;

void Phaser6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kUnusedMode, "Mode", 1),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 25),
        pd::numeric(kSpeed, "Phaser Speed", "Hz", 4.0f, 30, 10000, 3, 400),
        pd::numeric(kCenter, "Phaser Center", "Hz", 4.0f, 100, 8000, 0, 1000),
        pd::numeric(kDepth, "Phaser Depth", "%", 2.0f, 0, 100, 2, 50),
        pd::numeric(kFeedback, "Phaser Feedb", "%", 0.0f, 0, 99, 2, 50),
        pd::onOff(kInvert, "Phaser FBInv", 0),
        pd::numeric(kStages, "Phaser Stages", "", 0.0f, 1, kMaxStages, 0, 5),
        pd::numeric(kStereo, "Phaser Stereo", "%", 2.0f, 0, 100, 2, 0),
        pd::enumeration(kSync, "Sync", "Notes", kSyncOff, kSyncLast, kNoteCellWidth, kSyncOff,
                        kSyncCells.text),
        pd::numeric(kWet, "Phaser Wet", "%", 0.0f, 0, 100, 0, 25),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!pd::declareSet(paraSet_, kColumns)) return;
    // Runs only once the parameters are declared, and has to activate before it notifies, since
    // notify returns at once while the effect is inactive.
    activateAndNotify(kNotifyInit);
}

void Phaser6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    updateRate(getParamRow(0));
    // The chain belongs to the audio thread: the next pass silences it.
    restart_.store(true, std::memory_order_relaxed);
}

void Phaser6_c::updateRate(const Parameter_c* row)
{
    if (!row) return;
    // A note value replaces the speed knob outright. A rate of 1 Hz at 44100 Hz becomes 32 / 44100
    // = 0.000726 phase units per tick, so four units take 44100 samples.
    const int sync = row[kSync].getValue();
    const double hz =
        sync > kSyncOff ? noteSyncRateHz(sync) : static_cast<double>(row[kSpeed].getScaled());
    // Four phase units per cycle, eight samples per tick.
    lfoRateBase_.store(hz * getSampleRateReciprocal() * 32.0, std::memory_order_relaxed);
}

// Ignores which parameter changed and publishes all of them again. Each value is a separate
// relaxed atomic, so a pass may see some new values beside old ones; nothing here may rely on two
// of them changing together.
void Phaser6_c::notify(int, int, int)
{
    const Parameter_c* row = getParamRow(0);
    if (!row || !isActive()) return;
    // The clamp is also the bounds check for left_ and right_, which the audio thread indexes up
    // to this count.
    stages_.store(std::clamp(row[kStages].getValue(), 1, kMaxStages), std::memory_order_relaxed);
    // The size 0.998 also keeps the loop gain below 1 when feedback is at its highest.
    outputSign_.store(row[kInvert].isOn() ? -0.998f : 0.998f, std::memory_order_relaxed);
    updateRate(row);
    wetTarget_.store(row[kWet].getScaled() * 0.01f, std::memory_order_relaxed);
    // Converts Hz to tenths of an octave: 2.4424e-5 is 1 / 40943 and 0.14427 is 1 / (10 ln 2). For
    // 1000 Hz, ln is -3.712 and the result 0.4644; doubling the frequency adds 0.1.
    const float ln = std::log(row[kCenter].getScaled() * 2.4424e-5f);
    centerBase_.store(ln * 0.14427f + 1.0f, std::memory_order_relaxed);
    feedbackBase_.store(row[kFeedback].getScaled(), std::memory_order_relaxed);
    stereoBase_.store(row[kStereo].getScaled(), std::memory_order_relaxed);
    depthBase_.store(row[kDepth].getScaled(), std::memory_order_relaxed);
}

void Phaser6_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    notify(kNotifyListenedChange, set, parameter);
}

// ------------------------------------------------------------- processing

void Phaser6_c::takeRestart()
{
    if (!restart_.exchange(false, std::memory_order_relaxed)) return;
    // Clears all 24 sections, not just those in use, so that raising the stage count later brings
    // in no sound from before the restart.
    for (int i = 0; i < kMaxStages; ++i)
    {
        left_[i].reset();
        right_[i].reset();
    }
    lfoPhase_ = 0.0;
    lfoRate_ = 0.0;
    feedbackMemL_ = feedbackMemR_ = 0.0f;
    depth_ = stereo_ = feedback_ = center_ = 0.0f;
    // Both gains climb from zero by at most 0.01 per sample, so a restart fades in, dry signal
    // included.
    wet_ = dry_ = 0.0f;
    wetStep_ = dryStep_ = feedbackStep_ = 0.0f;
    wetBase_ = wetTarget_.load(std::memory_order_relaxed);
}

// Prepares the steps and coefficients that the following samples apply. The LFO phase must move
// before the corners are taken from it, and the rate, stereo and depth must be ready before that.
void Phaser6_c::tick(const EffectTick& t)
{
    // Wet 0..0.5 raises the wet goal at full dry; 0.5..1 lowers the dry goal.
    const float c = std::clamp(2.0f * wetBase_ + t.input(0), 0.0f, 2.0f);
    // Without modulation, 25 % wet gives c = 0.5 and goals of wet 0.5, dry 1; 75 % gives c = 1.5
    // and goals of wet 1, dry 0.5.
    wetStep_ = stepTowards(std::min(c, 1.0f), wet_);
    dryStep_ = stepTowards(c < 1.0f ? 1.0f : 2.0f - c, dry_);
    center_ =
        std::clamp(centerBase_.load(std::memory_order_relaxed) + 0.5f * t.input(1), 0.0f, 1.0f);
    const float r =
        std::clamp(feedbackBase_.load(std::memory_order_relaxed) + 0.5f * t.input(2), 0.0f, 0.99f);
    // The curve rises quickly at first, 0.5 giving 0.75, and the limit of 0.99 gives 0.9999, still
    // under 1.
    feedbackStep_ = stepTowards((2.0f - r) * r, feedback_);
    stereo_ =
        std::clamp(stereoBase_.load(std::memory_order_relaxed) + 0.5f * t.input(3), 0.0f, 1.0f);
    lfoRate_ = lfoRateBase_.load(std::memory_order_relaxed) *
               fastPow32(std::clamp(t.input(4), -1.0f, 1.0f));
    depth_ = 0.4f *
             std::clamp(depthBase_.load(std::memory_order_relaxed) + 0.5f * t.input(5), 0.0f, 1.0f);

    // The rate is per tick of eight samples; a shorter last tick moves less.
    lfoPhase_ += t.samples == 8 ? lfoRate_ : lfoRate_ * (t.samples * 0.125);
    // One subtraction is enough as long as a tick moves the phase by less than a whole cycle of 4.
    if (lfoPhase_ >= 4.0) lfoPhase_ -= 4.0;
    double phaseR = lfoPhase_ + 2.0 * stereo_;
    if (phaseR > 4.0) phaseR -= 4.0;
    const float rateRatio = getDownRatio();
    const float wL = cornerOf(phaserTriangle(lfoPhase_), depth_, center_, rateRatio);
    const float wR = cornerOf(phaserTriangle(phaseR), depth_, center_, rateRatio);
    for (int i = 0; i < stagesNow_; ++i)
    {
        left_[i].setCoefficient(wL);
        right_[i].setCoefficient(wR);
    }
}

void Phaser6_c::renderEffect(int n)
{
    runEffectPass(
        *this, n,
        [&]
        {
            // Comes first because it sets wetBase_ to the target, which leaves the smoothing below
            // no distance to cover.
            takeRestart();
            wetBase_ = smoothTowards(wetBase_, wetTarget_.load(std::memory_order_relaxed));
            // Read once per pass, so the coefficient loop in tick and the sample loop cover the
            // same sections.
            stagesNow_ = stages_.load(std::memory_order_relaxed);
            signNow_ = outputSign_.load(std::memory_order_relaxed);
        },
        [&](const EffectTick& t) { tick(t); },
        [&](float inL, float inR, float& outL, float& outR)
        {
            wet_ += wetStep_;
            dry_ += dryStep_;
            feedback_ += feedbackStep_;
            const float xL = inL * 0.05f;
            const float xR = inR * 0.05f;
            // The feedback is the chain output of the previous sample, so each channel's loop has
            // one sample of delay.
            float uL = feedback_ * feedbackMemL_ + xL;
            float uR = feedback_ * feedbackMemR_ + xR;
            for (int i = 0; i < stagesNow_; ++i)
            {
                uL = left_[i].process(uL);
                uR = right_[i].process(uR);
            }
            // The signed value is both fed back and sent out, so inverting also flips the wet
            // signal against the dry.
            feedbackMemL_ = signNow_ * uL;
            feedbackMemR_ = signNow_ * uR;
            // With wet 0 and dry 1 the input returns at 0.05 x 2 x 10 = 1; with both at 1 the dry
            // part falls to 0.5, making room for the chain.
            const float rise = 2.0f - wet_;
            outL = (feedbackMemL_ * wet_ + xL * dry_) * rise * 10.0f;
            outR = (feedbackMemR_ * wet_ + xR * dry_) * rise * 10.0f;
        });
}
