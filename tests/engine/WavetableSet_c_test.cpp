// Wavetable rendering measured by DFT: pure tones, band limits per mip level,
// filter weighting per pitch step, phase shifts, normalisation, the display
// mix, mip-level selection, table pointers, the deferred render, and tables
// shared between wave objects.
#include "engine/FilterCurveShaper.h"
#include "engine/SharedSineTables.h"
#include "engine/WavetableCache.h"
#include "engine/WavetableSet_c.h"

#include "support/HarmonicSpectrum.h"
#include "core/Parameter_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using Set = WavetableSet_c;

std::vector<double> spectrum(const float* table, int n)
{
    return testsupport::harmonicAmplitudes(table, n);
}

double peakOf(const float* t, int n)
{
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(double(t[i])));
    return peak;
}

LevelArray_c sineProfile(int partial = 1)
{
    LevelArray_c p(Set::kWaveEntries, true);
    p.setLevel(partial, 0.0f);
    return p;
}

LevelArray_c fullProfile()
{
    LevelArray_c p(Set::kWaveEntries, true);
    for (int k = 1; k <= Set::kPartials; ++k)
    {
        p.setLevel(k, 0.0f);
        p.setValue(k, float((k * 37) % 250) / 250.0f);
    }
    return p;
}

LevelArray_c flatCurve()
{
    return FilterCurveShaper().build(0);
}

// A curve at one level everywhere but one point.
LevelArray_c curveWithPoint(int point, float pointDb, float restDb)
{
    LevelArray_c c(Set::kFilterPoints, false);
    for (int i = 0; i < Set::kFilterPoints; ++i)
        c.setLevel(i, i == point ? pointDb : restDb);
    return c;
}

class Wavetables : public ::testing::Test
{
protected:
    void SetUp() override { set.bind(); }
    const float* level(int store, int step, int j)
    {
        return set.step(store, step) + Set::mipLevel(j).offset;
    }
    // Steps first..last summed as a render sums them, before normalising.
    void renderRaw(int first, int last, const LevelArray_c& profile, const LevelArray_c& curve)
    {
        wavetable::Inputs in;
        ASSERT_TRUE(wavetable::Inputs::make(profile, curve, in));
        if (!draft) draft = wavetable::Draft::create();
        ASSERT_TRUE(draft);
        const auto scratch = WavetableCache::borrowScratch();
        ASSERT_TRUE(scratch);
        draft->render(in, first, last, *scratch);
    }
    const float* rawLevel(int step, int j) const
    {
        return draft->step(step) + Set::mipLevel(j).offset;
    }
    Set set;
    std::unique_ptr<wavetable::Draft> draft;
};

TEST_F(Wavetables, SineProfileIsAPureSineOfPeakOneAtEveryLevel)
{
    ASSERT_TRUE(set.isReady());
    set.renderTarget(0, sineProfile(), flatCurve());
    for (int j = 0; j < Set::kMipLevels; ++j)
    {
        const int n = Set::mipLevel(j).length;
        const float* t = level(0, 0, j);
        EXPECT_NEAR(peakOf(t, n), 1.0, 1e-6) << j;
        const auto a = spectrum(t, n);
        EXPECT_NEAR(a[1], 1.0, 1e-5) << j;
        for (int k = 0; k <= n / 2; ++k)
            EXPECT_LT(k == 1 ? 0.0 : a[k], 1e-6) << "level " << j << " bin " << k;
    }
}

TEST_F(Wavetables, EveryLevelHoldsOnlyItsPartials)
{
    const LevelArray_c profile = fullProfile();
    const LevelArray_c curve = FilterCurveShaper().build(2); // a lowpass, to vary the spectra
    for (int p : {0, 1, 96, 150, 216})
    {
        renderRaw(p, p, profile, curve);
        for (int j = 0; j < Set::kMipLevels; ++j)
        {
            const Set::MipLevel& m = Set::mipLevel(j);
            const auto a = spectrum(rawLevel(p, j), m.length);
            const double strongest = *std::max_element(a.begin(), a.end());
            ASSERT_GT(strongest, 0.0);
            for (int k = m.partials + 1; k <= m.length / 2; ++k)
                ASSERT_LT(20.0 * std::log10(a[k] / strongest + 1e-30), -120.0)
                    << "step " << p << " level " << j << " partial " << k;
            if (p == 0) // unfiltered: every partial up to N(j) is there
            {
                for (int k = 1; k <= m.partials; ++k)
                    ASSERT_GT(a[k], 0.5 * strongest) << "level " << j << " partial " << k;
            }
        }
    }
}

TEST_F(Wavetables, AProfileAllAtTheFloorRendersAFullBuzz)
{
    // Normalising lifts every entry to 0 dB, so all 256 partials sound alike.
    renderRaw(0, 0, LevelArray_c(Set::kWaveEntries, true), flatCurve());
    const auto a = spectrum(rawLevel(0, 0), Set::kTableLength);
    for (int k = 1; k <= Set::kPartials; ++k)
        ASSERT_NEAR(a[k] / a[1], 1.0, 1e-4) << k;
}

TEST_F(Wavetables, PartialThreeBlendsItsTwoFilterPoints)
{
    LevelArray_c profile(Set::kWaveEntries, true);
    profile.setLevel(2, 0.0f);
    profile.setLevel(3, 0.0f);
    // At step 100 partial 2 (s = 12, w = 1) reads point 76 alone; partial 3
    // (s = 20) reads point 83 with weight 1 - w and point 84 with w.
    EXPECT_EQ(set.partialSemitone(3), 20);
    EXPECT_NEAR(set.partialWeight(3), 0.0201, 1e-4);
    EXPECT_EQ(set.partialWeight(2), 1.0f);
    struct Case
    {
        int silencedPoint;
        double share;
    };
    for (const Case c : {Case{84, 0.98}, Case{83, 0.02}, Case{76, -1.0}})
    {
        renderRaw(100, 100, profile, curveWithPoint(c.silencedPoint, -97.0f, 0.0f));
        const auto a = spectrum(rawLevel(100, 0), Set::kTableLength);
        if (c.share < 0)
        {
            EXPECT_LT(a[2], 1e-7); // partial 2 takes its gain from one point only
            EXPECT_GT(a[3], 1e-3);
        }
        else
            EXPECT_NEAR(a[3] / a[2], c.share, 0.002) << c.silencedPoint;
    }
}

TEST_F(Wavetables, LowestAndHighestStepsReadTheCurveEnds)
{
    const LevelArray_c profile = fullProfile();
    // Step 1: point 61 silenced touches only partials 242..256, by 1 - w.
    renderRaw(1, 1, profile, curveWithPoint(61, -97.0f, 0.0f));
    auto a = spectrum(rawLevel(1, 0), Set::kTableLength);
    for (int k = 1; k <= Set::kPartials; ++k)
    {
        const double expected = k <= 241 ? 1.0 : 1.0 - set.partialWeight(k);
        ASSERT_NEAR(a[k] / a[1], expected, 1e-4) << k;
    }
    // Step 1 with point 60 loud and the rest silent: all partials still sound.
    renderRaw(1, 1, profile, curveWithPoint(60, 0.0f, -97.0f));
    a = spectrum(rawLevel(1, 0), Set::kTableLength);
    for (int k = 1; k <= 241; ++k)
        ASSERT_NEAR(a[k] / a[1], 1.0, 1e-4) << k;
    // Step 216: every partial reads point 180 alone.
    renderRaw(216, 216, profile, curveWithPoint(180, 0.0f, -97.0f));
    a = spectrum(rawLevel(216, 0), Set::kTableLength);
    for (int k = 1; k <= Set::kPartials; ++k)
        ASSERT_NEAR(a[k] / a[1], 1.0, 1e-4) << k;
    renderRaw(216, 216, profile, curveWithPoint(180, -97.0f, 0.0f));
    EXPECT_EQ(peakOf(rawLevel(216, 0), Set::kTableLength), 0.0);
}

TEST_F(Wavetables, PhaseIsAWholeSampleShift)
{
    LevelArray_c shifted = sineProfile(4);
    shifted.setValue(4, 0.5f);
    set.renderTarget(0, sineProfile(4), flatCurve());
    set.renderTarget(1, shifted, flatCurve());
    const float* plain = set.step(0, 0);
    const float* moved = set.step(1, 0);
    for (int n = 0; n < Set::kTableLength; ++n)
        ASSERT_EQ(moved[n], plain[(n + 256) % Set::kTableLength]) << n;
}

TEST_F(Wavetables, FilteredStepsShareOneGain)
{
    set.renderTarget(0, sineProfile(), FilterCurveShaper().build(2)); // lowpass 12 dB/oct
    EXPECT_NEAR(peakOf(set.step(0, 0), Set::kStepFloats), 1.0, 1e-6);
    // The fundamental at step p sits on curve point p - 36: 0 dB far below
    // the corner, -72 dB at point 180.
    const double low = peakOf(set.step(0, 1), Set::kStepFloats);
    const double high = peakOf(set.step(0, 216), Set::kStepFloats);
    EXPECT_NEAR(low, 1.0, 1e-6);
    EXPECT_NEAR(20.0 * std::log10(high / low), -72.0, 0.6);
}

// Steps whose partials meet the same filter gains repeat one another; the
// one step whose fundamental sits on a lowered point keeps its own gain, and
// the step after it goes back to the run before it.
TEST_F(Wavetables, OneLoweredPointMarksOnlyItsStep)
{
    // The fundamental of step p sits on curve point p - 36: step 136 on point 100.
    set.renderTarget(0, sineProfile(), curveWithPoint(100, -30.0f, 0.0f));
    const double before = peakOf(set.step(0, 135), Set::kStepFloats);
    EXPECT_NEAR(20.0 * std::log10(peakOf(set.step(0, 136), Set::kStepFloats) / before), -30.0, 0.3);
    for (int p : {1, 50, 134, 137, 180, 216})
        EXPECT_EQ(std::memcmp(set.step(0, p), set.step(0, 135), sizeof(float) * Set::kStepFloats),
                  0)
            << "step " << p;
}

// A deferred re-render sums its chunks aside: the voices keep the old table
// until the finish, which then publishes what a whole render gives.
TEST_F(Wavetables, ADeferredRenderPublishesOnlyTheFinishedTable)
{
    set.renderTarget(0, sineProfile(), flatCurve());
    const Wavetable* before = set.table(0);
    const std::vector<float> quiet(set.step(0, 155), set.step(0, 155) + Set::kStepFloats);
    const uint32_t rewrites = set.rewritesDone();
    set.markChanged(0);
    for (;;)
    {
        const auto s = set.renderPending(flatCurve(), fullProfile(), sineProfile(), 0.5f);
        if (s.finished) break;
        ASSERT_EQ(s.target, 0);
        ASSERT_EQ(set.table(0), before);
        ASSERT_EQ(set.rewritesDone(), rewrites);
        ASSERT_EQ(std::memcmp(set.step(0, 155), quiet.data(), sizeof(float) * Set::kStepFloats), 0);
    }
    EXPECT_GT(set.rewritesDone(), rewrites);
    Set fresh;
    fresh.bind();
    fresh.renderTarget(0, fullProfile(), flatCurve());
    double loudest = 0.0;
    for (int p = 0; p < Set::kPitchSteps; ++p)
    {
        ASSERT_EQ(std::memcmp(set.step(0, p), fresh.step(0, p), sizeof(float) * Set::kStepFloats),
                  0)
            << p;
        if (p > 0) loudest = std::max(loudest, peakOf(set.step(0, p), Set::kStepFloats));
    }
    EXPECT_NEAR(loudest, 1.0, 1e-6);
}

// Wave objects whose profile and filter come to the same inputs play one
// table, stored as its distinct steps, until the last of them lets it go.
TEST(SharedWavetables, OneTablePerInputsWhileAnyUserLives)
{
    // The sine's table is held from here on, whether or not a set that
    // another test keeps bound plays it already: the counts below are exact.
    Set keeper;
    keeper.bind();
    keeper.renderTarget(0, sineProfile(), flatCurve());
    const int before = WavetableCache::tables();
    {
        Set a, b;
        a.bind();
        b.bind();
        a.renderTarget(0, sineProfile(), flatCurve());
        a.renderTarget(1, sineProfile(), flatCurve());
        b.renderTarget(1, sineProfile(), flatCurve());
        EXPECT_EQ(a.table(0), a.table(1));
        EXPECT_EQ(a.table(0), b.table(1));
        EXPECT_EQ(a.table(0), keeper.table(0));
        EXPECT_EQ(WavetableCache::tables(), before);
        // A sine under a flat curve: step 0 and one run for steps 1..216.
        EXPECT_EQ(a.table(0)->distinctSteps(), 2);
        EXPECT_EQ(a.step(0, 1), a.step(0, 216));

        // New inputs: one table more, for as long as they have a user.
        b.renderTarget(0, fullProfile(), FilterCurveShaper().build(2));
        EXPECT_NE(b.table(0), a.table(0));
        EXPECT_EQ(WavetableCache::tables(), before + 1);
        b.renderTarget(0, sineProfile(), flatCurve());
        EXPECT_EQ(b.table(0), a.table(0));
        EXPECT_EQ(WavetableCache::tables(), before); // the lowpass table had no user left
    }
    EXPECT_EQ(WavetableCache::tables(), before);
}

TEST_F(Wavetables, DisplayMixIsNormalisedBlend)
{
    set.renderTarget(0, sineProfile(1), flatCurve());
    set.renderTarget(1, sineProfile(2), flatCurve());
    set.updateMix(0.25f);
    EXPECT_FLOAT_EQ(set.mixValue(), -0.5f);
    const float* display = set.step(Set::kStoreMix, 0);
    const auto a = spectrum(display, Set::kTableLength);
    EXPECT_NEAR(a[1] / a[2], 3.0, 1e-4);
    EXPECT_NEAR(peakOf(display, Set::kStepFloats), 1.0, 1e-6);
    set.updateMix(1.0f);
    const auto b = spectrum(display, Set::kTableLength);
    EXPECT_LT(b[1], 1e-6);
    EXPECT_NEAR(b[2], 1.0, 1e-5);
}

// Held voices keep what they worked out from the mix for as long as the
// count of parameter writes stays: every new mix value moves it.
TEST_F(Wavetables, EveryMixValueCountsAsAParameterWrite)
{
    uint32_t count = Parameter_c::writeCount();
    set.setMixValue(0.75f);
    EXPECT_NE(Parameter_c::writeCount(), count);
    count = Parameter_c::writeCount();
    set.updateMix(0.25f);
    EXPECT_NE(Parameter_c::writeCount(), count);
    EXPECT_FLOAT_EQ(set.mixValue(), -0.5f);
}

TEST_F(Wavetables, MipLevelSelection)
{
    double inc, upper, lower, step;
    int mask;
    struct Case
    {
        double increment;
        double after;
        int level;
    };
    const double t0 = Set::mipLevel(0).upperBound;
    for (const Case c :
         {Case{600.0, 600.0, 20}, Case{3000.0, 750.0, 20}, Case{t0, t0, 1}, Case{-5.0, 0.0, 0},
          Case{1.0, 1.0, 0}, Case{4.0, 4.0, 4}, Case{INFINITY, 1024.0, 20}})
    {
        inc = c.increment;
        const int offset = set.selectMipLevel(inc, upper, lower, step, mask);
        const Set::MipLevel& m = Set::mipLevel(c.level);
        EXPECT_EQ(inc, c.after) << c.increment;
        EXPECT_EQ(offset, m.offset) << c.increment;
        EXPECT_EQ(upper, m.upperBound);
        EXPECT_EQ(lower, c.level ? Set::mipLevel(c.level - 1).upperBound : 0.0);
        EXPECT_EQ(step, 1.0 / m.decimation);
        EXPECT_EQ(mask, m.length - 1);
    }
    EXPECT_NEAR(Set::mipLevel(0).upperBound, 1.9802, 1e-4);
    EXPECT_NEAR(Set::mipLevel(20).upperBound, 506.9307, 1e-4);
    EXPECT_EQ(Set::mipLevel(20).offset + Set::mipLevel(20).length, Set::kStepFloats);
}

TEST_F(Wavetables, TablePointersFollowThePitchPosition)
{
    double inc = 30.0, upper, lower, step;
    int mask;
    const int offset = set.selectMipLevel(inc, upper, lower, step, mask);
    const float* out[6];
    struct Case
    {
        double position;
        int b, c;
    };
    for (const Case k :
         {Case{0.4, 1, 1}, Case{216.7, 216, 216}, Case{17.2, 17, 18}, Case{-3.0, 1, 1}})
    {
        EXPECT_EQ(set.getTablePointers(k.position, out), offset);
        const float* expected[6] = {set.step(0, 0),   set.step(1, 0),   set.step(0, k.b),
                                    set.step(0, k.c), set.step(1, k.b), set.step(1, k.c)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], expected[i] + offset) << k.position << " " << i;
    }
}

// Where the pointer to pitch step c is step b's, both steps hold the same
// floats; checked after whole renders, through every chunk of a deferred
// one, and on both waves, one of which is not rendered again.
TEST_F(Wavetables, AStepHandedOutAsTheOneBelowHoldsTheSameFloats)
{
    auto check = [&](const char* when, int& shared, int& distinct)
    {
        shared = distinct = 0;
        const float* out[6];
        for (int p = 1; p < Set::kPitchSteps - 1; ++p)
        {
            set.getTablePointers(p + 0.5, 0, out);
            for (int wave = 0; wave < 2; ++wave)
            {
                const float* b = out[2 + 2 * wave];
                const float* c = out[3 + 2 * wave];
                ASSERT_EQ(b, set.step(wave, p)) << when;
                if (c == b)
                {
                    ++shared;
                    ASSERT_EQ(std::memcmp(set.step(wave, p), set.step(wave, p + 1),
                                          sizeof(float) * Set::kStepFloats),
                              0)
                        << when << " wave " << wave << " step " << p;
                }
                else
                {
                    ASSERT_EQ(c, set.step(wave, p + 1)) << when;
                    ++distinct;
                }
            }
        }
    };
    int shared = 0, distinct = 0;
    uint32_t rewrites = set.rewritesDone();
    auto rewritten = [&]
    {
        EXPECT_GT(set.rewritesDone(), rewrites);
        rewrites = set.rewritesDone();
    };
    set.renderTarget(0, fullProfile(), flatCurve());
    set.renderTarget(1, fullProfile(), flatCurve());
    rewritten();
    check("flat", shared, distinct);
    EXPECT_GT(shared, 0);

    const LevelArray_c lowpass = FilterCurveShaper().build(2);
    set.renderTarget(0, fullProfile(), lowpass);
    rewritten();
    check("lowpass on wave A", shared, distinct);
    EXPECT_GT(distinct, 0);

    set.markChanged(Set::kTargetFilter);
    const LevelArray_c curve = FilterCurveShaper().build(3);
    for (;;)
    {
        const auto s = set.renderPending(curve, fullProfile(), fullProfile(), 0.5f);
        if (s.target == -2) break;
        if (s.finished) rewritten();
        check("deferred", shared, distinct);
    }
}

TEST(WavetablesWithoutStores, StayQuietAndHandOutNothing)
{
    Set set(Set::Allocation::kFailForTest);
    set.bind();
    EXPECT_FALSE(set.isReady());
    double inc = 10.0, upper = -1.0, lower = -1.0, step = -1.0;
    int mask = -1;
    EXPECT_EQ(set.selectMipLevel(inc, upper, lower, step, mask), 0);
    EXPECT_EQ(upper, -1.0);
    EXPECT_EQ(mask, -1);
    const float* out[6];
    set.getTablePointers(10.0, out);
    for (const float* p : out)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(set.step(0, 0), nullptr);
    set.renderTarget(0, sineProfile(), flatCurve());
    set.updateMix(0.5f);
    set.markChanged(0);
    EXPECT_FALSE(set.renderPending(flatCurve(), sineProfile(), sineProfile(), 0.5f).finished);
}

TEST(SharedSineTables, OneSetWhileAnyHolderLives)
{
    const int before = SharedSineTables::holders();
    {
        Set a;
        Set b;
        EXPECT_EQ(SharedSineTables::holders(), before + 2);
        EXPECT_NE(SharedSineTables::table(256), nullptr);
        EXPECT_EQ(SharedSineTables::table(257), nullptr);
    }
    EXPECT_EQ(SharedSineTables::holders(), before);
    if (before == 0)
    {
        EXPECT_EQ(SharedSineTables::table(1), nullptr);
    }
}

TEST_F(Wavetables, EditsDuringADeferredRenderEndInOneFinish)
{
    LevelArray_c first(Set::kWaveEntries, true), second(Set::kWaveEntries, true);
    for (int k = 1; k <= 12; ++k)
    {
        first.setLevel(k, -2.0f * k);
        second.setLevel(k, -3.0f * (13 - k));
        second.setValue(k, 0.07f * k);
    }
    const LevelArray_c curve = FilterCurveShaper().build(3);
    const LevelArray_c other = sineProfile();

    set.markChanged(0);
    for (int i = 0; i < 2; ++i)
    {
        const auto s = set.renderPending(curve, first, other, 0.5f);
        EXPECT_EQ(s.target, 0);
        EXPECT_FALSE(s.finished);
    }
    set.markChanged(0); // the profile is edited while half rendered
    int finishes = 0, steps = 0;
    for (;;)
    {
        const auto s = set.renderPending(curve, second, other, 0.5f);
        if (s.target == -2) break;
        finishes += s.finished;
        ++steps;
    }
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(steps, Set::kChunks + 1);

    Set fresh;
    fresh.bind();
    fresh.renderTarget(0, second, curve);
    for (int p = 0; p < Set::kPitchSteps; ++p)
        ASSERT_TRUE(std::equal(set.step(0, p), set.step(0, p) + Set::kStepFloats, fresh.step(0, p)))
            << p;
}

TEST_F(Wavetables, PendingTargetsGoFilterFirst)
{
    set.markChanged(1);
    set.markChanged(-1);
    EXPECT_EQ(set.renderPending(flatCurve(), sineProfile(), sineProfile(), 0.5f).target, -1);
    EXPECT_EQ(set.renderPending(flatCurve(), sineProfile(), sineProfile(), 0.5f).target, -1);
    set.clearPending();
    EXPECT_EQ(set.renderPending(flatCurve(), sineProfile(), sineProfile(), 0.5f).target, -2);
}

} // namespace
