// Chorus6_c: mode table, declarations, rings, control tick, tap glide and the
// render pass.
#include "effects/Chorus6_c.h"

#include "effects/EffectMath.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>

namespace
{
// Renders a chorus by reading a short delay ring at four moving positions. Parameter changes reach
// notify, which leaves derived values in atomics; beginPass copies them once per pass,
// updateControls and updateTaps turn them into tap steps once per tick, and the sample callbacks
// write the ring, read the taps and mix. The mode has to be set first, because the parameter
// layout, the longest time and the ring size all follow from it. Clearing and restarting are
// requested through flags and carried out by the next pass, which owns the positions.
constexpr float kActiveAboveHz = 22000.0f;
constexpr float kLowestRingRateHz = 11025.0f;
constexpr double kSlowestStep = 0.7937; // about four semitones down
constexpr double kFastestStep = 1.26;   // about four semitones up

inline float clampf(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
inline double clampd(double x, double lo, double hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
} // namespace

Chorus6_c::Chorus6_c()
{
    inputCount_ = kInputs;
    resetInputs();
}

Chorus6_c::~Chorus6_c() = default;

// The indices point at the same four roles in two different tables, so they must change together
// with the mode. setSampleRate also depends on the mode: it sizes the ring from maxTimeMs_ and
// allocates a second channel only for "Chorus 2".
void Chorus6_c::setMode(bool chorus2)
{
    chorus2_ = chorus2;
    maxTimeMs_ = chorus2 ? 5.55f : 8.0f;
    timeIndex_ = chorus2 ? 1 : 2;
    speedIndex_ = chorus2 ? 2 : 4;
    wetIndex_ = chorus2 ? 6 : 12;
    stereoIndex_ = chorus2 ? 5 : 10;
}

uint32_t Chorus6_c::getTypeId() const
{
    return chorus2_ ? makeTypeCode("VCH3") : makeTypeCode("VCH5");
}

void Chorus6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // "Chorus Time" is not in the tables: its top follows this instance's
    // longest time.
    static constexpr ParaDecl kChorus2Columns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::numeric(2, "Chorus Speed", "Hz", 4.0f, 20, 8000, 3, 500),
        pd::numeric(3, "Unused Dry", "%", 0.0f, 0, 100, 2, 100),
        pd::numeric(4, "Unused Wet", "%", 0.0f, 0, 200, 0, 30),
        pd::numeric(5, "Chorus Stereo", "%", 0.0f, 0, 100, 2, 100),
        pd::numeric(6, "Chorus Wet", "%", 0.0f, 0, 100, 0, 30),
    };
    static_assert(pd::fitsColumns(kChorus2Columns, kChorus2ParamCount));
    static constexpr ParaDecl kChorusColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOffOn, "OffOn", 1),
        pd::numeric(kTimeSpread, "Chorus TimeSpread", "%", 0.0f, 0, 100, 2, 30),
        pd::numeric(4, "Chorus Speed", "Hz", 4.0f, 20, 4000, 3, 500),
        pd::numeric(kSpeedSpread, "Chorus SpeedSpread", "%", 0.0f, 0, 100, 2, 30),
        pd::numeric(6, "Unused Wet", "%", 0.0f, 0, 200, 0, 30),
        pd::numeric(7, "Unused Mode", nullptr, 0.0f, 0, 1, 0, 0),
        pd::onOff(kInvert, "Invert Signal", 0),
        pd::numeric(9, "Unused Dry", "%", 0.0f, 0, 100, 2, 100),
        pd::numeric(10, "Chorus Stereo", "%", 0.0f, 0, 100, 2, 100),
        pd::bipolar(kPan, "Chorus Pan", 0),
        pd::numeric(12, "Chorus Wet", "%", 0.0f, 0, 100, 0, 30),
    };
    static_assert(pd::fitsColumns(kChorusColumns, kChorusParamCount));
    createParaSet(holder, setCount, chorus2_ ? kChorus2ParamCount : kChorusParamCount);
    // A set that is already declared keeps its rows and values; only the first declaration goes on
    // to fill it.
    if (!paraSet_ || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, chorus2_ ? std::span<const ParaDecl>(kChorus2Columns)
                                  : std::span<const ParaDecl>(kChorusColumns));
    // The single-precision 5.55 x 100 is 555.00002: the quarter keeps the
    // truncation on 555.
    const int timeMax = static_cast<int>(maxTimeMs_ * 100.0f + 0.25f);
    // Fills the index each table leaves free: 1 in "Chorus 2", 2 in the chorus. The limits count
    // hundredths of a millisecond, so the top is 555 for 5.55 ms or 800 for 8 ms.
    paraSet_->getRow(0)[chorus2_ ? 1 : 2].defineNumeric("Chorus Time", "ms", 4.0f, 1, timeMax, 2,
                                                        200);
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

// Falls back to row 0 when no row is current. The result can still be null, which notify checks.
const Parameter_c* Chorus6_c::row() const
{
    const Parameter_c* r = getCurrentRow();
    return r ? r : getParamRow(0);
}

void Chorus6_c::setSampleRate(float rateHz)
{
    // The floor only keeps the ring a sensible size; activate still refuses rates up to 22000 Hz.
    const float r = std::max(rateHz, kLowestRingRateHz);
    // The 0.5 matches the halved time factor in notify. At 44100 Hz the longest base delay is
    // about 352.8 samples in the chorus and 122.4 in "Chorus 2".
    const float maxTime = maxTimeMs_ * (chorus2_ ? 0.5f : 1.0f) * r * 0.001f;
    // The ring holds the farthest tap: tap 3 reaches 1.75 x 2.11 times the
    // longest time in the chorus and 4 times in "Chorus 2"; the 10 cover the
    // 8 samples the taps trail their targets.
    const float reach = chorus2_ ? maxTime * 4.0f : maxTime * 1.75f * 2.11f;
    // A power of two lets the render pass wrap positions with a mask. At 44100 Hz the chorus needs
    // 1 + 1302 + 10 = 1313 samples and gets 2048; "Chorus 2" needs 500 and gets 512.
    const int size = nextPowerOfTwo(1 + static_cast<int>(reach) + 10);

    deactivateAndWait(); // no pass reads the rings while they change
    if (!rings_.allocate(size, chorus2_ ? 2 : 1)) return; // stays inactive, at its previous rate
    maxTimeSamples_ = maxTime;
    clearRings();
    clearPending_.store(false);
    Part_c::setSampleRate(r);
}

// The channel check matters because the "Chorus 2" pass reads ring channel 1 without testing that
// it exists.
void Chorus6_c::activate()
{
    active_ =
        getSampleRate() > kActiveAboveHz && rings_.holds() && (!chorus2_ || rings_.channels() == 2);
}

void Chorus6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    wetDry_.restart();
    // The next pass then sets the pan and the tap positions straight to their targets instead of
    // gliding there from stale values.
    restartPending_.store(true);
}

void Chorus6_c::onSuspend()
{
    // Handed to the next pass: the rings belong to the render side.
    clearPending_.store(true);
}

void Chorus6_c::clearRings()
{
    rings_.clear();
    // Starting one ring length up, not at 0, keeps restarted tap positions positive, since the
    // farthest target plus its 8 samples of lag is shorter than the ring.
    writeIndex_ = rings_.size();
    for (double& p : tapPos_)
        p = 0.0;
}

// Does nothing while the effect is inactive, so settings changed then take effect only through a
// later call. A parameter of -1 refreshes everything; otherwise the oscillator increments are
// recomputed only for the speed parameters.
void Chorus6_c::notify(int kind, int, int parameter)
{
    const Parameter_c* r = row();
    if (kind == kNotifyChange || !r || !isActive()) return;
    const float speedHz = r[speedIndex_].getScaled();
    const float inc = getSampleRateReciprocal() * speedHz;
    const float rate = getSampleRate();
    if (chorus2_)
    {
        if (parameter == -1 || parameter == speedIndex_)
        {
            settings_.increment[0].store(inc, std::memory_order_relaxed);
            // The other two oscillators run at fixed multiples of the first: 0.5 Hz gives 0.695 Hz
            // and 0.655 Hz, so the taps drift against each other.
            settings_.increment[1].store(static_cast<double>(inc) * 1.39,
                                         std::memory_order_relaxed);
            settings_.increment[2].store(static_cast<double>(inc) * 1.31,
                                         std::memory_order_relaxed);
        }
        settings_.timeSamples.store(r[timeIndex_].getScaled() * rate * 0.0005f,
                                    std::memory_order_relaxed);
    }
    else
    {
        if (parameter == -1 || parameter == speedIndex_ || parameter == kSpeedSpread)
        {
            // The 0.9 keeps the slower oscillator moving at full spread, where its factor is 0.1.
            // A spread of 30 % gives s = 0.27 and factors of 0.73 and 1.27.
            const float s = r[kSpeedSpread].getScaled() * 0.9f;
            settings_.increment[0].store(inc, std::memory_order_relaxed);
            settings_.increment[1].store((1.0f - s) * inc, std::memory_order_relaxed);
            settings_.increment[2].store((1.0f + s) * inc, std::memory_order_relaxed);
        }
        const float timeSpread = r[kTimeSpread].getScaled();
        settings_.timeSamples.store(r[timeIndex_].getScaled() * rate * 0.001f,
                                    std::memory_order_relaxed);
        settings_.spreadUp.store(timeSpread * 1.11f + 1.0f, std::memory_order_relaxed);
        settings_.spreadDown.store(1.0f - timeSpread * 0.91f, std::memory_order_relaxed);
        settings_.invert.store(r[kInvert].isOn() ? -1.0f : 1.0f, std::memory_order_relaxed);
        settings_.panTarget.store(r[kPan].getScaled(), std::memory_order_relaxed);
    }
    wetDry_.setTarget(r[wetIndex_].getScaled() * 0.01f);
    settings_.stereoBase.store(r[stereoIndex_].getScaled(), std::memory_order_relaxed);
}

// Clearing comes before the restart and the rebase, so both work on the final write index. Reading
// each atomic once here keeps the settings constant for the whole pass, even if notify runs
// meanwhile.
void Chorus6_c::beginPass()
{
    if (clearPending_.exchange(false)) clearRings();
    if (restartPending_.exchange(false))
    {
        restart_ = true;
        spread_ = spreadRest_ = 0.5f;
        stereo_ = delay_ = 0.0f;
        rateFactor_ = 1.0;
        pan_ = settings_.panTarget.load(std::memory_order_relaxed);
    }
    if (writeIndex_ >= kRebaseAt) rebase();
    for (int k = 0; k < 3; ++k)
        lfo_[k].setIncrement(settings_.increment[k].load(std::memory_order_relaxed));
    timeSamples_ = settings_.timeSamples.load(std::memory_order_relaxed);
    spreadUp_ = settings_.spreadUp.load(std::memory_order_relaxed);
    spreadDown_ = settings_.spreadDown.load(std::memory_order_relaxed);
    stereoBase_ = settings_.stereoBase.load(std::memory_order_relaxed);
    wetDry_.pass();
    smoothTowards(pan_, settings_.panTarget.load(std::memory_order_relaxed));
    const float invert = settings_.invert.load(std::memory_order_relaxed);
    // Centre pan gives both sides a gain of 1; full right gives 2 on the right and 0 on the left.
    // The polarity touches only these wet gains, not the dry signal.
    gainR_ = (pan_ + 1.0f) * invert;
    gainL_ = (1.0f - pan_) * invert;
}

// Keeps the positions small enough for their fractions: the write index
// moves back by whole rings, every tap keeping its distance. Done at the
// start of the pass after the one that reached the limit.
void Chorus6_c::rebase()
{
    // Taking the remainder leaves the masked write slot unchanged, and the two extra rings leave
    // room below for the taps. With a ring of 2048, index 4194404 becomes 100 + 4096 = 4196, and a
    // tap 200 behind it lands on 3996.
    const int rebased = (writeIndex_ % rings_.size()) + 2 * rings_.size();
    for (double& p : tapPos_)
    {
        p = rebased - (writeIndex_ - p);
        if (p < 0.0) p = 0.0;
    }
    writeIndex_ = rebased;
}

void Chorus6_c::updateControls(const EffectTick& t)
{
    wetDry_.tick(t.input(0));
    const float timeFactor = static_cast<float>(fastPow32(clampf(t.input(1), -2.0f, 2.0f)));
    // The cap is what keeps modulated times inside the ring, which was sized for maxTimeSamples_.
    delay_ = std::min(timeSamples_ * timeFactor, maxTimeSamples_);
    rateFactor_ = fastPow32(clampf(t.input(2), -2.0f, 2.0f));
    stereo_ = clampf(stereoBase_ + 0.5f * t.input(3), 0.0f, 1.0f);
    // Stereo 0..1 maps to a spread of 0.5..1, and each tick covers a quarter of the remaining way:
    // from 0.5 towards 1 the first tick reaches 0.625.
    spread_ = ((stereo_ + 1.0f) * 0.5f) * 0.25f + spread_ * 0.75f;
    spreadRest_ = 1.0f - spread_;
}

// Needs delay_ and rateFactor_ of the same tick, so updateControls must run first. The oscillators
// move once per tick by its whole length, and the taps interpolate between these updates.
void Chorus6_c::updateTaps(int m)
{
    for (LfoPhase_c& lfo : lfo_)
        lfo.advance(m * rateFactor_);
    // The float conversion is exact up to 2^24; rebasing from 2^22 on keeps the index well below
    // that.
    const double c = static_cast<float>(writeIndex_);
    const double d = delay_;
    const double t0 = lfo_[0].triangle(0.0);
    const double t1 = lfo_[1].triangle(0.0);
    const double t2 = lfo_[2].triangle(0.0);
    double target[4];
    if (chorus2_)
    {
        // Taps 1 and 2 sweep in opposition between 0 and twice the delay: t0 = 0.5 gives 1.5 d and
        // 0.5 d. The products below peak at 4 d when both oscillators stand at 1.
        target[0] = c - (t0 + 1.0) * d;
        target[1] = c - (1.0 - t0) * d;
        target[2] = c - (t1 + 1.0) * (t0 + 1.0) * d;
        target[3] = c - (t2 + 1.0) * (1.0 - t0) * d;
    }
    else
    {
        // The factors under 1 keep every delay here above zero: taps 1 and 2 range over about 0.33
        // to 1.67 d, taps 3 and 4 over 0.25 to 1.75 times their spread delay.
        target[0] = c - (0.66666 * t0 + 1.0) * d;
        target[1] = c - (1.0 - 0.66666 * t0) * d;
        target[2] = c - (1.0 - 0.75 * t1) * static_cast<double>(spreadUp_ * delay_);
        target[3] = c - (0.75 * t2 + 1.0) * static_cast<double>(spreadDown_ * delay_);
    }
    if (restart_)
    {
        restart_ = false;
        // Starting 8 samples behind makes the first step 8 x 0.125 = 1, normal speed, so a restart
        // causes no pitch bend.
        for (int k = 0; k < 4; ++k)
            tapPos_[k] = target[k] - 8.0;
    }
    // A tap 8 samples behind its target moves at speed 1; one 12 behind would want 1.5 and is held
    // at 1.26, catching up over several ticks.
    for (int k = 0; k < 4; ++k)
        tapStep_[k] = clampd((target[k] - tapPos_[k]) * 0.125, kSlowestStep, kFastestStep);
}

void Chorus6_c::renderEffect(int n)
{
    // The rings are taken inside the pass, where no rate change replaces them.
    float* ringL = nullptr;
    float* ringR = nullptr;
    int mask = 0;
    auto onPass = [&]
    {
        beginPass();
        ringL = rings_.channel(0);
        ringR = chorus2_ ? rings_.channel(1) : nullptr;
        mask = rings_.mask();
    };
    auto onTick = [&](const EffectTick& t)
    {
        updateControls(t);
        updateTaps(t.samples);
    };
    auto read = [&](const float* ring, int tap)
    { return readRingInterpolated(ring, tapPos_[tap], mask); };
    auto advanceTaps = [&]
    {
        for (int k = 0; k < 4; ++k)
            tapPos_[k] += tapStep_[k];
    };
    if (chorus2_)
        runEffectPass(*this, n, onPass, onTick,
                      [&](float inL, float inR, float& outL, float& outR)
                      {
                          wetDry_.sample();
                          const int w = writeIndex_ & mask;
                          ringL[w] = inL;
                          ringR[w] = inR;
                          ++writeIndex_;
                          const float a = read(ringL, 0) + read(ringL, 2);
                          const float b = read(ringR, 1) + read(ringR, 3);
                          const float k =
                              static_cast<float>(static_cast<double>(wetDry_.wet()) * 0.6);
                          // Spread 1 leaves each side its own tap pair; 0.5 gives both sides the
                          // same mix.
                          outL = (a * spread_ + b * spreadRest_) * k + inL * wetDry_.dry();
                          outR = (b * spread_ + a * spreadRest_) * k + inR * wetDry_.dry();
                          advanceTaps();
                      });
    else
        runEffectPass(*this, n, onPass, onTick,
                      [&](float inL, float inR, float& outL, float& outR)
                      {
                          wetDry_.sample();
                          // Halving the sum keeps a signal that is equal on both sides at its
                          // level.
                          ringL[writeIndex_ & mask] = (inL + inR) * 0.5f;
                          ++writeIndex_;
                          const float a = read(ringL, 0) + read(ringL, 2);
                          const float b = read(ringL, 1) + read(ringL, 3);
                          const float wet = wetDry_.wet();
                          // The wet gain flattens as it rises: 0.5 gives 0.3875 and 1 gives 0.55.
                          const float k = (1.0f - 0.45f * wet) * wet;
                          outL = (a * spread_ + b * spreadRest_) * gainL_ * k + inL * wetDry_.dry();
                          outR = (b * spread_ + a * spreadRest_) * gainR_ * k + inR * wetDry_.dry();
                          advanceTaps();
                      });
}
