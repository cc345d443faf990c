// The plug-in object's MIDI input: which parts listen on which channel, the
// controllers the instruments hand back (NRPN program and bank steps, the
// MIDI-learn map's assignments), system messages, program changes from the
// host, notes played in the editor, MIDI out to the host (learned values as
// controllers), solo and mute of the parts, and the random MIDI source.
//
// Threads: the audio thread calls the controller, system-message and channel
// answers while the instruments drain their MIDI queues (the NRPN table and
// the system-exclusive flag are its own), and sends the learned values out
// from an audio command. The user-interface side (under the user-interface
// lock) takes host program changes at the idle flush, queues the editor's
// notes for the audio side and runs solo and mute from the settings'
// reactions. The CC mode and the program answered to the host are atomics
// any thread reads.
#pragma once

#include "instrument/NoteC_c.h"
#include "shell/NrpnTable.h"
#include "shell/RandomMidiGenerator.h"

#include <atomic>
#include <cstddef>
#include <memory>

class ECS3_c;
class Synth;

// The MIDI-learn map's answers to the controller handling and the feedback:
// learning a controller, the assignments matching one, value conversions and
// the assignments of a parameter. The plug-in object's map answers; a test
// may stand in assignments of its own (MidiInput::setLearnAnswers) before
// any MIDI arrives. Without a map nothing is learned or matched.
class MidiLearnAnswers
{
public:
    explicit MidiLearnAnswers(ECS3_c& map) : map(map) {}
    virtual ~MidiLearnAnswers() = default;
    MidiLearnAnswers(const MidiLearnAnswers&) = delete;
    MidiLearnAnswers& operator=(const MidiLearnAnswers&) = delete;

    // Whether a touched parameter waits for a controller: only then does
    // learning need the user-interface side.
    virtual bool mapWaitsToLearn() const;
    virtual void mapLearnController(int channel, int controller, int value);
    virtual bool mapNextMatch(int channel, int controller, int value, int* position, int* part,
                              int* parameter, int* kind, float* speed);
    virtual float mapControllerToParam(int entry, int value);
    virtual float mapApplyCurve(int entry, float x);
    virtual bool mapFindByParam(int part, int parameter, int n, int* channel, int* controller,
                                int* entry);
    virtual bool mapEntryTarget(int entry, int* channel, int* controller, int* part,
                                int* parameter);
    virtual int mapParamToController(int entry, float x);

private:
    ECS3_c& map;
};

class MidiInput
{
public:
    // MIDI channels in and out, as the host is told; a part set to
    // kOmniChannel listens on all of them.
    static constexpr int kMidiChannels = 16;
    static constexpr int kOmniChannel = 16;
    static constexpr int kRandomMidiHeldNotes = 2;
    static constexpr int kRandomMidiPrograms = 10;

    MidiInput(Synth& synth, ECS3_c& learnMap);
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Channels, controllers with the NRPN program and bank steps and the
    // learned assignments, system messages.
    bool listensOnChannel(int channel, int part) const;
    bool filterNoteChannel(int part, const NoteC_c& note) const;
    void handleController(int status, int controller, int value);
    void applyLearnedController(int channel, int controller, int value);
    // The step of a relative learned controller over a parameter of
    // `range` steps at speed 0..1, at least the parameter's own step.
    static float learnedRelativeStep(int range, float speed, float parameterStep);
    void handleSystemMessage(int status, int data1, int data2);
    bool isSysexActive() const { return sysexActive; }
    // All sound off ends a system-exclusive message that was under way.
    void endSysex() { sysexActive = false; }
    // RPN 0's data entry: the part settings' pitch-bend range, the down range
    // following the up one. The settings are the user-interface side's, which
    // reads their texts under its lock: the audio thread writes only holding
    // that lock, which it tries, and a busy lock leaves the range to the idle
    // flush (kCmdBendRange), which writes the latest one asked for.
    void setBendRangeFromRpn(int semitones);
    void takeHeldBendRange();

    // Program changes from the host. Whether hostProgramChange would change
    // to a program now rather than only refresh the display (just after a
    // host's setChunk, or early under one host).
    void hostProgramChange(int program);
    bool hostProgramChangeHeldOff() const;
    // The program a host's setProgram asked for, answered to the host until
    // the idle flush has carried the change out; -1 for none.
    void setHostProgramAnswer(int program)
    {
        hostProgramAnswer.store(program, std::memory_order_relaxed);
    }
    int getHostProgramAnswer() const { return hostProgramAnswer.load(std::memory_order_relaxed); }
    // The change to `program` was loaded or refused: the program is answered
    // as it now stands, unless a later request is still queued.
    void settleHostProgramAnswer(int program)
    {
        hostProgramAnswer.compare_exchange_strong(program, -1, std::memory_order_relaxed);
    }
    void clearHostProgramAnswer() { hostProgramAnswer.store(-1, std::memory_order_relaxed); }

    // MIDI out and the editor's notes.
    void sendMidiToHost(int channel, int controller, int value);
    void sendLearnedFeedback(int part, int localIndex);
    void sendAllLearnedValues();
    void queueGuiNote(int part, NoteC_c note, bool on);
    void playNote(NoteC_c note);
    // "MIDI CC Mode": 0 receive only, 1 receive and send.
    void setMidiCcMode(int mode) { midiCcMode.store(mode); }
    int getMidiCcMode() const { return midiCcMode.load(); }
    // The settings' reaction: the new mode, answering the one it replaced.
    int exchangeMidiCcMode(int mode) { return midiCcMode.exchange(mode); }

    // The map's answers: the plug-in object's map unless a test stood in
    // its own (null restores the map's).
    MidiLearnAnswers& learnAnswers() { return *answers; }
    void setLearnAnswers(MidiLearnAnswers* stand) { answers = stand ? stand : &mapAnswers; }

    // Solo and mute of the parts. The alternative accessors belong to
    // products with a second solo/mute pair.
    bool getPartSolo(int part, bool alternative);
    bool getPartMute(int part, bool alternative);
    void setPartSolo(int part, bool alternative, bool on);
    void setPartMute(int part, bool alternative, bool on);
    void applySoloMute(int part, bool soloChanged, int first, int last, bool alternative);
    // A bank load sets the count of soloed parts it brought.
    void setSoloCount(int soloed) { soloCount = soloed; }
    // One saved mute per part, made with the object's lists; false when the
    // table cannot be had.
    bool allocateSavedMutes(std::size_t parts);
    void releaseSavedMutes() { savedMutes.reset(); }
    bool holdsSavedMutes() const { return savedMutes != nullptr; }

private:
    // Runs work where the user-interface side's state may be written: at
    // once off the audio thread (that side holds its lock), on the audio
    // thread only if the lock, which it only tries, is free. False when not run.
    template <class Work> bool withUiSide(Work&& work);
    // handleController's learning: the map's, under the lock when a touched
    // parameter waits.
    void learnController(int channel, int controller, int value);

    Synth& synth;

    // set at construction, read-only after
    MidiLearnAnswers mapAnswers;
    MidiLearnAnswers* answers = &mapAnswers; // a test's stand-in replaces it before use
    RandomMidiGenerator randomMidi; // random MIDI for trying the object out; nothing drives it

    // audio thread
    NrpnTable nrpnTable;
    bool sysexActive = false;

    // user-interface side (under the user-interface lock)
    int soloCount = 0; // soloed parts at the last solo/mute update
    int soloCountAlternative = 0;
    std::unique_ptr<bool[]> savedMutes; // one per part: mutes before the first solo

    // shared: atomics
    std::atomic<int> midiCcMode{0};
    // the host's setProgram and getProgram, the idle flush; relaxed: it only
    // answers the host, the change itself travels in the idle queue
    std::atomic<int> hostProgramAnswer{-1};
    // the audio thread's latest RPN bend range not yet written; -1 for none
    std::atomic<int> heldBendRange{-1};
};
