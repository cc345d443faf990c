// A request flag another thread raises and the audio thread takes each block.
// A plain load comes first, so a block with nothing requested costs no locked
// exchange.
#pragma once

#include <atomic>

// True once per raise: the flag was set, and it is now clear. The acquire
// pairs with the raising thread's release store, so what it wrote before the
// flag is seen.
inline bool takeFlag(std::atomic<bool>& flag)
{
    return flag.load(std::memory_order_relaxed) && flag.exchange(false, std::memory_order_acquire);
}
