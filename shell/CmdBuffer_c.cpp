// CmdBuffer_c: lock-free bounded command queue (see the header for the scheme).
#include "shell/CmdBuffer_c.h"

#include <new>
#include <thread>

// Push and cancel never edit the published array: they build a changed copy in a spare one and
// swap the state word to point at it, while pop only moves that word on. Each successful change
// raises the version, so an operation that read the word earlier fails its check or swap and
// starts over from the new state. The first place plus the count never passes capacity_, which
// keeps every queued record inside its own array. A spare array belongs to the one writer that
// took it until it is published or given back.
static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "the queue state needs a lock-free 64-bit word");

namespace
{

// State word: count (16 bits) | first place (16) | array (3) | version (29).
struct State
{
    uint32_t count;
    uint32_t first;
    uint32_t array;
    uint32_t version;
};

// The version needs no mask because it is what remains above bit 35. The word 0xD00020003 gives
// count 3, first place 2, array 5 and version 1.
State unpack(uint64_t word)
{
    return {static_cast<uint32_t>(word & 0xFFFF), static_cast<uint32_t>((word >> 16) & 0xFFFF),
            static_cast<uint32_t>((word >> 32) & 0x7), static_cast<uint32_t>(word >> 35)};
}

// The version is cut to 29 bits here, so callers may pass version + 1 freely and it wraps to 0.
// Count and first are not masked and must already fit 16 bits, which the limit of 65535 places
// ensures.
uint64_t pack(const State& s)
{
    return static_cast<uint64_t>(s.count) | (static_cast<uint64_t>(s.first) << 16) |
           (static_cast<uint64_t>(s.array) << 32) |
           (static_cast<uint64_t>(s.version & 0x1FFFFFFF) << 35);
}

} // namespace

// A refused size or a failed allocation leaves slots_ null, which the other operations test before
// they touch a slot.
CmdBuffer_c::CmdBuffer_c(int32_t n)
{
    if (n < 2 || n > kMaxPlaces) return;
    slots_.reset(new (std::nothrow)
                     Slot[static_cast<size_t>(kArrays) * static_cast<size_t>(n - 1)]);
    if (!slots_) return;
    places_ = n;
    capacity_ = n - 1;
    state_.store(pack({0, 0, 0, 0}));
    // Array 0 starts as the current one, so its bit is clear: with 8 arrays the mask is 0xFE,
    // arrays 1 to 7 being free.
    spareArrays_.store(((1u << kArrays) - 1u) & ~1u);
}

CmdBuffer_c::~CmdBuffer_c() = default;

// The arrays lie end to end in one block. With a capacity of 4, place 3 of array 2 is slot 2 * 4 +
// 3 = 11.
CmdBuffer_c::Slot* CmdBuffer_c::slotAt(uint32_t array, uint32_t place) const
{
    return &slots_[static_cast<size_t>(array) * static_cast<size_t>(capacity_) + place];
}

void CmdBuffer_c::load(const Slot& slot, CmdEntry* record)
{
    // Acquire loads of release stores: a copy that read a rewrite's value
    // also sees the state word that rewrite came after, and the check of the
    // state word that follows a copy cannot move before it.
    record->type = slot.type.load(std::memory_order_acquire);
    record->a = static_cast<int32_t>(slot.a.load(std::memory_order_acquire));
    record->b = static_cast<int32_t>(slot.b.load(std::memory_order_acquire));
    record->data = reinterpret_cast<void*>(slot.data.load(std::memory_order_acquire));
    record->text = reinterpret_cast<const char*>(slot.text.load(std::memory_order_acquire));
    // The four MIDI bytes travel as one word, byte i in bits 8i to 8i + 7, the same layout store
    // writes.
    const uint32_t midi = slot.midi.load(std::memory_order_acquire);
    for (int i = 0; i < 4; ++i)
        record->midi[i] = static_cast<uint8_t>(midi >> (8 * i));
}

void CmdBuffer_c::store(Slot& slot, const CmdEntry& record)
{
    slot.type.store(record.type, std::memory_order_release);
    slot.a.store(static_cast<uint32_t>(record.a), std::memory_order_release);
    slot.b.store(static_cast<uint32_t>(record.b), std::memory_order_release);
    slot.data.store(reinterpret_cast<uintptr_t>(record.data), std::memory_order_release);
    slot.text.store(reinterpret_cast<uintptr_t>(record.text), std::memory_order_release);
    uint32_t midi = 0;
    for (int i = 0; i < 4; ++i)
        midi |= static_cast<uint32_t>(record.midi[i]) << (8 * i);
    slot.midi.store(midi, std::memory_order_release);
}

uint32_t CmdBuffer_c::takeSpareArray()
{
    // With kArrays - 1 spares, only as many writers at once could exhaust
    // them; then a writer yields until one finishes.
    uint32_t spare = spareArrays_.load(std::memory_order_acquire);
    for (;;)
    {
        if (spare == 0)
        {
            std::this_thread::yield();
            spare = spareArrays_.load(std::memory_order_acquire);
            continue;
        }
        // The lowest set bit names the array to claim. If another writer changed the mask first,
        // the failed exchange reloads spare and the choice is made again.
        const uint32_t array = static_cast<uint32_t>(__builtin_ctz(spare));
        if (spareArrays_.compare_exchange_weak(spare, spare & ~(1u << array),
                                               std::memory_order_acq_rel))
            return array;
    }
}

// The release half makes the user's last accesses to the array visible to whoever claims it next
// through the acquire in takeSpareArray.
void CmdBuffer_c::giveSpareArray(uint32_t array)
{
    spareArrays_.fetch_or(1u << array, std::memory_order_acq_rel);
}

// A snapshot that other threads may outdate at once. Cancelled records count too, since they keep
// their places until popped.
int32_t CmdBuffer_c::count() const
{
    return slots_ ? static_cast<int32_t>(unpack(state_.load(std::memory_order_acquire)).count) : 0;
}

bool CmdBuffer_c::push(const CmdEntry* record, int mode)
{
    if (!record || !slots_ || record->type == 0 || mode < 0 || mode > 2) return false;
    // -1 means no spare is held. Once taken, the same array serves every retry and is overwritten
    // from its start.
    int64_t spare = -1;
    bool result = false;
    for (;;)
    {
        uint64_t word = state_.load(std::memory_order_acquire);
        const State s = unpack(word);
        CmdEntry queued;
        if (mode == 1)
        {
            bool found = false;
            for (uint32_t i = 0; i < s.count && !found; ++i)
            {
                load(*slotAt(s.array, s.first + i), &queued);
                found = queued.compare(*record);
            }
            // A match may have been seen in an array that was being reused, so neither answer of
            // the search counts until the word proves unchanged.
            if (state_.load(std::memory_order_relaxed) != word)
                continue; // the records changed while they were read
            if (found)
            {
                result = true;
                break;
            }
        }
        if (spare < 0) spare = takeSpareArray();
        const uint32_t target = static_cast<uint32_t>(spare);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < s.count; ++i)
        {
            load(*slotAt(s.array, s.first + i), &queued);
            // Dropping equals before the capacity test lets a mode 0 push succeed on a full queue
            // when it replaces a record. With 4 of 4 places used and one equal, kept is 3 and the
            // new record becomes the fourth.
            if (mode == 0 && queued.compare(*record)) continue;
            store(*slotAt(target, kept++), queued);
        }
        if (kept >= static_cast<uint32_t>(capacity_))
        {
            // A full queue is reported only for an unchanged state; a pop in the meantime may have
            // made room.
            if (state_.load(std::memory_order_relaxed) != word) continue;
            break; // full
        }
        store(*slotAt(target, kept++), *record);
        // This swap makes the whole new array visible at once, with its first place back at 0. It
        // succeeds only if no push, pop or cancel came in between.
        if (state_.compare_exchange_strong(word, pack({kept, 0, target, s.version + 1}),
                                           std::memory_order_acq_rel))
        {
            // The old array may be freed only after the swap, because until then it is the current
            // one. A thread still copying from it will find the version changed.
            giveSpareArray(s.array);
            return true;
        }
    }
    // Reached when an equal record was found or the queue is full; a spare taken in an earlier
    // round must go back or it would be lost for good.
    if (spare >= 0) giveSpareArray(static_cast<uint32_t>(spare));
    return result;
}

// Needs no spare array, as the records stay where they are. The caller's record is written only on
// success.
bool CmdBuffer_c::pop(CmdEntry* record)
{
    if (!record || !slots_) return false;
    uint64_t word = state_.load(std::memory_order_acquire);
    for (;;)
    {
        const State s = unpack(word);
        if (s.count == 0) return false;
        CmdEntry oldest;
        // The copy must come before the swap: once the swap succeeds, another writer may replace
        // this array and reuse it. A failed swap discards the copy and reloads word.
        load(*slotAt(s.array, s.first), &oldest);
        if (state_.compare_exchange_weak(word,
                                         pack({s.count - 1, s.first + 1, s.array, s.version + 1}),
                                         std::memory_order_acq_rel))
        {
            *record = oldest;
            return true;
        }
    }
}

void CmdBuffer_c::cancelType(uint32_t type)
{
    // Type 0 already marks a cancelled record, so there is nothing to cancel.
    if (!slots_ || type == 0) return;
    int64_t spare = -1;
    for (;;)
    {
        uint64_t word = state_.load(std::memory_order_acquire);
        const State s = unpack(word);
        bool any = false;
        CmdEntry queued;
        for (uint32_t i = 0; i < s.count && !any; ++i)
        {
            load(*slotAt(s.array, s.first + i), &queued);
            any = queued.type == type;
        }
        if (!any)
        {
            if (state_.load(std::memory_order_relaxed) != word) continue;
            break;
        }
        if (spare < 0) spare = takeSpareArray();
        const uint32_t target = static_cast<uint32_t>(spare);
        for (uint32_t i = 0; i < s.count; ++i)
        {
            load(*slotAt(s.array, s.first + i), &queued);
            // Only the type is cleared; the record is still copied to place i, so count and order
            // stay the same and pop later hands it out as type 0.
            if (queued.type == type) queued.type = 0;
            store(*slotAt(target, i), queued);
        }
        if (state_.compare_exchange_strong(word, pack({s.count, 0, target, s.version + 1}),
                                           std::memory_order_acq_rel))
        {
            giveSpareArray(s.array);
            return;
        }
    }
    if (spare >= 0) giveSpareArray(static_cast<uint32_t>(spare));
}
