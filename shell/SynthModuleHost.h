// What the modules, instruments and voices ask of the plug-in object
// (InstrumentHost, with ModuleHost below it), answered in one place: each
// call goes to the component of Synth that owns the answer, or to the
// Synth hook a product overrides. Modules hold a pointer to this object,
// never to the Synth; the few that need the plug-in object itself reach it
// through PartGroup_c::getSynth, which goes through synth() below.
//
// Threads: the caller's. Note routing, outputs, bar position and the sample
// clock come from the audio thread; notifications, commands and settings
// from either side, as each owner documents.
#pragma once

#include "instrument/InstrumentHost.h"

class Synth;

class SynthModuleHost final : public InstrumentHost
{
public:
    explicit SynthModuleHost(Synth& synth) : synth_(synth) {}
    SynthModuleHost(const SynthModuleHost&) = delete;
    SynthModuleHost& operator=(const SynthModuleHost&) = delete;

    // The plug-in object behind it.
    Synth& synth() const { return synth_; }

    // ModuleHost
    void notifyObjectsOfSet(int kind, int part, Part_c* object, int parameterIndex) override;
    void notifyModuleParameters(Part_c* owner, int parameterIndex, int part, bool immediate,
                                bool withLinks) override;
    void refreshQuickParameter(int i) override;
    void refreshQuickParameters(int part) override;
    void evaluatePatchRoutesFor(Part_c* module, int part) override;
    bool moduleCommand(Part_c* module, int set, int command, const char* name) override;
    void learnHook() override;
    void postIdleCommand(int type, int a, int b, void* data, const char* text, int mode) override;
    void postAudioCommand(int type, int a, int b, void* data, const char* text, int mode) override;
    bool onAudioThread() const override;
    int getPartCount() const override;
    SysGlo_c* getSystemSettings() const override;
    SynGlo_c* getSynthSettings() const override;
    SynGloIns_c* getPartSettings() const override;

    // InstrumentHost
    bool filterNoteChannel(int part, const NoteC_c& note) const override;
    void routeNoteOn(int part, NoteC_c note, NoteC_c previous) override;
    int noteOnToVoices(int part, NoteC_c note, NoteC_c previous) override;
    int noteOffToVoices(int part, NoteC_c note) override;
    void allNotesOff(int part) override;
    float arpSyncOffsetOfOtherParts(int part, int a) override;
    VoiceTable_c* getVoiceTable() override;
    Tone_c* getVoice(int entry) const override;
    std::span<Tone_c* const> getVoices() const override;
    void noteFinished(int entry) override;
    void retireVoiceKept(int entry) override;
    void retireVoiceFreed(int entry) override;
    void releasePartVoices(int part) override;
    Instrument_c* getInstrument(int part) const override;
    float** currentOutputs() override;
    std::span<InBuffer2_c* const> getBusBuffers() const override;
    void takeHandOvers(int part) override;
    bool getBarPosition(int* samplesPerBar, int* offsetInBar, int* numerator, int* denominator,
                        int* barIndex) override;
    void restartSampleClock(int offset) override;
    void handleController(int status, int controller, int value) override;
    void handleSystemMessage(int status, int data1, int data2) override;
    void setBendRangeFromRpn(int semitones) override;

private:
    Synth& synth_;
};

// The host the modules of `synth` are handed; null for none.
InstrumentHost* moduleHostOf(Synth* synth);
