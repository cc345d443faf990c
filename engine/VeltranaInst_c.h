// The product's one instrument: the arpeggiator instrument that also owns
// the audio chain behind the voices. Every sub-block, after the voices have
// rendered into the seven double-rate voice buses, it runs the seven 2:1
// decimators, the effect chosen in each of the six slots (one object of
// each of the fourteen effect kinds lives in every slot), the master
// equaliser and the limiter, which writes the host outputs. The decimators
// and the slots run only while the rack is audible: while a voice is in use,
// while a slot's input or output carried sound within the slot's tail (a
// delay's echo may sit in its rings while the output is silent), and until
// both the limiter and the rack's inside have been silent for three seconds.
// An instance left silent stops its slots. It also keeps the values the
// product's voices and LFOs share: the random start pairs of "Mon" LFOs and
// the arpeggiator's gate modulation.
#pragma once

#include "effects/Downsample_c.h"
#include "effects/EQ4R_c.h"
#include "effects/LimiterR_c.h"
#include "engine/LfoRandomSource_c.h"
#include "instrument/InstrumentWithSeq2_c.h"
#include "shell/Synth.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class Parameter_c;
class VariatorInst_c;

class VeltranaInst_c : public InstrumentWithSeq2_c, public LfoRandomSource_c
{
public:
    static constexpr int kDecimators = 7;
    static constexpr int kSlots = 6;
    static constexpr int kEffectTypes = 14;
    static constexpr int kLfos = 5;
    static constexpr int kVoices = 32;
    static constexpr double kSilentSecondsToStop = 3.0;
    // Parameters of the product's global row that the rack reads.
    static constexpr int kMainVolume = 1;
    static constexpr int kFirstLfoMode = 14;
    static constexpr int kLfoModeMon = 1;
    static constexpr int kFirstFxOn = 20; // slot i at 20 + 4i
    static constexpr int kMasterEqOn = 61;

    VeltranaInst_c();
    ~VeltranaInst_c() override;

    // Binds the rack as part 0 with 32 voices; `global` is the product's
    // global module, whose set-0 row holds the settings read here.
    virtual void init(Synth* synth, Part_c* global);
    using InstrumentWithSeq2_c::init;

    bool updateSyncPhases() override;
    void finishBlock(int frames) override;
    InBuffer2_c* getOutputBus(int index) override;
    void renderVoices(int frames) override;
    float getArpGateMod() override;
    void setArpModValue(int index, float value, bool applyToVoices) override;
    void getLfoRandomPair(int lfo, bool force, float& a, float& b) override;

    // The Synth's seven double-rate voice buses, which the voices of a
    // sub-block share their writes into, and its host output bus.
    void bindBuses(InBuffer2_c* const voiceBuses[kDecimators], InBuffer2_c* hostOutput);
    // The product chooses each slot's effect by its "Fx Type".
    void setCurrentEffect(int slot, VariatorInst_c* effect);
    VariatorInst_c* getCurrentEffect(int slot) const;
    // Written by the voices.
    void setArpGateModValue(float x) { arpGateMod_.store(x, std::memory_order_relaxed); }

    Downsample_c& decimator(int i);
    // The effect object of type index 0..13 (0 chorus, 1 "Chorus 2",
    // 2 compressor, 3 crusher, 4 modulated delay, 5 ping-pong delay, 6 stereo
    // delay, 7 parametric equaliser, 8 filter, 9 flanger, 10 gator, 11 phaser,
    // 12 reverb, 13 wah-wah) in slot 0..5; both clamped, never null.
    VariatorInst_c* effectObject(int type, int slot);
    EQ4R_c& masterEqualiser() { return masterEq_; }
    LimiterR_c& limiter() { return limiter_; }

protected:
    // Frames the Synth has rendered since construction (wrapping).
    virtual int64_t synthRenderedSamples();
    // Moves a sounding voice's copy of arpeggiator value index by delta.
    void moveVoiceArpValue(int voice, int index, float delta);

private:
    Downsample_c decimators_[kDecimators];
    // One object of every effect type per slot, by type, from the slot-effect
    // factory.
    std::array<std::array<std::unique_ptr<VariatorInst_c>, kSlots>, kEffectTypes> effects_;
    EQ4R_c masterEq_;
    LimiterR_c limiter_;
    // Written by effect switches on the user-interface side, read by every
    // audio pass: each slot's pointer is published whole.
    std::atomic<VariatorInst_c*> currentEffect_[kSlots] = {};
    // audio thread only: frames since a slot's input or output last carried
    // sound, and since anything inside the rack did (voices or slot tails).
    static constexpr int kQuietFramesCap = 1 << 30;
    static bool carriesSound(const InBuffer2_c* bus);
    int slotQuietFrames_[kSlots] = {
        kQuietFramesCap, kQuietFramesCap, kQuietFramesCap, // nothing heard yet
        kQuietFramesCap, kQuietFramesCap, kQuietFramesCap};
    int rackQuietFrames_ = 0;
    InBuffer2_c* voiceBuses_[kDecimators] = {};
    InBuffer2_c* hostOutput_ = nullptr;
    Synth* rackSynth_ = nullptr;
    const Parameter_c* settings_ = nullptr;
    float lfoPairs_[kLfos][2] = {};
    int64_t lfoPairTime_[kLfos] = {};
    std::atomic<float> arpGateMod_{0.0f};
};
