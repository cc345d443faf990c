// Lock_c: a recursive timed mutex built from a short guard lock and a
// condition variable, so every wait is bounded and a release by a thread that
// does not hold the mutex is refused, as the system mutex refuses it.
#include "shell/Lock_c.h"

#include <chrono>
#include <new>

Lock_c::Lock_c() : state_(new (std::nothrow) State) {}

Lock_c::Lock_c(NoMutex) {}

Lock_c::~Lock_c() = default;

bool Lock_c::lockFor(int timeoutMs)
{
    if (!state_)
        return false;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(state_->guard);
    const auto available = [&] { return state_->depth == 0 || state_->owner == self; };
    if (!available())
    {
        if (timeoutMs <= 0)
            return false;
        if (!state_->released.wait_for(guard, std::chrono::milliseconds(timeoutMs), available))
            return false;
    }
    state_->owner = self;
    state_->heldBy.store(self, std::memory_order_release);
    ++state_->depth;
    return true;
}

void Lock_c::unlock()
{
    if (!state_)
        return;
    std::unique_lock<std::mutex> guard(state_->guard);
    if (state_->depth == 0 || state_->owner != std::this_thread::get_id())
        return;
    if (--state_->depth == 0)
    {
        state_->owner = std::thread::id();
        state_->heldBy.store(std::thread::id(), std::memory_order_release);
        guard.unlock();
        state_->released.notify_one();
    }
}
