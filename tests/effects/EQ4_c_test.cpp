// The master equaliser measured with sines and noise on the mix bus it works
// on in place: which settings leave the bus untouched, the bands and both
// cuts, frozen stages, the activation rate, storing versus adding, channel
// independence and suspend.
#include "effects/EQ4R_c.h"

#include "BusRig.h"
#include "SineGain.h"
#include "core/Parameter_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using effecttest::BusRig;

// Drives one equaliser through a bus rig whose buses hold 64 frames, so a single sub-block may not
// exceed 64. Filter state carries over from one run to the next; a test that needs a start from
// rest builds a new object or suspends the equaliser.
template <class Eq = EQ4R_c> class Equaliser
{
public:
    explicit Equaliser(float rateHz = 44100.0f, bool inPlace = true) : rig(64, 64, inPlace)
    {
        ParaSet_c* holder = nullptr;
        eq.declareParameters(holder, 1);
        eq.setSampleRate(rateHz);
        rig.bind(eq);
    }
    // Sets a parameter's integer value as the host's change does.
    void set(int index, int value)
    {
        // The value is stored before the notification goes out, so whatever the notification makes
        // the equaliser recompute already sees the new value.
        eq.setInt(0, index, value);
        eq.notify(PartGroup_c::kNotifyListenedChange, 0, index);
    }
    // One sub-block; left and right outputs appended when given.
    void run(const float* left, const float* right, int n, std::vector<float>* outL,
             std::vector<float>* outR = nullptr)
    {
        rig.begin(n, n, left, right);
        eq.renderEffect(n);
        if (outL) outL->insert(outL->end(), rig.output(0), rig.output(0) + n);
        if (outR) outR->insert(outR->end(), rig.output(1), rig.output(1) + n);
    }
    // Feeds x to both channels and returns the left one. The signal is cut into sub-blocks of 64
    // with a shorter last one: 100 samples run as 64 and then 36.
    std::vector<float> run(const std::vector<float>& x)
    {
        std::vector<float> out;
        for (size_t i = 0; i < x.size(); i += 64)
        {
            const int n = static_cast<int>(std::min<size_t>(64, x.size() - i));
            run(x.data() + i, x.data() + i, n, &out);
        }
        return out;
    }
    // The sine goes into both channels and the left output is measured. The rate comes from the
    // equaliser itself, so the measurement follows whatever rate the constructor was given.
    double gainDb(double hz)
    {
        return effecttest::sineGainDb(
            [&](const float* in, float* out, int n)
            {
                rig.begin(n, n, in, in);
                eq.renderEffect(n);
                std::copy(rig.output(0), rig.output(0) + n, out);
            },
            hz, eq.getSampleRate());
    }
    // Declared before the rig, so the equaliser is constructed first and destroyed last: the rig
    // bound to it never outlives it.
    Eq eq;
    BusRig rig;
};

// The fixed seed makes every call return the same sequence, so separately built equalisers can be
// compared on identical input.
std::vector<float> noise(size_t n, unsigned seed = 3)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(-0.9f, 0.9f);
    std::vector<float> x(n);
    for (float& s : x)
        s = level(random);
    return x;
}

TEST(MasterEqualiser, NeutralSettingsLeaveTheMixBusBitIdentical)
{
    const std::vector<float> x = noise(4096);
    struct Case
    {
        const char* what;
        int index;
        int value;
    };
    for (const Case c :
         {Case{"defaults", EQ4_c::kVersion, 200}, Case{"Freq Hi 22049", EQ4_c::kFreqHi, 22049},
          Case{"Freq Hi 22050", EQ4_c::kFreqHi, 22050}, Case{"Freq Lo 0", EQ4_c::kFreqLo, 0},
          Case{"Gain 0.0", EQ4_c::kGain1, 0}})
    {
        Equaliser<> e;
        e.set(EQ4_c::kFreqLo, 300); // runs first, then the case's setting turns it off again
        e.set(EQ4_c::kFreqLo, 0);
        // Nothing is rendered between these settings, so the comparison below sees only the state
        // they end in.
        e.set(c.index, c.value);
        EXPECT_EQ(e.run(x), x) << c.what;
    }
    // Just below the top the high cut runs, transparent within 1e-6.
    Equaliser<> e;
    e.set(EQ4_c::kFreqHi, 22048);
    const std::vector<float> y = e.run(x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-6f) << i;
}

// A constant is 0 Hz, which a low cut must remove in time. The first sample still passes almost
// whole, and three seconds later little is left; with the cut bypassed the last sample would still
// be 0.5.
TEST(MasterEqualiser, LowCutStartsAtOneHertz)
{
    Equaliser<> e;
    e.set(EQ4_c::kFreqLo, 1);
    const std::vector<float> y = e.run(std::vector<float>(3 * 44100, 0.5f));
    EXPECT_GT(y.front(), 0.49f);
    EXPECT_LT(std::fabs(y.back()), 0.05f);
}

TEST(MasterEqualiser, BandsAndCutsShapeTheResponse)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> settings;
        float rateHz;
        double hz;
        double db;
    };
    // Gains are set in tenths of a decibel: 120 is expected to measure 12.0 dB at the band's
    // centre.
    const std::vector<std::pair<int, int>> band1 = {
        {EQ4_c::kFreq1, 1000}, {EQ4_c::kGain1, 120}, {EQ4_c::kQ1, 100}};
    const std::vector<std::pair<int, int>> band2 = {
        {EQ4_c::kFreq2, 1000}, {EQ4_c::kGain2, 120}, {EQ4_c::kQ2, 100}};
    // The set frequency is not a -3 dB corner. With kStagesLo at 4 the whole cut measures -4.03 dB
    // at 100 Hz, about 1 dB per stage, and -4.66 dB at 48000 Hz, so the expected figures hold only
    // for the rate beside them.
    const std::vector<std::pair<int, int>> lowCut = {{EQ4_c::kFreqLo, 100}, {EQ4_c::kStagesLo, 4}};
    const std::vector<std::pair<int, int>> highCut = {{EQ4_c::kFreqHi, 5000},
                                                      {EQ4_c::kStagesHi, 2}};
    const Case cases[] = {
        {"band 1", band1, 44100.0f, 1000.0, 12.0},
        {"band 1", band1, 48000.0f, 1000.0, 12.0},
        {"band 1", band1, 44100.0f, 100.0, 0.16},
        {"band 1", band1, 44100.0f, 10000.0, 0.11},
        {"band 2", band2, 44100.0f, 1000.0, 12.0},
        {"low cut", lowCut, 44100.0f, 100.0, -4.03},
        {"low cut", lowCut, 44100.0f, 1000.0, -0.17},
        {"low cut", lowCut, 48000.0f, 100.0, -4.66},
        {"high cut", highCut, 44100.0f, 1000.0, -0.90},
        {"high cut", highCut, 44100.0f, 5000.0, -11.14},
        {"high cut", highCut, 44100.0f, 10000.0, -20.13},
    };
    for (const Case& c : cases)
    {
        // A new equaliser for each case keeps settings and filter state from leaking into the
        // next.
        Equaliser<> e(c.rateHz);
        for (const auto& [index, value] : c.settings)
            e.set(index, value);
        EXPECT_NEAR(e.gainDb(c.hz), c.db, 0.05)
            << c.what << " at " << c.hz << " Hz, rate " << c.rateHz;
    }
}

// Thirty sub-blocks of 64 make 1920 samples. The gain goes to 0 at block 10, sample 640, and
// returns at block 20, sample 1280. The band must then continue from its state at sample 639,
// neither cleared nor advanced by the samples in between.
TEST(MasterEqualiser, ABandSwitchedOffAndOnResumesFromItsFrozenState)
{
    const std::vector<float> x = noise(3 * 640);
    Equaliser<> e;
    e.set(EQ4_c::kFreq1, 300);
    e.set(EQ4_c::kGain1, 150);
    std::vector<float> y;
    for (int block = 0; block < 30; ++block)
    {
        if (block == 10) e.set(EQ4_c::kGain1, 0);
        if (block == 20) e.set(EQ4_c::kGain1, 150);
        e.run(x.data() + 64 * block, x.data() + 64 * block, 64, &y);
    }
    // The band alone, fed only the samples it saw while it was on.
    auto scaled = [&](int index) { return e.eq.getParam(0, index)->getScaled(); };
    // The parameters are read after the loop, when the gain is back at 150; the design therefore
    // matches both stretches in which the band ran.
    const PeakingBand band = designPeakingBand(scaled(EQ4_c::kFreq1), scaled(EQ4_c::kGain1),
                                               scaled(EQ4_c::kQ1), 1.0f / 44100.0f);
    PeakingBandState state;
    for (int i = 0; i < 3 * 640; ++i)
    {
        if (i >= 640 && i < 1280)
        {
            ASSERT_EQ(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)]) << i;
            // Skipping the reference filter here is what freezes its state.
            continue;
        }
        ASSERT_EQ(y[static_cast<size_t>(i)], runPeakingBand(band, state, x[static_cast<size_t>(i)]))
            << i;
    }
}

TEST(MasterEqualiser, ActiveOnlyAbove22000Hz)
{
    const std::vector<float> x = noise(1024);
    // The same gain that is exactly transparent at 22000 Hz gives its full 12 dB at 22050 Hz, so
    // the limit lies between these two rates.
    Equaliser<> slow(22000.0f);
    slow.set(EQ4_c::kGain1, 120);
    EXPECT_EQ(slow.run(x), x);
    Equaliser<> fast(22050.0f);
    fast.set(EQ4_c::kFreq1, 1000);
    fast.set(EQ4_c::kGain1, 120);
    EXPECT_NEAR(fast.gainDb(1000.0), 12.0, 0.05);
}

TEST(MasterEqualiser, ThePlainEqualiserAddsWhereTheRacksStores)
{
    // A separate output bus is needed here: it must already hold something of its own while the
    // input stays intact.
    Equaliser<EQ4_c> e(44100.0f, false);
    e.set(EQ4_c::kGain1, 60);
    const std::vector<float> x(64, 0.5f);
    e.rig.begin(64, 64, x.data(), x.data());
    float *l = nullptr, *r = nullptr;
    e.rig.out.getStereoWrite(&l, &r);
    // The left output holds 0.25 before rendering. An equaliser that adds leaves 0.25 + y there,
    // one that stores would leave y alone.
    std::fill(l, l + 64, 0.25f);
    e.rig.out.endStereoWrite();
    e.eq.renderEffect(64);
    Equaliser<> stored;
    stored.set(EQ4_c::kGain1, 60);
    std::vector<float> y;
    stored.run(x.data(), x.data(), 64, &y);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(e.rig.output(0)[i], 0.25f + y[static_cast<size_t>(i)]) << i;
}

TEST(MasterEqualiser, ChannelsKeepTheirOwnStateAndSuspendClearsBoth)
{
    Equaliser<> e;
    e.set(EQ4_c::kFreqLo, 200);
    e.set(EQ4_c::kGain1, 120);
    e.set(EQ4_c::kFreqHi, 3000);
    const std::vector<float> x = noise(640), silent(64, 0.0f);
    std::vector<float> left, right;
    // The right channel gets silence while the left gets noise, so any state or signal shared
    // between them would show as a nonzero right sample.
    for (int block = 0; block < 10; ++block)
        e.run(x.data() + 64 * block, silent.data(), 64, &left, &right);
    for (const float s : right)
        ASSERT_EQ(s, 0.0f);

    // The left channel now has 640 samples of history in its filters. Matching a fresh equaliser
    // exactly shows that suspend clears that history and keeps the settings, which are not set
    // again.
    e.eq.suspend();
    std::vector<float> afterSuspend;
    e.run(x.data(), x.data(), 64, &afterSuspend);
    Equaliser<> fresh;
    fresh.set(EQ4_c::kFreqLo, 200);
    fresh.set(EQ4_c::kGain1, 120);
    fresh.set(EQ4_c::kFreqHi, 3000);
    std::vector<float> expected;
    fresh.run(x.data(), x.data(), 64, &expected);
    EXPECT_EQ(afterSuspend, expected);
}

} // namespace
