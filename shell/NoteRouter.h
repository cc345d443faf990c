// The plug-in object's note routing: the shared voice table and what carries
// notes between the parts' instruments and the voices. A note-on applies the
// part's choke mode and starts a voice (legato when a held voice of a
// mono-legato part was taken over); a note-off releases the voices of its
// key; a part can be cut off, finished voices retired, and all notes or all
// sound stopped. Every change of a part's voices updates its "NotesOn"
// display.
//
// Threads: the audio thread, through the instruments' events and the audio
// queue's commands. Two calls also come from the user-interface side while
// the audio side is kept out: allSoundOff (the product's open, before any
// block, and resume, loading raised) and releasePartVoices (a module preset
// or program load, holding the part's MIDI queue lock that rendering only
// tries). Nothing here allocates or waits.
//
// The instruments reach these operations through InstrumentHost, which the
// plug-in object implements by handing the calls on to this router. The voice
// and instrument tables are the plug-in object's OpenTables.
#pragma once

#include "instrument/NoteC_c.h"
#include "instrument/VoiceTable_c.h"

class Synth;

class NoteRouter
{
public:
    static constexpr int kAllParts = 16; // allNotesOff: every part

    NoteRouter(Synth& synth, int voices);
    NoteRouter(const NoteRouter&) = delete;
    NoteRouter& operator=(const NoteRouter&) = delete;

    VoiceTable_c& voiceTable() { return voiceTable_; }
    const VoiceTable_c& voiceTable() const { return voiceTable_; }

    // The part's choke mode applied around noteOnToVoices.
    void routeNoteOn(int part, NoteC_c note, NoteC_c previous);
    // The voice entry started, or -1 (no instrument, muted or blocked part, no voice).
    int noteOnToVoices(int part, NoteC_c note, NoteC_c previous);
    void startPartVoice(int part, int entry, bool stolen, NoteC_c previous);
    // The last voice entry released, or -1.
    int noteOffToVoices(int part, NoteC_c note);
    void allNotesOff(int part);
    // Every instrument and effect stops sounding, the table empties and the
    // audio queue's notes are cancelled.
    void allSoundOff();
    void cutOffPart(int part);
    void noteFinished(int entry);
    // The entry's instrument gives its voice back, kept as ended or freed.
    void retireVoiceKept(int entry);
    void retireVoiceFreed(int entry);
    void releasePartVoices(int part);
    // The arpeggiators' phase in the other parts, for a synced start.
    float arpSyncOffsetOfOtherParts(int part, int a);

private:
    void retireVoice(int entry, bool ended);

    // set at construction, read-only after
    Synth& synth_;
    // audio thread (the other side only while the audio side is kept out)
    VoiceTable_c voiceTable_;
    bool voiceReuseMode_ = false; // new notes may take a released voice of the same key
};
