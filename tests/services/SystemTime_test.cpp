/*
 * Checks the clock against the standard library and that a thread id is nonzero and differs
 * between two running threads.
 */
#include "services/SystemTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

TEST(SystemTime, ClockAndThreadIdentity)
{
    int64_t stored = 0;
    const int64_t now = currentTime(&stored);
    EXPECT_EQ(stored, now);
    EXPECT_LE(std::llabs(now - static_cast<int64_t>(std::time(nullptr))), 1);
    EXPECT_LE(currentTimeSeconds() - now, 1);

    const uint32_t mine = currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_TRUE(isCurrentThread(mine));
    EXPECT_FALSE(isCurrentThread(0));
    uint32_t other = 0;
    bool otherSeesMine = true;
    // Joined at once, so both captured variables are set before they are checked. The first thread
    // still exists meanwhile, so its id cannot be reused.
    std::thread(
        [&]
        {
            other = currentThreadId();
            otherSeesMine = isCurrentThread(mine);
        })
        .join();
    EXPECT_NE(other, mine);
    EXPECT_FALSE(otherSeesMine);
    EXPECT_GT(doubleClickTime(), 0u);
}
