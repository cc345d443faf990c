// A bounded queue of command records between threads. A queue of n places
// holds at most n - 1 commands. Any thread may push and pop at the same time
// as any other, and no operation ever waits for another thread.
//
// Push modes: 0 removes every queued record equal to the new one (their
// places are free again), then appends; 1 appends unless an equal record is
// queued (true either way); 2 appends. A push is refused only for type 0, a
// bad mode, or a full queue.
//
// How: the queued records live in one of a few record arrays, and a single
// atomic word names the current array, the first queued place, the count and
// a version. Pop advances the first place with one compare-and-swap. Push and
// cancel copy the queued records, changed as their mode says, into a spare
// array and publish it with one compare-and-swap, retrying when another
// operation came first; the array it replaced becomes spare. Records are
// stored field by field in atomics, so a copy that raced with a reuse of its
// array is simply detected by the version and redone.
#pragma once

#include "shell/CmdEntry.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CmdBuffer_c
{
public:
    static constexpr int32_t kMaxPlaces = 65535;

    // n places (2..65535); other sizes build a queue without storage that
    // refuses every push.
    explicit CmdBuffer_c(int32_t n);
    virtual ~CmdBuffer_c();
    CmdBuffer_c(const CmdBuffer_c&) = delete;
    CmdBuffer_c& operator=(const CmdBuffer_c&) = delete;

    bool push(const CmdEntry* record, int mode);
    // The oldest record, cancelled ones (type 0) included; false when empty.
    bool pop(CmdEntry* record);
    // Queued records of this type become type 0 and keep their places.
    void cancelType(uint32_t type);
    void cancelNotes() { cancelType('Q'); }

    int32_t places() const { return places_; }
    int32_t count() const;

private:
    struct Slot
    {
        std::atomic<uint32_t> type{0}, a{0}, b{0}, midi{0};
        std::atomic<uintptr_t> data{0}, text{0};
    };
    static constexpr int kArrays = 8; // one current + spares for concurrent writers

    Slot* slotAt(uint32_t array, uint32_t place) const;
    static void load(const Slot& slot, CmdEntry* record);
    static void store(Slot& slot, const CmdEntry& record);
    uint32_t takeSpareArray();
    void giveSpareArray(uint32_t array);

    int32_t places_ = 0;                   // n
    int32_t capacity_ = 0;                 // n - 1 records per array
    std::unique_ptr<Slot[]> slots_;        // kArrays x capacity_
    std::atomic<uint64_t> state_{0};       // version | array | first place | count
    std::atomic<uint32_t> spareArrays_{0}; // bit i: array i is free to write
};
