/*
 * Reads the steady and boot clocks as 32-bit millisecond counts, whose narrowing casts make them
 * wrap, and puts the calling thread to sleep.
 */
#include "platform/os/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace os
{

uint32_t milliseconds()
{
    using namespace std::chrono;
    const auto now =
        duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(now.count());
}

uint32_t millisecondsSinceBoot()
{
    timespec now{};
    // The monotonic clock, which omits suspend, is only the fallback.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0 && ::clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void sleepMs(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace os
