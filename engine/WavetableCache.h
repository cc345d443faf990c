// The process-wide cache of finished wavetables: wave objects whose profile
// and filter curve come to the same inputs (wavetable::Inputs, the whole of
// what decides the floats) share one table, within a plug-in and across the
// plug-ins of the process; eight instances of one program hold one set. A
// table is counted per user and freed when the last lets go.
//
// Threads: user-interface side only (wave objects, their load workers); the
// audio thread never calls in here, it reads the tables a wave object has
// published. A table is put in whole and finished: one thread renders a
// missing table while others asking for the same inputs wait for it, so no
// table is ever rendered twice at once and no user sees one half made.
#pragma once

#include "engine/Wavetable.h"

#include <cstddef>
#include <memory>

class WavetableCache
{
public:
    // A counted use of one finished table; empty when none could be had.
    class Hold
    {
    public:
        Hold() = default;
        ~Hold() { reset(); }
        Hold(Hold&& other) noexcept : table_(other.table_) { other.table_ = nullptr; }
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        const Wavetable* get() const { return table_; }
        explicit operator bool() const { return table_ != nullptr; }
        // Lets go; the last user frees the table.
        void reset();

    private:
        friend class WavetableCache;
        explicit Hold(const Wavetable* table) : table_(table) {}
        const Wavetable* table_ = nullptr;
    };

    // The table for these inputs: one already in the cache, or rendered now
    // on the calling thread (taking the steps a draft of the same inputs
    // holds). Empty when the memory cannot be had.
    static Hold acquire(const wavetable::Inputs& inputs, const wavetable::Draft* draft = nullptr);

    // Render buffers lent out and given back (up to four kept for the next
    // renders while any table lives).
    struct ScratchReturn
    {
        void operator()(wavetable::Scratch* scratch) const;
    };
    using ScratchLoan = std::unique_ptr<wavetable::Scratch, ScratchReturn>;
    static ScratchLoan borrowScratch(); // null when the memory cannot be had

    static int tables();
    static std::size_t bytesHeld(); // tables and spare buffers
};
