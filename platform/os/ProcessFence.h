// A fence pair for a flag handshake whose one side runs every audio block and
// whose other side runs rarely (a module stopped before its buffers change).
// Each side stores its own flag, fences, then loads the other's. The frequent
// side's fence costs only a compiler barrier; the rare side makes every
// running thread of the process pass a full barrier (membarrier), so neither
// side can miss the other's store. Where the kernel offers no such call, both
// sides fall back to full fences.
#pragma once

#include <atomic>

namespace os
{

namespace detail
{
// Settled when the library loads, before any thread calls into it.
extern const bool processFenceReady;
} // namespace detail

// The frequent side, between its own store and its load of the other's flag.
inline void lightFence()
{
    if (detail::processFenceReady)
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The rare side, between its own store and its load of the other's flag.
// A system call: never on the audio thread.
void heavyFence();

} // namespace os
