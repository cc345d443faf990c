// The Brunholt multimode filter on its own: its curves, the jitter source,
// the parameter reading, both modes measured as gains of steady sines, and
// the note starts of each mode.
#include "import/FilterXM_c.h"
#include "core/Parameter_c.h"

#include "VoiceFilterRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace importtest;
using F = FilterXM_c;

struct Multimode : FilterRig<FilterXM_c>
{
    explicit Multimode(int type = F::kLp12, bool modulated = true, float rate = 44100.0f)
        : FilterRig(rate)
    {
        filter.attach(nullptr, modulated ? rig.cutoff.data() : nullptr, rig.resonance.data(),
                      rig.level.data(), rig.pan.data());
        bindTyped(F::kType, type);
    }
};

TEST(FilterXM, ResonanceCurveAndSaturator)
{
    const std::pair<float, float> curve[] = {{0.0f, 0.0f},     {0.1f, 0.8f},     {0.25f, 2.0f},
                                             {1.0f, 6.66875f}, {1.5f, 6.66875f}, {-1.0f, 0.0f}};
    for (const auto& [r, k] : curve)
        EXPECT_NEAR(F::resonanceCurve(r), k, 1e-5) << r;
    EXPECT_NEAR(F::saturate(1e-4) / 1e-4, 0.99, 1e-3);
    EXPECT_NEAR(F::saturate(1e4) / 1e4, 0.198, 1e-3);
    EXPECT_LT(F::saturate(-3.0), 0.0);
    EXPECT_NEAR(F::saturate(-3.0), -F::saturate(3.0), 1e-12);
}

TEST(FilterXM, ReadsItsParametersAndPicksItsMode)
{
    struct Case
    {
        int cutoff;
        float fraction, base;
    };
    const Case table[] = {{25, 0.001136f, 0.0219f}, {22000, 1.0f, 1.0f}, {11000, 0.5f, 0.9f}};
    for (const Case& t : table)
    {
        Multimode m;
        m.filter.setInt(0, F::kCutoff, t.cutoff);
        m.filter.setInt(0, F::kResonance, 20);
        m.filter.setInt(0, F::kSlope, 37);
        m.start();
        EXPECT_NEAR(m.filter.cutoffFraction(), t.fraction, 2e-6 + 1e-5 * t.fraction) << t.cutoff;
        EXPECT_NEAR(m.filter.getModBase(0), t.base, 2e-4) << t.cutoff;
        EXPECT_FLOAT_EQ(m.filter.getModBase(1), 0.2f);
        EXPECT_NEAR(m.filter.slope(), 0.37, 1e-6);
    }
    Multimode fixed(F::kLp12, false);
    EXPECT_FALSE(fixed.filter.isModulated());
    EXPECT_TRUE(fixed.filter.isActive()); // fixed mode needs only the rate
    Multimode slow(F::kLp12, false, 22000.0f);
    EXPECT_FALSE(slow.filter.isActive());
    FilterXM_c unbound;
    unbound.setSampleRate(44100.0f);
    VoiceRig rig;
    unbound.attach(nullptr, rig.cutoff.data(), nullptr, rig.level.data(), nullptr);
    EXPECT_TRUE(unbound.isModulated());
    EXPECT_FALSE(unbound.isActive()); // modulated mode needs its streams
}

// Cutoff value 0.5: the smoothed curve settles at 0.0525, a one-pole
// coefficient of about 0.102 (near 760 Hz).
TEST(FilterXM, EachModulatedTypeShapesTheSpectrum)
{
    const TypeGain table[] = {
        {F::kLp12, 50.0, 0.95, 1.05},  {F::kLp12, 8000.0, 0.0, 0.02},
        {F::kLp24, 50.0, 0.95, 1.05},  {F::kLp24, 8000.0, 0.0, 0.001},
        {F::kHp12, 8000.0, 0.9, 1.3},  {F::kHp12, 30.0, 0.0, 0.05},
        {F::kHp24, 8000.0, 0.7, 1.3},  {F::kHp24, 30.0, 0.0, 0.01},
        {F::kBp12, 50.0, 0.0, 0.1},    {F::kBp12, 8000.0, 0.0, 0.15},
        {F::kBp24, 8000.0, 0.0, 0.02}, {F::kFlat, 1000.0, 0.999, 1.001},
    };
    expectTypeGains<Multimode>(table, 0.5f);
    // The bands peak between their skirts.
    Multimode band(F::kBp12);
    band.rig.cutoff = steady(0.5f);
    EXPECT_GT(band.gain(760.0), 3.0 * band.gain(50.0));
    // Resonance lifts the lowpass near its cutoff.
    Multimode plain(F::kLp12), peaked(F::kLp12);
    plain.rig.cutoff = peaked.rig.cutoff = steady(0.5f);
    peaked.rig.resonance = steady(0.8f);
    EXPECT_GT(peaked.gain(1100.0), 1.5 * plain.gain(1100.0));
}

TEST(FilterXM, FixedModeUsesTheParametersAtUnitLevel)
{
    Multimode lp(F::kLp12, false);
    lp.filter.setInt(0, F::kCutoff, 2000);
    lp.start();
    EXPECT_EQ(lp.filter.level(), 1.0f);
    EXPECT_NEAR(lp.gain(40.0), 1.0, 0.02);
    EXPECT_LT(lp.gain(10000.0), 0.05);

    // The fixed loops exist for LP12, HP12 and BP12 only.
    for (int type : {F::kLp24, F::kHp24, F::kBp24, F::kFlat})
    {
        Multimode m(type, false);
        for (float v : m.rig.run(m.filter, std::vector<float>(64, 0.5f)))
            ASSERT_EQ(v, 0.0f) << type;
        EXPECT_EQ(m.rig.out.getLastAccess(), InBuffer2_c::kAccessClosed);
    }
    Multimode high(F::kHp12, false);
    high.filter.setInt(0, F::kCutoff, 500);
    high.start();
    EXPECT_LT(high.gain(30.0), 0.1);
    EXPECT_GT(high.gain(8000.0), 0.9);

    // Level and pan come back to 1 at every start, legato ones too.
    lp.start(true);
    EXPECT_EQ(lp.filter.level(), 1.0f);
    EXPECT_EQ(lp.filter.panState(), 1.0f);
}

TEST(FilterXM, NoteStartsJumpTheSmootherAndTheJitterFallsSilent)
{
    Multimode m(F::kFlat);
    m.rig.cutoff = steady(1.0f);
    m.start();
    EXPECT_FLOAT_EQ(m.filter.cutoffSmoothed(), F::cutoffCurve(1.0f));
    // The tick clamps the stream to 0.93, whose curve is 1.68 times larger.
    m.rig.run(m.filter, std::vector<float>(4096, 0.0f));
    EXPECT_NEAR(m.filter.cutoffSmoothed(), 1.0356f, 0.002f);
    EXPECT_EQ(m.filter.level(), 1.0f);
    // Flat without resonance passes the input exactly once the jitter has
    // fallen silent (after its first four draws).
    const auto x = sine(256, 440.0, 44100.0);
    const auto y = m.rig.run(m.filter, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[i], x[i]) << i;
    // "Slope" changes nothing.
    m.filter.setInt(0, F::kSlope, 3);
    m.start(true);
    const auto again = m.rig.run(m.filter, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(again[i], x[i]) << i;
}

} // namespace
