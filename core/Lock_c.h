// A recursive mutex whose lock gives up after 5000 ms; the thread that holds
// it may take it again. The audio thread only ever tries it (0 ms). A lock
// whose mutex could not be created answers every lock and try-lock with false,
// and its owners skip the work the lock guards.
//
// A try and a release never sleep: both are a few atomic operations on one
// word, and a release that finds a waiter wakes it without waiting itself, so
// the audio thread may try and release while other threads wait for the lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class Lock_c
{
public:
    static constexpr int kLockTimeoutMs = 5000;

    // Stands for a mutex the system refused to create.
    struct NoMutex
    {
    };

    Lock_c();
    explicit Lock_c(NoMutex);
    virtual ~Lock_c();
    Lock_c(const Lock_c&) = delete;
    Lock_c& operator=(const Lock_c&) = delete;

    // Waits at most 5000 ms; true when the mutex is held afterwards.
    bool lock() { return lockFor(kLockTimeoutMs); }
    // Does not wait; true when the mutex is held afterwards.
    bool tryLock();
    // Waits at most timeoutMs (0 = just try).
    bool lockFor(int timeoutMs);
    // Releases one hold. A thread that does not hold the mutex releases nothing.
    void unlock();

    // The clock a timed lock measures its wait on: the steady clock unless a
    // test sets its own (null restores it), so no result depends on how
    // promptly a busy machine wakes the waiting thread.
    using WaitClock = std::chrono::steady_clock::time_point (*)();
    static void setWaitClock(WaitClock clock);

    bool isValid() const { return state_ != nullptr; }
    // True when the calling thread holds the mutex. Never waits, so the
    // audio thread may ask.
    bool isHeldByThisThread() const
    {
        return state_ && state_->owner.load(std::memory_order_relaxed) == thisThread();
    }

private:
    // The calling thread's handle, never 0. Read from the thread pointer
    // rather than a thread_local: in a loaded library a thread_local costs a
    // call and, at a thread's first use, an allocation (on the audio thread too).
    static uintptr_t thisThread();

    struct State
    {
        // kFree, kHeld, or kContended (held, and a thread may sleep on it).
        std::atomic<uint32_t> word{0};
        // The holder's thread handle, 0 when free. Only the holder writes
        // its own handle, so a thread that reads its own handle holds the lock.
        std::atomic<uintptr_t> owner{0};
        int depth = 0; // holds by the owner; touched by the owner only
    };
    bool takeFree(uintptr_t self);
    std::unique_ptr<State> state_; // null when creation failed
};
