#include "platform/gui/KitClock.h"

#include "platform/os/Clock.h"

#include <atomic>

namespace gui
{

namespace
{
std::atomic<uint32_t (*)()> testClock{nullptr};
}

uint32_t kitMilliseconds()
{
    if (auto clock = testClock.load(std::memory_order_acquire)) return clock();
    return os::milliseconds();
}

void useClockForTests(uint32_t (*clock)()) { testClock.store(clock, std::memory_order_release); }

} // namespace gui
