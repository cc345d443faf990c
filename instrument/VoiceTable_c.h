// The Synth's record of which voice plays which note of which part: 128
// entries of which the first n (the voice count) are used, one per voice.
//
// Each entry moves free -> held (key down) -> released (key up, still
// sounding) -> free, or to cut off when the allocator or an all-notes-off
// stops it, or to ended (sound finished, kept by its part). setState applies
// every transition together with the counts of voices in use (held, released,
// cut off) and held, kept both here and in the owning instrument.
//
// Allocation frees or cuts off the part's oldest voices while the part sounds
// too many; mono legato steals along a fixed order of preference. Ages are
// signed 32-bit millisecond differences to the current time, so the clock's
// wrap never makes an old voice look new.
#pragma once

#include "instrument/NoteC_c.h"

#include <algorithm>
#include <bit>
#include <cstdint>

class Instrument_c;

class VoiceTable_c
{
public:
    static constexpr int kMaxEntries = 128;
    static constexpr int kAnyChannel = 16;
    // At most this many voices are freed at once for one new note.
    static constexpr int kMaxStealsPerNote = 16;

    enum State
    {
        kFree = 0,
        kHeld = 1,
        kReleased = 2,
        kEnded = 3,
        kCutOff = 4
    };

    struct Entry
    {
        int state = kFree;
        int part = -1;
        Instrument_c* instrument = nullptr;
        int key = -1;
        int velocity = -1; // note-on velocity, the release velocity once released
        int channel = -1;
        int32_t startTime = -1;   // clock ms at start; -1 when cleared
        int32_t releaseTime = -1; // clock ms at release; -1 when cleared or started
    };

    using ClockFn = uint32_t (*)();

    VoiceTable_c(int voiceCount, bool monoSteal);

    void clear(bool zeroInstruments);
    int allocate(int part, Instrument_c* instrument, NoteC_c note, bool* reused, bool reuse);
    void startVoice(int part, Instrument_c* instrument, int entry, NoteC_c note);
    int releaseNote(int part, NoteC_c note);
    void releaseVoice(int entry, int velocity);
    void markEnded(int entry) { setState(clampEntry(entry), kEnded, nullptr); }
    void markFree(int entry) { setState(clampEntry(entry), kFree, nullptr); }
    void markStopped(int entry) { setState(clampEntry(entry), kCutOff, nullptr); }
    void setState(int entry, int state, Instrument_c* instrument);

    // Calls visit(entry) for each entry of the part that is not free, in
    // index order, but skip. The in-use bits are read again after each
    // call, so visit may free entries; walks may nest. Inline: the render
    // loop walks them every sub-block.
    template <class Visit> void forEachOfPart(int part, int skip, Visit&& visit);

    NoteC_c getNote(int entry) const;
    bool getPartNote(int entry, int part, int* key) const;
    bool getHeld(int entry, int* part, int* key) const;
    int findVoice(int part, int key, int channel) const;
    int findSounding(int part) const;
    int findFree() const;
    int findReusable(int part, int key, int channel, bool* reused) const;
    // The entry started last (by age to the clock), -1 when none; the first
    // in index order on a tie.
    int newestVoice() const;
    int countHeld(int channel) const;
    int stealOldestOfPart(int part, bool freeIt);
    int chooseVoiceToSteal(int part, int key, int channel) const;

    int voiceCount() const { return voiceCount_; }
    int voicesInUse() const { return voicesInUse_; }
    int voicesHeld() const { return voicesHeld_; }
    bool monoSteal() const { return monoSteal_; }
    const Entry& entry(int entry) const { return entries_[clampEntry(entry)]; }
    int state(int entry) const { return entries_[clampEntry(entry)].state; }

    // The millisecond clock of the stamps runs on rendered audio, not on the
    // wall clock: which voice renders last (the sum's order) and which one
    // is stolen must not depend on how fast a host renders. The render
    // driver advances it after each block. Tests drive a clock themselves.
    void advanceClock(int frames, double sampleRate);
    uint32_t audioMilliseconds() const;
    void setClock(ClockFn clock) { clock_ = clock; }

private:
    int clampEntry(int entry) const;
    int32_t now() const { return static_cast<int32_t>(clock_ ? clock_() : audioMilliseconds()); }
    // The matching entry whose stamp (release or start time) is oldest; the
    // first in index order on a tie.
    template <typename Match> int oldest(Match match, bool byReleaseTime) const;
    bool isOnlyHeldOnChannel(int entry, int channel) const;
    // The first entry from `from` on that is not free; voiceCount_ when none.
    int nextInUse(int from) const;
    // newestVoice's scan, at clock time t when haveTime; keeps its answer.
    int findNewest(bool haveTime, uint32_t t) const;
    // Every change of a state or a start time ends the kept answer.
    void forgetNewest() { newest_.valid = false; }
    void adjust(Instrument_c* instrument, int inUseDelta, int heldDelta, bool start);
    void clampCounts(Instrument_c* instrument) const;

    Entry entries_[kMaxEntries];
    int voiceCount_;      // entries in use, 1..kMaxEntries
    bool monoSteal_;      // the table was built for one voice
    int voicesInUse_ = 0; // entries held, released or cut off
    int voicesHeld_ = 0;  // entries held
    // Bit i of word i / 64: entry i is not free. The render loop's walks
    // over the part's voices visit these bits instead of every entry.
    uint64_t inUse_[kMaxEntries / 64] = {};
    ClockFn clock_ = nullptr; // null: the audio clock

    // newestVoice's last answer. While no entry changes, the answer stays
    // until the clock has moved `span` ms past `foundAt`: only then can an
    // entry's age change sign (the signed difference wraps), and ages move
    // together otherwise, so their order holds. The render loop asks every
    // sub-block; notes start and stop far less often.
    struct Newest
    {
        bool valid = false;
        bool timed = false; // some entry has a stamp; without one the clock is never read
        int voice = -1;
        uint32_t foundAt = 0; // ms
        uint32_t span = 0;    // ms, at least 1
    };
    mutable Newest newest_;
    double audioMs_ = 1.0; // starts above 0: a stamp of 0 never counts as newest
};

inline int VoiceTable_c::nextInUse(int from) const
{
    // from >= 0; voiceCount_ <= kMaxEntries keeps the word index in range.
    for (unsigned i = static_cast<unsigned>(from); i < static_cast<unsigned>(voiceCount_);
         i = (i / 64 + 1) * 64)
        if (const uint64_t bits = inUse_[i / 64] >> (i % 64))
            return std::min(static_cast<int>(i) + std::countr_zero(bits), voiceCount_);
    return voiceCount_;
}

inline int VoiceTable_c::clampEntry(int entry) const
{
    return std::clamp(entry, 0, voiceCount_ - 1);
}

template <class Visit> inline void VoiceTable_c::forEachOfPart(int part, int skip, Visit&& visit)
{
    for (int i = nextInUse(0); i < voiceCount_; i = nextInUse(i + 1))
        if (entries_[i].part == part && i != skip) visit(i);
}

inline int VoiceTable_c::newestVoice() const
{
    if (newest_.valid)
    {
        if (!newest_.timed) return newest_.voice;
        const uint32_t t = static_cast<uint32_t>(now());
        if (t - newest_.foundAt < newest_.span) return newest_.voice;
        return findNewest(true, t);
    }
    return findNewest(false, 0);
}
