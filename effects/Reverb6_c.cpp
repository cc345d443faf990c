// Reverb6_c: parameters, buffers, the control tick and the render pass.
#include "effects/Reverb6_c.h"

#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

// Indexed by channel, then comb. Both channels are fed the same mono signal, so the differing
// lengths are what set the left and right tails apart.
const int Reverb6_c::kCombBaseLength[2][kCombs] = {
    {1116, 1211, 1277, 1379, 1422, 1514, 1557, 1641},
    {1139, 1188, 1300, 1356, 1445, 1491, 1580, 1617}};
const float Reverb6_c::kCombModRate[2][kCombs] = {
    {1.87592f, 1.8258f, 1.78284f, 1.69692f, 1.63964f, 1.51792f, 1.48212f, 1.41768f},
    {1.86876f, 1.80432f, 1.76136f, 1.70408f, 1.611f, 1.53224f, 1.43916f, 1.42484f}};
// The render loop uses these from the front, so with four diffusors the last two of each row stay
// idle.
const int Reverb6_c::kAllpassBaseLength[2][kAllpasses] = {{556, 467, 341, 246, 193, 316},
                                                          {579, 441, 364, 225, 216, 293}};

namespace
{
constexpr float kAllpassGain = 0.5f;
constexpr int kInitialModDepth = 16;
constexpr float kLoopSeconds = 0.029f; // the combs' common loop time
// Keeps the feedback below 1 when modulation lengthens the tail: 0.001 ^ 0.0005 is 0.9966. The
// longest RevTime, 50 s, gives 0.00058 and stays just above it.
constexpr float kMinRoomExponent = 0.0005f;
constexpr float kMinRateHz = 11025.0f;

// " Off " followed by the delay list's cells from " 1/8 " (value 10) to
// " 1/64" (18).
constexpr NoteCellList<10> kFrequencyCells = []
{
    NoteCellList<10> cells;
    // Skips the cells below value 10; the list is flat text with kNoteCellWidth characters per
    // cell, so the offset is counted in whole cells.
    const char* from = kNoteDelayCells + (10 - kNoteDelayListMin) * kNoteCellWidth;
    for (int i = 0; i < kNoteCellWidth; ++i)
    {
        cells.text[i] = kNoteDelayCells[i];
        for (int k = 0; k < 9; ++k)
            cells.text[(k + 1) * kNoteCellWidth + i] = from[k * kNoteCellWidth + i];
    }
    return cells;
}();
} // namespace

Reverb6_c::Reverb6_c() : SlotEffect_c(true)
{
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < kCombs; ++k)
        {
            combs_[c][k].setBaseLength(kCombBaseLength[c][k]);
            combs_[c][k].setModRate(kCombModRate[c][k]);
            combs_[c][k].setModDepth(kInitialModDepth);
        }
        for (int k = 0; k < kAllpasses; ++k)
        {
            allpasses_[c][k].setBaseLength(kAllpassBaseLength[c][k]);
            allpasses_[c][k].setGain(kAllpassGain);
        }
    }
    // The qualified calls bypass this class's own overrides, which would free or allocate buffers.
    // The effect leaves the constructor without any; a later rate change or reset allocates them.
    Part_c::stopAndWait();
    Part_c::setSampleRate(44100.0f);
    // Choosing a note value moves "Predelay" the other way along its range.
    coupleParamsInverted(0, kPredelay, kFrequency);
    inputCount_ = kInputs;
    resetInputs();
}

Reverb6_c::~Reverb6_c()
{
    // Lowered before the buffers go, so that the effect is not marked active without them.
    active_ = false;
    freeBuffers();
}

void Reverb6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOffOn, "OffOn", 1),
        pd::numeric(kUnused, "Unused", "%", 0.0f, -1, 100, 2, -1),
        pd::numeric(kRevTime, "RevTime", "s", 2.0f, 1, 500, 1, 25),
        pd::numeric(kDamping, "Damping ", "%", 0.0f, 0, 95, 2, 15),
        pd::numeric(kPredelay, "Predelay", "s", 0.0f, 0, 300, 0, 25),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 25),
        pd::enumeration(kFrequency, "Frequency", "Notes", kFrequencyOff, kFrequencyOff + 9, 5,
                        kFrequencyOff, kFrequencyCells.text),
        pd::onOff(kModulationOn, "Modulation On/Off", 0),
        pd::numeric(kDiffusors, "Diffusors", "", 0.0f, 2, 6, 0, 4),
        pd::numeric(kModDepth, "Mod Depth", "", 0.0f, 3, 20, 0, 10),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 25),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!pd::declareSet(paraSet_, kColumns)) return;
}

// ---------------------------------------------------------------- buffers

bool Reverb6_c::hasBuffers() const
{
    // One missing buffer counts as having none, so a partly failed allocation keeps activate from
    // turning the effect on.
    if (!ring_.holds()) return false;
    for (int c = 0; c < 2; ++c)
    {
        for (const ReverbComb_c& comb : combs_[c])
            if (!comb.hasBuffer()) return false;
        for (const ReverbAllpass_c& ap : allpasses_[c])
            if (!ap.hasBuffer()) return false;
    }
    return true;
}

// The caller must have deactivated the effect and waited, since this replaces memory that a
// running pass would be using.
void Reverb6_c::allocateBuffers(float rateHz)
{
    const float x = std::max(rateHz, kMinRateHz);
    for (int c = 0; c < 2; ++c)
    {
        for (ReverbComb_c& comb : combs_[c])
            comb.setSampleRate(x);
        for (ReverbAllpass_c& ap : allpasses_[c])
            ap.setSampleRate(x);
    }
    // At 44100 Hz, 0.3 s is 13230 samples, rounded up to 16384. The longest unmodulated predelay
    // fits, and modulation can lengthen it up to maxPredelay_, here 16368.
    const int size = nextPowerOfTwo(static_cast<int>(0.3f * x));
    // The read position may reach back the whole ring but for the
    // interpolation's neighbour and a margin.
    maxPredelay_ = static_cast<float>(size - 16);
    ring_.allocate(size);
    appliedModDepth_ = -1; // steps follow the new rate at the next pass
    clearNow();
}

// Must not run while a pass is using the buffers; stopAndWait shows the order to follow.
void Reverb6_c::freeBuffers()
{
    for (int c = 0; c < 2; ++c)
    {
        for (ReverbComb_c& comb : combs_[c])
            comb.freeBuffer();
        for (ReverbAllpass_c& ap : allpasses_[c])
            ap.freeBuffer();
    }
    ring_.release();
}

void Reverb6_c::clearNow()
{
    // Also covers an allocation that failed just before, where some of the parts below have no
    // memory to clear.
    if (!hasBuffers()) return;
    for (int c = 0; c < 2; ++c)
    {
        for (ReverbComb_c& comb : combs_[c])
            comb.clear();
        for (ReverbAllpass_c& ap : allpasses_[c])
            ap.clear();
    }
    ring_.clear();
    // Starting one ring length in keeps the read position from going negative: at 16384, the
    // longest predelay of 16368 still points to sample 16.
    writeCounter_ = ring_.size();
    readPos_ = 0.0;
    readStep_ = 1.0;
}

// ------------------------------------------------------------ life cycle

void Reverb6_c::setSampleRate(float rateHz)
{
    // While the effect is not enabled only the rate is stored. Otherwise the audio must be stopped
    // first and the buffers be in place before the base call, as activate refuses without them.
    if (isEnabled())
    {
        deactivateAndWait();
        allocateBuffers(rateHz);
    }
    Part_c::setSampleRate(rateHz); // activates again and re-reads every parameter
}

// Unlike setSampleRate this does not ask whether the effect is enabled, so it also brings back the
// buffers that stopAndWait has freed. Without a usable rate nothing is allocated.
void Reverb6_c::requestReset()
{
    Part_c::requestReset();
    const float rate = getSampleRate();
    if (rate > kLowestUsableRateHz)
    {
        deactivateAndWait();
        allocateBuffers(rate);
        activateAndNotify(kNotifyInit);
    }
}

void Reverb6_c::stopAndWait()
{
    // The flag goes down first, the base call then waits, and only after that is the memory
    // released; freeing earlier could take the buffers from a pass still running.
    active_ = false;
    Part_c::stopAndWait();
    freeBuffers();
}

void Reverb6_c::init()
{
    PartGroup_c::init();
    if (hasBuffers()) onSuspend();
}

void Reverb6_c::activate()
{
    // Assigns the flag either way, so a call with a condition unmet also turns the effect off.
    // notify depends on this, as it divides by and scales with values from the row and the rate.
    active_ = getSampleRate() > kLowestUsableRateHz && getParamRow(0) != nullptr && hasBuffers();
}

void Reverb6_c::onSuspend()
{
    // The buffers belong to the audio thread: the next pass clears them.
    clearRequest_.store(true, std::memory_order_relaxed);
}

// ------------------------------------------------------- parameter reactions

void Reverb6_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    notify(kNotifyListenedChange, set, parameter);
}

void Reverb6_c::notify(int kind, int, int parameter)
{
    const Parameter_c* row = getParamRow(0);
    if (!row || !isActive()) return;
    // A plain change skips this block and can only refresh the predelay below; the other kinds,
    // such as those sent by onParamChanged and at activation, read everything. A parameter of -1
    // passes each of the tests, so it stands for all.
    if (kind != kNotifyChange)
    {
        wet_.setTarget(row[kWet].getScaled() / 100.0f);
        // A RevTime of 2.5 s gives 0.029 / 2.5 = 0.0116, the share of a 60 dB decay that one trip
        // round a comb should take. tick turns it into the feedback.
        roomBase_.store(kLoopSeconds / row[kRevTime].getScaled(), std::memory_order_relaxed);
        dampingBase_.store(row[kDamping].getScaled(), std::memory_order_relaxed);
        modulation_.store(row[kModulationOn].isOn(), std::memory_order_relaxed);
        // The upper limit also protects the allpass arrays, which the render loop indexes up to
        // this count.
        const int diffusors = std::clamp(row[kDiffusors].getValue(), 2, kAllpasses);
        diffusors_.store(diffusors, std::memory_order_relaxed);
        // More diffusors mean a quieter feed: 0.025 with two, 0.015 with four and 0.005 with six.
        inputGain_.store((0.07f - 0.01f * static_cast<float>(diffusors)) * 0.5f,
                         std::memory_order_relaxed);
        if (parameter == -1 || parameter == kModDepth) setCombModDepth(row[kModDepth].getValue());
    }
    if (parameter == -1 || parameter == kPredelay || parameter == kFrequency)
    {
        const int limit = static_cast<int>(0.3f * getSampleRate());
        const int samples = timeConstantSamples(row, kPredelay, kFrequency, limit);
        // Even a predelay of zero becomes 8 samples, the length of one control tick.
        predelayBase_.store(static_cast<float>(std::max(8, samples)), std::memory_order_relaxed);
    }
}

void Reverb6_c::setCombModDepth(int d)
{
    // The combs belong to the audio thread: the next pass applies the depth.
    modDepth_.store(d, std::memory_order_relaxed);
}

// ------------------------------------------------------------- processing

void Reverb6_c::takeRequests()
{
    // The write counter grows with each sample and is not wrapped in the sample code, so it is
    // brought back here together with the read position, before anything uses them.
    ring_.rebase(writeCounter_, readPos_);
    if (clearRequest_.exchange(false, std::memory_order_relaxed)) clearNow();
    if (restartPending_.exchange(false, std::memory_order_relaxed))
    {
        // Only noted here; the next tick uses it to put the read position straight onto its target
        // instead of gliding there.
        restart_ = true;
        damping_ = 0.0f;
        roomExponent_ = 0.0f;
        predelay_ = 0.0f;
    }
    const int depth = modDepth_.load(std::memory_order_relaxed);
    // A negative depth means none has been published yet. allocateBuffers sets the applied depth
    // to -1, so even an unchanged depth is applied again after a rate change.
    if (depth >= 0 && depth != appliedModDepth_)
    {
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < kCombs; ++k)
                combs_[c][k].setModDepth(depth + 7 - k);
        appliedModDepth_ = depth;
    }
    modulationNow_ = modulation_.load(std::memory_order_relaxed);
    diffusorsNow_ = diffusors_.load(std::memory_order_relaxed);
    inputGainNow_ = inputGain_.load(std::memory_order_relaxed);
    wet_.pass();
}

void Reverb6_c::tick(const EffectTick& t)
{
    wet_.tick(t.input(0));

    const double p = predelayBase_.load(std::memory_order_relaxed) *
                     fastPow32(std::clamp(t.input(1), -2.0f, 2.0f));
    // The upper limit keeps the read inside the ring when modulation stretches the predelay, and
    // the lower one keeps it at least one sample behind the write position.
    predelay_ = static_cast<float>(std::max(1.0, std::min(static_cast<double>(maxPredelay_), p)));

    // The minus sign makes a positive input shrink the exponent, which raises the feedback and
    // lengthens the tail. Inputs beyond 1.2 either way have no further effect.
    const float h = std::clamp(-0.833333f * t.input(2), -1.0f, 1.0f);
    roomExponent_ = static_cast<float>(
        std::max(static_cast<double>(kMinRoomExponent),
                 static_cast<double>(roomBase_.load(std::memory_order_relaxed)) * fastExp2x4(h)));

    damping_ =
        std::clamp(dampingBase_.load(std::memory_order_relaxed) + 0.475f * t.input(3), 0.0f, 0.95f);
    // For the exponent 0.0116 this is 0.923. After 2.5 / 0.029 = 86 trips the level is 0.001, or
    // -60 dB. All combs share the value although their lengths differ.
    feedback_ = std::pow(0.001f, roomExponent_);
    for (int c = 0; c < 2; ++c)
        for (ReverbComb_c& comb : combs_[c])
        {
            comb.setFeedback(feedback_);
            comb.setDamping(damping_);
        }

    // Where the read position should be after the eight samples of this tick. With the counter at
    // 16384 and a predelay of 1000 it is 15392; a restart begins at 15384, so a step of 1 arrives
    // exactly there.
    const float target = static_cast<float>(writeCounter_ + 8) - predelay_;
    if (restart_)
    {
        restart_ = false;
        readPos_ = static_cast<double>(target) - 8.0;
    }
    // The predelay changes by reading slightly faster or slower than one sample per sample, not by
    // jumping, which would click.
    readStep_ = tapGlide(static_cast<double>(target), readPos_, readStep_);
}

void Reverb6_c::renderEffect(int n)
{
    runEffectPass(
        *this, n, [&] { takeRequests(); }, [&](const EffectTick& t) { tick(t); },
        [&](float inL, float inR, float& outL, float& outR)
        {
            wet_.sample();
            const float dry = wet_.dry();
            const float wet = wet_.wet();
            // Both channels' combs are fed from this one delayed mono signal; the input gain is
            // applied on reading, so the ring keeps the plain sum and a new gain acts at once.
            const float d = ring_.readInterpolated(0, readPos_) * inputGainNow_;
            ring_.write(0, writeCounter_, inL + inR);
            ++writeCounter_;
            readPos_ += readStep_;
            // The tail is weighted by 1.3 while the dry signal is full and by 0.75 once the dry
            // signal is gone.
            const float wetGain = (dry * 0.55f + 0.75f) * wet;
            const bool mod = modulationNow_;
            float sumL = 0.0f;
            float sumR = 0.0f;
            // The combs run side by side on the same input and are summed; the allpasses then run
            // one after another on that sum, so each smears the echoes of the one before.
            for (int k = 0; k < kCombs; ++k)
            {
                sumL += combs_[0][k].process(d, mod);
                sumR += combs_[1][k].process(d, mod);
            }
            for (int k = 0; k < diffusorsNow_; ++k)
            {
                sumL = allpasses_[0][k].process(sumL);
                sumR = allpasses_[1][k].process(sumR);
            }
            outL = inL * dry + sumL * wetGain;
            outR = inR * dry + sumR * wetGain;
        });
}

// Keeps the controls, the wet and dry glide and both ring positions moving without producing
// sound. The counter and read steps must match those in renderEffect, or the predelay would be
// wrong when rendering resumes.
void Reverb6_c::idle(int n)
{
    runEffectIdle(
        *this, n, [&] { takeRequests(); }, [&](const EffectTick& t) { tick(t); },
        [&]
        {
            wet_.sample();
            ++writeCounter_;
            readPos_ += readStep_;
        });
}
