/*
 * Reads the time and sleeps through two replaceable function pointers, where null selects the os
 * call.
 */
#include "platform/gui/KitClock.h"

#include "platform/os/Clock.h"

#include <atomic>

namespace gui
{

namespace
{
std::atomic<uint32_t (*)()> testClock{nullptr};
std::atomic<void (*)(uint32_t)> testSleep{nullptr};
} // namespace

uint32_t kitMilliseconds()
{
    // Loaded once into a local, so a swap between the test and the call cannot lead to calling
    // null.
    if (auto clock = testClock.load(std::memory_order_acquire)) return clock();
    return os::milliseconds();
}

void useClockForTests(uint32_t (*clock)())
{
    testClock.store(clock, std::memory_order_release);
}

void kitSleep(uint32_t ms)
{
    if (auto sleep = testSleep.load(std::memory_order_acquire)) return sleep(ms);
    os::sleepMs(int(ms));
}

void useSleepForTests(void (*sleep)(uint32_t ms))
{
    testSleep.store(sleep, std::memory_order_release);
}

} // namespace gui
