// Tables replaced on one thread while another reads them and changes the
// display mix, as the oscillators and a learned Wave Mix controller do on the
// audio thread. Under ThreadSanitizer this shows that publishing a table and
// reading it are race-free; everywhere it shows that no mix request is lost
// and that a replaced table lives until its last reader has ended.
#include "engine/FilterCurveShaper.h"
#include "engine/WavetableSet_c.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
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

TEST(WavetablesThreaded, ReadsAndMixesDuringRenders)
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
                const int slot = set.beginReads();
                const int offset = set.selectMipLevel(increment, upper, lower, step, mask);
                const float* tables[6];
                set.getTablePointers(10.5 + (round % 20), offset, tables);
                float sum = 0.0f;
                for (const float* t : tables)
                    for (int i = 0; i <= mask; i += 7)
                        sum += t[i];
                set.endReads(slot);
                if (!std::isfinite(sum)) nonFinite.fetch_add(1);
                set.updateMix((round % 5) * 0.25f);
                ++round;
                std::this_thread::yield();
            }
        });

    for (int pass = 0; pass < 4; ++pass)
    {
        set.renderTarget(pass % 2, profile(4 + pass, 2.0f), curve);
        set.updateMix(0.5f);
    }
    // A deferred edit: chunks aside, then the whole table.
    set.markChanged(0);
    while (!set.renderPending(curve, profile(9, 1.0f), profile(5, 2.0f), 0.5f).finished)
    {
    }
    set.updateMix(0.5f);
    done.store(true);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);

    // The display holds the mix of the final tables at the latest mix value.
    std::vector<float> shown(set.step(Set::kStoreMix, 0),
                             set.step(Set::kStoreMix, 0) + Set::kStepFloats);
    set.updateMix((set.mixValue() + 1.0f) * 0.5f);
    for (int i = 0; i < Set::kStepFloats; ++i)
        ASSERT_NEAR(shown[i], set.step(Set::kStoreMix, 0)[i], 1e-6) << i;
}

// A reader inside its bracket keeps the table it fetched: the writer swaps
// the new one in and then waits, and the old floats stay where they were
// (a freed table would no longer be there to read) until the reader ends.
TEST(WavetablesThreaded, AReplacedTableLivesUntilItsReaderEnds)
{
    Set set;
    set.bind();
    const LevelArray_c curve = FilterCurveShaper().build(2);
    set.renderTarget(0, profile(3, 7.0f), curve);
    const uint32_t rewrites = set.rewritesDone();

    const int slot = set.beginReads();
    const float* tables[6];
    set.getTablePointers(40.5, 0, tables);
    const std::vector<float> kept(tables[2], tables[2] + Set::kStepFloats);
    std::atomic<bool> published{false};
    std::thread writer(
        [&]
        {
            set.renderTarget(0, profile(11, 5.0f), curve);
            published.store(true);
        });
    // The swap shows in the rewrite count; the writer then waits for us.
    ASSERT_TRUE(testsupport::waitFor([&] { return set.rewritesDone() != rewrites; }));
    EXPECT_FALSE(published.load());
    EXPECT_EQ(std::memcmp(tables[2], kept.data(), sizeof(float) * Set::kStepFloats), 0);
    set.endReads(slot);
    writer.join();
    EXPECT_TRUE(published.load());

    // A new bracket fetches the new table.
    const int again = set.beginReads();
    const float* fresh[6];
    set.getTablePointers(40.5, 0, fresh);
    EXPECT_NE(std::memcmp(fresh[2], kept.data(), sizeof(float) * Set::kStepFloats), 0);
    set.endReads(again);
}

} // namespace
