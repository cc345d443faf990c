// The process-wide thread that runs every Timer_c: four places, the start
// requests raised from the audio thread, and the callbacks under each
// timer's callback lock. Only Timer_c uses it.
//
// The thread sleeps until its earliest due timer and is woken early only when
// a timer starts or stops or a start is requested; with no timer running it
// sleeps until one starts. Timers of one interval fall due together (their
// ticks lie on a common grid of that interval), so several idle instances
// wake the process once per tick between them, not once each.
#pragma once

#include "shell/Timer_c.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TimerThread
{
public:
    using Clock = std::chrono::steady_clock;

    static TimerThread& instance();
    // A timer thread without a thread of its own, on a clock the caller
    // moves: the caller runs its passes with step (tests count them).
    explicit TimerThread(std::function<Clock::time_point()> clock);
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    void add(Timer_c* timer);
    void remove(Timer_c* timer);
    bool start(Timer_c* timer, Timer_c::Callback callback, int intervalMs, void* user);
    void stop(Timer_c* timer);
    void setCallbackLock(Timer_c* timer, Lock_c* lock);
    // Lock-free and never waits: the audio thread may raise it.
    void raiseRequest();

    // One pass: the start requests, then every timer due by now. Returns
    // when the next timer falls due (Clock::time_point::max() for none).
    Clock::time_point step();
    // Passes made so far: each one is a wake-up of the thread.
    uint64_t passes() const { return passes_.load(std::memory_order_relaxed); }

private:
    static constexpr int kBusyLockRetryMs = 1;

    TimerThread();
    void run();
    void wake();
    Clock::time_point now() const { return clock_ ? clock_() : Clock::now(); }
    bool startLocked(Timer_c* timer, Timer_c::Callback callback, int intervalMs, void* user);
    void stopLocked(Timer_c* timer);
    void serviceRequestsLocked();
    // Runs one due timer, if any; false when none was due.
    bool fireOneLocked(std::unique_lock<std::mutex>& lock);
    // The tick after a callback at now: the first point of the timer's
    // interval grid at least half an interval away.
    static Clock::time_point nextTick(Clock::time_point now, int intervalMs);

    std::function<Clock::time_point()> clock_; // empty: the steady clock
    std::mutex mutex_;
    std::condition_variable callbackDone_;
    Timer_c* places_[Timer_c::kPlaces] = {};
    std::vector<Timer_c*> timers_;   // every live timer, for start requests
    Timer_c* current_ = nullptr;     // timer whose callback runs now
    std::thread::id callbackThread_; // the thread running it
    uintptr_t nextTimerId_ = 1;
    std::atomic<bool> quit_{false};
    std::atomic<bool> requestRaised_{false};
    // Moved by every wake; the thread sleeps while it holds what it saw
    // before its pass.
    std::atomic<uint32_t> wakeWord_{0};
    std::atomic<uint64_t> passes_{0};
    std::thread thread_;
};
