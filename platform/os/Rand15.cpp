/*
 * Draws numbers from one shared atomic state; relaxed order is enough because no other data is
 * published through it.
 */
#include "platform/os/Rand15.h"

#include <atomic>

namespace os
{

namespace
{
std::atomic<uint32_t> gState{1};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the audio thread draws too");
} // namespace

void srand15(uint32_t seed)
{
    gState.store(seed, std::memory_order_relaxed);
}

int rand15()
{
    uint32_t current = gState.load(std::memory_order_relaxed);
    uint32_t next;
    // A failed exchange reloads current, so next is computed afresh. From seed 1 the state becomes
    // 2745024, which returns 41.
    do
        next = current * 214013u + 2531011u;
    while (!gState.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

} // namespace os
