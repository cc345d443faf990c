/*
 * Checks the shared wave memory directly, adding single harmonics and measuring which zones
 * receive them and how strongly. Fresh sets the rate, which fixes the band limits, and then builds
 * the harmonic tables that the adding needs. The waves start silent, so what a spectrum shows was
 * added by the test itself. Each test uses different wave numbers for its additions, since they
 * accumulate in the shared block.
 */
#include "import/WaveROM3_c.h"

#include "support/HarmonicSpectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using W = WaveROM3_c;
using testsupport::harmonicAmplitudes;

// Harmonics of one stored wave (entry k: k cycles per table).
std::vector<double> spectrumOf(const W& memory, int key, int wave)
{
    return harmonicAmplitudes(memory.sharedWave(key, wave), W::kWaveSamples);
}

// A memory at a rate, its harmonic tables ready and its block fresh (no other
// instance of the program holds it).
struct Fresh
{
    // The tables are built explicitly because addPartial does nothing without them.
    explicit Fresh(float rateHz)
    {
        memory.setSampleRate(rateHz);
        memory.buildPartialTables();
    }
    W memory;
};

TEST(WaveROM3, TheBandLimitOfAZoneRefusesItsFirstHarmonicThatDoesNotFit)
{
    struct Case
    {
        float rateHz;
        int zoneKey, limit;
    };
    // The limit is the first harmonic refused: 239 means that 238 still fits. A limit of 1 leaves
    // the zone without even its fundamental.
    const Case cases[] = {
        {44100.0f, 41, 239}, {44100.0f, 83, 21}, {44100.0f, 113, 3},
        {48000.0f, 41, 261}, {48000.0f, 83, 23}, {48000.0f, 113, 4},
        {22050.0f, 41, 119}, {22050.0f, 83, 10}, {22050.0f, 113, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rateHz << " Hz, zone key " << c.zoneKey);
        Fresh f(c.rateHz);
        EXPECT_EQ(f.memory.bandLimit(c.zoneKey), c.limit);
        // The last harmonic that fits (harmonics from 256 up are never added).
        if (const int fits = std::min(c.limit - 1, 255); fits >= 1)
        {
            // At 48000 Hz and key 41 this adds min(260, 255) = 255. The roll-off leaves only about
            // 0.00015 of it, hence the low threshold. With a limit of 1 there is nothing to add
            // and the branch is skipped.
            f.memory.addPartial(1, fits, 1.0f, false);
            EXPECT_GT(spectrumOf(f.memory, c.zoneKey, 1)[fits], 1e-6);
        }
        // The refused harmonic reaches neither this zone nor any higher one.
        f.memory.addPartial(2, c.limit, 1.0f, false);
        // Starts at the tested zone, because lower zones have higher limits and may rightly
        // receive this harmonic.
        for (int key = c.zoneKey; key <= W::kHighestZoneKey; key += W::kZoneStep)
            EXPECT_LT(spectrumOf(f.memory, key, 2)[c.limit], 1e-9) << key;
    }
}

TEST(WaveROM3, HarmonicTablesAreSinesRolledOffTowardsTheTop)
{
    Fresh f(44100.0f);
    struct Case
    {
        int harmonic;
        double lo, hi;
    };
    // The bounds follow the squared cosine: harmonic 2 is just under 1, harmonic 128 is about
    // 0.506 and harmonic 255 about 0.00015.
    const Case cases[] = {
        {1, 0.9999, 1.0001}, {2, 0.9999, 1.0}, {128, 0.49, 0.52}, {255, 0.0, 1e-3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.harmonic);
        const float* table = f.memory.harmonicTable(c.harmonic);
        ASSERT_NE(table, nullptr);
        const auto s = harmonicAmplitudes(table, W::kWaveSamples);
        EXPECT_GE(s[c.harmonic], c.lo);
        EXPECT_LE(s[c.harmonic], c.hi);
        double others = 0.0;
        for (size_t k = 1; k < s.size(); ++k)
            if (static_cast<int>(k) != c.harmonic) others = std::max(others, s[k]);
        EXPECT_LT(others, 1e-5);
    }
    f.memory.freePartialTables();
    EXPECT_EQ(f.memory.harmonicTable(1), nullptr);
}

TEST(WaveROM3, AddPartialClampsTheWaveAndRefusesHarmonicsOutsideItsTables)
{
    Fresh f(44100.0f);
    // Wave -5 is clamped to 0 and, below, 150 to 100, so the harmonic lands in the first or last
    // wave instead of outside the block.
    f.memory.addPartial(-5, 3, 1.0f, false);
    EXPECT_NEAR(spectrumOf(f.memory, 41, 0)[3], 1.0, 1e-3);
    f.memory.addPartial(150, 4, 0.5f, false);
    EXPECT_NEAR(spectrumOf(f.memory, 41, 100)[4], 0.5, 1e-3);
    // Harmonic 256 has a table but is never added; 0 and 300 have none.
    for (int h : {0, 256, 300})
        f.memory.addPartial(5, h, 1.0f, false);
    for (double a : spectrumOf(f.memory, 41, 5))
        EXPECT_EQ(a, 0.0);
    // Divisors: 1 / 4, and 1e9 for a divisor of 0.
    f.memory.addPartial(6, 1, 4.0f, true);
    EXPECT_NEAR(spectrumOf(f.memory, 41, 6)[1], 0.25, 1e-4);
    f.memory.addPartial(7, 1, 0.0f, true);
    EXPECT_NEAR(spectrumOf(f.memory, 41, 7)[1] / 1e9, 1.0, 1e-3);
    // Decibels: -6.0206 dB is one half.
    f.memory.addPartialDb(8, 2, -6.0206f, false);
    // The factor 0.99996 is the roll-off at harmonic 2.
    EXPECT_NEAR(spectrumOf(f.memory, 41, 8)[2], 0.5 * 0.99996, 1e-3);
}

TEST(WaveROM3, NoHarmonicReachesAWaveWithoutTheTables)
{
    Fresh f(44100.0f);
    f.memory.freePartialTables();
    f.memory.addPartial(0, 1, 1.0f, false);
    for (double a : spectrumOf(f.memory, 41, 0))
        EXPECT_EQ(a, 0.0);
}

TEST(WaveROM3, ZonesAndKeyFrequencies)
{
    struct Case
    {
        int key, zone;
    };
    // The zone is (key - 41) / 3 rounded down and held within 0..24: key 46 gives 1, 47 gives 2,
    // 112 gives 23 and 127 stays at 24.
    const Case cases[] = {{0, 0},  {41, 0},   {43, 0},   {44, 1},  {46, 1},
                          {47, 2}, {112, 23}, {113, 24}, {127, 24}};
    for (const Case& c : cases)
        EXPECT_EQ(W::zoneOfKey(c.key), c.zone) << c.key;
    EXPECT_NEAR(W::keyFrequencyHz(69), 440.0, 1e-9);
    EXPECT_NEAR(W::keyFrequencyHz(57), 220.0, 1e-9);
}

TEST(WaveROM3, TheRateCheckRebuildsNothingForARateThatDoesNotCompare)
{
    W memory;
    memory.setSampleRate(44100.0f);
    EXPECT_EQ(W::builtRate(), 44100.0f);
    // Comparisons with a NaN other than "not equal" are false, so the rate check must be one that
    // a NaN cannot pass. The built rate stays, and the next ordinary rate still rebuilds.
    memory.setSampleRate(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(W::builtRate(), 44100.0f);
    memory.setSampleRate(48000.0f);
    EXPECT_EQ(W::builtRate(), 48000.0f);
}

} // namespace
