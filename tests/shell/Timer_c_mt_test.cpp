// Timer_c: callbacks fire on the timer thread, four places at most, places
// come back on stop, start requests from another thread, and stopping under
// the callback lock neither deadlocks nor waits.
#include "core/Lock_c.h"
#include "shell/Timer_c.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Counts a tick only when it carries the timer message and a nonzero id, so a callback with other
// arguments leaves the count unchanged and the waits below unmet. The counter is atomic because
// the timer thread writes it while the test reads.
void countTick(void* user, uint32_t message, uintptr_t timerId, uint32_t)
{
    if (message == Timer_c::kTimerMessage && timerId != 0)
        static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

} // namespace

using testsupport::waitFor;

TEST(Timer_c, FiresRepeatedlyUntilStopped)
{
    std::atomic<int> ticks{0};
    Timer_c timer;
    EXPECT_FALSE(timer.isRunning());
    ASSERT_TRUE(timer.start(countTick, 5, &ticks));
    EXPECT_TRUE(waitFor([&] { return ticks >= 3; }));
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    // Read after stop() has returned; 30 ms is six intervals, so a timer still firing would move
    // the count.
    const int stopped = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks, stopped);
}

TEST(Timer_c, AFifthTimerGetsNoPlaceUntilOneIsGivenBack)
{
    // Declared before the timers, so the timers are destroyed first and no callback can outlive
    // its counter.
    std::atomic<int> ticks[5] = {};
    std::vector<std::unique_ptr<Timer_c>> timers;
    for (int i = 0; i < 5; ++i)
        timers.push_back(std::make_unique<Timer_c>());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(timers[i]->start(countTick, 5, &ticks[i]));
    // Restarting a running timer keeps its own place.
    EXPECT_TRUE(timers[2]->start(countTick, 5, &ticks[2]));
    // Timers 0 to 3 hold the four places, and the restart of timer 2 has neither freed nor used up
    // one.
    EXPECT_FALSE(timers[4]->start(countTick, 5, &ticks[4]));
    timers[1]->stop();
    EXPECT_TRUE(timers[4]->start(countTick, 5, &ticks[4]));
    EXPECT_TRUE(waitFor([&] { return ticks[4] >= 2; }));
    timers[0].reset(); // destruction gives the place back too
    // Timer 1's old place went to timer 4, so this start depends on the one timer 0 gave back.
    EXPECT_TRUE(timers[1]->start(countTick, 5, &ticks[1]));
}

TEST(Timer_c, EightTimersStartedAndStoppedInTurnAllFire)
{
    std::atomic<int> ticks[8] = {};
    Timer_c timers[8];
    for (int i = 0; i < 8; ++i)
    {
        // With four places, a stop that kept its place would make the start at i = 4 fail.
        ASSERT_TRUE(timers[i].start(countTick, 2, &ticks[i])) << i;
        EXPECT_TRUE(waitFor([&] { return ticks[i] >= 1; })) << i;
        timers[i].stop();
    }
}

TEST(Timer_c, ARequestedStartIsCarriedOutByTheTimerThread)
{
    std::atomic<int> ticks{0};
    Timer_c timer;
    std::thread audio([&] { timer.requestStart(countTick, 0, &ticks); });
    audio.join();
    EXPECT_TRUE(waitFor([&] { return timer.isRunning(); }));
    // The request asked for 0 ms, and the timer reports the raised interval of 1.
    EXPECT_EQ(timer.getInterval(), 1);
    EXPECT_TRUE(waitFor([&] { return ticks >= 2; }));
    timer.stop();
    // A request that a stop overtakes is dropped.
    timer.requestStart(countTick, 5, &ticks);
    // The timer thread may or may not have taken up the request by now; in both cases the timer
    // must end up stopped.
    timer.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(timer.isRunning());
}

namespace
{

struct Owner
{
    Lock_c uiLock;
    std::atomic<int> ticks{0};
    std::atomic<bool> inside{false};
    std::atomic<int> sleepMs{0};
};

void ownerTick(void* user, uint32_t, uintptr_t, uint32_t)
{
    auto* owner = static_cast<Owner*>(user);
    // Set before the sleep and cleared last, so a test can tell whether a callback is in progress.
    owner->inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(owner->sleepMs.load()));
    owner->ticks++;
    owner->inside = false;
}

} // namespace

TEST(Timer_c, CallbacksRunUnderTheCallbackLock)
{
    Owner owner;
    Timer_c timer;
    timer.setCallbackLock(&owner.uiLock);
    // Taken before the start, so the first tick, due after 1 ms, finds the lock held.
    ASSERT_TRUE(owner.uiLock.lock());
    ASSERT_TRUE(timer.start(ownerTick, 1, &owner));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(owner.ticks, 0); // waiting for the lock
    owner.uiLock.unlock();
    EXPECT_TRUE(waitFor([&] { return owner.ticks >= 1; }));
    timer.stop();
}

TEST(Timer_c, StoppingWhileHoldingTheCallbackLockNeitherDeadlocksNorStalls)
{
    Owner owner;
    auto timer = std::make_unique<Timer_c>();
    timer->setCallbackLock(&owner.uiLock);
    ASSERT_TRUE(owner.uiLock.lock());
    ASSERT_TRUE(timer->start(ownerTick, 1, &owner));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the callback is due and waits
    const auto t0 = std::chrono::steady_clock::now();
    timer->stop();
    timer.reset();
    const auto waited = std::chrono::steady_clock::now() - t0;
    // Released only after the timer is gone: a callback still waiting would now get in and raise
    // the count during the sleep below.
    owner.uiLock.unlock();
    EXPECT_LT(waited, std::chrono::milliseconds(500));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(owner.ticks, 0); // backed out, never ran
}

TEST(Timer_c, StopWaitsForACallbackThatIsAlreadyRunning)
{
    Owner owner;
    // Stretches the callback to 50 ms, so that stop() is called while it is still inside.
    owner.sleepMs = 50;
    Timer_c timer;
    timer.setCallbackLock(&owner.uiLock);
    ASSERT_TRUE(timer.start(ownerTick, 1, &owner));
    ASSERT_TRUE(waitFor([&] { return owner.inside.load(); }));
    timer.stop();
    // A stop() that returned at once would find the flag still set.
    EXPECT_FALSE(owner.inside);
}
