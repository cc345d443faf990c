// The flanger measured on rendered audio: its LFO rate, the comb notches of
// its delay, the sweep, the delay limit, the feedback ratio, the ring clamp
// and the inactive rate.
#include "effects/Flanger6_c.h"

#include "effects/SlotEffectRig.h"
#include "support/AudioAnalysis.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::SlotEffectRig;
using testsupport::StereoSignal;
using F = Flanger6_c;

namespace
{
constexpr double kRate = 44100.0;

struct FlangerRig : SlotEffectRig<Flanger6_c>
{
    explicit FlangerRig(float rate = 44100.0f) : SlotEffectRig(rate) { resetSharedTempo(); }
    // No sweep, no feedback: a plain comb of the "Time" delay.
    void still(int wet)
    {
        set(F::kTimeDepth, 0);
        set(F::kFeed, 0);
        set(F::kWet, wet);
    }
};

double db(double x)
{
    return 20.0 * std::log10(x);
}

// Gain of a sine of hz through the rig, measured on its second half.
double sineGainDb(FlangerRig& rig, double hz)
{
    const size_t n = 1 << 16;
    const StereoSignal y = rig.render(testsupport::sine(hz, kRate, n));
    const std::vector<float> tail(y.left.begin() + n / 2, y.left.end());
    return db(testsupport::componentAmplitude(tail, kRate, hz));
}

// Period in samples of the rising crossings of x through its mean.
double crossingPeriod(const std::vector<float>& x, size_t from)
{
    double mean = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        mean += x[i];
    mean /= static_cast<double>(x.size() - from);
    std::vector<double> rises;
    for (size_t i = from + 1; i < x.size(); ++i)
        if (x[i - 1] < mean && x[i] >= mean)
            rises.push_back(static_cast<double>(i) - (x[i] - mean) / (x[i] - x[i - 1]));
    if (rises.size() < 2) return 0.0;
    return (rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
}

// Delay of the echo of impulses sent every `spacing` samples (Wet 100, so
// only the echo sounds): the centroid of each echo.
std::vector<double> echoDelays(FlangerRig& rig, size_t n, size_t spacing, size_t window)
{
    std::vector<float> x(n, 0.0f);
    for (size_t i = spacing; i + spacing < n; i += spacing)
        x[i] = 1.0f;
    const StereoSignal y = rig.render(x);
    std::vector<double> delays;
    for (size_t i = spacing; i + spacing < n; i += spacing)
    {
        double sum = 0.0, moment = 0.0;
        for (size_t k = 1; k < window; ++k)
        {
            sum += y.left[i + k];
            moment += static_cast<double>(k) * y.left[i + k];
        }
        if (sum > 0.5) delays.push_back(moment / sum);
    }
    return delays;
}
} // namespace

TEST(Flanger, LfoFollowsTheTempoOrModRate)
{
    // With no sweep and full pan depth the LFO's triangle shows in the left
    // level of a constant input.
    struct Case
    {
        int frequency;
        double hz;
    };
    for (const Case c : {Case{7, 2.0}, Case{-13, 0.4}})
    {
        FlangerRig rig;
        rig.still(100);
        rig.set(F::kPanDepth, 999);
        rig.set(F::kFrequency, c.frequency);
        const StereoSignal y =
            rig.render(std::vector<float>(static_cast<size_t>(kRate * 12), 0.5f));
        EXPECT_NEAR(kRate / crossingPeriod(y.left, 4410), c.hz, c.hz * 1e-3) << c.frequency;
    }
    // "ModRate" and "Frequency" move together while the sync is on.
    FlangerRig rig;
    rig.set(F::kModRate, 5000);
    EXPECT_EQ(rig.get(F::kFrequency), 26);
    rig.set(F::kFrequency, -13);
    rig.set(F::kModRate, 400);
    EXPECT_EQ(rig.get(F::kFrequency), -13);
}

TEST(Flanger, CombNotchesOfTheDelayAndInvertedPolarity)
{
    // 2.00 ms = 88.2 samples, read 8 samples behind: 96.2 samples.
    struct Case
    {
        bool invert;
        double hz;
        double expectDb;
    };
    const Case cases[] = {{false, 229.2, -38.03}, {false, 687.6, -37.81}};
    for (const Case& c : cases)
    {
        FlangerRig rig;
        rig.still(50);
        EXPECT_NEAR(sineGainDb(rig, c.hz), c.expectDb, 0.1) << c.hz;
    }
    FlangerRig inverted;
    inverted.still(50);
    inverted.set(F::kInvert, 1);
    EXPECT_LT(sineGainDb(inverted, 458.4), -70.0);
    FlangerRig dc;
    dc.still(50);
    dc.set(F::kInvert, 1);
    const StereoSignal y = dc.render(std::vector<float>(8192, 1.0f));
    EXPECT_LT(db(testsupport::rms(y.left, 4096)), -70.0);
}

TEST(Flanger, TimeDepthSweepsTheDelay)
{
    FlangerRig rig;
    rig.set(F::kFeed, 0);
    rig.set(F::kWet, 100);
    const std::vector<double> d = echoDelays(rig, static_cast<size_t>(kRate), 192, 160);
    ASSERT_GT(d.size(), 100u);
    const auto [lo, hi] = std::minmax_element(d.begin() + 8, d.end());
    // The first notch of the comb sits where the delay is half a period.
    EXPECT_NEAR(kRate / (2.0 * *hi), 186.5, 1.5);
    EXPECT_NEAR(kRate / (2.0 * *lo), 297.4, 2.5);
}

TEST(Flanger, DelayStopsAtTheRingLimitAndFeedbackAtPointNineNine)
{
    {
        FlangerRig rig;
        rig.still(100);
        rig.set(F::kTime, 8500);
        rig.modulate(1, 2.0f);
        std::vector<float> x(16384, 0.0f);
        x[4096] = 1.0f;
        const StereoSignal y = rig.render(x);
        const auto peak = std::max_element(y.left.begin() + 4097, y.left.end());
        EXPECT_EQ(peak - (y.left.begin() + 4096), 4088);
        EXPECT_NEAR(*peak, 0.975f, 1e-5f);
    }
    {
        FlangerRig rig;
        rig.still(100);
        rig.set(F::kTime, 1000); // 441 samples, read 449 behind
        rig.set(F::kFeed, 999);
        rig.modulate(2, 1.0f);
        std::vector<float> x(8192, 0.0f);
        x[1024] = 1.0f;
        const StereoSignal y = rig.render(x);
        for (int k = 1; k < 8; ++k)
        {
            const float a = y.left[1024 + static_cast<size_t>(449 * k)];
            const float b = y.left[1024 + static_cast<size_t>(449 * (k + 1))];
            EXPECT_NEAR(b / a, 0.96525, 0.001) << k;
        }
    }
}

TEST(Flanger, DryAtWetZeroAndTheRingClampBoundsTheWetPath)
{
    {
        FlangerRig rig;
        rig.set(F::kWet, 0);
        const std::vector<float> x = testsupport::noise(8192, 1.0f);
        const StereoSignal y = rig.render(x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y.left[i], x[i], 1e-6f * (1.0f + std::fabs(x[i]))) << i;
    }
    {
        FlangerRig rig;
        rig.set(F::kFeed, 999);
        rig.set(F::kPanDepth, 999);
        rig.set(F::kWet, 100);
        const StereoSignal y = rig.render(testsupport::noise(44100, 1000.0f));
        float peak = 0.0f;
        for (size_t i = 4096; i < y.size(); ++i) // wet has ramped to 1, dry to 0
            peak = std::max({peak, std::fabs(y.left[i]), std::fabs(y.right[i])});
        EXPECT_GT(peak, 35.0f);
        EXPECT_LE(peak, 40.0f * (1.0f + 0.999f) + 1e-3f);
    }
}

TEST(Flanger, InactiveAtElevenKilohertz)
{
    FlangerRig rig(11000.0f);
    EXPECT_FALSE(rig.fx.isActive());
    const StereoSignal y = rig.render(std::vector<float>(1024, 1.0f));
    EXPECT_EQ(testsupport::rms(y.left), 0.0);
    FlangerRig usable(11025.0f);
    EXPECT_TRUE(usable.fx.isActive());
}
