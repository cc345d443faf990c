// Note routing between the parts' instruments and the shared voice table:
// the choke modes, starting a voice for a note, releasing the voices of a
// key, cutting a part off, retiring finished voices, and all notes or all
// sound off. The parts, their settings and instruments, the voices and the
// render driver's release timer are the plug-in object's; the router reads
// them through it.
#include "shell/NoteRouter.h"

#include "instrument/Instrument_c.h"
#include "instrument/Tone_c.h"
#include "instrument/VoiceTable_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"
#include "shell/Synth.h"

#include <algorithm>

namespace
{

// "Choke" values.
constexpr int kChokeNone = 0;
constexpr int kChokeOwnPart = 1;
constexpr int kChokePrevious = 2;
constexpr int kChokeNext = 3;
// A value minus 3 gives the group's number, so mode 7 is group "4".
constexpr int kChokeFirstGroup = 4; // groups "1".."9"
constexpr int kChokeLastGroup = 12;

// With no parts the upper bound becomes 0, because std::clamp needs its low bound not above its
// high one. With 16 parts, part 20 becomes 15 and part -1 becomes 0.
int clampPart(int part, int parts)
{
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

// A negative count becomes an empty table. The second argument is true just for a count of exactly
// one voice.
NoteRouter::NoteRouter(Synth& synth, int voices)
    : synth_(synth), voiceTable_(voices > 0 ? voices : 0, voices == 1)
{
}

// The order of cutting and starting depends on the mode: the part's own voices are cut before the
// note starts, other parts' voices after it. The result of noteOnToVoices is not looked at, so a
// note that starts no voice, as on a muted part, still cuts its targets.
void NoteRouter::routeNoteOn(int part, NoteC_c note, NoteC_c previous)
{
    const int partCount = synth_.figures().getPartCount();
    if (partCount <= 0) return;
    part = clampPart(part, partCount);
    SynGloIns_c* partSettings = synth_.settingsSets().partSettings();
    const int mode = partSettings ? partSettings->getInt(part, SynGloIns_c::kChoke) : kChokeNone;
    if (mode == kChokeOwnPart)
    {
        // This has to come before the start: cutOffPart takes every sounding voice of the part and
        // would take the new one too.
        cutOffPart(part);
        noteOnToVoices(part, note, previous);
        return;
    }
    noteOnToVoices(part, note, previous);
    // A neighbour that wraps around to the part itself is no other part: it
    // would cut the note that just started.
    if (mode == kChokePrevious || mode == kChokeNext)
    {
        // Adding partCount - 1 steps back by one without a negative remainder. With 4 parts,
        // "previous" of part 0 is (0 + 3) % 4 = 3 and "next" of part 3 is 4 % 4 = 0. With a single
        // part both give the part itself.
        const int target = (part + (mode == kChokeNext ? 1 : partCount - 1)) % partCount;
        if (target != part) cutOffPart(target);
    }
    else if (mode >= kChokeFirstGroup && mode <= kChokeLastGroup)
    {
        // partSettings cannot be null here, since without it the mode is kChokeNone. If parts 2
        // and 5 both have mode 6, a note on part 2 cuts part 5 and leaves part 2 alone.
        for (int other = 0; other < partCount; ++other)
            if (other != part && partSettings->getInt(other, SynGloIns_c::kChoke) == mode)
                cutOffPart(other);
    }
}

// A voice entry is claimed first, then the display is updated and the voice started, and last the
// instrument is told which voice and key its channel now has. Each early -1 leaves before any of
// these later steps.
int NoteRouter::noteOnToVoices(int part, NoteC_c note, NoteC_c previous)
{
    if (synth_.figures().getPartCount() <= 0) return -1;
    part = clampPart(part, synth_.figures().getPartCount());
    SynGloIns_c* partSettings = synth_.settingsSets().partSettings();
    Instrument_c* instrument = synth_.openTables().getInstrument(part);
    if (!instrument || (partSettings && partSettings->isOn(part, SynGloIns_c::kMute))) return -1;
    bool reused = false;
    // The reused flag goes on to startPartVoice as its stolen argument, where it helps to decide
    // on legato.
    const int entry = voiceTable_.allocate(part, instrument, note, &reused, voiceReuseMode_);
    if (entry < 0) return -1;
    showNotesOn(partSettings, part, *instrument);
    synth_.refreshQuickParameters(part);
    startPartVoice(part, entry, reused, previous);
    instrument->setChannelVoice(note.channel, synth_.openTables().getVoice(entry), entry);
    instrument->setChannelKey(note.channel, note.key);
    return entry;
}

// The note is read back from the voice table, so the entry must have been allocated for it before
// this call. The previous note is accepted but not used.
void NoteRouter::startPartVoice(int part, int entry, bool stolen, NoteC_c)
{
    Instrument_c* instrument = synth_.openTables().getInstrument(part);
    Tone_c* voice = synth_.openTables().getVoice(entry);
    if (!instrument || !voice) return;
    // All four conditions are needed. A part with polyphony 1 and legato on still gets a normal
    // start when the entry was not a reused one.
    const bool legato = instrument->getPolyphony() < 2 && instrument->isLegato() &&
                        instrument->tookHeldVoice() && stolen;
    voice->startNote(part, voiceTable_.getNote(entry), stolen, legato);
}

int NoteRouter::noteOffToVoices(int part, NoteC_c note)
{
    // A missing instrument only skips the display updates; the table entries are still released
    // and their voices told.
    Instrument_c* instrument =
        synth_.figures().getPartCount() > 0 ? synth_.openTables().getInstrument(part) : nullptr;
    int last = -1;
    // releaseNote hands out one entry per call, so several voices on the same key are all
    // released. The loop ends on a negative answer and relies on a released entry not being handed
    // out again.
    for (int entry = voiceTable_.releaseNote(part, note); entry >= 0;
         entry = voiceTable_.releaseNote(part, note))
    {
        last = entry;
        if (instrument)
        {
            showNotesOn(synth_.settingsSets().partSettings(), part, *instrument);
            synth_.refreshQuickParameters(part);
        }
        if (Tone_c* voice = synth_.openTables().getVoice(entry)) voice->noteOff(part, note);
    }
    return last;
}

void NoteRouter::allNotesOff(int part)
{
    if (voiceTable_.voicesHeld() <= 0) return;
    for (int entry = 0; entry < voiceTable_.voiceCount(); ++entry)
    {
        const VoiceTable_c::Entry& e = voiceTable_.entry(entry);
        if (e.state != VoiceTable_c::kHeld || (part != kAllParts && e.part != part)) continue;
        // Instrument and note are taken before the release, which works on this same entry,
        // because voiceFreed needs them afterwards.
        Instrument_c* instrument = e.instrument;
        const NoteC_c note = voiceTable_.getNote(entry);
        noteOffToVoices(e.part, note);
        if (instrument) instrument->voiceFreed(entry, note.key);
    }
}

void NoteRouter::allSoundOff()
{
    if (Instrument_c* const* instruments = synth_.openTables().instruments())
        for (int part = 0; part < synth_.figures().getPartCount(); ++part)
            if (instruments[part]) instruments[part]->allSoundOff();
    if (PartGroup_c* const* effects = synth_.openTables().effects())
        for (int slot = 0; slot < synth_.figures().getEffectSlotCount(); ++slot)
            if (effects[slot]) effects[slot]->allNotesOff();
    // This must run before clear: it finds the voices to release by their held state in the table.
    allNotesOff(kAllParts);
    voiceTable_.clear(true);
    synth_.commandQueues().cancelQueuedNotes();
    synth_.midiInput().endSysex();
}

// The loop ends because noteFinished marks each entry stopped, after which findSounding must no
// longer answer it.
void NoteRouter::cutOffPart(int part)
{
    for (int entry = voiceTable_.findSounding(part); entry >= 0;
         entry = voiceTable_.findSounding(part))
        noteFinished(entry);
}

// The instrument does not get its voice back here, as voiceFreed is not called; that happens in
// retireVoice.
void NoteRouter::noteFinished(int entry)
{
    voiceTable_.markStopped(entry);
    const VoiceTable_c::Entry& e = voiceTable_.entry(entry);
    if (e.instrument)
    {
        showNotesOn(synth_.settingsSets().partSettings(),
                    clampPart(e.part, synth_.figures().getPartCount()), *e.instrument);
        synth_.refreshQuickParameters(e.part);
    }
    if (Tone_c* voice = synth_.openTables().getVoice(entry)) voice->allNotesOff();
}

void NoteRouter::retireVoice(int entry, bool ended)
{
    const VoiceTable_c::Entry& e = voiceTable_.entry(entry);
    // Instrument, part and key are copied out before setState, which is handed a null instrument,
    // so that voiceFreed still gets what the entry held.
    Instrument_c* instrument = e.instrument;
    if (!instrument) return;
    const int part = e.part;
    const int key = e.key;
    voiceTable_.setState(entry, ended ? VoiceTable_c::kEnded : VoiceTable_c::kFree, nullptr);
    instrument->voiceFreed(entry, key);
    showNotesOn(synth_.settingsSets().partSettings(),
                clampPart(part, synth_.figures().getPartCount()), *instrument);
    synth_.refreshQuickParameters(part);
    Instrument_c* const* instruments = synth_.openTables().instruments();
    bool anySounding = false;
    for (int p = 0; instruments && p < synth_.figures().getPartCount() && !anySounding; ++p)
        anySounding = instruments[p] && instruments[p]->getVoicesInUse() > 0;
    // The timer starts only when no instrument has a voice in use. The count is taken after
    // voiceFreed, so the voice just given back has already been reported.
    if (!anySounding) synth_.renderDriver().startReleaseTimer();
}

void NoteRouter::retireVoiceKept(int entry)
{
    // An entry already ended is skipped, so its voice is not given back twice.
    if (voiceTable_.state(entry) != VoiceTable_c::kEnded) retireVoice(entry, true);
}

void NoteRouter::retireVoiceFreed(int entry)
{
    retireVoice(entry, false);
}

// The voices are freed at once, without a note-off to them. Entries already ended are left as they
// are.
void NoteRouter::releasePartVoices(int part)
{
    for (int entry = 0; entry < voiceTable_.voiceCount(); ++entry)
    {
        const VoiceTable_c::Entry& e = voiceTable_.entry(entry);
        const bool sounds = e.state == VoiceTable_c::kHeld || e.state == VoiceTable_c::kReleased ||
                            e.state == VoiceTable_c::kCutOff;
        if (e.part == part && sounds) retireVoiceFreed(entry);
    }
}

float NoteRouter::arpSyncOffsetOfOtherParts(int part, int a)
{
    Instrument_c* const* instruments = synth_.openTables().instruments();
    if (!instruments) return 0.0f;
    for (int other = 0; other < synth_.figures().getPartCount(); ++other)
    {
        if (other == part || !instruments[other]) continue;
        // Parts below the asking one are passed 1, those above it 0: for part 2 of 4, parts 0 and
        // 1 get 1 and part 3 gets 0. The first offset beyond 0.001 either way wins, so 0.0005
        // counts as none.
        const float offset = instruments[other]->getSyncOffset(other < part ? 1 : 0, a);
        if (offset > 0.001f || offset < -0.001f) return offset;
    }
    return 0.0f;
}
