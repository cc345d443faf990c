// The editor's list of tags waiting for a redraw, filled from any thread (the
// audio thread included, when a learned controller moves a parameter) and
// drained by the user-interface side. Each tag is listed once; 64 distinct
// tags fill the list, and every further tag, like a tag beyond the editor's
// 8192, turns into a full refresh, so nothing is lost.
//
// Adding never waits: a tag claims its bit in the "listed" set, then a place
// in the current generation with a compare-and-swap on one word that holds
// the generation and the count of claimed places. Draining starts a new
// generation with one swap, then reads the old generation's places, waiting
// only for an adder that has claimed a place and not yet written it. Each
// tag's bit is cleared before the tag is handed out, so a change made after
// that lists the tag again.
#pragma once

#include <atomic>
#include <cstdint>

class RefreshList_c
{
public:
    static constexpr int kPlaces = 64;
    static constexpr int kTags = 8192;

    struct Drained
    {
        bool full = false; // a full refresh is due; the tags are superfluous then
        int count = 0;
        int tags[kPlaces] = {}; // in the order they were listed
    };

    RefreshList_c();

    // Any thread. Negative tags are ignored.
    void add(int tag);
    // Any thread.
    void requestFull() { full.store(true, std::memory_order_release); }
    // Drops a pending full refresh; the tags it covered are not refreshed.
    // One drainer at a time.
    void cancelFull();
    // One drainer at a time (the user-interface side).
    Drained drain();
    // Drops everything listed (one drainer at a time).
    void clear() { (void)drain(); }
    bool isFullRequested() const { return full.load(std::memory_order_acquire); }
    // Listed tags of the current generation, 0 to 64.
    int count() const { return countOf(state.load(std::memory_order_acquire)); }

private:
    static int countOf(uint32_t s) { return static_cast<int>(s & 0xFFFFu); }
    static int parityOf(uint32_t s) { return static_cast<int>((s >> 16) & 1u); }
    void unlist(int tag);

    // shared: atomics
    std::atomic<uint32_t> state{0}; // generation << 16 | claimed places (0..64)
    std::atomic<bool> full{false};
    std::atomic<int32_t> places[2][kPlaces];  // by generation parity; -1 = not written yet
    std::atomic<uint64_t> listed[kTags / 64]; // bit per tag: waiting in a place or covered by full
};
