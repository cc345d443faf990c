#include "platform/os/Clock.h"

#include <chrono>
#include <thread>

namespace os
{

uint32_t milliseconds()
{
    using namespace std::chrono;
    const auto now = duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(now.count());
}

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace os
