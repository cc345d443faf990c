#include "import/OscDigital3_c.h"

#include "OscDigital3_c_rig.h"

#include "import/WaveROM3C_c.h"
#include "core/Lock_c.h"
#include "shell/SharedLocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <string_view>
#include <thread>

#include <sys/resource.h>

namespace
{
using Rig = testsupport::OscillatorRig;
using W = WaveROM3C_c;

// The player renders while the wave set mixes again and again and another
// instance rebuilds the shared block at other rates.
TEST(OscDigital3Threads, PlaysOnWhileItsWavesAreMixedAndTheBlockRebuilt)
{
    Rig rig(2);
    rig.start(57);
    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            while (!done.load())
            {
                for (float v : rig.render(Rig::kMaxBlock))
                    if (!std::isfinite(v) || std::fabs(v) > 1.0001f) finite = false;
                ++blocks;
            }
        });
    std::thread other(
        [&]
        {
            W second;
            second.buildKeyTable();
            ParaSet_c* holder = nullptr;
            second.declareParameters(holder, 1);
            for (float rate : {48000.0f, 22050.0f, 44100.0f})
                second.setSampleRate(rate);
        });
    for (int i = 0; i < 60; ++i)
    {
        rig.waves.setInt(0, W::kWave1, i % W::kWaves);
        rig.waves.setInt(0, W::kRange2, i % 5 - 2);
        rig.waves.setInt(0, W::kBalance, (i * 37) % 101);
    }
    other.join();
    while (blocks.load() < 4)
        std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_TRUE(finite.load());
}

// Sleeps of the calling thread so far: every wait in the kernel counts one;
// being preempted on a busy machine does not.
long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST(OscDigital3Threads, RendersWhileTheWaveTableLockIsHeldElsewhere)
{
    ASSERT_NE(sWaveTableLock, nullptr);
    Rig rig;
    rig.start(60);
    ASSERT_TRUE(sWaveTableLock->lock());
    long slept = -1;
    auto rendered = std::async(std::launch::async,
                               [&]
                               {
                                   const long before = voluntarySwitches();
                                   auto out = rig.render(4 * Rig::kMaxBlock);
                                   slept = voluntarySwitches() - before;
                                   return out;
                               });
    // The lock stays held until the render is done; the limit only guards
    // against a hang.
    const bool finished = rendered.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    sWaveTableLock->unlock();
    ASSERT_TRUE(finished);
    const auto out = rendered.get();
    // A render that waited for the lock would have slept on it (counted, not
    // timed). The checker's runtime and a user-mode emulator sleep on locks
    // of their own.
#if !defined(__SANITIZE_THREAD__)
    if (std::string_view(VELTRANA_EMULATOR).empty())
    {
        EXPECT_EQ(slept, 0);
    }
#endif
    EXPECT_GT(testsupport::rms(out), 0.1);
}

} // namespace
