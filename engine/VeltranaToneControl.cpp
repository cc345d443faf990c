// The voice's per-call work: the control update once per render call, then
// the modulators tick by tick, the tick routings and the generator's control
// inputs, then the generator itself.
//
// Between breakpoints a modulator only adds its increment once per tick, so
// the loop advances all of them by as many ticks as none needs attention and
// then lets the ones whose counts ran out plan their next step. A call whose
// length is not a multiple of 8 ends with a partial tick d = r/8: the
// envelopes and the glide still count it as a whole tick and get the time
// back once the partial ticks add up to one; the LFOs carry the fraction in
// their own remainder.
#include "engine/FloatVectors.h"
#include "engine/VeltranaInst_c.h"
#include "engine/VeltranaTone_c.h"
#include "engine/VoiceHost_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "services/Float4.h"
#include "core/Parameter_c.h"
#include "core/SynGlo_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr float kBaseSmoothing = 0.02f; // per render call
constexpr float kPitchUnitSemitones = 48.0f;
constexpr float kCutoffPitchTrackScale = 0.4f;
constexpr int kLastTickSlot = VeltranaTone_c::kTickStreamFloats - 1;
constexpr int kStreamsPerOsc = GenVeltrana_c::kInputsPerPair;
// Row r of the base values: the four pairs side by side.
inline Float4 baseRow(const GenVeltrana_c& g, int r)
{
    const int i = r * VeltranaTone_c::kOscillators;
    return make4(g.getBaseValue(i), g.getBaseValue(i + 1), g.getBaseValue(i + 2),
                 g.getBaseValue(i + 3));
}
constexpr int kFullCallSlots =
    64 / VeltranaTone_c::kTickSamples; // the slots a 64-sample call fills
} // namespace

bool VeltranaTone_c::render(int samples)
{
    generator_.takeSettings();     // the control ticks read its base values
    generator_.latchActivePairs(); // and write streams only for pairs that sound
    renderControl(samples);
    const bool wasEnded = ended_;
    if (!ended_)
        generator_.render(samples, streamsWritten_ ? 0 : std::min(steadySlots_, movingSlots_));
    ended_ = envelopes_[kMainEnvelope].hasEnded();
    return wasEnded;
}

[[gnu::always_inline]] inline void VeltranaTone_c::renderControl(int n)
{
    const Parameter_c* global = noteGlobal_;
    if (instrument_ == nullptr || global == nullptr) return;
    const float pw = bendSource_ != nullptr ? *bendSource_ : 0.0f;
    const int range = global[pw > 0.0f ? kGloPitchBendUp : kGloPitchBendDown].getValue();
    pitchBend = pw * static_cast<float>(range) / kPitchUnitSemitones;

    applyBlockModulation();
    tick_ = 0;
    streamsWritten_ = false;
    const unsigned activePairs = generator_.activePairs();
    if (activePairs != activePairs_)
    {
        activePairs_ = activePairs;
        activeCount_ = 0;
        for (unsigned pairs = activePairs; pairs != 0; pairs &= pairs - 1)
            active_[activeCount_++] = std::countr_zero(pairs);
    }
    // Without tick routings the working values stay as the block pass left
    // them for the whole call: what reads only them is written once for every
    // tick slot the call fills, and the ticks write what follows the modulators.
    steadyTicks_ =
        routingCount(kTickAdd) + routingCount(kTickMultiply) + routingCount(kTickScaled) == 0;
    if (steadyTicks_)
    {
        writeSteadyStreams(
            0, n > 0 ? std::min((n + kTickSamples - 1) / kTickSamples, kTickStreamFloats) : 0);
        // With the block pass's values kept, the plan reads what it did.
        const uint32_t bend = std::bit_cast<uint32_t>(pitchBend);
        if (!(passKeptNow_ && planKept_ && planPairs_ == activePairs && planBend_ == bend))
        {
            planMovingStreams();
            planKept_ = true; // this call's plan, which later calls may keep
            planPairs_ = activePairs;
            planBend_ = bend;
        }
#ifdef VELTRANA_CHECK_KEPT
        else
        {
            const auto moving = moving_;
            const float mainPitch = movingMainPitch_, mainVolume = movingMainVolume_;
            const uint32_t plan = planCount_;
            planMovingStreams();
            planKept_ = true;
            planCount_ = plan;
            checkKept(
                std::memcmp(&moving, &moving_, sizeof(MovingPair) * activeCount_) == 0 &&
                std::bit_cast<uint32_t>(mainPitch) == std::bit_cast<uint32_t>(movingMainPitch_) &&
                std::bit_cast<uint32_t>(mainVolume) == std::bit_cast<uint32_t>(movingMainVolume_));
        }
#endif
    }

    advanceModulators(n);
}

[[gnu::always_inline]] inline void VeltranaTone_c::advanceModulators(int n)
{
    // LFOs whose speed no routing moves need setting once after a routing
    // build, and every call with samples sets them.
    const unsigned speeds = lfoSpeedWatch_;
    if (n > 0) lfoSpeedWatch_ = lfoSpeedRouted_;
    for (int whole = n / kTickSamples; whole > 0;)
    {
        if (!countRunsOut(whole))
        {
            // No count runs out in the call: only the counts and the LFO
            // speeds move (a new speed leaves a count of 1 or more as it is
            // at least 1).
            advanceTicks(whole);
            countDown(whole);
            setLfoSpeeds(speeds);
            break;
        }
        const int c = std::max(earliestCount(), 0);
        advanceTicks(c);
        for (int e = kEnvelopes - 1; e >= 0; --e)
            if ((modCount_[kLfos + e] -= c) < 1) envelopes_[e].run();
        if ((modCount_[kGlideModulator] -= c) <= 0)
        {
            glide_.run();
            resetSourceGlides();
        }
        for (int i = kLfos - 1; i >= 0; --i)
        {
            modCount_[i] -= c;
            if (speeds >> i & 1u) setLfoSpeed(i);
            if (modCount_[i] < 1) lfos_[i].run();
        }
        whole -= c;
    }

    const int r = n % kTickSamples;
    if (r < 1) return;
    const float d = static_cast<float>(r) * (1.0f / kTickSamples);
    advanceFraction(d);
    for (int e = kEnvelopes - 1; e >= 0; --e)
        if (--modCount_[kLfos + e] < 1) envelopes_[e].run();
    if (--modCount_[kGlideModulator] <= 0)
    {
        glide_.run();
        resetSourceGlides();
    }
    // The partial ticks counted as whole ones add up to one too many.
    subTickSamples_ += kTickSamples - r;
    if (subTickSamples_ > kTickSamples)
    {
        for (int m = kLfos; m < kModulators; ++m)
            ++modCount_[m];
        subTickSamples_ -= kTickSamples;
    }
    for (int i = kLfos - 1; i >= 0; --i)
    {
        LFO5_c& l = lfos_[i];
        int& count = modCount_[i];
        if (count <= 3)
        {
            --count;
            l.addRemainder(1.0 - d);
        }
        else if (l.addRemainder(1.0 - d) >= 1.0)
        {
            l.addRemainder(-1.0);
        }
        else
        {
            --count;
        }
        if (speeds >> i & 1u) setLfoSpeed(i);
        if (count < 1) l.run();
    }
}

void VeltranaTone_c::planMovingStreams()
{
    planKept_ = false; // a tick's plan; the call's own says otherwise
    ++planCount_;
    unsigned lanes = 1u << (kLfos + kMainEnvelope);
    for (int a = 0; a < activeCount_; ++a)
    {
        const int k = active_[a];
        const OscFlags& f = flags_[k];
        MovingPair& m = moving_[a];
        m.pair = k;
        m.glideToPitch = f.glideToPitch;
        m.glideToCutoff = f.glideToCutoff;
        m.bendPitch = f.bendToOsc ? pitchBend : 0.0f;
        m.bendCutoff = f.bendToFilter ? pitchBend : 0.0f;
        m.pitch = osc(k, kOscPitch);
        m.volume = osc(k, kOscVolume);
        m.cutoff = filter(k, kFilFrequency);
        m.cutoffRange = depthTarget_[k] - m.cutoff;
        m.depth = filter(k, kFilEnvDepth);
        m.pitchTrack = f.pitchTrack;
        lanes |= 1u << (kLfos + k) | 1u << (kLfos + kFirstCutEnvelope + k);
    }
    movingLanes_ = lanes;
    movingMainPitch_ = work(kDstMainPitch);
    movingMainVolume_ = work(kDstMainVolume);
}

[[gnu::always_inline]] inline void VeltranaTone_c::writeMovingStreams(int ticks, unsigned sameLanes)
{
    if (streams_ == nullptr) return;
    // Slots past the last take the last tick's values, as one tick after another would.
    const int slots = std::min(ticks, kTickStreamFloats - tick_);
    const float noteGlide =
        glideNow_ ? glidable_[kGlideNote] - keyFrom60 : modValue_[kGlideModulator];
#ifdef VELTRANA_CHECK_KEPT
    if (((sameLanes ^ sameModulatorBits(movingValues_.data())) & movingLanes_) != 0) std::abort();
#endif
    // Held notes write the same values call after call: slots that hold
    // them already are left alone.
    const bool same = planCount_ == movingPlan_ &&
                      std::bit_cast<uint32_t>(noteGlide) == movingGlide_ &&
                      (sameLanes & movingLanes_) == movingLanes_;
    const int end = tick_ + slots;
    if (same && end <= movingSlots_)
    {
#ifdef VELTRANA_CHECK_KEPT
        // Only this voice writes its streams: a slot that differs is a fault.
        bool held = true;
        forEachMovingStream(noteGlide,
                            [&](int i, float x)
                            {
                                for (int t = tick_; t < end; ++t)
                                    held = held && std::bit_cast<uint32_t>(
                                                       ownStreams_[i * kTickStreamFloats + t]) ==
                                                       std::bit_cast<uint32_t>(x);
                            });
        if (!held) std::abort();
#endif
        tick_ = std::min(tick_ + ticks, kLastTickSlot);
        return;
    }
    streamsWritten_ = true;
    float* const s = ownStreams_.data() + tick_;
    forEachMovingStream(noteGlide,
                        [s, slots](int i, float x)
                        {
                            float* const to = s + i * kTickStreamFloats;
                            if (slots == kFullCallSlots)
                            {
                                store4(to, splat4(x));
                                store4(to + 4, splat4(x));
                                return;
                            }
                            if (slots == 4) // a host block of 32
                            {
                                store4(to, splat4(x));
                                return;
                            }
                            for (int t = 0; t < slots; ++t)
                                to[t] = x;
                        });
    // The slots before this write's keep what they held.
    if (tick_ == 0)
    {
        movingPlan_ = planCount_;
        movingGlide_ = std::bit_cast<uint32_t>(noteGlide);
        movingValues_ = modValue_;
        movingSlots_ = slots;
    }
    else
    {
        movingSlots_ = same && tick_ <= movingSlots_ ? std::max(movingSlots_, end)
                                                     : std::min(movingSlots_, tick_);
    }
    tick_ = std::min(tick_ + ticks, kLastTickSlot);
}

template <class Write>
[[gnu::always_inline]] inline void VeltranaTone_c::forEachMovingStream(float noteGlide,
                                                                       Write&& write) const
{
    for (int a = 0; a < activeCount_; ++a)
    {
        const MovingPair& m = moving_[a];
        const int k = m.pair;
        const float p = (m.glideToPitch ? noteGlide : 0.0f) + m.bendPitch;
        const float q = (m.glideToCutoff ? noteGlide : 0.0f) + m.bendCutoff;
        const int b = kStreamsPerOsc * k;
        write(b + GenVeltrana_c::kInPitch, p + m.pitch + movingMainPitch_);
        write(b + GenVeltrana_c::kInAmplitude, modValue_[kLfos + k] * m.volume);
        const float cut = modValue_[kLfos + kFirstCutEnvelope + k];
        write(b + GenVeltrana_c::kInCutoff,
              m.cutoff + m.cutoffRange * cut * m.depth + q * m.pitchTrack * kCutoffPitchTrackScale);
    }
    write(GenVeltrana_c::kMainLevelInput, movingMainVolume_ * modValue_[kLfos + kMainEnvelope]);
}

unsigned VeltranaTone_c::sameModulatorBits(const float* values) const
{
    using namespace simd;
    unsigned lanes = 0;
#pragma GCC unroll 8
    for (int m = 0; m < kModulatorLanes; m += 4)
        lanes |= static_cast<unsigned>(laneMask(equal(bitsOf(loadFloats4(modValue_.data() + m)),
                                                      bitsOf(loadFloats4(values + m)))))
                 << m;
    return lanes;
}

[[gnu::always_inline]] inline VeltranaTone_c::ModulatorBits
VeltranaTone_c::movingModulatorBits() const
{
    using namespace simd;
    // The first vector holds LFOs alone, which no moving stream reads.
    static_assert(kLfos >= 4 && kModulatorLanes == 20, "four vectors past the first");
    ModulatorBits bits;
#pragma GCC unroll 4
    for (int m = 4; m < kModulatorLanes; m += 4)
    {
        const Floats4 value = loadFloats4(modValue_.data() + m);
        const Floats4 next = value + loadFloats4(modIncrement_.data() + m);
        bits.hold |= static_cast<unsigned>(laneMask(equal(bitsOf(next), bitsOf(value)))) << m;
        bits.same |= static_cast<unsigned>(laneMask(
                         equal(bitsOf(value), bitsOf(loadFloats4(movingValues_.data() + m)))))
                     << m;
    }
    return bits;
}

[[gnu::always_inline]] inline bool VeltranaTone_c::movingStreamsHold(bool gliding,
                                                                     unsigned hold) const
{
    // The note's glide: the glidable key while the voice glides its sources,
    // else the glide modulator. The plan's lanes are the main envelope's and
    // each active pair's two envelopes.
    const bool holds = !(glideNow_ ? gliding : !(hold >> kGlideModulator & 1u)) &&
                       (hold & movingLanes_) == movingLanes_;
#ifdef VELTRANA_CHECK_KEPT
    auto holdsAt = [this](int m)
    {
        const float next = modValue_[m] + modIncrement_[m];
        return std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(modValue_[m]);
    };
    bool each =
        !(glideNow_ ? gliding : !holdsAt(kGlideModulator)) && holdsAt(kLfos + kMainEnvelope);
    for (int a = 0; a < activeCount_; ++a)
        each =
            each && holdsAt(kLfos + active_[a]) && holdsAt(kLfos + kFirstCutEnvelope + active_[a]);
    if (each != holds) std::abort();
#endif
    return holds;
}

void VeltranaTone_c::setLfoSpeed(int i)
{
    const float x = work(kDstFirstLfoSpeed + i);
    if (x == lfoSpeed_[i]) return;
    lfos_[i].setSpeed(x);
    lfoSpeed_[i] = x;
}

int VeltranaTone_c::earliestCount() const
{
    static_assert(kModulatorLanes == 20, "five vectors of counts");
    const int* const c = modCount_.data();
    auto at = [c](int m) { return simd::loadInts4(c + m); };
    using simd::minInts;
    return simd::lowestLane(
        minInts(minInts(minInts(at(0), at(4)), minInts(at(8), at(12))), at(16)));
}

[[gnu::always_inline]] inline bool VeltranaTone_c::countRunsOut(int ticks) const
{
    using namespace simd;
    const int* const c = modCount_.data();
    const Ints4 limit = ints4(ticks + 1);
    auto due = [c, limit](int m) { return greater(limit, loadInts4(c + m)); };
    return laneMask(due(0) | due(4) | due(8) | due(12) | due(16)) != 0;
}

[[gnu::always_inline]] inline void VeltranaTone_c::countDown(int ticks)
{
    using namespace simd;
    int* const c = modCount_.data();
    const Ints4 step = ints4(-ticks);
#pragma GCC unroll 8
    for (int m = 0; m < kModulatorLanes; m += 4)
        storeAligned(c + m, addInts(loadInts4(c + m), step));
    for (int m = kModulators; m < kModulatorLanes; ++m)
        c[m] = kNeverDue;
}

void VeltranaTone_c::setLfoSpeeds(unsigned watch)
{
    while (watch != 0)
    {
        const int i = std::bit_width(watch) - 1;
        setLfoSpeed(i);
        watch &= ~(1u << i);
    }
}

[[gnu::always_inline]] inline void VeltranaTone_c::advanceTicks(int ticks)
{
    float* const value = modValue_.data();
    const float* const increment = modIncrement_.data();
    const bool gliding = glide_.isGlideActive(); // the glide runs between batches only
    const bool steadyBatch = ticks > 0 && steadyTicks_;
    const ModulatorBits bits = steadyBatch ? movingModulatorBits() : ModulatorBits{};
    if (steadyBatch && movingStreamsHold(gliding, bits.hold))
    {
        // Nothing the streams read moves in this batch: the modulators step
        // in registers and the streams are written once for all its ticks.
        static_assert(kModulatorLanes == 20, "five vectors of modulators");
        Float4 v0 = load4(value), v1 = load4(value + 4), v2 = load4(value + 8),
               v3 = load4(value + 12), v4 = load4(value + 16);
        const Float4 i0 = load4(increment), i1 = load4(increment + 4), i2 = load4(increment + 8),
                     i3 = load4(increment + 12), i4 = load4(increment + 16);
        for (int t = 0; t < ticks; ++t)
        {
            v0 = v0 + i0;
            v1 = v1 + i1;
            v2 = v2 + i2;
            v3 = v3 + i3;
            v4 = v4 + i4;
        }
        store4(value, v0);
        store4(value + 4, v1);
        store4(value + 8, v2);
        store4(value + 12, v3);
        store4(value + 16, v4);
        for (int t = 0; t < ticks; ++t)
        {
            if (gliding)
            {
                for (int i = 0; i < kGlidables; ++i)
                    glidable_[i] += glidableIncrement_[i];
                unipolarVelocity_ = (glidable_[kGlideVelocity] + 1.0f) * 0.5f;
            }
            Tone_c::controlTick();
        }
        // The plan's lanes held through the batch: they have the bits they had.
        writeMovingStreams(ticks, bits.same);
        return;
    }
    for (int t = 0; t < ticks; ++t)
    {
        for (int m = 0; m < kModulatorLanes; m += 4)
            store4(value + m, load4(value + m) + load4(increment + m));
        if (gliding)
        {
            for (int i = 0; i < kGlidables; ++i)
                glidable_[i] += glidableIncrement_[i];
            unipolarVelocity_ = (glidable_[kGlideVelocity] + 1.0f) * 0.5f;
        }
        if (steadyTicks_)
        {
            Tone_c::controlTick();
        }
        else
        {
            Tone_c::applyTickModulation();
            writeSteadyStreams(tick_, 1);
            planMovingStreams();
        }
        writeMovingStreams(1, sameModulatorBits(movingValues_.data()));
    }
}

void VeltranaTone_c::advanceFraction(float d)
{
    float* const value = modValue_.data();
    const float* const increment = modIncrement_.data();
    for (int m = 0; m < kModulatorLanes; m += 4)
        store4(value + m, load4(value + m) + load4(increment + m) * splat4(d));
    if (glide_.isGlideActive())
    {
        for (int i = 0; i < kGlidables; ++i)
            glidable_[i] += glidableIncrement_[i] * d;
        unipolarVelocity_ = (glidable_[kGlideVelocity] + 1.0f) * 0.5f;
    }
    if (steadyTicks_)
    {
        Tone_c::controlTick();
    }
    else
    {
        Tone_c::applyTickModulation();
        writeSteadyStreams(tick_, 1);
        planMovingStreams();
    }
    writeMovingStreams(1, sameModulatorBits(movingValues_.data()));
}

template <class Set> void VeltranaTone_c::forEachSmoothTarget(Set&& set) const
{
    auto base = [this](int r) { return baseRow(generator_, r); };
    auto waveMix = [this](int k) { return waves_[k] != nullptr ? waves_[k]->getWaveMix() : 0.0f; };
    const Parameter_c* gen = generator_.getCurrentRow();
    auto envDepth = [gen](int k)
    { return gen != nullptr ? gen[GenVeltrana_c::kFilEnvDepth + k].getScaled() : 0.0f; };
    set(kSmWaveMix, make4(waveMix(0), waveMix(1), waveMix(2), waveMix(3)));
    set(kSmOscXMod1, base(GenVeltrana_c::kInOscXMod1));
    set(kSmOscXMod2, base(GenVeltrana_c::kInOscXMod2));
    set(kSmFrequency, base(GenVeltrana_c::kInCutoff) + load4(drift_.cutoff));
    set(kSmLpCutoff, base(GenVeltrana_c::kInLpOffset));
    set(kSmFilXMod1, base(GenVeltrana_c::kInFilXMod1));
    set(kSmFilXMod2, base(GenVeltrana_c::kInFilXMod2));
    set(kSmGain, base(GenVeltrana_c::kInGain));
    set(kSmPan, base(GenVeltrana_c::kInPan) + load4(drift_.pan) +
                    splat4(panSource_ != nullptr ? *panSource_ : 0.0f));
    set(kSmEnvDepth, make4(envDepth(0), envDepth(1), envDepth(2), envDepth(3)));
}

void VeltranaTone_c::resetSmoothing()
{
    forEachSmoothTarget([this](int i, Float4 targets) { store4(smooth_[i], targets); });
}

[[gnu::always_inline]] inline VeltranaTone_c::PassKey VeltranaTone_c::passKey() const
{
    // The rows' values and the wave mixes (stored as counted writes) through
    // the count of parameter writes, read first; the routing's through its
    // own count; the rest as read.
    auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    PassKey key;
    key.writes = Parameter_c::writeCount();
    key.settings = generator_.settingsTaken();
    key.routing = routingChanges();
    key.row = generator_.getCurrentRow();
    key.matrix = noteMatrix_;
    key.pan = bits(panSource_ != nullptr ? *panSource_ : 0.0f);
    key.velocity = bits(glidable_[kGlideVelocity]);
    return key;
}

#ifdef VELTRANA_CHECK_KEPT
// A kept result that differs from the one worked out again stops the
// checking build, unless another thread's write since explains it.
void VeltranaTone_c::checkKept(bool same) const
{
    if (!same && !Parameter_c::writeInFlight() && passKey() == passKey_) std::abort();
}
#endif

[[gnu::always_inline]] inline bool VeltranaTone_c::blockPassRepeats() const
{
    if (!passKept_ || setupPending_ || !(passKey() == passKey_)) return false;
    uint32_t differ = 0;
    for (int i = 0; i < passSourceCount_; ++i)
        differ |= std::bit_cast<uint32_t>(*passSources_[i]) ^ passSourceBits_[i];
    return differ == 0;
}

void VeltranaTone_c::applyModulation()
{
    applyBlockModulation();
}

[[gnu::always_inline]] inline void VeltranaTone_c::applyBlockModulation()
{
    passKeptNow_ = false;
    if (host_ == nullptr || instrument_ == nullptr || noteGlobal_ == nullptr) return;
    passKeptNow_ = blockPassRepeats();
    if (passKeptNow_)
    {
#ifdef VELTRANA_CHECK_KEPT
        // Checking builds run the pass anyway and stop where it would have
        // written anything else.
        float work[kBlockFloats];
        float smooth[kSmoothedCount][kOscillators];
        std::memcpy(work, work_, sizeof(work));
        std::memcpy(smooth, smooth_, sizeof(smooth));
        const auto amounts = amounts_;
        const auto aux = auxWorking_;
        const float depthTargets[kOscillators] = {depthTarget_[0], depthTarget_[1], depthTarget_[2],
                                                  depthTarget_[3]};
        runBlockPass();
        checkKept(std::memcmp(work, work_, sizeof(work)) == 0 &&
                  std::memcmp(smooth, smooth_, sizeof(smooth)) == 0 && amounts == amounts_ &&
                  aux == auxWorking_ &&
                  std::memcmp(depthTargets, depthTarget_, sizeof(depthTargets)) == 0);
#endif
        return;
    }
    // Taken before the pass reads anything: a write in between is seen by
    // the next call. A pass that sets up the source glide moves the
    // velocity it was keyed by, so it is not kept.
    const PassKey key = passKey();
    const bool setup = setupPending_;
    float smooth[kSmoothedCount][kOscillators];
    std::memcpy(smooth, smooth_, sizeof(smooth));
    runBlockPass();
    passKept_ = std::memcmp(smooth, smooth_, sizeof(smooth)) == 0 && !setup && !tickListsApply();
    if (!passKept_) return;
    passKey_ = key;
    // The block routings' sources (the routing's count covers which).
    passSourceCount_ = 0;
    for (int list = kBlockAdd; list <= kBlockScaled; ++list)
        for (int i = 0; i < listCounts_[list] && passSourceCount_ < kSlotCount; ++i)
        {
            const float* source = lists_[list][i].source;
            passSources_[passSourceCount_] = source;
            passSourceBits_[passSourceCount_++] = std::bit_cast<uint32_t>(*source);
        }
}

void VeltranaTone_c::runBlockPass()
{
    const Parameter_c* global = noteGlobal_;
    copyRoutedAmounts(noteMatrix_);

    // Each entry for the four oscillators at once: the working block and the
    // base values hold them side by side.
    auto base = [this](int r) { return baseRow(generator_, r); };
    auto oscs = [this](int entry) { return &osc(0, entry); };
    auto filters = [this](int entry) { return &filter(0, entry); };
    const Parameter_c* gen = generator_.getCurrentRow();
    auto resonance = [gen](int k)
    { return gen != nullptr ? gen[GenVeltrana_c::kFilResonance + k].getScaled() : 0.0f; };
    store4(oscs(kOscPitch), load4(drift_.pitch));
    store4(oscs(kOscPhase), splat4(0.0f));
    store4(oscs(kOscSymmetry), base(GenVeltrana_c::kInSymmetry));
    store4(oscs(kOscSpreadDet), base(GenVeltrana_c::kInSpreadDetune));
    store4(oscs(kOscSpreadVol), base(GenVeltrana_c::kInSpreadVolume));
    store4(oscs(kOscSpreadOo), base(GenVeltrana_c::kInStereo));
    store4(oscs(kOscVolume), load4(drift_.volume));
    store4(filters(kFilVolume), splat4(1.0f));
    store4(filters(kFilRouteBal), base(GenVeltrana_c::kInRouteBalance));
    store4(filters(kFilResonance),
           make4(resonance(0), resonance(1), resonance(2), resonance(3)) * splat4(0.01f) +
               load4(drift_.resonance));

    // Each value moves toward its target as the target is known.
    const Float4 rate = splat4(kBaseSmoothing);
    forEachSmoothTarget(
        [this, rate](int i, Float4 targets)
        {
            const Float4 state = load4(smooth_[i]);
            store4(smooth_[i], state + (targets - state) * rate);
        });
    store4(oscs(kOscWaveMix), load4(smooth_[kSmWaveMix]));
    store4(oscs(kOscXMod1), load4(smooth_[kSmOscXMod1]));
    store4(oscs(kOscXMod2), load4(smooth_[kSmOscXMod2]));
    store4(oscs(kOscGain), load4(smooth_[kSmGain]));
    store4(filters(kFilFrequency), load4(smooth_[kSmFrequency]));
    store4(filters(kFilLpCutoff), load4(smooth_[kSmLpCutoff]));
    store4(filters(kFilXMod1), load4(smooth_[kSmFilXMod1]));
    store4(filters(kFilXMod2), load4(smooth_[kSmFilXMod2]));
    store4(filters(kFilPan), load4(smooth_[kSmPan]));
    for (int k = 0; k < kOscillators; ++k)
    {
        // A negative depth moves the cutoff down toward 0, a positive one up toward 1.
        const float depth = smooth_[kSmEnvDepth][k];
        filter(k, kFilEnvDepth) = std::fabs(depth);
        depthTarget_[k] = depth >= 0.0f ? 1.0f : 0.0f;
    }
    for (int i = 0; i < kLfos; ++i)
        work(kDstFirstLfoSpeed + i) = 0.0f;
    work(kDstMainPitch) = synthTuningOffset();

    if (setupPending_) setUpSourceGlide(global);

    work(kDstMainPan) = 0.0f;
    work(kDstMainRouteBal) = 0.0f;
    work(kDstArpGate) = 0.0f;
    work(kDstMainVolume) = 1.0f + glidable_[kGlideVelocity] * velToVol_;
    Tone_c::applyModulation();
}

void VeltranaTone_c::applyTickModulation()
{
    if (routingCount(kTickAdd) + routingCount(kTickMultiply) + routingCount(kTickScaled) == 0)
        Tone_c::controlTick();
    else
        Tone_c::applyTickModulation();
}

void VeltranaTone_c::setUpSourceGlide(const Parameter_c* global)
{
    setupPending_ = false;
    if (glideFrom_ == nullptr || !glide_.isGlideActive()) return;
    glidable_ = glideFrom_->glidable_;
    auto settle = [this](int i) { glidable_[i] = ownValue(i); };
    if (!global[kGloGlideKeyLevel].isOn()) settle(kGlideNote);
    if (!global[kGloGlideVelocity].isOn()) settle(kGlideVelocity);
    if (!global[kGloGlideAlternate].isOn()) settle(kGlideAlternate);
    if (!global[kGloGlideRandom].isOn())
    {
        settle(kGlideRandomUnipolar);
        settle(kGlideRandomBipolar);
    }
    unipolarVelocity_ = (glidable_[kGlideVelocity] + 1.0f) * 0.5f;
    // The glide's fraction output is -1 / ticks: each source arrives with the ramp.
    for (int i = 0; i < kGlidables; ++i)
        glidableIncrement_[i] = (ownValue(i) - glidable_[i]) * -glideFraction_;
}

[[gnu::always_inline]] inline void VeltranaTone_c::writeSteadyStreams(int first, int slots)
{
    if (streams_ == nullptr || slots < 1) return;
    // Collected once, for the check and for the write.
    float values[kOscillators][kSteadyPairStreams];
    if (steadyStreamsHeld(first, slots, values)) return;
    // Mostly a full call's slots at once, or one slot per tick with tick
    // routings; host blocks of 32 and 16 fill four and two slots per call,
    // each stream then one store rather than a loop.
    if (slots == kFullCallSlots)
        fillSteadyStreams<kFullCallSlots>(first, slots, values);
    else if (slots == 4)
        fillSteadyStreams<4>(first, slots, values);
    else if (slots == 2)
        fillSteadyStreams<2>(first, slots, values);
    else if (slots == 1)
        fillSteadyStreams<1>(first, slots, values);
    else
        fillSteadyStreams<0>(first, slots, values);
}

inline void VeltranaTone_c::steadyValues(int k, float (&values)[kSteadyPairStreams])
{
    const float mainPan = work(kDstMainPan);
    const float mainRouteBal = work(kDstMainRouteBal);
    values[0] = osc(k, kOscPhase);
    values[1] = osc(k, kOscWaveMix);
    values[2] = osc(k, kOscSymmetry);
    values[3] = osc(k, kOscSpreadDet);
    values[4] = osc(k, kOscSpreadVol);
    values[5] = osc(k, kOscSpreadOo);
    values[6] = osc(k, kOscXMod1);
    values[7] = osc(k, kOscXMod2);
    values[8] = osc(k, kOscGain);
    values[9] = filter(k, kFilResonance);
    values[10] = filter(k, kFilLpCutoff);
    values[11] = filter(k, kFilXMod1);
    values[12] = filter(k, kFilXMod2);
    values[13] = filter(k, kFilVolume);
    values[14] = filter(k, kFilPan) + mainPan;
    values[15] = filter(k, kFilRouteBal) + mainRouteBal;
}

namespace
{
// The generator's input row of each steady stream, in steadyValues' order.
constexpr int kSteadyRows[] = {
    GenVeltrana_c::kInPhase,        GenVeltrana_c::kInWaveMix,         GenVeltrana_c::kInSymmetry,
    GenVeltrana_c::kInSpreadDetune, GenVeltrana_c::kInSpreadVolume,    GenVeltrana_c::kInStereo,
    GenVeltrana_c::kInOscXMod1,     GenVeltrana_c::kInOscXMod2,        GenVeltrana_c::kInGain,
    GenVeltrana_c::kInResonance,    GenVeltrana_c::kInLpOffset,        GenVeltrana_c::kInFilXMod1,
    GenVeltrana_c::kInFilXMod2,     GenVeltrana_c::kInFilterAmplitude, GenVeltrana_c::kInPan,
    GenVeltrana_c::kInRouteBalance};
static_assert(std::size(kSteadyRows) == 16);

// Compared bit for bit, so a -0 never stays where a +0 belongs.
bool sameBits(const float* a, const float* b, int n)
{
    return std::memcmp(a, b, static_cast<size_t>(n) * sizeof(float)) == 0;
}
} // namespace

// Only this voice writes its pairs' streams; the effect streams are
// trusted while the writer stream names it.
unsigned VeltranaTone_c::trustedSteadyRows() const
{
    const float writer = streams_[kSteadyWriterStream * kTickStreamFloats];
    return writer == static_cast<float>(boundIndex_ + 1) ? steadyRows_
                                                         : steadyRows_ & ~kSteadyAuxRows;
}

// The common case of a whole-call write, checked before any stream is
// touched: every stream it would write already holds its value, so only
// the bookkeeping of a write that skipped them all remains. Inline in its
// one caller, whose frame holds the values.
[[gnu::always_inline]] inline bool
VeltranaTone_c::steadyStreamsHeld(int first, int slots,
                                  float (&values)[kOscillators][kSteadyPairStreams])
{
    // A miss collects the pairs the check did not reach: the write reads them all.
    auto missed = [this, &values](int from)
    {
        for (int a = from; a < activeCount_; ++a)
            steadyValues(active_[a], values[active_[a]]);
        return false;
    };
    if (!steadyTicks_ || first != 0 || boundIndex_ < 0 || steadySlots_ < slots) return missed(0);
    const unsigned trusted = trustedSteadyRows();
    // A kept block pass left the values the last whole-call write put in
    // every active pair's streams (and the effect streams, for the lead
    // voice): they hold without comparing.
    const unsigned need = activePairs_ | (leadVoice_ != 0 ? kSteadyAuxRows : 0u);
    const bool kept = passKeptNow_ && steadyWholePairs_ == activePairs_ &&
                      (trusted & need) == need && (leadVoice_ == 0 || steadyAuxCount_ == auxCount_);
    if (kept)
    {
#ifdef VELTRANA_CHECK_KEPT
        // Every value, and every slot of its stream, as the comparison would find it.
        bool same =
            leadVoice_ == 0 || sameBits(auxWorking_.data(), steadyAuxWritten_.data(), auxCount_);
        for (int a = 0; a < activeCount_; ++a)
        {
            const int k = active_[a];
            steadyValues(k, values[k]);
            same = same && sameBits(values[k], steadyWritten_[k].data(), kSteadyPairStreams);
            for (int j = 0; j < kSteadyPairStreams; ++j)
                for (int t = 0; t < slots; ++t)
                    same =
                        same &&
                        std::bit_cast<uint32_t>(
                            ownStreams_[(kStreamsPerOsc * k + kSteadyRows[j]) * kTickStreamFloats +
                                        t]) == std::bit_cast<uint32_t>(values[k][j]);
        }
        checkKept(same);
#endif
    }
    else
    {
        for (int a = 0; a < activeCount_; ++a)
        {
            const int k = active_[a];
            steadyValues(k, values[k]);
            if (!((trusted >> k) & 1u &&
                  sameBits(values[k], steadyWritten_[k].data(), kSteadyPairStreams)))
                return missed(a + 1);
        }
        if (leadVoice_ != 0 && !(trusted & kSteadyAuxRows && steadyAuxCount_ == auxCount_ &&
                                 sameBits(auxWorking_.data(), steadyAuxWritten_.data(), auxCount_)))
            return false;
    }
    if (leadVoice_ != 0) instrument_->setArpGateModValue(work(kDstArpGate));
    steadyRows_ = trusted;
    steadySlots_ = slots;
    steadyWholePairs_ = activePairs_;
    return true;
}

// kSlots: the slot count known at compile time, 0 when only `slots` has it.
// A whole call's write leaves a pair's streams (or the effect streams) alone
// that already hold their values in the call's slots: this voice wrote them
// so in a whole-call write of at least as many slots, and for the shared
// effect streams no voice has written them since. Calls of every length
// take it: a host block of 32 fills four slots per call, and rewriting them
// all each call cost as much as the rest of the voice's control update.
template <int kSlots>
void VeltranaTone_c::fillSteadyStreams(int first, int slots,
                                       const float (&values)[kOscillators][kSteadyPairStreams])
{
    streamsWritten_ = true;
    const bool whole = steadyTicks_ && first == 0 && boundIndex_ >= 0;
    float& writer = streams_[kSteadyWriterStream * kTickStreamFloats];
    const float self = static_cast<float>(boundIndex_ + 1);
    const unsigned trusted = trustedSteadyRows();
    const unsigned held = whole && steadySlots_ >= slots ? trusted : 0u;
    auto fill = [own = ownStreams_.data() + first, shared = streams_ + first, slots](int i, float x)
    {
        float* const to = (i < kGeneratorStreams ? own : shared) + i * kTickStreamFloats;
        if constexpr (kSlots == 1)
        {
            *to = x;
        }
        else
        {
            const int n = kSlots > 0 ? kSlots : slots;
            int t = 0;
            for (; t + 4 <= n; t += 4)
                store4(to + t, splat4(x));
            for (; t < n; ++t)
                to[t] = x;
        }
    };
    unsigned written = 0;
    for (int a = 0; a < activeCount_; ++a)
    {
        const int k = active_[a];
        const int b = kStreamsPerOsc * k;
        written |= 1u << k;
        if ((held >> k) & 1u && sameBits(values[k], steadyWritten_[k].data(), kSteadyPairStreams))
            continue;
        for (int j = 0; j < kSteadyPairStreams; ++j)
            fill(b + kSteadyRows[j], values[k][j]);
        if (whole) std::memcpy(steadyWritten_[k].data(), values[k], sizeof(values[k]));
    }
    if (leadVoice_ != 0)
    {
        instrument_->setArpGateModValue(work(kDstArpGate));
        written |= kSteadyAuxRows;
        if (!(held & kSteadyAuxRows && steadyAuxCount_ == auxCount_ &&
              sameBits(auxWorking_.data(), steadyAuxWritten_.data(), auxCount_)))
        {
            for (int j = 0; j < auxCount_; ++j)
                fill(kGeneratorStreams + j, auxWorking_[j]);
            if (whole)
            {
                steadyAuxWritten_ = auxWorking_;
                steadyAuxCount_ = auxCount_;
            }
        }
    }
    if (whole)
    {
        // Rows written now hold `slots` slots, held rows at least as many.
        if (leadVoice_ != 0) writer = self;
        steadyRows_ = held | written;
        steadySlots_ = slots;
        steadyWholePairs_ = activePairs_;
    }
    else
    {
        if (leadVoice_ != 0) writer = 0.0f;
        steadyRows_ = 0;
        steadyWholePairs_ = kNoPairs;
    }
}

float VeltranaTone_c::synthTuningOffset()
{
    const int raw = tuneRow_ != nullptr ? tuneRow_[SynGlo_c::kGloTune].getValue() : 0;
    if (raw != tuneRaw_)
    {
        tuneRaw_ = raw;
        // log2(tenths of Hz / 4400) x 12 / 48: 440 Hz gives 0.
        tuneOffset_ = raw > 0 ? static_cast<float>(std::log2(raw / 4400.0) * 0.25) : 0.0f;
    }
    return tuneOffset_;
}
