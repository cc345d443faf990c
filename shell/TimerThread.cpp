// TimerThread: one thread makes passes. A pass carries out the start
// requests and runs every due callback, one at a time; then the thread sleeps
// on its wake word until the earliest due time, or until a start, a stop, a
// request or the end moves the word. The word is read before the pass, so a
// wake during the pass cuts the following sleep short and none is lost.
//
// Its mutex guards the places and the timers' fields and is never held while
// a callback runs; a callback's own lock is only ever tried, so the thread
// never waits for a lock that a stopping thread may hold.
#include "shell/TimerThread.h"

#include "platform/os/Clock.h"
#include "platform/os/Futex.h"
#include "core/Lock_c.h"

#include <algorithm>

TimerThread& TimerThread::instance()
{
    static TimerThread thread;
    return thread;
}

TimerThread::TimerThread() : thread_([this] { run(); }) {}

TimerThread::TimerThread(std::function<Clock::time_point()> clock) : clock_(std::move(clock)) {}

TimerThread::~TimerThread()
{
    quit_.store(true, std::memory_order_release);
    wake();
    if (thread_.joinable()) thread_.join();
}

void TimerThread::wake()
{
    wakeWord_.fetch_add(1, std::memory_order_release);
    if (!clock_) os::futexWake(wakeWord_, 1);
}

void TimerThread::raiseRequest()
{
    requestRaised_.store(true, std::memory_order_release);
    wake();
}

void TimerThread::add(Timer_c* timer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.push_back(timer);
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
        if (running) timer->startRequested_.store(false, std::memory_order_relaxed);
    }
    wake();
    return running;
}

bool TimerThread::startLocked(Timer_c* timer, Timer_c::Callback callback, int intervalMs,
                              void* user)
{
    timer->callback_ = callback;
    timer->user_ = user;
    timer->intervalMs_ = std::max(1, intervalMs);
    int place = -1;
    for (int p = 0; p < Timer_c::kPlaces && place < 0; ++p)
        if (places_[p] == timer) place = p;
    for (int p = 0; p < Timer_c::kPlaces && place < 0; ++p)
        if (!places_[p]) place = p;
    if (place >= 0)
    {
        places_[place] = timer;
        timer->timerId_ = nextTimerId_++;
        timer->due_ = now() + std::chrono::milliseconds(timer->intervalMs_);
    }
    const bool running = timer->timerId_ != 0;
    timer->running_.store(running, std::memory_order_release);
    return running;
}

void TimerThread::stop(Timer_c* timer)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const bool hadPlace =
        std::find(std::begin(places_), std::end(places_), timer) != std::end(places_);
    stopLocked(timer);
    // A callback already running finishes first, unless it is the caller.
    while (current_ == timer && std::this_thread::get_id() != callbackThread_)
        callbackDone_.wait(lock);
    lock.unlock();
    if (hadPlace) wake();
}

void TimerThread::stopLocked(Timer_c* timer)
{
    timer->startRequested_.store(false, std::memory_order_relaxed);
    for (Timer_c*& place : places_)
        if (place == timer)
        {
            place = nullptr;
            // A request that found every place taken may have one now.
            requestRaised_.store(true, std::memory_order_relaxed);
        }
    timer->timerId_ = 0;
    timer->running_.store(false, std::memory_order_release);
}

void TimerThread::serviceRequestsLocked()
{
    if (!requestRaised_.exchange(false, std::memory_order_acquire)) return;
    // A request that finds no place stays raised for the next place given back.
    for (Timer_c* timer : timers_)
        if (timer->startRequested_.load(std::memory_order_acquire) &&
            startLocked(timer, timer->requestedCallback_.load(std::memory_order_relaxed),
                        timer->requestedIntervalMs_.load(std::memory_order_relaxed),
                        timer->requestedUser_.load(std::memory_order_relaxed)))
            timer->startRequested_.store(false, std::memory_order_relaxed);
}

TimerThread::Clock::time_point TimerThread::nextTick(Clock::time_point now, int intervalMs)
{
    const Clock::duration period = std::chrono::milliseconds(intervalMs);
    const Clock::duration earliest = (now + period / 2).time_since_epoch();
    const auto ticks = (earliest.count() + period.count() - 1) / period.count();
    return Clock::time_point(period * ticks);
}

bool TimerThread::fireOneLocked(std::unique_lock<std::mutex>& lock)
{
    const Clock::time_point at = now();
    for (Timer_c* timer : places_)
    {
        if (!timer || timer->due_ > at) continue;
        Lock_c* callbackLock = timer->callbackLock_;
        if (callbackLock && !callbackLock->tryLock())
        {
            timer->due_ = at + std::chrono::milliseconds(kBusyLockRetryMs);
            continue;
        }
        const Timer_c::Callback callback = timer->callback_;
        void* const user = timer->user_;
        const uintptr_t id = timer->timerId_;
        current_ = timer;
        callbackThread_ = std::this_thread::get_id();
        lock.unlock();
        if (callback) callback(user, Timer_c::kTimerMessage, id, os::milliseconds());
        if (callbackLock) callbackLock->unlock();
        lock.lock();
        current_ = nullptr;
        callbackThread_ = std::thread::id();
        // Alive unless its own callback destroyed it: any other destructor
        // waits for current_ to change under this mutex.
        const bool alive = std::find(timers_.begin(), timers_.end(), timer) != timers_.end();
        if (alive && timer->timerId_ == id) timer->due_ = nextTick(now(), timer->intervalMs_);
        callbackDone_.notify_all();
        return true;
    }
    return false;
}

TimerThread::Clock::time_point TimerThread::step()
{
    std::unique_lock<std::mutex> lock(mutex_);
    passes_.fetch_add(1, std::memory_order_relaxed);
    serviceRequestsLocked();
    while (fireOneLocked(lock))
    {
    }
    Clock::time_point next = Clock::time_point::max();
    for (Timer_c* timer : places_)
        if (timer) next = std::min(next, timer->due_);
    return next;
}

void TimerThread::run()
{
    while (!quit_.load(std::memory_order_acquire))
    {
        const uint32_t seen = wakeWord_.load(std::memory_order_acquire);
        const Clock::time_point next = step();
        if (quit_.load(std::memory_order_acquire)) break;
        os::futexWaitUntil(wakeWord_, seen, next);
    }
}
