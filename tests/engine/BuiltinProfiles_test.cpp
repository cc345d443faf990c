// The built-in harmonic profiles: their amplitudes worked out by hand for a
// few partials of each kind of rule, the shape of the hand-made tables, and a
// profile loaded into a wave object: stored codes, phases, clamping, the
// flattened filter curve and the rendered waveform.
#include "engine/BuiltinProfiles.h"
#include "engine/WaveROMVeltrana_c.h"
#include "engine/WavetableCache.h"
#include "core/ParaSet_c.h"
#include "support/HarmonicSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using Set = WavetableSet_c;

// EXPECT_FLOAT_EQ allows four units in the last place, so the profiles must give amplitudes
// already rounded to six decimals: for profile 1, partial 3, an unrounded -1/9 would miss
// -0.111111 by about fifteen units. The sign counts too, and 0 marks a silent partial.
TEST(BuiltinProfiles, RuleProfilesWorkedOutByHand)
{
    struct Case
    {
        int profile;
        int partial;
        double amplitude;
    };
    const Case cases[] = {
        {0, 1, 1.0},         {0, 2, 0.0},        {1, 3, -0.111111},  {1, 5, 0.04},
        {1, 4, 0.0},         {2, 255, 0.003922}, {2, 256, 0.0},      {3, 253, 0.003953},
        {3, 255, 0.0},       {3, 2, 0.0},        {4, 4, 0.333333},   {4, 251, 0.003984},
        {4, 252, 0.003984},  {4, 253, 0.0},      {4, 6, 0.0},        {5, 9, 0.333333},
        {6, 4, 0.5},         {6, 1, 0.0},        {7, 2, 0.25},       {8, 252, 0.003968},
        {9, 4, 0.5},         {10, 2, 0.833333},  {10, 7, 0.12987},   {10, 253, 0.0},
        {11, 6, 5.0},        {12, 31, 0.032258}, {12, 32, 0.027778}, {12, 40, 0.25},
        {13, 50, 0.555556},  {14, 3, 0.47619},   {14, 5, 0.142857},  {14, 9, 0.158730},
        {14, 2, 0.5},        {15, 4, 0.0625},    {16, 16, 0.03125},  {17, 10, 0.01},
        {18, 3, 0.111111},   {18, 4, 0.25},      {19, 2, 0.125},     {20, 45, 0.000011},
        {20, 101, 0.000001}, {20, 126, 0.0},     {21, 9, 0.111111},  {21, 10, 0.01},
        {22, 4, 0.0625},     {23, 8, 0.125},     {23, 9, 0.0},       {24, 5, 0.0},
        {25, 2, 0.5},        {26, 3, 3.333333},  {26, 10, 1.0},      {26, 11, 0.090909},
        {27, 2, 1.0},        {27, 3, 0.333333},  {28, 9, 0.15873},   {29, 1, 1.0},
        {29, 2, 0.2},        {29, 3, 0.166667},  {29, 6, 0.111111},  {29, 253, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BuiltinProfiles::amplitude(c.profile, c.partial),
                        static_cast<float>(c.amplitude))
            << "profile " << c.profile << " partial " << c.partial;
}

// Goes through the profiles after the rule-made ones and checks that fill and amplitude agree on
// all 256 partials, then that the sounding partials keep to a range of sizes and that the highest
// of them falls between 16 and 32.
TEST(BuiltinProfiles, HandMadeTablesKeepTheirShape)
{
    for (int p = BuiltinProfiles::kRuleProfiles; p < BuiltinProfiles::kCount; ++p)
    {
        std::array<float, BuiltinProfiles::kPartials> a{};
        BuiltinProfiles::fill(p, a);
        int count = 0;
        int highest = 0;
        for (int n = 1; n <= 256; ++n)
        {
            const float x = a[static_cast<size_t>(n - 1)];
            EXPECT_EQ(x, BuiltinProfiles::amplitude(p, n));
            if (x == 0.0f) continue;
            ++count;
            highest = n;
            EXPECT_GE(x, 0.003f) << p;
            EXPECT_LE(x, 28.0f) << p;
        }
        EXPECT_LE(count, 32) << p;
        EXPECT_GE(highest, 16) << p;
        EXPECT_LE(highest, 32) << p;
        const float first = a[0];
        EXPECT_TRUE(first == 0.0f || first == 0.9f || first == 1.0f) << p;
    }
}

// Rows name just the sounding partials. The expected array starts at zero, so a profile with an
// extra partial fails as surely as one with a missing or altered one.
TEST(BuiltinProfiles, ListedHandProfilesHoldPartialByPartial)
{
    struct Row
    {
        int profile;
        std::vector<std::pair<int, float>> partials;
    };
    const Row rows[] = {
        {30, {{1, 1}, {3, 0.74f}, {6, 1}, {8, 0.27f}, {9, 0.11f}, {13, 0.53f}, {18, 0.01f}}},
        {63, {{1, 1}, {5, 0.48f}, {8, 0.49f}, {28, 0.01f}, {31, 0.07f}}},
        {79, {{1, 1}, {15, 0.13f}, {17, 0.26f}, {25, 0.18f}, {26, 0.04f}}},
        {94, {{1, 1}, {11, 0.28f}, {18, 0.45f}}},
        {100,
         {{1, 1},
          {2, 0.72f},
          {3, 0.22f},
          {13, 0.55f},
          {14, 0.41f},
          {15, 0.3f},
          {16, 0.27f},
          {17, 0.22f},
          {18, 0.12f},
          {19, 0.12f},
          {20, 0.07f},
          {21, 0.09f},
          {22, 0.07f},
          {23, 0.04f},
          {24, 0.05f},
          {25, 0.01f}}},
    };
    for (const Row& r : rows)
    {
        std::array<float, BuiltinProfiles::kPartials> expected{};
        for (const auto& [n, x] : r.partials)
            expected[static_cast<size_t>(n - 1)] = x;
        std::array<float, BuiltinProfiles::kPartials> a{};
        BuiltinProfiles::fill(r.profile, a);
        for (int n = 1; n <= 256; ++n)
            ASSERT_EQ(a[static_cast<size_t>(n - 1)], expected[static_cast<size_t>(n - 1)])
                << "profile " << r.profile << " partial " << n;
    }
}

// One cycle (pitch step 0, level 0) of a profile, rendered by the wavetable
// renderer alone: the loaded profiles' sound without the 216 filtered steps
// a wave object renders with it.
std::vector<float> renderedCycle(const LevelArray_c& profile)
{
    // Made on the first call and kept for the whole run, so later calls draw into the same draft;
    // the function therefore returns a copy of the cycle.
    static wavetable::Draft* draft = wavetable::Draft::create().release();
    LevelArray_c flat(Set::kFilterPoints, false);
    for (int i = 0; i < Set::kFilterPoints; ++i)
        flat.setLevel(i, 0.0f);
    wavetable::Inputs inputs;
    const auto scratch = WavetableCache::borrowScratch();
    if (!draft || !scratch || !wavetable::Inputs::make(profile, flat, inputs)) return {};
    draft->render(inputs, 0, 0, *scratch);
    return std::vector<float>(draft->step(0), draft->step(0) + Set::kTableLength);
}

// Profiles loaded into a wave object without tables (the stored arrays), or
// with them (RenderedProfile).
class LoadedProfile : public ::testing::Test
{
protected:
    explicit LoadedProfile(
        WavetableSet_c::Allocation allocation = WavetableSet_c::Allocation::kFailForTest)
        : wave(allocation)
    {
    }
    void SetUp() override
    {
        wave.declareParameters(holder, 1);
        wave.bindOwner(0, nullptr, &editorState);
    }
    // Reads a parameter back through its text form and parses it into an array of the matching
    // shape: 1 is the filter curve, 2 Wave A and 3 Wave B. The tests thereby check what the
    // parameter gives out as text. A text that does not parse is reported but does not end the
    // test.
    LevelArray_c stored(int index)
    {
        LevelArray_c a = index == 1 ? LevelArray_c(Set::kFilterPoints, false)
                                    : LevelArray_c(Set::kWaveEntries, true);
        std::string s;
        wave.getString(0, index, s);
        EXPECT_TRUE(a.setFromString(s));
        return a;
    }
    // The bytes of entry n of a stored wave.
    static std::pair<int, int> code(const LevelArray_c& a, int n)
    {
        // An entry takes two bytes, so entry 3 is at bytes 6 and 7; the cast to uint8_t keeps
        // codes above 127 from turning negative where char is signed.
        const std::string_view b = a.bytes();
        return {static_cast<uint8_t>(b[2 * n]), static_cast<uint8_t>(b[2 * n + 1])};
    }

    WaveROMVeltrana_c wave;
    ParaSet_c* holder = nullptr;
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 1};
};

// For tests that read wave.tables(); those on the plain fixture take their sound from
// renderedCycle instead.
class RenderedProfile : public LoadedProfile
{
protected:
    RenderedProfile() : LoadedProfile(WavetableSet_c::Allocation::kNormal) {}
};

// Profile 0 has one sounding partial, at 0 dB. The silent ones carry the code pair (1, 2), while
// entry 0, which stands for no partial, keeps (1, 1), so the two stay distinguishable in the
// stored data.
TEST_F(RenderedProfile, SineStoresSilentPartialsApartFromTheClearedEntryZero)
{
    wave.loadBuiltinProfile(0, 0);
    const LevelArray_c a = stored(2);
    EXPECT_EQ(a.getLevel(1), 0.0f);
    EXPECT_EQ(code(a, 0), std::make_pair(1, 1)); // cleared, not part of the profile
    for (int n = 2; n <= 256; ++n)
        ASSERT_EQ(code(a, n), std::make_pair(1, 2))
            << n; // an amplitude of 0: -140 dB at the floor code
    const auto spectrum =
        testsupport::harmonicAmplitudes(wave.tables().step(0, 0), Set::kTableLength);
    EXPECT_NEAR(spectrum[1], 1.0, 1e-5);
    EXPECT_LT(spectrum[2], 1e-6);
}

// Builds the expected wave from the rule 1/n^3 rounded to six decimals, with partial 256 silent,
// and compares the text forms, so a difference in any entry the text carries fails the test.
TEST_F(LoadedProfile, SteepProfileFollowsItsRoundedRulePartialByPartial)
{
    wave.loadBuiltinProfile(1, 20);
    const LevelArray_c b = stored(3);
    LevelArray_c expected(Set::kWaveEntries, true);
    for (int n = 1; n <= 256; ++n)
    {
        const double rounded = n <= 255 ? std::round(1e6 / (double(n) * n * n)) / 1e6 : 0.0;
        expected.setAmplitude(n, static_cast<float>(rounded));
    }
    EXPECT_EQ(b.toString(), expected.toString());
    // Six decimals keep 1/n^3 up to n = 125 (n^3 <= 2e6).
    EXPECT_GT(BuiltinProfiles::amplitude(20, 125), 0.0f);
    // 1e6 / 126^3 is 0.4999 and rounds to 0, while 1e6 / 125^3 is 0.512 and rounds to 1, an
    // amplitude of 0.000001.
    EXPECT_EQ(BuiltinProfiles::amplitude(20, 126), 0.0f);
}

// A negative amplitude is stored as its size in dB plus a phase of half a cycle: partial 3, at
// -0.111111 in the profile, becomes about -19.08 dB with phase 0.5. The even partials are silent
// and hold the floor code.
TEST_F(LoadedProfile, TriangleCarriesHalfCyclePhasesAndRendersStraightSlopes)
{
    wave.loadBuiltinProfile(0, 1);
    const LevelArray_c a = stored(2);
    for (int n = 1; n <= 255; n += 2)
    {
        ASSERT_EQ(a.getValue(n), n % 4 == 3 ? 0.5f : 0.0f) << n;
        const double rounded = std::round(1e6 / (double(n) * n)) / 1e6;
        ASSERT_NEAR(a.getLevel(n), 20.0 * std::log10(rounded), 0.004) << n;
        ASSERT_EQ(code(a, n + 1), std::make_pair(1, 2)) << n + 1;
    }
    // One cycle of 2048 samples: the peak a quarter in, halfway down an
    // eighth in, and zero at the half.
    const std::vector<float> cycle = renderedCycle(a);
    // The samples below are divided by this peak, so the checks are of the shape and do not depend
    // on the overall gain.
    const float peak = cycle[512];
    EXPECT_GT(peak, 0.0f);
    EXPECT_NEAR(cycle[256] / peak, 0.5f, 0.02f);
    EXPECT_NEAR(cycle[768] / peak, 0.5f, 0.02f);
    EXPECT_NEAR(cycle[1024] / peak, 0.0f, 0.01f);
    EXPECT_NEAR(cycle[1536] / peak, -1.0f, 0.01f);
    for (const float v : cycle)
        ASSERT_LE(std::fabs(v), peak * 1.001f);
}

TEST_F(LoadedProfile, SquareSawAndEvenProfilesRenderTheirSpectra)
{
    struct Case
    {
        int profile;
        int silentPartial; // at the floor code
        int partial;       // relative to partial 2 (even profiles) or 1
        double ratio;
    };
    const Case cases[] = {
        {2, 256, 5, 1.0 / 5}, {3, 255, 7, 1.0 / 7}, {6, 1, 8, std::sqrt(2.0 / 8)},
        {7, 1, 4, 4.0 / 16},  {8, 1, 6, 2.0 / 6},
    };
    for (const Case& c : cases)
    {
        wave.loadBuiltinProfile(0, c.profile);
        EXPECT_EQ(code(stored(2), c.silentPartial), std::make_pair(1, 2)) << c.profile;
        const std::vector<float> cycle = renderedCycle(stored(2));
        const auto s = testsupport::harmonicAmplitudes(cycle.data(), Set::kTableLength);
        // Profiles 6, 7 and 8 have no partial 1, so partial 2 is the yardstick. For profile 6,
        // partial 8 against partial 2 is sqrt(2 / 8) = 0.5, or -6.02 dB.
        const int reference = c.profile >= 6 ? 2 : 1;
        // Coarse amplitudes render: within one 0.5 dB step.
        EXPECT_NEAR(20 * std::log10(s[c.partial] / s[reference]), 20 * std::log10(c.ratio), 0.6)
            << c.profile;
        if (c.profile >= 6)
        {
            EXPECT_LT(s[1], 1e-3 * s[2]) << c.profile; // float rounding of the sum only
        }
    }
}

// Numbers out of range take the nearest valid one: wave 5 becomes 1 and -1 becomes 0, profile 150
// becomes 100 and -7 becomes 0. Loading a profile also sets the shared filter curve flat, while
// tables already rendered for the other wave stay as they were.
TEST_F(RenderedProfile, NumbersClampAndTheFilterGoesFlat)
{
    wave.loadBuiltinProfile(0, 23); // eight partials of a saw
    wave.loadFilterPreset(3);       // lowpass
    wave.renderTarget(0);
    // This points into the wave's own tables, so the lowpassed cycle is copied next to have
    // something to compare with after the following load.
    const float* highA = wave.tables().step(0, 200);
    const std::vector<float> lowpassedA(highA, highA + Set::kTableLength);

    wave.loadBuiltinProfile(5, 150); // Wave B, profile 100
    EXPECT_NEAR(stored(3).getLevel(2), 20 * std::log10(0.72f), 0.004);
    // Profile 100 ends at partial 25, so 26 must sit at the floor.
    EXPECT_EQ(stored(3).getLevel(26), LevelArray_c::decodeLevel(1, 2));
    for (int i = 0; i <= 240; ++i)
        ASSERT_EQ(stored(1).getLevel(i), 0.0f) << i;
    // Wave A keeps the tables it had, rendered with the old curve.
    EXPECT_EQ(std::vector<float>(highA, highA + Set::kTableLength), lowpassedA);

    wave.loadBuiltinProfile(-1, -7); // Wave A, profile 0
    EXPECT_EQ(stored(2).getLevel(1), 0.0f);
    // The saw loaded first had a sounding partial 3, so the floor level here shows that the sine
    // took its place.
    EXPECT_EQ(stored(2).getLevel(3), LevelArray_c::decodeLevel(1, 2));
}

} // namespace
