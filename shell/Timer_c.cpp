// Timer_c: a handle on a place of the process-wide timer thread.
#include "shell/Timer_c.h"

#include "shell/TimerThread.h"

Timer_c::Timer_c() { TimerThread::instance().add(this); }

Timer_c::~Timer_c()
{
    TimerThread& thread = TimerThread::instance();
    thread.stop(this);
    thread.remove(this);
}

bool Timer_c::start(Callback callback, int intervalMs, void* user)
{
    return TimerThread::instance().start(this, callback, intervalMs, user);
}

void Timer_c::stop() { TimerThread::instance().stop(this); }

void Timer_c::requestStart(Callback callback, int intervalMs, void* user)
{
    requestedCallback_.store(callback, std::memory_order_relaxed);
    requestedIntervalMs_.store(intervalMs, std::memory_order_relaxed);
    requestedUser_.store(user, std::memory_order_relaxed);
    startRequested_.store(true, std::memory_order_release);
    TimerThread::instance().raiseRequest();
}

void Timer_c::setCallbackLock(Lock_c* lock) { TimerThread::instance().setCallbackLock(this, lock); }
