#include "editor/RefreshList_c.h"

#include <thread>

RefreshList_c::RefreshList_c()
{
    for (auto& generation : places)
        for (auto& place : generation)
            place.store(-1, std::memory_order_relaxed);
    for (auto& word : listed)
        word.store(0, std::memory_order_relaxed);
}

void RefreshList_c::add(int tag)
{
    if (tag < 0) return;
    uint32_t s = state.load(std::memory_order_acquire);
    if (tag >= kTags || countOf(s) >= kPlaces)
    {
        full.store(true, std::memory_order_release);
        return;
    }
    const uint64_t bit = uint64_t{1} << (tag & 63);
    if (listed[tag >> 6].fetch_or(bit, std::memory_order_acq_rel) & bit) return;
    for (;;)
    {
        if (countOf(s) >= kPlaces)
        {
            // The bit stays set; the full refresh that covers the tag clears it.
            full.store(true, std::memory_order_release);
            return;
        }
        if (state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            break;
    }
    places[parityOf(s)][countOf(s)].store(tag, std::memory_order_release);
}

void RefreshList_c::unlist(int tag)
{
    listed[tag >> 6].fetch_and(~(uint64_t{1} << (tag & 63)), std::memory_order_acq_rel);
}

void RefreshList_c::cancelFull()
{
    full.store(false, std::memory_order_release);
    // Tags that only the full refresh covered may be listed again; one still
    // in a place may then be listed twice, which costs a second update.
    for (auto& word : listed)
        word.store(0, std::memory_order_release);
}

RefreshList_c::Drained RefreshList_c::drain()
{
    Drained out;
    uint32_t s = state.load(std::memory_order_acquire);
    const uint32_t generationStep = 1u << 16;
    while (!state.compare_exchange_weak(s, (s & ~0xFFFFu) + generationStep,
                                        std::memory_order_acq_rel, std::memory_order_acquire))
    {
    }
    out.full = full.exchange(false, std::memory_order_acq_rel);
    const int parity = parityOf(s);
    for (int i = 0; i < countOf(s); ++i)
    {
        int32_t tag;
        // An adder that claimed this place writes it a few instructions later.
        while ((tag = places[parity][i].exchange(-1, std::memory_order_acq_rel)) < 0)
            std::this_thread::yield();
        unlist(tag);
        out.tags[out.count++] = tag;
    }
    if (out.full)
        for (auto& word : listed)
            word.store(0, std::memory_order_release);
    return out;
}
