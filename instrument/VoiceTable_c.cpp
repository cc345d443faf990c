// VoiceTable_c: entry bookkeeping, the state transitions with their counts,
// allocation with its steal rules, and the part iterator.
#include "instrument/VoiceTable_c.h"

#include "instrument/Instrument_c.h"
#include "platform/os/Clock.h"

#include <cmath>

#include <algorithm>
#include <bit>

VoiceTable_c::VoiceTable_c(int voiceCount, bool monoSteal)
    : voiceCount_(std::clamp(voiceCount, 1, kMaxEntries)), monoSteal_(monoSteal)
{
    clear(false);
}

void VoiceTable_c::advanceClock(int frames, double sampleRate)
{
    // The fraction of a millisecond is kept, so short blocks add up correctly: 64 frames at 48000
    // Hz add 1.333 ms. The sum wraps at 2^32 to fit the unsigned stamp, and an unusable frame
    // count or rate leaves the clock standing.
    if (frames > 0 && sampleRate > 0.0 && std::isfinite(sampleRate))
        audioMs_ = std::fmod(audioMs_ + frames * 1000.0 / sampleRate, 4294967296.0);
}

uint32_t VoiceTable_c::audioMilliseconds() const
{
    return static_cast<uint32_t>(audioMs_);
}

void VoiceTable_c::clear(bool zeroInstruments)
{
    for (Entry& e : entries_)
    {
        // Instruments are touched only on request; otherwise the entries just drop their pointers
        // and the instruments keep their counts.
        if (zeroInstruments && e.instrument)
        {
            e.instrument->voicesInUse_ = 0;
            e.instrument->voicesHeld_ = 0;
        }
        e = Entry{};
    }
    for (uint64_t& word : inUse_)
        word = 0;
    forgetNewest();
    voicesInUse_ = 0;
    voicesHeld_ = 0;
}

void VoiceTable_c::adjust(Instrument_c* instrument, int inUseDelta, int heldDelta, bool start)
{
    if (!instrument) return;
    instrument->voicesInUse_ += inUseDelta;
    instrument->voicesHeld_ += heldDelta;
    // A start marks the instrument audible; ending a voice does not take the mark back here.
    if (start) instrument->audible_ = true;
}

void VoiceTable_c::clampCounts(Instrument_c* instrument) const
{
    if (!instrument) return;
    // The in-use count is clamped first because it is the upper limit for the held count.
    instrument->voicesInUse_ = std::clamp(instrument->voicesInUse_, 0, voiceCount_);
    instrument->voicesHeld_ = std::clamp(instrument->voicesHeld_, 0, instrument->voicesInUse_);
}

bool VoiceTable_c::isOnlyHeldOnChannel(int entry, int channel) const
{
    // The entry itself is left out, so the answer is the same before and after its own state
    // becomes held.
    for (int i = 0; i < voiceCount_; ++i)
        if (i != entry && entries_[i].state == kHeld && entries_[i].channel == channel)
            return false;
    return true;
}

// Moves one entry to a new state and books the change in the table and in the instruments. The old
// state and the old owner decide what is subtracted, so e.instrument must still name the old owner
// here; startVoice replaces it only afterwards. The instrument argument matters only for a move to
// held, and the other moves pass null.
void VoiceTable_c::setState(int entry, int state, Instrument_c* instrument)
{
    if (state < kFree || state > kCutOff) return;
    entry = clampEntry(entry);
    Entry& e = entries_[entry];
    Instrument_c* const owner = e.instrument;
    const bool toGone = state == kFree || state == kEnded;
    const bool toSounding = state == kReleased || state == kCutOff;

    switch (e.state)
    {
    case kFree:
        if (state == kHeld)
        {
            // Leaving here changes neither the state nor a count.
            if (!instrument) return;
            ++voicesInUse_;
            ++voicesHeld_;
            adjust(instrument, +1, +1, true);
            instrument->setChannelFirstNote(e.channel, isOnlyHeldOnChannel(entry, e.channel));
        }
        break;
    case kHeld:
        if (state == kHeld)
        {
            // A held voice that starts again leaves the table's totals alone: one voice moves from
            // the old owner to the new one, which cancels out when both are the same.
            if (!instrument) return;
            adjust(owner, -1, -1, false);
            adjust(instrument, +1, +1, true);
            if (instrument != owner)
                instrument->setChannelFirstNote(e.channel, isOnlyHeldOnChannel(entry, e.channel));
        }
        else if (toGone)
        {
            --voicesHeld_;
            --voicesInUse_;
            adjust(owner, -1, -1, false);
        }
        else if (toSounding)
        {
            // The key is up but the voice still sounds, so it stops counting as held and stays in
            // use.
            --voicesHeld_;
            adjust(owner, 0, -1, false);
        }
        break;
    case kReleased:
    case kCutOff:
        if (toGone)
        {
            --voicesInUse_;
            adjust(owner, -1, 0, false);
        }
        else if (state == kHeld)
        {
            // A released or cut-off voice taken over for a new note is already in the table's
            // in-use total, so only the held total grows. The instruments still exchange the voice
            // between them.
            if (!instrument) return;
            adjust(owner, -1, 0, false);
            adjust(instrument, +1, +1, true);
            ++voicesHeld_;
            instrument->setChannelFirstNote(e.channel, isOnlyHeldOnChannel(entry, e.channel));
        }
        break;
    case kEnded:
        // An ended entry is no longer counted; reviving it counts nothing.
        break;
    }
    e.state = state;
    forgetNewest();
    // Entry 70 is bit 6 of word 1. Only free clears the bit, so forEachOfPart still visits ended
    // and cut-off entries.
    const uint64_t bit = uint64_t{1} << (entry % 64);
    if (state == kFree)
        inUse_[entry / 64] &= ~bit;
    else
        inUse_[entry / 64] |= bit;
    // In use comes before held, as in clampCounts, since it bounds the other.
    voicesInUse_ = std::clamp(voicesInUse_, 0, voiceCount_);
    voicesHeld_ = std::clamp(voicesHeld_, 0, voicesInUse_);
    clampCounts(owner);
    if (instrument != owner) clampCounts(instrument);
}

// Writes the note into the entry and makes it held. The channel must be stored before setState,
// which looks for other held notes on it, and the instrument after setState, which still needs the
// previous owner to take its counts back.
void VoiceTable_c::startVoice(int part, Instrument_c* instrument, int entry, NoteC_c note)
{
    if (!instrument) return;
    entry = clampEntry(entry);
    // The flag is cleared first, and setState raises it again when no other note is held on the
    // channel. A held entry restarted by the same instrument gets no such call, so its flag stays
    // false.
    instrument->setChannelFirstNote(note.channel, false);
    Entry& e = entries_[entry];
    e.part = part;
    e.key = note.key;
    e.velocity = note.velocity;
    e.channel = note.channel;
    e.startTime = now();
    forgetNewest();
    setState(entry, kHeld, instrument);
    e.instrument = instrument;
    e.releaseTime = -1;
}

// Finds an entry for a new note, starts it and returns its index, or -1 when there is none.
// Polyphonic instruments first thin out their part and then take a free or matching entry; mono
// legato ones take over a sounding voice if they can. The result through reused is written even
// when the answer is -1, but not for a null instrument.
int VoiceTable_c::allocate(int part, Instrument_c* instrument, NoteC_c note, bool* reused,
                           bool reuse)
{
    if (!instrument) return -1;
    const int polyphony = instrument->getPolyphony();
    bool wasReused = true;
    int entry = -1;

    if (!instrument->isMonoLegato())
    {
        for (int i = 0; i < kMaxStealsPerNote; ++i)
        {
            // With a polyphony of 4, voices are freed outright from 8 in use, or whenever the
            // table is full. From 4 to 7 the step after the loop asks the instrument to stop one
            // voice instead.
            if (instrument->voicesInUse_ < 2 * polyphony && voicesInUse_ < voiceCount_) break;
            const int freed = stealOldestOfPart(part, true);
            // Only held and released voices of this part can be freed. When it has none left,
            // further rounds would find nothing either.
            if (freed < 0) break;
            // The key can still be read after the entry was freed, because setState changes the
            // state and not the note.
            instrument->voiceFreed(freed, entries_[freed].key);
        }
        if (instrument->voicesInUse_ >= polyphony)
        {
            const int victim = stealOldestOfPart(part, false);
            if (victim >= 0) instrument->stopVoice(victim);
        }
        if (reuse)
            entry = findReusable(part, note.key, note.channel, &wasReused);
        else
        {
            entry = findFree();
            wasReused = false;
        }
    }
    else if (monoSteal_ ? instrument->voicesInUse_ > 0 : instrument->voicesHeld_ > 0)
    {
        // The chosen entry is not set to free. It goes straight to startVoice, which moves its
        // counts, and wasReused stays true.
        entry = chooseVoiceToSteal(part, note.key, note.channel);
        if (entry >= 0) instrument->voiceFreed(entry, entries_[entry].key);
    }
    else
    {
        // No key is held at this point, so what is still in use is the tail of an earlier note.
        if (!monoSteal_ && instrument->voicesInUse_ > 0)
        {
            const int victim = stealOldestOfPart(part, false);
            if (victim >= 0) instrument->stopVoice(victim);
        }
        entry = findFree();
        wasReused = false;
    }

    if (entry >= 0) startVoice(part, instrument, entry, note);
    if (reused) *reused = wasReused;
    return entry;
}

// Releases the first held entry that matches and returns its index. Released entries no longer
// match, so when the same key was started twice, a second call reaches the other voice.
int VoiceTable_c::releaseNote(int part, NoteC_c note)
{
    for (int i = 0; i < voiceCount_; ++i)
    {
        const Entry& e = entries_[i];
        if (e.state == kHeld && e.part == part && e.key == note.key &&
            (note.channel == kAnyChannel || e.channel == note.channel))
        {
            releaseVoice(i, note.velocity);
            return i;
        }
    }
    return -1;
}

void VoiceTable_c::releaseVoice(int entry, int velocity)
{
    entry = clampEntry(entry);
    Entry& e = entries_[entry];
    e.releaseTime = now();
    // From here on getNote reports the release velocity, as the note-on velocity is overwritten.
    e.velocity = velocity;
    setState(entry, kReleased, nullptr);
}

// A free or ended entry still answers with its last note, since only clear resets these fields to
// -1.
NoteC_c VoiceTable_c::getNote(int entry) const
{
    const Entry& e = entries_[clampEntry(entry)];
    NoteC_c note;
    note.key = e.key;
    note.velocity = e.velocity;
    note.channel = e.channel;
    return note;
}

bool VoiceTable_c::getPartNote(int entry, int part, int* key) const
{
    const Entry& e = entries_[clampEntry(entry)];
    if (e.part != part || !(e.state == kHeld || e.state == kReleased || e.state == kCutOff))
        return false;
    if (key) *key = e.key;
    return true;
}

bool VoiceTable_c::getHeld(int entry, int* part, int* key) const
{
    const Entry& e = entries_[clampEntry(entry)];
    if (e.state != kHeld) return false;
    if (part) *part = e.part;
    if (key) *key = e.key;
    return true;
}

// The channel must match exactly; kAnyChannel is no wildcard here, unlike in releaseNote. Ended
// entries are found, cut-off ones are not.
int VoiceTable_c::findVoice(int part, int key, int channel) const
{
    for (int i = 0; i < voiceCount_; ++i)
    {
        const Entry& e = entries_[i];
        if (e.part == part && e.key == key && e.channel == channel && e.state != kFree &&
            e.state != kCutOff)
            return i;
    }
    return -1;
}

int VoiceTable_c::findSounding(int part) const
{
    for (int i = 0; i < voiceCount_; ++i)
        if (entries_[i].part == part &&
            (entries_[i].state == kHeld || entries_[i].state == kReleased))
            return i;
    return -1;
}

int VoiceTable_c::findFree() const
{
    for (int i = 0; i < voiceCount_; ++i)
        if (entries_[i].state == kFree) return i;
    return -1;
}

// Prefers a released voice of the same note, which sets reused, and otherwise takes the first
// entry that is free or ended. findFree accepts free entries only.
int VoiceTable_c::findReusable(int part, int key, int channel, bool* reused) const
{
    for (int i = 0; i < voiceCount_; ++i)
    {
        const Entry& e = entries_[i];
        if (e.state == kReleased && e.part == part && e.key == key &&
            (channel == kAnyChannel || e.channel == channel))
        {
            if (reused) *reused = true;
            return i;
        }
    }
    if (reused) *reused = false;
    for (int i = 0; i < voiceCount_; ++i)
        if (entries_[i].state == kFree || entries_[i].state == kEnded) return i;
    return -1;
}

int VoiceTable_c::findNewest(bool haveTime, uint32_t t) const
{
    // The clock is read only when some entry can be chosen.
    bool timed = haveTime;
    int best = -1;
    int32_t bestAge = 0;
    uint32_t span = 0xFFFFFFFFu;
    for (int i = nextInUse(0); i < voiceCount_; i = nextInUse(i + 1))
    {
        const Entry& e = entries_[i];
        if (e.startTime == -1) continue;
        if (!timed)
        {
            t = static_cast<uint32_t>(now());
            timed = true;
        }
        const int32_t age = os::msDifference(t, static_cast<uint32_t>(e.startTime));
        // A negative age means a stamp ahead of the clock, which cannot be chosen yet. The strict
        // comparison keeps the first entry on a tie.
        if (age >= 0 && (best < 0 || age < bestAge))
        {
            best = i;
            bestAge = age;
        }
        // Milliseconds until this age turns negative (at 2^31) or back to 0.
        const uint32_t u = static_cast<uint32_t>(age);
        // An age of 1000 stays valid for 2^31 - 1000 ms, and an age of -5 becomes 0 after 5 ms.
        // The smallest such time over the stamped entries limits the kept answer, including
        // entries not chosen now.
        span = std::min(span, u < 0x80000000u ? 0x80000000u - u : 0u - u);
    }
    newest_ = Newest{true, timed, best, t, span};
    return best;
}

int VoiceTable_c::countHeld(int channel) const
{
    int count = 0;
    for (int i = 0; i < voiceCount_; ++i)
        if (entries_[i].state == kHeld &&
            (channel == kAnyChannel || entries_[i].channel == channel))
            ++count;
    return count;
}

// Starting from -1 lets an age of 0 win, and the strict comparison keeps the lower index on a tie.
// Signed ages survive the wrap: a stamp of 0xFFFFFFF0 seen at 0x10 is 32 ms old.
template <typename Match> int VoiceTable_c::oldest(Match match, bool byReleaseTime) const
{
    const uint32_t t = static_cast<uint32_t>(now());
    int best = -1;
    int32_t bestAge = -1;
    for (int i = 0; i < voiceCount_; ++i)
    {
        const Entry& e = entries_[i];
        if (!match(e)) continue;
        const int32_t stamp = byReleaseTime ? e.releaseTime : e.startTime;
        const int32_t age = os::msDifference(t, static_cast<uint32_t>(stamp));
        if (age >= 0 && age > bestAge)
        {
            best = i;
            bestAge = age;
        }
    }
    return best;
}

// Voices already released go first, the longest released one leading; a held note is taken only
// when the part has none. With freeIt false the entry is only named, and the caller has to stop
// it.
int VoiceTable_c::stealOldestOfPart(int part, bool freeIt)
{
    int entry =
        oldest([&](const Entry& e) { return e.part == part && e.state == kReleased; }, true);
    if (entry < 0)
        entry = oldest([&](const Entry& e) { return e.part == part && e.state == kHeld; }, false);
    // Freed through setState, so that the owner's counts stay true.
    if (entry >= 0 && freeIt) setState(entry, kFree, nullptr);
    return entry;
}

// Tries six groups in turn and takes the oldest of the first that is not empty. Within the part
// and channel these are released with the same key, released, held with the same key, and held.
// Released voices are aged by release time, held ones by start time.
int VoiceTable_c::chooseVoiceToSteal(int part, int key, int channel) const
{
    const auto onChannel = [&](const Entry& e)
    { return channel == kAnyChannel || e.channel == channel; };
    const auto samePart = [&](const Entry& e) { return e.part == part && onChannel(e); };
    int entry;
    if ((entry = oldest([&](const Entry& e)
                        { return e.state == kReleased && samePart(e) && e.key == key; },
                        true)) >= 0)
        return entry;
    if ((entry = oldest([&](const Entry& e) { return e.state == kReleased && samePart(e); },
                        true)) >= 0)
        return entry;
    if ((entry =
             oldest([&](const Entry& e) { return e.state == kHeld && samePart(e) && e.key == key; },
                    false)) >= 0)
        return entry;
    if ((entry = oldest([&](const Entry& e) { return e.state == kHeld && samePart(e); }, false)) >=
        0)
        return entry;
    // The last two groups ignore part and channel, so the answer can be another part's voice. It
    // is -1 when nothing is held or released.
    if ((entry = oldest([&](const Entry& e) { return e.state == kReleased; }, true)) >= 0)
        return entry;
    return oldest([&](const Entry& e) { return e.state == kHeld; }, false);
}
