// Tables re-rendered on one thread while another reads them and changes the
// display mix, as the oscillators and a learned Wave Mix controller do on the
// audio thread. Under ThreadSanitizer this shows the publishing and the plain
// reads between rewrites are race-free; everywhere it shows no mix request is
// lost and that a rewrite waits for a plain reader.
#include "engine/FilterCurveShaper.h"
#include "engine/WavetableSet_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using Set = WavetableSet_c;

LevelArray_c profile(int partials, float tilt)
{
    LevelArray_c p(Set::kWaveEntries, true);
    for (int k = 1; k <= partials; ++k)
        p.setLevel(k, -tilt * k);
    return p;
}

TEST(WavetablesThreaded, ReadsAndMixesDuringARender)
{
    Set set;
    set.bind();
    const LevelArray_c curve = FilterCurveShaper().build(2);
    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};

    std::thread audio(
        [&]
        {
            double increment = 3.0, upper, lower, step;
            int mask;
            int round = 0;
            while (!done.load())
            {
                const int offset = set.selectMipLevel(increment, upper, lower, step, mask);
                const float* tables[6];
                set.getTablePointers(10.5 + (round % 20), offset, tables);
                float sum = 0.0f;
                for (const float* t : tables)
                    for (int i = 0; i <= mask; i += 7)
                        sum += Set::readSample(t + i);
                if (!std::isfinite(sum))
                    nonFinite.fetch_add(1);
                set.updateMix((round % 5) * 0.25f);
                ++round;
                std::this_thread::yield();
            }
        });

    for (int pass = 0; pass < 3; ++pass)
    {
        set.renderWavetables(pass % 2, 0, 30, profile(4 + pass, 2.0f), curve);
        set.updateMix(0.5f);
    }
    // As a finished edit does: normalise, then ask for the mix while the
    // audio thread may be mixing the tables as they were.
    set.normalizeWave(0);
    set.updateMix(0.5f);
    done.store(true);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);

    // The display holds the mix of the final tables at the latest mix value.
    std::vector<float> shown(set.step(Set::kStoreMix, 0), set.step(Set::kStoreMix, 0) + Set::kStepFloats);
    set.updateMix((set.mixValue() + 1.0f) * 0.5f);
    for (int i = 0; i < Set::kStepFloats; ++i)
        ASSERT_NEAR(shown[i], set.step(Set::kStoreMix, 0)[i], 1e-6) << i;
}

// As an oscillator reads: plainly between rewrites, atomically during one.
TEST(WavetablesThreaded, PlainReadsBetweenRewrites)
{
    Set set;
    set.bind();
    const LevelArray_c curve = FilterCurveShaper().build(2);
    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};
    std::thread audio(
        [&]
        {
            int round = 0;
            while (!done.load())
            {
                const float* tables[6];
                set.getTablePointers(5.5 + (round++ % 40), 0, tables);
                const bool plain = set.beginPlainReads();
                float sum = 0.0f;
                for (const float* t : tables)
                    for (int i = 0; i < Set::kTableLength; i += 5)
                        sum += plain ? t[i] : Set::readSample(t + i);
                if (plain)
                    set.endPlainReads();
                if (!std::isfinite(sum))
                    nonFinite.fetch_add(1);
                std::this_thread::yield();
            }
        });
    for (int pass = 0; pass < 3; ++pass)
        set.renderWavetables(pass % 2, 0, 40, profile(3 + pass, 3.0f), curve);
    set.normalizeWave(0);
    set.normalizeWave(1);
    done.store(true);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
}

TEST(WavetablesThreaded, ARewriteWaitsForAPlainReader)
{
    Set set;
    set.bind();
    const LevelArray_c curve = FilterCurveShaper().build(2);
    set.renderWavetables(0, 0, 0, profile(1, 0.0f), curve);
    const float before = set.step(0, 0)[512]; // a quarter period of the sine

    ASSERT_TRUE(set.beginPlainReads());
    std::thread writer([&] { set.renderWavetables(0, 0, 0, profile(8, 0.0f), curve); });
    // The rewrite announces itself: later readers read atomically.
    bool announced = false;
    for (int i = 0; i < 5000 && !announced; ++i)
    {
        announced = !set.beginPlainReads();
        if (!announced)
            set.endPlainReads();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(announced);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(set.step(0, 0)[512], before) << "the table changed under a plain reader";
    set.endPlainReads();
    writer.join();
    EXPECT_NE(set.step(0, 0)[512], before);
    EXPECT_TRUE(set.beginPlainReads()); // the rewrite is over
    set.endPlainReads();
}

} // namespace
