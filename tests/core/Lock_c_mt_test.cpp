// Lock_c between threads: try-lock and timed lock give up while another
// thread holds the mutex, a non-holder cannot release it, the full lock
// gives up once its clock passes 5000 ms (and not sooner on the real clock),
// and a try or a release never sleeps however busy the lock is.
#include "core/Lock_c.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

// Holds the lock on its own thread until released.
class Holder
{
public:
    explicit Holder(Lock_c& lock)
        : thread_(
              [this, &lock]
              {
                  held_ = lock.lock();
                  ready_ = true;
                  while (!release_)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  if (held_) lock.unlock();
              })
    {
        while (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Holder() { release(); }
    void release()
    {
        release_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool held() const { return held_; }

private:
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
    Holder holder(lock);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(lock.tryLock());
    bool got = true;
    const double waited = secondsOf([&] { got = lock.lockFor(100); });
    EXPECT_FALSE(got);
    EXPECT_GE(waited, 0.09);
    lock.unlock(); // not the holder: refused
    EXPECT_FALSE(lock.tryLock());
    holder.release();
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(Lock_cThreads, AWaitingLockGetsTheMutexWhenItIsReleased)
{
    Lock_c lock;
    Holder holder(lock);
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            holder.release();
        });
    EXPECT_TRUE(lock.lock());
    lock.unlock();
    releaser.join();
}

// The lock's own clock decides when it gives up: here each reading moves it
// on 250 ms, and its sleeps end at once (their deadlines lie in the steady
// clock's past), so the test waits for nothing real.
TEST(Lock_cThreads, LockGivesUpAtTheFirstReadingPastFiveSeconds)
{
    using namespace std::chrono;
    static std::atomic<int> readings;
    readings = 0;
    Lock_c lock;
    Holder holder(lock);
    Lock_c::setWaitClock([]
                         { return steady_clock::time_point{} + milliseconds(250) * readings++; });
    const bool got = lock.lock();
    Lock_c::setWaitClock(nullptr);
    EXPECT_FALSE(got);
    const auto gaveUpAt = milliseconds(250) * (readings - 1);
    EXPECT_EQ(gaveUpAt, milliseconds(Lock_c::kLockTimeoutMs));
}

TEST(Lock_cThreads, LockWaitsItsFiveSecondsOnTheSteadyClock)
{
    Lock_c lock;
    Holder holder(lock);
    bool got = true;
    const double waited = secondsOf([&] { got = lock.lock(); });
    EXPECT_FALSE(got);
    EXPECT_GE(waited, 4.9);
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
    lock.unlock();
    EXPECT_TRUE(lock.isHeldByThisThread());
    lock.unlock();
    EXPECT_FALSE(lock.isHeldByThisThread());
    EXPECT_FALSE(Lock_c(Lock_c::NoMutex{}).isHeldByThisThread());
}

namespace
{

// Sleeps of the calling thread so far: every wait in the kernel (a futex, a
// sleep) counts one; being preempted on a busy machine does not.
long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

} // namespace

// The audio thread's side: a million tries, each released when it succeeds,
// while three threads take the lock with waits and sleep on it.
TEST(Lock_cThreads, TriesAndReleasesNeverSleepWhileOthersWaitForTheLock)
{
    Lock_c lock;
    std::atomic<bool> stop{false};
    std::atomic<long> lockerHolds{0};
    std::vector<std::thread> lockers;
    for (int i = 0; i < 3; ++i)
        lockers.emplace_back(
            [&]
            {
                while (!stop.load(std::memory_order_relaxed))
                {
                    if (!lock.lock()) continue;
                    lockerHolds.fetch_add(1, std::memory_order_relaxed);
                    lock.unlock();
                }
            });
    while (lockerHolds.load() < 100)
        std::this_thread::yield();

    constexpr int kTries = 1'000'000;
    int taken = 0;
    const long before = voluntarySwitches();
    for (int i = 0; i < kTries; ++i)
        if (lock.tryLock())
        {
            ++taken;
            lock.unlock();
        }
    const long slept = voluntarySwitches() - before;
    stop = true;
    for (std::thread& t : lockers)
        t.join();

#if defined(__SANITIZE_THREAD__)
    (void)slept; // the checker's own runtime locks sleep on every atomic it watches
#else
    // Under a user-mode emulator the emulator's own locks sleep too.
    if (std::string_view(VELTRANA_EMULATOR).empty())
    {
        EXPECT_EQ(slept, 0) << taken << " of " << kTries << " tries took the lock";
    }
#endif
    EXPECT_GT(lockerHolds.load(), 100) << "the lockers took the lock meanwhile";
}
