// Polls a condition until it holds or a time limit passes; for threaded
// tests that wait for another thread to act. The limit only guards against a
// hang: a busy machine may take long, so it is generous.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport
{

template <typename Condition> bool waitFor(Condition&& condition, int limitMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace testsupport
