// The wavetable sum: every mip level of a batch of pitch steps holds the sum
// of its sounding partials, decimated, each step's peak is the largest
// magnitude it holds, and the AVX path gives the same floats as the SSE2
// baseline.
#include "engine/SharedSineTables.h"
#include "engine/TableSum.h"
#include "engine/WavetableSet_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace tablesum;

// The shifted partials that the plans read from. It is aligned to 64 bytes, as are the output
// steps, for the vector code that works on them.
struct Copy
{
    alignas(64) float v[kCopyFloats];
};

struct Step
{
    alignas(64) float v[kStepFloats];
    // No magnitude can be negative, so a peak of -1 shows that none has been filled in.
    float peak = -1.0f;
};

// Pitch step s sounds partial k unless (k x 7 + s) % skipEvery == 0, so the
// levels get groups of four with every remainder; gains and shifts differ
// per partial.
struct Batch
{
    static constexpr int kSteps = 3;
    explicit Batch(int skipEvery)
    {
        // Shifts each partial by its own amount, so that a partial read from the wrong slot or
        // with another's shift shows up in the sum.
        for (int k = 1; k <= kPartials; ++k)
            shift[k] = (k * 131) % kLength;
        for (int k = 1; k <= kPartials; ++k)
            copyPartial(copy->v, k, SharedSineTables::table(k) + shift[k]);
        for (int s = 0; s < kSteps; ++s)
        {
            Plan& plan = plans[s];
            int added = 0, n = 0;
            // Goes from the level with the fewest partials to the one with the most, and each
            // level appends only what the one before it lacked. Its soundingThrough is thus the
            // length of a prefix of one shared list, and a level is the sum of that prefix.
            for (int j = kLevels - 1; j >= 0; --j)
            {
                const auto& mip = WavetableSet_c::mipLevel(j);
                plan.decimation[j] = mip.decimation;
                plan.offset[j] = mip.offset;
                for (int k = added + 1; k <= mip.partials; ++k)
                {
                    // With skipEvery 5, step 0 leaves out partials 5 and 10, step 1 leaves out 2
                    // and 7, and step 2 leaves out 4 and 9. The steps of a batch therefore have
                    // different lists.
                    if ((k * 7 + s) % skipEvery == 0) continue;
                    partial[s][n] = k;
                    gains[s][n] = 0.01f * float(1 + k % 11) * float(s + 1) / 3.0f;
                    sources[s][n] = partialSlot(copy->v, k);
                    ++n;
                }
                added = mip.partials;
                plan.soundingThrough[j] = n;
            }
            // The plan points into this object's own arrays, so a Batch has to stay where it was
            // built for as long as its plans are used.
            plan.gains = gains[s];
            plan.sources = sources[s];
        }
    }
    std::vector<std::unique_ptr<Step>> run(SumSteps sum) const
    {
        std::vector<std::unique_ptr<Step>> out;
        float* steps[kSteps];
        for (int s = 0; s < kSteps; ++s)
        {
            // make_unique clears the whole step first. Floats that the sum does not write stay 0,
            // which lets the tests scan and compare the full array.
            out.push_back(std::make_unique<Step>());
            steps[s] = out.back()->v;
        }
        float peaks[kSteps];
        sum(steps, plans, kSteps, peaks);
        for (int s = 0; s < kSteps; ++s)
            out[s]->peak = peaks[s];
        return out;
    }
    std::unique_ptr<Copy> copy = std::make_unique<Copy>();
    int shift[kPartials + 1] = {};
    int partial[kSteps][kPartials] = {};
    float gains[kSteps][kPartials] = {};
    const float* sources[kSteps][kPartials] = {};
    Plan plans[kSteps] = {};
};

class TableSum : public ::testing::TestWithParam<int>
{
protected:
    // Batch reads the shared tables in its constructor, so it may only be built inside a test
    // body, between this call and the release.
    void SetUp() override { ASSERT_TRUE(SharedSineTables::acquire()); }
    void TearDown() override { SharedSineTables::release(); }
};

TEST_P(TableSum, EveryLevelHoldsItsSoundingPartialsDecimated)
{
    const Batch batch(GetParam());
    const auto out = batch.run(&sumStepsSse2);
    for (int s = 0; s < Batch::kSteps; ++s)
        for (int j = 0; j < kLevels; ++j)
        {
            const auto& mip = WavetableSet_c::mipLevel(j);
            double worst = 0.0;
            for (int i = 0; i < mip.length; ++i)
            {
                // Sample i of a decimated level stands at position i x decimation of the full
                // cycle. The shift is added there and wrapped at kLength.
                const int n = i * mip.decimation;
                // The reference is added up in double, directly from the tables, so the 1e-5
                // allows for the float rounding of the code under test.
                double expected = 0.0;
                for (int p = 0; p < batch.plans[s].soundingThrough[j]; ++p)
                {
                    const int k = batch.partial[s][p];
                    expected += batch.gains[s][p] *
                                SharedSineTables::table(k)[(n + batch.shift[k]) % kLength];
                }
                worst = std::max(worst, std::fabs(out[s]->v[mip.offset + i] - expected));
            }
            EXPECT_LT(worst, 1e-5) << "step " << s << " level " << j;
        }
    for (int s = 0; s < Batch::kSteps; ++s)
    {
        float loudest = 0.0f;
        for (float v : out[s]->v)
            loudest = std::max(loudest, std::fabs(v));
        // The peak must be exactly one of the stored magnitudes, over all levels together, so no
        // tolerance is given.
        EXPECT_EQ(out[s]->peak, loudest) << "step " << s;
    }
}

TEST_P(TableSum, WidePathGivesTheBaselineFloats)
{
    // A CPU without AVX would stop at the first such instruction, so the test has to ask first.
    if (!cpuHasAvx()) GTEST_SKIP() << "no AVX on this CPU";
    const Batch batch(GetParam());
    const auto base = batch.run(&sumStepsSse2);
    const auto wide = batch.run(&sumStepsAvx);
    for (int s = 0; s < Batch::kSteps; ++s)
    {
        // Comparing bytes is stricter than comparing values: even 0.0 and -0.0 differ. Both paths
        // must therefore round alike, which ties them to the same order of additions.
        EXPECT_EQ(std::memcmp(base[s]->v, wide[s]->v, sizeof(Step::v)), 0) << "step " << s;
        EXPECT_EQ(base[s]->peak, wide[s]->peak) << "step " << s;
    }
}

// Skip patterns: every partial sounds; every fifth, third or second is silent.
INSTANTIATE_TEST_SUITE_P(SkipPatterns, TableSum, ::testing::Values(1000, 5, 3, 2));

} // namespace
