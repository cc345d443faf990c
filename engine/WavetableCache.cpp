// The table cache: a list of entries under one mutex, looked up by the
// inputs' hash and then compared whole. An entry is listed while its table
// renders (outside the mutex), so that a second asker waits for it instead of
// rendering the same floats again; a render that fails takes its entry away
// and wakes the waiters, who then try for themselves.
#include "engine/WavetableCache.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace
{

struct Entry
{
    uint64_t hash = 0;
    wavetable::Inputs inputs;
    std::unique_ptr<Wavetable> table; // null while rendering
    int users = 0;
};

std::mutex gMutex;
std::condition_variable gRendered;
std::vector<std::unique_ptr<Entry>> gEntries; // guarded by gMutex
// Render buffers given back and kept for the next renders while any table
// lives: enough for a load's workers, so a load never waits for fresh pages.
constexpr std::size_t kSpares = 4;
std::vector<std::unique_ptr<wavetable::Scratch>> gSpares; // guarded by gMutex
int gLent = 0;                                            // guarded by gMutex

Entry* find(uint64_t hash, const wavetable::Inputs& inputs)
{
    for (const auto& e : gEntries)
        if (e->hash == hash && e->inputs == inputs) return e.get();
    return nullptr;
}

void erase(const Entry* entry, std::unique_ptr<Wavetable>& out)
{
    const auto at = std::find_if(gEntries.begin(), gEntries.end(),
                                 [entry](const auto& e) { return e.get() == entry; });
    if (at == gEntries.end()) return;
    out = std::move((*at)->table);
    gEntries.erase(at);
}

} // namespace

WavetableCache::Hold& WavetableCache::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other)
    {
        reset();
        table_ = other.table_;
        other.table_ = nullptr;
    }
    return *this;
}

void WavetableCache::Hold::reset()
{
    if (!table_) return;
    std::unique_ptr<Wavetable> freed;
    std::vector<std::unique_ptr<wavetable::Scratch>> spares;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (const auto& e : gEntries)
            if (e->table.get() == table_)
            {
                if (--e->users == 0) erase(e.get(), freed);
                break;
            }
        // Nothing left to render for: the spare buffers go too.
        if (gEntries.empty() && gLent == 0) spares.swap(gSpares);
    }
    table_ = nullptr;
    // freed and spares are let go here, outside the mutex.
}

WavetableCache::Hold WavetableCache::acquire(const wavetable::Inputs& inputs,
                                             const wavetable::Draft* draft)
{
    const uint64_t hash = inputs.hash();
    Entry* entry = nullptr;
    {
        std::unique_lock<std::mutex> lock(gMutex);
        for (;;)
        {
            Entry* found = find(hash, inputs);
            if (!found) break;
            if (found->table)
            {
                ++found->users;
                return Hold(found->table.get());
            }
            gRendered.wait(lock);
        }
        auto fresh = std::unique_ptr<Entry>(new (std::nothrow) Entry);
        if (!fresh) return {};
        fresh->hash = hash;
        fresh->inputs = inputs;
        entry = fresh.get();
        gEntries.push_back(std::move(fresh));
    }

    std::unique_ptr<Wavetable> table;
    if (ScratchLoan scratch = borrowScratch()) table = Wavetable::render(inputs, *scratch, draft);

    std::unique_ptr<Wavetable> dropped;
    Hold hold;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (table)
        {
            entry->table = std::move(table);
            entry->users = 1;
            hold = Hold(entry->table.get());
        }
        else
            erase(entry, dropped);
    }
    gRendered.notify_all();
    return hold;
}

void WavetableCache::ScratchReturn::operator()(wavetable::Scratch* scratch) const
{
    std::unique_ptr<wavetable::Scratch> given(scratch);
    std::lock_guard<std::mutex> lock(gMutex);
    --gLent;
    if (gSpares.size() < kSpares && !gEntries.empty()) gSpares.push_back(std::move(given));
}

WavetableCache::ScratchLoan WavetableCache::borrowScratch()
{
    std::unique_ptr<wavetable::Scratch> scratch;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gSpares.empty())
        {
            scratch = std::move(gSpares.back());
            gSpares.pop_back();
        }
        ++gLent;
    }
    if (!scratch) scratch.reset(new (std::nothrow) wavetable::Scratch);
    if (!scratch)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        --gLent;
        return ScratchLoan(nullptr);
    }
    return ScratchLoan(scratch.release());
}

int WavetableCache::tables()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return static_cast<int>(std::count_if(gEntries.begin(), gEntries.end(),
                                          [](const auto& e) { return e->table != nullptr; }));
}

std::size_t WavetableCache::bytesHeld()
{
    std::lock_guard<std::mutex> lock(gMutex);
    std::size_t bytes = gSpares.size() * sizeof(wavetable::Scratch);
    for (const auto& e : gEntries)
        if (e->table) bytes += e->table->bytesHeld();
    return bytes;
}
