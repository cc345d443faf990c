#include "platform/os/Rand15.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// Draws from two threads at once consume the sequence step by step: together
// they hold exactly the values one thread would have drawn.
TEST(Rand15Threads, ConcurrentDrawsShareOneSequence)
{
    constexpr int kPerThread = 20000;
    os::srand15(99);
    std::vector<int> single(2 * kPerThread);
    for (int& v : single)
        v = os::rand15();

    os::srand15(99);
    std::vector<int> a(kPerThread), b(kPerThread);
    std::thread first(
        [&]
        {
            for (int& v : a)
                v = os::rand15();
        });
    std::thread second(
        [&]
        {
            for (int& v : b)
                v = os::rand15();
        });
    first.join();
    second.join();

    std::vector<int> both(a);
    both.insert(both.end(), b.begin(), b.end());
    std::sort(both.begin(), both.end());
    std::sort(single.begin(), single.end());
    EXPECT_EQ(both, single);
}
