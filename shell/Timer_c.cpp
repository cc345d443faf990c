// Timer_c: a handle on a place of the process-wide timer thread.
#include "shell/Timer_c.h"

#include "shell/TimerThread.h"

Timer_c::Timer_c() : Timer_c(TimerThread::instance()) {}

Timer_c::Timer_c(TimerThread& thread) : thread_(thread)
{
    thread_.add(this);
}

Timer_c::~Timer_c()
{
    // The order matters: stop waits for a callback that is already running, so none is still using
    // the timer when remove takes it off the thread.
    thread_.stop(this);
    thread_.remove(this);
}

bool Timer_c::start(Callback callback, int intervalMs, void* user)
{
    return thread_.start(this, callback, intervalMs, user);
}

void Timer_c::stop()
{
    thread_.stop(this);
}

void Timer_c::requestStart(Callback callback, int intervalMs, void* user)
{
    requestedCallback_.store(callback, std::memory_order_relaxed);
    requestedIntervalMs_.store(intervalMs, std::memory_order_relaxed);
    requestedUser_.store(user, std::memory_order_relaxed);
    // The release half of the exchange publishes the three relaxed stores above to a reader that
    // acquires the flag.
    if (!startRequested_.exchange(true, std::memory_order_acq_rel)) thread_.raiseRequest();
}

void Timer_c::setCallbackLock(Lock_c* lock)
{
    thread_.setCallbackLock(this, lock);
}
