// A repeating timer that calls a plain function with a user pointer. All
// timers of the process run on one timer thread, which has four places: at
// most four timers run at once, and a fifth start creates no timer. A stopped
// or destroyed timer gives its place back; restarting a running timer keeps
// its place.
//
// A timer may name a callback lock (its owner's user-interface lock): each
// callback then runs while the timer thread holds that lock. A callback
// whose lock is busy is not waited for: it is tried again a millisecond
// later, and not at all once the timer has been stopped. So stop may be
// called by a thread that holds the lock, and stop and the destructor wait
// only for a callback that is already running.
//
// The timer thread sleeps between due times, so an idle timer costs the
// process one wake-up per interval, shared with every other timer of that
// interval.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

class Lock_c;
class TimerThread;

class Timer_c
{
public:
    // user pointer, message, timer identifier, time in ms
    using Callback = void (*)(void* user, uint32_t message, uintptr_t timerId, uint32_t timeMs);
    static constexpr int kPlaces = 4;
    static constexpr uint32_t kTimerMessage = 0x0113; // the system's timer message number

    Timer_c();
    // A timer of the given thread rather than the process-wide one (tests
    // drive a thread of their own on a clock of their own).
    explicit Timer_c(TimerThread& thread);
    virtual ~Timer_c();
    Timer_c(const Timer_c&) = delete;
    Timer_c& operator=(const Timer_c&) = delete;

    // Starts (or restarts) the timer with interval max(1, intervalMs); true
    // when it runs afterwards.
    bool start(Callback callback, int intervalMs, void* user);
    void stop();
    // The same start, done soon by the timer thread. Never waits and never
    // allocates: the audio thread may call it. A request that finds every
    // place taken stays pending until a place is given back; asking again
    // meanwhile neither repeats it nor wakes the timer thread.
    void requestStart(Callback callback, int intervalMs, void* user);

    // Set before the timer starts; the lock must outlive the timer's running.
    void setCallbackLock(Lock_c* lock);

    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    int getInterval() const { return intervalMs_; }

private:
    friend class TimerThread;

    TimerThread& thread_;

    // Fields below are guarded by the timer thread's mutex.
    int intervalMs_ = 50; // ms, >= 1
    void* user_ = nullptr;
    Callback callback_ = nullptr;
    uintptr_t timerId_ = 0; // 0 when no timer runs
    Lock_c* callbackLock_ = nullptr;
    std::chrono::steady_clock::time_point due_{};

    std::atomic<bool> running_{false};
    // A start asked for by requestStart: published by startRequested_.
    std::atomic<bool> startRequested_{false};
    std::atomic<Callback> requestedCallback_{nullptr};
    std::atomic<int> requestedIntervalMs_{0};
    std::atomic<void*> requestedUser_{nullptr};
};
