// Lock_c between threads: try-lock and timed lock give up while another
// thread holds the mutex, a non-holder cannot release it, and the full lock
// waits its 5000 ms before it gives up.
#include "shell/Lock_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Holds the lock on its own thread until released.
class Holder
{
public:
    // The thread does both the locking and the unlocking, because a thread that does not hold the
    // lock cannot release it.
    explicit Holder(Lock_c& lock)
        : thread_([this, &lock] {
              held_ = lock.lock();
              ready_ = true;
              while (!release_)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              if (held_)
                  lock.unlock();
          })
    {
        // Waits until the attempt to lock is over, so held() is final once the constructor
        // returns.
        while (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Holder() { release(); }
    // May be called by the test and again by the destructor: after the first join the thread is no
    // longer joinable, and the second call does nothing.
    void release()
    {
        release_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool held() const { return held_; }

private:
    // The flags stand before thread_ because members are built in this order and the thread uses
    // them as soon as it starts.
    std::atomic<bool> held_{false}, ready_{false}, release_{false};
    std::thread thread_;
};

double secondsOf(auto&& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

TEST(Lock_cThreads, OtherThreadsCannotTakeOrReleaseAHeldLock)
{
    Lock_c lock;
    // Declared after the lock, so it is destroyed first and its thread ends while the lock still
    // exists.
    Holder holder(lock);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(lock.tryLock());
    bool got = true;
    const double waited = secondsOf([&] { got = lock.lockFor(100); });
    EXPECT_FALSE(got);
    // Slightly under the 100 ms asked for, to allow for timer rounding.
    EXPECT_GE(waited, 0.09);
    lock.unlock(); // not the holder: refused
    // Still taken, which shows that the unlock from this thread had no effect.
    EXPECT_FALSE(lock.tryLock());
    holder.release();
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(Lock_cThreads, AWaitingLockGetsTheMutexWhenItIsReleased)
{
    Lock_c lock;
    Holder holder(lock);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.release();
    });
    // The release comes after about 50 ms, well inside the 5000 ms limit, so the wait ends with
    // success.
    EXPECT_TRUE(lock.lock());
    lock.unlock();
    releaser.join();
}

TEST(Lock_cThreads, LockGivesUpAfterFiveSeconds)
{
    Lock_c lock;
    Holder holder(lock);
    bool got = true;
    const double waited = secondsOf([&] { got = lock.lock(); });
    EXPECT_FALSE(got);
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 8.0);
}

TEST(Lock_c, KnowsWhetherTheCallingThreadHoldsIt)
{
    Lock_c lock;
    EXPECT_FALSE(lock.isHeldByThisThread());
    ASSERT_TRUE(lock.lock());
    ASSERT_TRUE(lock.lock()); // twice
    EXPECT_TRUE(lock.isHeldByThisThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = lock.isHeldByThisThread(); }).join();
    EXPECT_FALSE(elsewhere);
    // Two locks need two unlocks; after the first this thread is still the holder.
    lock.unlock();
    EXPECT_TRUE(lock.isHeldByThisThread());
    lock.unlock();
    EXPECT_FALSE(lock.isHeldByThisThread());
    EXPECT_FALSE(Lock_c(Lock_c::NoMutex{}).isHeldByThisThread());
}
