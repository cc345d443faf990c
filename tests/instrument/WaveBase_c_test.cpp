// The wave toolbox: drift and DC removal, integration, differentiation and
// normalisation with its dead band.
#include "instrument/WaveBase_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{

TEST(WaveBase, DriftRampLengths)
{
    // 41 samples is one more than the length removeDc leaves alone in the next test. The ramp's
    // share of the array falls with length, from about 24% at 41 samples to 5% at 2048.
    EXPECT_EQ(WaveBase_c::driftRampLength(41), 10);
    EXPECT_EQ(WaveBase_c::driftRampLength(128), 26);
    EXPECT_EQ(WaveBase_c::driftRampLength(2048), 102);
}

TEST(WaveBase, RemoveDcZeroesTheSumAndOnlyScalesTheEnds)
{
    std::vector<float> shortArray(40, 1.0f);
    WaveBase_c::removeDc(shortArray.data(), 40);
    EXPECT_EQ(shortArray, std::vector<float>(40, 1.0f));

    for (int count : {41, 128, 300, 2048})
    {
        const float v = 0.75f;
        std::vector<float> a(count, v);
        WaveBase_c::removeDc(a.data(), count);
        const double sum = std::accumulate(a.begin(), a.end(), 0.0);
        EXPECT_NEAR(sum, 0.0, 1e-3) << count;
        const int ramp = WaveBase_c::driftRampLength(count);
        // The correction fades in and out over the ramps, so it weighs count - ramp samples in all
        // and must reach b to cancel the sum. For 128 samples b is 0.75 * 128 / 102 = 0.941, and
        // the uncorrected ends are only divided by 1 + b, giving 0.386.
        const double b = v * count / double(count - ramp);
        EXPECT_NEAR(a.front(), v / (1.0 + b), 1e-6) << count;
        EXPECT_NEAR(a.back(), v / (1.0 + b), 1e-6) << count;
    }
}

TEST(WaveBase, DifferentiateThenIntegrateRestores)
{
    std::vector<float> a(500);
    // The 0.25 offset makes the first sample nonzero, so the round trip fails if differentiate
    // loses the starting level.
    for (int i = 0; i < 500; ++i)
        a[i] = std::sin(i * 0.05f) + 0.25f;
    const std::vector<float> original = a;
    WaveBase_c::differentiate(a.data(), 500);
    EXPECT_NEAR(a[1], original[1] - original[0], 1e-7);
    const float last = WaveBase_c::integrate(a.data(), 500);
    for (int i = 0; i < 500; ++i)
        EXPECT_NEAR(a[i], original[i], 1e-5) << i;
    EXPECT_EQ(last, a[499]);
}

TEST(WaveBase, NormalizeAndItsDeadBand)
{
    struct Case
    {
        float peak;
        double gain;
        float after;
    };
    const Case cases[] = {
        {0.995f, 1.0, 0.995f}, {4.0f, 0.25, 1.0f}, {0.5f, 2.0, 1.0f}, {0.0f, 1000000.0, 0.0f}};
    for (const Case& c : cases)
    {
        // The largest magnitude is negative, so a peak search that ignored sign would pick the
        // wrong gain: at peak 4 it would find 2 and return 0.5 instead of 0.25.
        std::vector<float> a = {0.1f * c.peak, -c.peak, 0.5f * c.peak};
        EXPECT_DOUBLE_EQ(WaveBase_c::normalize(a.data(), 3), c.gain) << c.peak;
        EXPECT_FLOAT_EQ(std::fabs(a[1]), c.after) << c.peak;
    }
    // A null array reports gain 0, unlike silence, which reports 1000000.
    EXPECT_EQ(WaveBase_c::normalize(nullptr, 3), 0.0);
}

TEST(WaveBase, NormalizePairUsesOneGain)
{
    std::vector<float> a = {0.5f, 0.25f};
    std::vector<float> b = {0.1f, 0.0f};
    WaveBase_c::normalizePair(a.data(), b.data(), 2);
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    EXPECT_FLOAT_EQ(b[0], 0.2f);
    std::vector<float> c = {0.5f, -2.0f};
    std::vector<float> d = {1.0f, 0.0f};
    WaveBase_c::normalizePair(c.data(), d.data(), 2);
    EXPECT_FLOAT_EQ(c[1], -1.0f);
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    // Here the peak is only in the second array, so both must be searched; the shared gain is
    // 1000.
    std::vector<float> z1 = {0.0f, 0.0f}, z2 = {0.0f, 0.001f};
    WaveBase_c::normalizePair(z1.data(), z2.data(), 2);
    EXPECT_FLOAT_EQ(z2[1], 1.0f);
    // Silence in both must stay exactly zero, not turn into NaN through a division by the peak.
    std::vector<float> zeros1 = {0.0f}, zeros2 = {0.0f};
    WaveBase_c::normalizePair(zeros1.data(), zeros2.data(), 1);
    EXPECT_EQ(zeros1[0], 0.0f);
}

} // namespace
