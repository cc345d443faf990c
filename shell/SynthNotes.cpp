// Note routing between the parts' instruments and the shared voice table:
// the choke modes, starting a voice for a note (legato when a held voice of a
// mono-legato part was taken over), releasing the voices of a key, cutting a
// part off, retiring finished voices, and all notes or all sound off. Every
// change of a part's voices updates its "NotesOn" display. Audio thread,
// except releasePartVoices and allSoundOff on the other side while the
// audio side is kept out.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "instrument/Tone_c.h"
#include "instrument/VoiceTable_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"

#include <algorithm>

namespace
{

// "Choke" values.
constexpr int kChokeNone = 0;
// The part's sounding voices are cut before its new note starts; the other modes cut other parts
// after the start.
constexpr int kChokeOwnPart = 1;
constexpr int kChokePrevious = 2;
constexpr int kChokeNext = 3;
constexpr int kChokeFirstGroup = 4; // groups "1".."9"
constexpr int kChokeLastGroup = 12;

int clampPart(int part, int parts)
{
    // std::clamp needs an upper bound no lower than the lower one, hence the 0 for no parts. With
    // 8 parts, 9 becomes 7 and -1 becomes 0.
    return std::clamp(part, 0, parts > 0 ? parts - 1 : 0);
}

// "NotesOn" shows the part's voices in use; written without a change
// reaction, which the audio thread may not run.
void showNotesOn(SynGloIns_c* settings, int part, const Instrument_c& instrument)
{
    if (!settings) return;
    if (Parameter_c* notesOn = settings->getParam(part, SynGloIns_c::kNotesOn))
        notesOn->setValue(instrument.getVoicesInUse());
}

} // namespace

Tone_c* Synth::getVoice(int entry) const
{
    // Callers pass entries unchecked and test the result: a missing voice list or an entry outside
    // 0..voiceCount-1 gives null.
    return voices && entry >= 0 && entry < voiceCount ? voices[entry] : nullptr;
}

void Synth::routeNoteOn(int part, NoteC_c note, NoteC_c previous)
{
    if (partCount <= 0) return;
    part = clampPart(part, partCount);
    // Without part settings the mode is none, so any other mode below proves that partSettings is
    // not null.
    const int mode = partSettings ? partSettings->getInt(part, SynGloIns_c::kChoke) : kChokeNone;
    if (mode == kChokeOwnPart)
    {
        // The cut has to come first: cutOffPart stops whatever sounds in the part, which after the
        // start would include the new note.
        cutOffPart(part);
        noteOnToVoices(part, note, previous);
        return;
    }
    noteOnToVoices(part, note, previous);
    // A neighbour that wraps around to the part itself is no other part: it
    // would cut the note that just started.
    if (mode == kChokePrevious || mode == kChokeNext)
    {
        // Adding partCount - 1 steps back without going negative. With 4 parts, previous of part 0
        // is (0 + 3) % 4 = 3 and next of part 3 is (3 + 1) % 4 = 0.
        const int target = (part + (mode == kChokeNext ? 1 : partCount - 1)) % partCount;
        if (target != part) cutOffPart(target);
    }
    else if (mode >= kChokeFirstGroup && mode <= kChokeLastGroup)
    {
        // A group is exclusive: a note in one part cuts the other parts set to the same group
        // number, and parts in other groups play on.
        for (int other = 0; other < partCount; ++other)
            if (other != part && partSettings->getInt(other, SynGloIns_c::kChoke) == mode)
                cutOffPart(other);
    }
}

int Synth::noteOnToVoices(int part, NoteC_c note, NoteC_c previous)
{
    if (partCount <= 0) return -1;
    part = clampPart(part, partCount);
    Instrument_c* instrument = getInstrument(part);
    // A muted or blocked part is turned away before allocate, so it takes no entry from the table
    // the parts share.
    if (!instrument || (partSettings && partSettings->isOn(part, SynGloIns_c::kMute)) ||
        isPartBlocked(part))
        return -1;
    bool reused = false;
    // allocate reports through reused whether the voice was taken over; startPartVoice receives
    // that as stolen. A negative entry means no voice was found, and nothing has been displayed or
    // started yet.
    const int entry = voiceTable.allocate(part, instrument, note, &reused, voiceReuseMode);
    if (entry < 0) return -1;
    showNotesOn(partSettings.get(), part, *instrument);
    refreshQuickParameters(part);
    startPartVoice(part, entry, reused, previous);
    instrument->setChannelVoice(note.channel, getVoice(entry), entry);
    instrument->setChannelKey(note.channel, note.key);
    return entry;
}

void Synth::startPartVoice(int part, int entry, bool stolen, NoteC_c)
{
    Instrument_c* instrument = getInstrument(part);
    Tone_c* voice = getVoice(entry);
    if (!instrument || !voice) return;
    // Legato needs all four: fewer than two voices of polyphony, the legato setting, a held voice
    // taken over, and this very entry being the reused one. Otherwise the voice is told to start
    // without legato.
    const bool legato = instrument->getPolyphony() < 2 && instrument->isLegato() &&
                        instrument->tookHeldVoice() && stolen;
    voice->startNote(part, voiceTable.getNote(entry), stolen, legato);
}

int Synth::noteOffToVoices(int part, NoteC_c note)
{
    Instrument_c* instrument = partCount > 0 ? getInstrument(part) : nullptr;
    int last = -1;
    // One key can hold several voices, so releaseNote is asked again until it returns a negative
    // entry. The last entry released is the result, or -1 if there was none.
    for (int entry = voiceTable.releaseNote(part, note); entry >= 0;
         entry = voiceTable.releaseNote(part, note))
    {
        last = entry;
        if (instrument)
        {
            showNotesOn(partSettings.get(), part, *instrument);
            refreshQuickParameters(part);
        }
        if (Tone_c* voice = getVoice(entry)) voice->noteOff(part, note);
    }
    return last;
}

void Synth::allNotesOff(int part)
{
    if (voiceTable.voicesHeld() <= 0) return;
    for (int entry = 0; entry < voiceTable.voiceCount(); ++entry)
    {
        const VoiceTable_c::Entry& e = voiceTable.entry(entry);
        if (e.state != VoiceTable_c::kHeld || (part != kAllParts && e.part != part)) continue;
        Instrument_c* instrument = e.instrument;
        // e refers to the live table entry, which the release below may change, so the instrument
        // and the note are copied before it.
        const NoteC_c note = voiceTable.getNote(entry);
        noteOffToVoices(e.part, note);
        if (instrument) instrument->voiceFreed(entry, note.key);
    }
}

void Synth::allSoundOff()
{
    if (instruments)
        for (int part = 0; part < partCount; ++part)
            if (instruments[part]) instruments[part]->allSoundOff();
    if (effects)
        for (int slot = 0; slot < effectSlotCount; ++slot)
            if (effects[slot]) effects[slot]->allNotesOff();
    // Held notes are released while the table still lists them; after clear, allNotesOff would
    // have no entries to find them by.
    allNotesOff(kAllParts);
    voiceTable.clear(true);
    commandQueues().cancelQueuedNotes();
    midiIn.endSysex();
}

void Synth::cutOffPart(int part)
{
    // The loop ends only because noteFinished marks the entry as stopped, so that findSounding no
    // longer returns it. That marking must not be skipped.
    for (int entry = voiceTable.findSounding(part); entry >= 0;
         entry = voiceTable.findSounding(part))
        noteFinished(entry);
}

void Synth::noteFinished(int entry)
{
    // Stopping is not retiring: the entry keeps its instrument here, and retireVoice later tells
    // that instrument that the voice is free.
    voiceTable.markStopped(entry);
    const VoiceTable_c::Entry& e = voiceTable.entry(entry);
    if (e.instrument)
    {
        showNotesOn(partSettings.get(), clampPart(e.part, partCount), *e.instrument);
        refreshQuickParameters(e.part);
    }
    if (Tone_c* voice = getVoice(entry)) voice->allNotesOff();
}

void Synth::retireVoice(int entry, bool ended)
{
    const VoiceTable_c::Entry& e = voiceTable.entry(entry);
    Instrument_c* instrument = e.instrument;
    if (!instrument) return;
    const int part = e.part;
    const int key = e.key;
    // setState is given a null instrument, so instrument, part and key are copied from the entry
    // beforehand; voiceFreed and the display need them afterwards.
    voiceTable.setState(entry, ended ? VoiceTable_c::kEnded : VoiceTable_c::kFree, nullptr);
    instrument->voiceFreed(entry, key);
    showNotesOn(partSettings.get(), clampPart(part, partCount), *instrument);
    refreshQuickParameters(part);
    bool anySounding = false;
    for (int p = 0; instruments && p < partCount && !anySounding; ++p)
        anySounding = instruments[p] && instruments[p]->getVoicesInUse() > 0;
    // The release timer starts only once no part has a voice in use, so this follows voiceFreed,
    // which has to lower the count first.
    if (!anySounding) render.startReleaseTimer();
}

void Synth::retireVoiceKept(int entry)
{
    // An entry that has already ended is left alone, so its instrument is not told twice that the
    // voice is free.
    if (voiceTable.state(entry) != VoiceTable_c::kEnded) retireVoice(entry, true);
}

void Synth::retireVoiceFreed(int entry)
{
    retireVoice(entry, false);
}

void Synth::releasePartVoices(int part)
{
    for (int entry = 0; entry < voiceTable.voiceCount(); ++entry)
    {
        const VoiceTable_c::Entry& e = voiceTable.entry(entry);
        // Free and ended entries are passed over; only held, released and cut-off voices still
        // need retiring.
        const bool sounds = e.state == VoiceTable_c::kHeld || e.state == VoiceTable_c::kReleased ||
                            e.state == VoiceTable_c::kCutOff;
        if (e.part == part && sounds) retireVoiceFreed(entry);
    }
}

float Synth::arpSyncOffsetOfOtherParts(int part, int a)
{
    if (!instruments) return 0.0f;
    for (int other = 0; other < partCount; ++other)
    {
        if (other == part || !instruments[other]) continue;
        // The flag is 1 for parts before the asking one and 0 for those after. The first offset
        // beyond 0.001 either way wins: for part 2, offsets of 0.0005 in part 0 and 0.25 in part 1
        // give 0.25.
        const float offset = instruments[other]->getSyncOffset(other < part ? 1 : 0, a);
        if (offset > 0.001f || offset < -0.001f) return offset;
    }
    return 0.0f;
}
