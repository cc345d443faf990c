// What an instrument slot and its voices ask of the plug-in object beyond
// what every module does: the note routing between the parts and the voice
// table, the voices and the other parts' instruments, the output pair and
// the buses, the host's bar position and sample clock, and the MIDI messages
// that belong to the whole plug-in. The plug-in object implements it (shell's
// SynthModuleHost, above this folder) and hands it over at Instrument_c::init
// and Tone_c::bind. Called per note, per event or per sub-block, never per
// sample.
#pragma once

#include "core/ModuleHost.h"
#include "instrument/NoteC_c.h"

#include <span>

class InBuffer2_c;
class Instrument_c;
class Tone_c;
class VoiceTable_c;

class InstrumentHost : public ModuleHost
{
public:
    // Note routing (audio thread).
    virtual bool filterNoteChannel(int part, const NoteC_c& note) const = 0;
    virtual void routeNoteOn(int part, NoteC_c note, NoteC_c previous) = 0;
    virtual int noteOnToVoices(int part, NoteC_c note, NoteC_c previous) = 0;
    virtual int noteOffToVoices(int part, NoteC_c note) = 0;
    virtual void allNotesOff(int part) = 0;
    // The arpeggiators' phase in the other parts, for a synced start.
    virtual float arpSyncOffsetOfOtherParts(int part, int a) = 0;

    // Voices and parts.
    virtual VoiceTable_c* getVoiceTable() = 0;
    virtual Tone_c* getVoice(int entry) const = 0;
    // getVoice's answers for every entry at once; the list changes only at
    // open and close.
    virtual std::span<Tone_c* const> getVoices() const = 0;
    virtual void noteFinished(int entry) = 0;
    virtual void retireVoiceKept(int entry) = 0;
    virtual void retireVoiceFreed(int entry) = 0;
    virtual void releasePartVoices(int part) = 0;
    virtual Instrument_c* getInstrument(int part) const = 0;

    // Render driver: outputs, buses, hand-overs, host time.
    virtual float** currentOutputs() = 0;
    // Every bus buffer, listed once; the list changes only at open.
    virtual std::span<InBuffer2_c* const> getBusBuffers() const = 0;
    virtual void takeHandOvers(int part) = 0;
    virtual bool getBarPosition(int* samplesPerBar, int* offsetInBar, int* numerator,
                                int* denominator, int* barIndex) = 0;
    virtual void restartSampleClock(int offset) = 0;

    // Controllers and system messages for the whole plug-in.
    virtual void handleController(int status, int controller, int value) = 0;
    virtual void handleSystemMessage(int status, int data1, int data2) = 0;
    // RPN 0's data entry: the pitch-bend range in the part settings.
    virtual void setBendRangeFromRpn(int semitones) = 0;
};
