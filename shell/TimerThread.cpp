// TimerThread: one thread sleeps until the earliest due timer (or the next
// poll for start requests), then runs due callbacks one at a time. Its mutex
// guards the places and the timers' fields and is never held while a
// callback runs; a callback's own lock is only ever tried, so the thread
// never waits for a lock that a stopping thread may hold.
#include "shell/TimerThread.h"

#include "platform/os/Clock.h"
#include "shell/Lock_c.h"

#include <algorithm>

using Clock = std::chrono::steady_clock;

TimerThread& TimerThread::instance()
{
    static TimerThread thread;
    return thread;
}

TimerThread::TimerThread() : thread_([this] { run(); }) {}

TimerThread::~TimerThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TimerThread::add(Timer_c* timer)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timers_.push_back(timer);
    }
    wake_.notify_all();
}

void TimerThread::remove(Timer_c* timer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void TimerThread::setCallbackLock(Timer_c* timer, Lock_c* lock)
{
    std::lock_guard<std::mutex> guard(mutex_);
    timer->callbackLock_ = lock;
}

bool TimerThread::start(Timer_c* timer, Timer_c::Callback callback, int intervalMs, void* user)
{
    bool running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running = startLocked(timer, callback, intervalMs, user);
    }
    wake_.notify_all();
    return running;
}

bool TimerThread::startLocked(Timer_c* timer, Timer_c::Callback callback, int intervalMs, void* user)
{
    timer->callback_ = callback;
    timer->user_ = user;
    timer->intervalMs_ = std::max(1, intervalMs);
    int place = -1;
    for (int p = 0; p < Timer_c::kPlaces && place < 0; ++p)
        if (places_[p] == timer)
            place = p;
    for (int p = 0; p < Timer_c::kPlaces && place < 0; ++p)
        if (!places_[p])
            place = p;
    if (place >= 0)
    {
        places_[place] = timer;
        timer->timerId_ = nextTimerId_++;
        timer->due_ = Clock::now() + std::chrono::milliseconds(timer->intervalMs_);
    }
    const bool running = timer->timerId_ != 0;
    timer->running_.store(running, std::memory_order_release);
    return running;
}

void TimerThread::stop(Timer_c* timer)
{
    std::unique_lock<std::mutex> lock(mutex_);
    stopLocked(timer);
    // A callback already running finishes first, unless it is the caller.
    while (current_ == timer && std::this_thread::get_id() != thread_.get_id())
        callbackDone_.wait(lock);
}

void TimerThread::stopLocked(Timer_c* timer)
{
    timer->startRequested_.store(false, std::memory_order_relaxed);
    for (Timer_c*& place : places_)
        if (place == timer)
            place = nullptr;
    timer->timerId_ = 0;
    timer->running_.store(false, std::memory_order_release);
}

void TimerThread::serviceRequestsLocked()
{
    if (!requestRaised_.exchange(false, std::memory_order_acquire))
        return;
    for (Timer_c* timer : timers_)
        if (timer->startRequested_.exchange(false, std::memory_order_acquire))
            startLocked(timer, timer->requestedCallback_.load(std::memory_order_relaxed),
                        timer->requestedIntervalMs_.load(std::memory_order_relaxed),
                        timer->requestedUser_.load(std::memory_order_relaxed));
}

bool TimerThread::fireOneLocked(std::unique_lock<std::mutex>& lock)
{
    const Clock::time_point now = Clock::now();
    for (Timer_c* timer : places_)
    {
        if (!timer || timer->due_ > now)
            continue;
        Lock_c* callbackLock = timer->callbackLock_;
        if (callbackLock && !callbackLock->tryLock())
        {
            timer->due_ = now + std::chrono::milliseconds(kBusyLockRetryMs);
            continue;
        }
        const Timer_c::Callback callback = timer->callback_;
        void* const user = timer->user_;
        const uintptr_t id = timer->timerId_;
        current_ = timer;
        lock.unlock();
        if (callback)
            callback(user, Timer_c::kTimerMessage, id, os::milliseconds());
        if (callbackLock)
            callbackLock->unlock();
        lock.lock();
        current_ = nullptr;
        // Alive unless its own callback destroyed it: any other destructor
        // waits for current_ to change under this mutex.
        const bool alive = std::find(timers_.begin(), timers_.end(), timer) != timers_.end();
        if (alive && timer->timerId_ == id)
            timer->due_ = Clock::now() + std::chrono::milliseconds(timer->intervalMs_);
        callbackDone_.notify_all();
        return true;
    }
    return false;
}

void TimerThread::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_)
    {
        serviceRequestsLocked();
        if (fireOneLocked(lock))
            continue;
        if (timers_.empty())
        {
            wake_.wait(lock); // nothing can be due or requested
            continue;
        }
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(kRequestPollMs);
        for (Timer_c* timer : places_)
            if (timer)
                next = std::min(next, timer->due_);
        wake_.wait_until(lock, next);
    }
}
