// The Brunholt ladder filter on its own: rate factors and activation, the
// cutoff base, and the four types measured as gains of steady sines.
#include "import/FilterMoog_c.h"
#include "core/Parameter_c.h"

#include "VoiceFilterRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace importtest;

// Wires the rig's cutoff, resonance, level and pan streams to a ladder filter and binds the chosen
// type, so a test only overwrites a stream, restarts if it needs to, and renders or measures a
// gain. The filter holds pointers into the rig's streams, so tests can change their contents after
// construction. State carries over between runs on one object until a non-legato start.
struct Ladder : FilterRig<FilterMoog_c>
{
    explicit Ladder(int type = FilterMoog_c::kLp24, float rate = 44100.0f) : FilterRig(rate)
    {
        filter.attach(rig.cutoff.data(), rig.resonance.data(), rig.level.data(), rig.pan.data());
        bindTyped(FilterMoog_c::kType, type);
    }
};

// Halving a gain costs about 6.02 dB, and doubling the number of equal stages doubles the dB
// figure.
double dB(double gain)
{
    return 20.0 * std::log10(gain);
}

TEST(FilterMoog, RateFactorsAndActivation)
{
    struct Case
    {
        float rate, k, q;
        bool active;
    };
    // The rate factor is 1 up to 44100 Hz and 44100 / rate above it: 44100 / 96000 = 0.459375. The
    // ring scale is rate / 80000, so 44100 gives 0.55125. The last two rows pin the activation
    // limit, which excludes 22000 itself.
    const Case table[] = {{44100.0f, 1.0f, 0.55125f, true},
                          {96000.0f, 0.459375f, 1.2f, true},
                          {22000.0f, 1.0f, 0.275f, false},
                          {22001.0f, 1.0f, 0.2750125f, true}};
    for (const Case& t : table)
    {
        Ladder l(FilterMoog_c::kLp24, t.rate);
        EXPECT_FLOAT_EQ(l.filter.rateFactor(), t.k) << t.rate;
        EXPECT_FLOAT_EQ(l.filter.ringScale(), t.q) << t.rate;
        EXPECT_EQ(l.filter.isActive(), t.active) << t.rate;
    }
    FilterMoog_c none;
    none.setSampleRate(0.0f);
    EXPECT_EQ(none.getSampleRate(), -1.0f);
    none.setSampleRate(44100.0f);
    EXPECT_FALSE(none.isActive()); // no streams
}

TEST(FilterMoog, ModulationBasesFromTheParameters)
{
    FilterMoog_c bare;
    EXPECT_EQ(bare.getModBase(0), 0.0f); // no row yet
    struct Case
    {
        int cutoff, keyFollow, key;
        float base;
    };
    // The base is 1 + log2(cutoff / 20000) / 8, plus the key's octaves from 60 times the follow
    // share, over 8. In the last row the halved cutoff takes 1/8, and two octaves down at 50
    // percent take another 1/8. The 40 Hz row comes out near -0.12, so the base is not held at 0.
    const Case table[] = {{20000, 0, 60, 1.0f},
                          {40, 0, 60, 1.0f + std::log2(0.002f) / 8.0f},
                          {10000, 100, 72, 1.0f},
                          {10000, 50, 36, 1.0f - 2.0f / 8.0f}};
    for (const Case& t : table)
    {
        Ladder l;
        l.filter.setInt(0, FilterMoog_c::kCutoff, t.cutoff);
        l.filter.setInt(0, FilterMoog_c::kCutKeyF, t.keyFollow);
        l.filter.setInt(0, FilterMoog_c::kResonance, 35);
        l.start(false, t.key);
        EXPECT_NEAR(l.filter.getModBase(0), t.base, 1e-4) << t.cutoff;
        EXPECT_FLOAT_EQ(l.filter.getModBase(1), 0.35f);
        EXPECT_EQ(l.filter.getModBase(2), 1.0f);
        EXPECT_EQ(l.filter.getModBase(3), 0.0f);
    }
}

TEST(FilterMoog, LadderPassesLowsAndFallsTwiceAsSteepAtFourStages)
{
    Ladder lp24(FilterMoog_c::kLp24), lp12(FilterMoog_c::kLp12);
    for (Ladder* l : {&lp24, &lp12})
        l->rig.cutoff = steady(0.5f); // coefficient about 1/16
    EXPECT_NEAR(lp24.gain(50.0), 1.0, 0.05);
    EXPECT_NEAR(lp12.gain(50.0), 1.0, 0.05);
    for (double hz : {6000.0, 9000.0})
    {
        const double four = dB(lp24.gain(hz)), two = dB(lp12.gain(hz));
        // This proves both tones lie in the stopband. In the passband both gains are near 0 dB,
        // and the doubling check below would hold trivially.
        EXPECT_LT(two, -12.0) << hz;
        EXPECT_NEAR(four, 2.0 * two, 3.0) << hz;
    }
    // A higher cutoff lets more through.
    Ladder open(FilterMoog_c::kLp24);
    open.rig.cutoff = steady(0.75f);
    EXPECT_GT(open.gain(6000.0), 4.0 * lp24.gain(6000.0));
}

TEST(FilterMoog, ResonanceRaisesAPeakAboveThePassband)
{
    Ladder plain(FilterMoog_c::kLp24), ringing(FilterMoog_c::kLp24);
    plain.rig.cutoff = ringing.rig.cutoff = steady(0.5f);
    ringing.rig.resonance = steady(0.9f);
    double peak = 0.0, flat = 0.0;
    for (double hz = 200.0; hz < 4000.0; hz *= 1.12)
    {
        // Dividing by the gain at 50 Hz takes out any change resonance makes to the passband
        // level. The sweep steps about two semitones at a time, fine enough not to step over the
        // peak.
        peak = std::max(peak, ringing.gain(hz, 0.02f) / ringing.gain(50.0, 0.02f));
        flat = std::max(flat, plain.gain(hz, 0.02f) / plain.gain(50.0, 0.02f));
    }
    EXPECT_LT(flat, 1.05);
    EXPECT_GT(peak, 2.0);
}

TEST(FilterMoog, BandAndHighpassShapes)
{
    Ladder band(FilterMoog_c::kBp24);
    band.rig.cutoff = steady(0.5f);
    const double centre = band.gain(450.0);
    EXPECT_GT(centre, 4.0 * band.gain(40.0));
    EXPECT_GT(centre, 4.0 * band.gain(12000.0));

    Ladder high(FilterMoog_c::kHp12);
    high.rig.cutoff = steady(0.5f);
    EXPECT_NEAR(high.gain(12000.0), 0.5, 0.05); // level x 0.5 in the passband
    // With the corner near 440 Hz, one pole would still leave about 0.045 here, so the limit
    // demands the second pole.
    EXPECT_LT(high.gain(40.0), 0.02);
}

TEST(FilterMoog, HighpassRingFollowsTheCutoff)
{
    struct Case
    {
        float cutoff;
        float delay;
    };
    // Delay q / g + 1.55 samples, g clamped to 0.002..1.
    const Case table[] = {{1.0f, 0.55125f + 1.55f}, {0.0f, 0.55125f / 0.002f + 1.55f}};
    for (const Case& t : table)
    {
        Ladder l(FilterMoog_c::kHp12);
        l.rig.cutoff = steady(t.cutoff);
        l.rig.run(l.filter, std::vector<float>(64, 0.0f));
        EXPECT_NEAR(l.filter.ringDelay(), t.delay, 0.01) << t.cutoff;
    }
}

TEST(FilterMoog, BypassAppliesOnlyTheLevelAndAnUnknownTypeAddsNothing)
{
    Ladder off;
    off.filter.setInt(0, FilterMoog_c::kOnOff, 0);
    off.rig.level = steady(0.5f);
    off.start();
    const auto x = sine(64, 1000.0, 44100.0);
    const auto y = off.rig.run(off.filter, x);
    // The first eight samples are still on the level ramp, where sample i carries (i + 1) / 8 of
    // the target.
    for (int i = 8; i < 64; ++i)
        ASSERT_NEAR(y[static_cast<size_t>(i)], 0.5f * x[static_cast<size_t>(i)], 1e-6) << i;
    EXPECT_NEAR(y[3], 0.5f * 4.0f / 8.0f * x[3], 1e-6); // ramped from 0

    Ladder unknown;
    unknown.holder->getRow(0)[FilterMoog_c::kType].setValue(3);
    for (float v : unknown.rig.run(unknown.filter, x))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(unknown.rig.out.getLastAccess(), InBuffer2_c::kAccessClosed);
}

TEST(FilterMoog, NoteStartsClearTheStateUnlessLegato)
{
    Ladder l(FilterMoog_c::kLp24);
    l.rig.cutoff = steady(0.3f);
    const std::vector<float> dc(256, 0.5f);
    l.rig.run(l.filter, dc);
    // The 8-sample ramp is long over, so the later reading of 0 can only come from the restart.
    EXPECT_GT(l.filter.level(), 7.9f);
    l.start(true);
    const auto legato = l.rig.run(l.filter, std::vector<float>(8, 0.0f));
    EXPECT_GT(std::fabs(legato[0]), 0.01f); // the filter still rings out
    l.start(false);
    EXPECT_EQ(l.filter.level(), 0.0f);
    // The level ramps up again from its first sample, so anything left in the stages would be
    // heard despite the silent input.
    for (float v : l.rig.run(l.filter, std::vector<float>(64, 0.0f)))
        ASSERT_EQ(v, 0.0f);
}

TEST(FilterMoog, ExtremeStreamsStayFinite)
{
    for (int type :
         {FilterMoog_c::kLp12, FilterMoog_c::kLp24, FilterMoog_c::kBp24, FilterMoog_c::kHp12})
    {
        Ladder l(type);
        l.rig.cutoff = steady(1.7f);
        l.rig.resonance = steady(5.0f);
        for (float v : l.rig.run(l.filter, sine(4096, 3000.0, 44100.0, 1.0f)))
            ASSERT_TRUE(std::isfinite(v)) << type;
        // There is no restart in between, so this run inherits the state the excessive cutoff and
        // resonance left behind.
        l.rig.cutoff = steady(-3.0f);
        for (float v : l.rig.run(l.filter, sine(4096, 30.0, 44100.0, 1.0f)))
            ASSERT_TRUE(std::isfinite(v)) << type;
    }
}

} // namespace
