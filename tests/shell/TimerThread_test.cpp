// The timer thread's passes on a clock the test moves: every pass is a
// wake-up of the real thread, so counting passes over simulated seconds
// counts wake-ups without a wall clock. An idle timer of 25 ms costs 40
// passes a second; four of them started at odd moments share those passes
// once their ticks have met on the common grid; a start request with no
// timer running is carried out by the next pass.
#include "shell/TimerThread.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace
{

using Clock = TimerThread::Clock;
using std::chrono::milliseconds;

void countTick(void* user, uint32_t, uintptr_t, uint32_t)
{
    ++*static_cast<int*>(user);
}

// A timer thread run by hand: each pass is made at the time the previous
// one said the next timer falls due.
struct SteppedThread
{
    Clock::time_point now = Clock::time_point(milliseconds(1'000'003)); // off any grid
    TimerThread thread{[this] { return now; }};

    // Passes until `until`, from the current time on; how many were made.
    uint64_t runUntil(Clock::time_point until)
    {
        const uint64_t before = thread.passes();
        for (Clock::time_point next = thread.step(); next <= until; next = thread.step())
            now = next;
        now = until;
        return thread.passes() - before;
    }
};

} // namespace

TEST(TimerThread, AnIdleTimerWakesTheThreadOncePerInterval)
{
    SteppedThread stepped;
    int ticks = 0;
    Timer_c timer(stepped.thread);
    ASSERT_TRUE(timer.start(countTick, 25, &ticks));
    const uint64_t passes = stepped.runUntil(stepped.now + std::chrono::seconds(10));
    EXPECT_NEAR(ticks, 400, 1);
    EXPECT_LE(passes, 402u) << "one pass per tick, no polling in between";
    timer.stop();
    EXPECT_EQ(stepped.thread.step(), Clock::time_point::max()) << "nothing due: sleep until woken";
}

TEST(TimerThread, TimersOfOneIntervalShareTheirWakeUps)
{
    SteppedThread stepped;
    std::array<int, 4> ticks{};
    std::array<std::unique_ptr<Timer_c>, 4> timers;
    const int startsMs[4] = {0, 3, 11, 17};
    for (int i = 0; i < 4; ++i)
    {
        stepped.runUntil(stepped.now + milliseconds(startsMs[i] - (i ? startsMs[i - 1] : 0)));
        timers[i] = std::make_unique<Timer_c>(stepped.thread);
        ASSERT_TRUE(timers[i]->start(countTick, 25, &ticks[i]));
    }
    const uint64_t passes = stepped.runUntil(stepped.now + std::chrono::seconds(10));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ticks[i], 400, 2) << i;
    EXPECT_LE(passes, 410u) << "four timers, one wake-up per tick between them";
}

TEST(TimerThread, ARequestedStartIsMadeByTheNextPassAndWaitsForAFreePlace)
{
    SteppedThread stepped;
    std::array<int, 5> ticks{};
    std::array<std::unique_ptr<Timer_c>, 5> timers;
    for (auto& timer : timers)
        timer = std::make_unique<Timer_c>(stepped.thread);
    EXPECT_EQ(stepped.thread.step(), Clock::time_point::max());

    timers[0]->requestStart(countTick, 25, &ticks[0]);
    EXPECT_FALSE(timers[0]->isRunning());
    EXPECT_EQ(stepped.thread.step(), stepped.now + milliseconds(25));
    EXPECT_TRUE(timers[0]->isRunning());

    for (int i = 1; i < 4; ++i)
        ASSERT_TRUE(timers[i]->start(countTick, 25, &ticks[i]));
    timers[4]->requestStart(countTick, 25, &ticks[4]);
    stepped.thread.step();
    EXPECT_FALSE(timers[4]->isRunning()) << "four places, all taken";
    timers[4]->requestStart(countTick, 25, &ticks[4]); // asked again at the next block
    timers[2]->stop();
    stepped.thread.step();
    EXPECT_TRUE(timers[4]->isRunning()) << "the place given back goes to the waiting request";
    stepped.runUntil(stepped.now + milliseconds(100));
    EXPECT_GE(ticks[4], 3);
}
