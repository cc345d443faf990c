// VeltranaInst_c: construction of the rack, the sub-block's effect chain,
// the arpeggiator values shared with the voices and the LFO random pairs.
#include "engine/VeltranaInst_c.h"

#include "engine/VeltranaTone_c.h"

#include "effects/SlotEffectFactory.h"

#include "instrument/InBuffer2_c.h"
#include "instrument/VoiceTable_c.h"
#include "platform/os/Rand15.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <memory>

namespace
{
// isOn with the value asked first: a switch that is off needs no look at its
// declaration, which the sub-block's other work has often pushed out of the
// cache.
bool switchedOn(const Parameter_c& p)
{
    return p.getValue() != 0 && p.isOn();
}

float drawRandom()
{
    return static_cast<float>(os::rand15()) * 0.00006103702f - 1.0f;
}
} // namespace

VeltranaInst_c::VeltranaInst_c() : InstrumentWithSeq2_c(6, true)
{
    setSequencer(0, std::make_unique<StepSeq2_c>(100));
    attachSequencers();
    getSequencer(0)->setGateModulation(true);
    static_assert(kEffectTypes == SlotEffectFactory::kTypes);
    for (int type = 0; type < kEffectTypes; ++type)
        for (auto& effect : effects_[static_cast<size_t>(type)])
            effect = SlotEffectFactory::make(type, this);
    // Child modules in their fixed order: the decimators, each slot's effects
    // in type order, the master equaliser and the limiter.
    int place = 0;
    for (Downsample_c& d : decimators_)
        addChild(place++, &d);
    for (int slot = 0; slot < kSlots; ++slot)
        for (int type = 0; type < kEffectTypes; ++type)
            addChild(place++, effectObject(type, slot));
    addChild(place++, &masterEq_);
    addChild(place++, &limiter_);
    for (auto& pair : lfoPairs_)
    {
        pair[0] = drawRandom();
        pair[1] = drawRandom();
    }
}

VeltranaInst_c::~VeltranaInst_c() = default;

Downsample_c& VeltranaInst_c::decimator(int i)
{
    return decimators_[std::clamp(i, 0, kDecimators - 1)];
}

VariatorInst_c* VeltranaInst_c::effectObject(int type, int slot)
{
    const size_t t = static_cast<size_t>(std::clamp(type, 0, kEffectTypes - 1));
    return effects_[t][static_cast<size_t>(std::clamp(slot, 0, kSlots - 1))].get();
}

void VeltranaInst_c::bindBuses(InBuffer2_c* const voiceBuses[kDecimators], InBuffer2_c* hostOutput)
{
    for (int i = 0; i < kDecimators; ++i)
    {
        voiceBuses_[i] = voiceBuses[i];
        // Begun before the voices of every sub-block (renderVoices), which
        // alone write them.
        if (voiceBuses_[i]) voiceBuses_[i]->shareVoiceWrites(true);
    }
    hostOutput_ = hostOutput;
}

void VeltranaInst_c::setCurrentEffect(int slot, VariatorInst_c* effect)
{
    if (slot >= 0 && slot < kSlots) currentEffect_[slot].store(effect, std::memory_order_release);
}

VariatorInst_c* VeltranaInst_c::getCurrentEffect(int slot) const
{
    return slot >= 0 && slot < kSlots ? currentEffect_[slot].load(std::memory_order_acquire)
                                      : nullptr;
}

void VeltranaInst_c::init(Synth* synth, Part_c* global)
{
    InstrumentWithSeq2_c::init(moduleHostOf(synth), 0, kVoices, 0);
    rackSynth_ = synth;
    settings_ = global ? global->getParamRow(0) : nullptr;
    Note_c start;
    start.key = 60;
    start.velocity = 100;
    for (int i = 0; i < getChildCount(); ++i)
        if (Part_c* child = getChild(i))
        {
            child->setSynth(moduleHostOf(synth));
            child->startNote(0, start, 0);
        }
}

bool VeltranaInst_c::updateSyncPhases()
{
    const bool synced = InstrumentWithSeq2_c::updateSyncPhases();
    // Every gator hears of the note-on, whichever effect its slot shows.
    for (int type = 0; type < kEffectTypes; ++type)
        if (SlotEffectFactory::NoteStartHook hook = SlotEffectFactory::noteStartHook(type))
            for (auto& effect : effects_[static_cast<size_t>(type)])
                hook(*effect);
    return synced;
}

InBuffer2_c* VeltranaInst_c::getOutputBus(int index)
{
    return index == 0 ? hostOutput_ : nullptr;
}

void VeltranaInst_c::renderVoices(int frames)
{
    for (InBuffer2_c* bus : voiceBuses_)
        if (bus) bus->beginBlock(2 * frames);
    InstrumentWithSeq2_c::renderVoices(frames);
}

void VeltranaInst_c::finishBlock(int frames)
{
    if (!rackSynth_ || !settings_) return;
    audible_ = audible_ || voicesInUse_ > 0;
    if (audible_) Downsample_c::renderGroup(decimators_, kDecimators, frames);
    // Sound still inside the rack: voices, or a slot whose input or output
    // carried sound within its tail (an echo may still be in its rings while
    // the output is silent).
    bool holding = voicesInUse_ > 0;
    const double rate = limiter_.getSampleRate(); // the rate its silence count runs at
    for (int i = 0; i < kSlots; ++i)
    {
        VariatorInst_c* effect = currentEffect_[i].load(std::memory_order_acquire);
        if (!effect) return; // the chain ends here for this sub-block
        if (switchedOn(settings_[kFirstFxOn + 4 * i]))
        {
            if (audible_)
            {
                // The input is looked at before the pass: an effect may
                // write over it.
                const bool heard = carriesSound(effect->inputBus());
                effect->renderEffect(frames);
                if (heard || carriesSound(effect->outputBus()))
                    slotQuietFrames_[i] = 0;
                else
                    slotQuietFrames_[i] = std::min(slotQuietFrames_[i] + frames, kQuietFramesCap);
                holding = holding || slotQuietFrames_[i] < effect->getTailSeconds() * rate;
            }
            else
                effect->idle(frames);
        }
        else
            effect->bypass(frames);
    }
    const float gain = (1.0f + volumeApplied_) * settings_[kMainVolume].getGain();
    if (switchedOn(settings_[kMasterEqOn])) masterEq_.renderEffect(frames);
    limiter_.processWithGainGlide(frames, gain);
    rackQuietFrames_ = holding ? 0 : std::min(rackQuietFrames_ + frames, kQuietFramesCap);
    // Both the output and the rack's inside have to stay silent for the time.
    const double quietSeconds = rate > 0.0 ? rackQuietFrames_ / rate : kSilentSecondsToStop;
    audible_ = std::min<double>(limiter_.getSilenceSeconds(), quietSeconds) < kSilentSecondsToStop;
}

bool VeltranaInst_c::carriesSound(const InBuffer2_c* bus)
{
    return bus && bus->getLastAccess() != InBuffer2_c::kAccessNone && !bus->isSilent();
}

float VeltranaInst_c::getArpGateMod()
{
    return arpGateMod_.load(std::memory_order_relaxed);
}

void VeltranaInst_c::setArpModValue(int index, float value, bool applyToVoices)
{
    if (index < 0 || index >= kArpModValues) return;
    const float old = getArpModValue(index);
    InstrumentWithSeq2_c::setArpModValue(index, value, applyToVoices);
    if (!applyToVoices) return;
    VoiceTable_c* table = voiceTable();
    if (!table) return;
    table->forEachOfPart(partIndex_, -1, [&](int v) { moveVoiceArpValue(v, index, value - old); });
}

void VeltranaInst_c::getLfoRandomPair(int lfo, bool force, float& a, float& b)
{
    if (!rackSynth_ || lfo < 0 || lfo >= kLfos) return;
    const int64_t t = synthRenderedSamples() + blockPosition_;
    const bool mon = settings_ && settings_[kFirstLfoMode + lfo].getValue() == kLfoModeMon;
    if (!(mon && (t == lfoPairTime_[lfo] || force)))
    {
        lfoPairs_[lfo][0] = drawRandom();
        lfoPairs_[lfo][1] = drawRandom();
    }
    a = lfoPairs_[lfo][0];
    b = lfoPairs_[lfo][1];
    lfoPairTime_[lfo] = t;
}

// ---------------------------------------------------------------- Synth links

int64_t VeltranaInst_c::synthRenderedSamples()
{
    return rackSynth_ ? rackSynth_->renderDriver().getRenderedSamples() : 0;
}
void VeltranaInst_c::moveVoiceArpValue(int voice, int index, float delta)
{
    // Values 0..2 have copies in the voices; the fourth has none.
    const int source = VeltranaTone_c::kGlideArpVelocity + index;
    Synth* synth = getSynth();
    if (source >= VeltranaTone_c::kGlidables || !synth) return;
    if (auto* tone = dynamic_cast<VeltranaTone_c*>(synth->openTables().getVoice(voice)))
        tone->addToSource(source, delta);
}
