/*
 * Answers the requests of modules, instruments and voices by passing each one to the Synth given
 * at construction. A module calls the InstrumentHost interface, the override here picks a
 * component such as noteRouter, renderDriver, moduleTable or settingsSets, and that component's
 * result goes back unchanged. The object keeps nothing but the reference to its Synth, so it must
 * not be used after that Synth is gone.
 */
#include "shell/SynthModuleHost.h"

#include "shell/Synth.h"

void SynthModuleHost::notifyObjectsOfSet(int kind, int part, Part_c* object, int parameterIndex)
{
    synth_.moduleTable().notifyObjectsOfSet(kind, part, object, parameterIndex);
}

void SynthModuleHost::notifyModuleParameters(Part_c* owner, int parameterIndex, int part,
                                             bool immediate, bool withLinks)
{
    synth_.editorConnection().notifyModuleParameters(owner, parameterIndex, part, immediate,
                                                     withLinks);
}

void SynthModuleHost::refreshQuickParameter(int i)
{
    // Synth clamps i to 0..3, so 7 redraws quick parameter 3; a negative parameter number stored
    // there means nothing is redrawn.
    synth_.refreshQuickParameter(i);
}

void SynthModuleHost::refreshQuickParameters(int part)
{
    // Synth notifies base + part * stride for each of its two bases: base 10, stride 100 and part
    // 2 give parameter 210. A negative stride stops the redraw, and a negative base is skipped.
    synth_.refreshQuickParameters(part);
}

void SynthModuleHost::evaluatePatchRoutesFor(Part_c* module, int part)
{
    synth_.moduleTable().evaluatePatchRoutesFor(module, part);
}

bool SynthModuleHost::moduleCommand(Part_c* module, int set, int command, const char* name)
{
    return synth_.moduleCommand(module, set, command, name);
}

void SynthModuleHost::learnHook()
{
    synth_.learnHook();
}

void SynthModuleHost::postIdleCommand(int type, int a, int b, void* data, const char* text,
                                      int mode)
{
    // data and text go on as raw pointers and nothing is copied at this level, so how long they
    // must stay valid is up to the command queues.
    synth_.commandQueues().postIdleCommand(type, a, b, data, text, mode);
}

void SynthModuleHost::postAudioCommand(int type, int a, int b, void* data, const char* text,
                                       int mode)
{
    synth_.commandQueues().postAudioCommand(type, a, b, data, text, mode);
}

bool SynthModuleHost::onAudioThread() const
{
    return synth_.renderDriver().onAudioThread();
}

int SynthModuleHost::getPartCount() const
{
    // Reads 0 when the figures were rejected or forgotten, so a loop over the parts then does
    // nothing.
    return synth_.figures().getPartCount();
}

SysGlo_c* SynthModuleHost::getSystemSettings() const
{
    // Can be null: getDialogBaseFolder tests the same pointer before using it, and a module needs
    // the same test.
    return synth_.settingsSets().systemSettings();
}

SynGlo_c* SynthModuleHost::getSynthSettings() const
{
    return synth_.settingsSets().synthSettings();
}

SynGloIns_c* SynthModuleHost::getPartSettings() const
{
    return synth_.settingsSets().partSettings();
}

bool SynthModuleHost::filterNoteChannel(int part, const NoteC_c& note) const
{
    return synth_.midiInput().filterNoteChannel(part, note);
}

void SynthModuleHost::routeNoteOn(int part, NoteC_c note, NoteC_c previous)
{
    synth_.noteRouter().routeNoteOn(part, note, previous);
}

int SynthModuleHost::noteOnToVoices(int part, NoteC_c note, NoteC_c previous)
{
    return synth_.noteRouter().noteOnToVoices(part, note, previous);
}

int SynthModuleHost::noteOffToVoices(int part, NoteC_c note)
{
    return synth_.noteRouter().noteOffToVoices(part, note);
}

void SynthModuleHost::allNotesOff(int part)
{
    synth_.noteRouter().allNotesOff(part);
}

float SynthModuleHost::arpSyncOffsetOfOtherParts(int part, int a)
{
    return synth_.noteRouter().arpSyncOffsetOfOtherParts(part, a);
}

VoiceTable_c* SynthModuleHost::getVoiceTable()
{
    // Taken from a reference, so the pointer is not null; the table still belongs to the note
    // router and must not be deleted by the caller.
    return &synth_.noteRouter().voiceTable();
}

Tone_c* SynthModuleHost::getVoice(int entry) const
{
    return synth_.openTables().getVoice(entry);
}

std::span<Tone_c* const> SynthModuleHost::getVoices() const
{
    // The span is a view, not a copy: it must not be kept longer than the list it points into.
    return synth_.openTables().voiceList();
}

void SynthModuleHost::noteFinished(int entry)
{
    synth_.noteRouter().noteFinished(entry);
}

void SynthModuleHost::retireVoiceKept(int entry)
{
    synth_.noteRouter().retireVoiceKept(entry);
}

void SynthModuleHost::retireVoiceFreed(int entry)
{
    synth_.noteRouter().retireVoiceFreed(entry);
}

void SynthModuleHost::releasePartVoices(int part)
{
    synth_.noteRouter().releasePartVoices(part);
}

Instrument_c* SynthModuleHost::getInstrument(int part) const
{
    return synth_.openTables().getInstrument(part);
}

float** SynthModuleHost::currentOutputs()
{
    return synth_.renderDriver().currentOutputs();
}

std::span<InBuffer2_c* const> SynthModuleHost::getBusBuffers() const
{
    return synth_.moduleTable().getBusBuffers();
}

void SynthModuleHost::takeHandOvers(int part)
{
    synth_.takeHandOvers(part);
}

bool SynthModuleHost::getBarPosition(int* samplesPerBar, int* offsetInBar, int* numerator,
                                     int* denominator, int* barIndex)
{
    return synth_.renderDriver().getBarPosition(samplesPerBar, offsetInBar, numerator, denominator,
                                                barIndex);
}

void SynthModuleHost::restartSampleClock(int offset)
{
    synth_.renderDriver().restartSampleClock(offset);
}

void SynthModuleHost::handleController(int status, int controller, int value)
{
    synth_.midiInput().handleController(status, controller, value);
}

void SynthModuleHost::handleSystemMessage(int status, int data1, int data2)
{
    synth_.midiInput().handleSystemMessage(status, data1, data2);
}

void SynthModuleHost::setBendRangeFromRpn(int semitones)
{
    synth_.midiInput().setBendRangeFromRpn(semitones);
}

InstrumentHost* moduleHostOf(Synth* synth)
{
    // The test comes before the call because calling moduleHost through a null Synth would be
    // undefined behaviour.
    return synth ? &synth->moduleHost() : nullptr;
}
