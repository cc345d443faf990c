// Lock_c: the three-state futex mutex (free, held, held with sleepers) with
// an owner word and a depth for re-entry. A try is one compare-and-swap; a
// timed lock marks the word contended and sleeps on it until the deadline; a
// release stores free and, only when the word said contended, wakes one
// sleeper. A wait that times out may leave the word contended with nobody
// asleep, which costs the next release one needless wake call and nothing else.
#include "core/Lock_c.h"

#include "platform/os/Futex.h"

#include <pthread.h>

#include <chrono>
#include <new>

namespace
{

constexpr uint32_t kFree = 0;
constexpr uint32_t kHeld = 1;
constexpr uint32_t kContended = 2;

std::atomic<Lock_c::WaitClock> gWaitClock{nullptr};

std::chrono::steady_clock::time_point waitClockNow()
{
    const Lock_c::WaitClock clock = gWaitClock.load(std::memory_order_relaxed);
    return clock ? clock() : std::chrono::steady_clock::now();
}

} // namespace

Lock_c::Lock_c() : state_(new (std::nothrow) State) {}

Lock_c::Lock_c(NoMutex) {}

Lock_c::~Lock_c() = default;

void Lock_c::setWaitClock(WaitClock clock)
{
    gWaitClock.store(clock, std::memory_order_relaxed);
}

uintptr_t Lock_c::thisThread()
{
    return static_cast<uintptr_t>(pthread_self());
}

bool Lock_c::takeFree(uintptr_t self)
{
    state_->owner.store(self, std::memory_order_relaxed);
    state_->depth = 1;
    return true;
}

bool Lock_c::tryLock()
{
    if (!state_) return false;
    const uintptr_t self = thisThread();
    if (state_->owner.load(std::memory_order_relaxed) == self)
    {
        ++state_->depth;
        return true;
    }
    uint32_t expected = kFree;
    if (!state_->word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                              std::memory_order_relaxed))
        return false;
    return takeFree(self);
}

bool Lock_c::lockFor(int timeoutMs)
{
    if (tryLock()) return true;
    if (!state_ || timeoutMs <= 0) return false;
    const auto deadline = waitClockNow() + std::chrono::milliseconds(timeoutMs);
    // Whoever takes the word by the exchange holds the lock; it stays marked
    // contended, since other sleepers may remain.
    while (state_->word.exchange(kContended, std::memory_order_acquire) != kFree)
    {
        if (waitClockNow() >= deadline) return false;
        os::futexWaitUntil(state_->word, kContended, deadline);
    }
    return takeFree(thisThread());
}

void Lock_c::unlock()
{
    if (!state_ || state_->owner.load(std::memory_order_relaxed) != thisThread()) return;
    if (--state_->depth > 0) return;
    state_->owner.store(0, std::memory_order_relaxed);
    if (state_->word.exchange(kFree, std::memory_order_release) == kContended)
        os::futexWake(state_->word, 1);
}
