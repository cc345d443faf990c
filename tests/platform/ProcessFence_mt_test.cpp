// The fence pair against the store-buffer reordering it exists for: each
// thread stores its flag and then loads the other's; with the fences, no
// round may end with both loads missing both stores.
#include "platform/os/ProcessFence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

struct Round
{
    std::atomic<int> light{0}, heavy{0};
    std::atomic<int> lightSaw{-1}, heavySaw{-1};
};

// Both threads run `rounds` rounds in step; returns how many rounds both
// loads saw 0. `fenced` false leaves only compiler barriers: the control.
int bothMissed(int rounds, bool fenced)
{
    std::atomic<int> start{0}, done{0};
    Round round;
    int missed = 0;
    std::thread lightSide(
        [&]
        {
            for (int r = 1; r <= rounds; ++r)
            {
                while (start.load(std::memory_order_acquire) != r)
                {
                }
                round.light.store(1, std::memory_order_relaxed);
                if (fenced)
                    os::lightFence();
                else
                    std::atomic_signal_fence(std::memory_order_seq_cst);
                round.lightSaw.store(round.heavy.load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
                done.fetch_add(1, std::memory_order_acq_rel);
            }
        });
    for (int r = 1; r <= rounds; ++r)
    {
        round.light.store(0, std::memory_order_relaxed);
        round.heavy.store(0, std::memory_order_relaxed);
        done.store(0, std::memory_order_relaxed);
        start.store(r, std::memory_order_release);
        round.heavy.store(1, std::memory_order_relaxed);
        if (fenced)
            os::heavyFence();
        else
            std::atomic_signal_fence(std::memory_order_seq_cst);
        const int heavySaw = round.light.load(std::memory_order_relaxed);
        while (done.load(std::memory_order_acquire) != 1)
        {
        }
        if (heavySaw == 0 && round.lightSaw.load(std::memory_order_relaxed) == 0) ++missed;
    }
    lightSide.join();
    return missed;
}

} // namespace

TEST(ProcessFence, NoRoundMissesBothStores)
{
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two processors";
    EXPECT_EQ(bothMissed(50000, true), 0);
}
