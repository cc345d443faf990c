// A recursive mutex whose lock gives up after 5000 ms; the thread that holds
// it may take it again. The audio thread only ever tries it (0 ms). A lock
// whose mutex could not be created answers every lock and try-lock with false,
// and its owners skip the work the lock guards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
    bool tryLock() { return lockFor(0); }
    // Waits at most timeoutMs (0 = just try).
    bool lockFor(int timeoutMs);
    // Releases one hold. A thread that does not hold the mutex releases nothing.
    void unlock();

    bool isValid() const { return state_ != nullptr; }
    // True when the calling thread holds the mutex. Never waits, so the
    // audio thread may ask.
    bool isHeldByThisThread() const
    {
        return state_ && state_->heldBy.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

private:
    // The mutex proper: who holds it and how often, guarded by a short lock.
    struct State
    {
        std::mutex guard;
        std::condition_variable released;
        std::thread::id owner; // no thread when free
        int depth = 0;         // holds by owner, > 0 exactly when owned
        std::atomic<std::thread::id> heldBy{}; // owner, readable without the guard
    };
    std::unique_ptr<State> state_; // null when creation failed
};
