// The process-wide thread that runs every Timer_c: four places, the start
// requests raised from the audio thread, and the callbacks under each
// timer's callback lock. Only Timer_c uses it.
#pragma once

#include "shell/Timer_c.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class TimerThread
{
public:
    static TimerThread& instance();
    ~TimerThread();

    void add(Timer_c* timer);
    void remove(Timer_c* timer);
    bool start(Timer_c* timer, Timer_c::Callback callback, int intervalMs, void* user);
    void stop(Timer_c* timer);
    void setCallbackLock(Timer_c* timer, Lock_c* lock);
    // Lock-free: picked up within kRequestPollMs.
    void raiseRequest() { requestRaised_.store(true, std::memory_order_release); }

private:
    static constexpr int kRequestPollMs = 5;
    static constexpr int kBusyLockRetryMs = 1;

    TimerThread();
    void run();
    bool startLocked(Timer_c* timer, Timer_c::Callback callback, int intervalMs, void* user);
    void stopLocked(Timer_c* timer);
    void serviceRequestsLocked();
    // Runs one due timer, if any; false when none was due.
    bool fireOneLocked(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable callbackDone_;
    Timer_c* places_[Timer_c::kPlaces] = {};
    std::vector<Timer_c*> timers_;   // every live timer, for start requests
    Timer_c* current_ = nullptr;     // timer whose callback runs now
    uintptr_t nextTimerId_ = 1;
    bool quit_ = false;
    std::atomic<bool> requestRaised_{false};
    std::thread thread_;
};
