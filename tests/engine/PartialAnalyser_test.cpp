// The waveform analyser: one cycle of a known sum of sines comes back as its
// partial levels, whatever the cycle's length, and a missing input leaves
// the result untouched.
#include "engine/PartialAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

// One cycle of sum a_k sin(2 pi k t) over `count` samples.
std::vector<float> cycle(const std::vector<std::pair<int, double>>& partials, int count)
{
    std::vector<float> out(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n)
    {
        double v = 0.0;
        for (const auto& [k, a] : partials)
            v += a * std::sin(2.0 * std::numbers::pi * k * n / count);
        out[static_cast<size_t>(n)] = static_cast<float>(v);
    }
    return out;
}

double peakOf(const std::vector<float>& x)
{
    double p = 0.0;
    for (const float v : x)
        p = std::max(p, std::fabs(static_cast<double>(v)));
    return p;
}

TEST(PartialAnalyser, FindsTheSineOfACycleAtAnyLength)
{
    for (const int count : {512, 2048, 200})
    {
        const std::vector<float> sine = cycle({{1, 0.7}}, count);
        const PartialAnalyser analyser(sine.data(), count);
        ASSERT_TRUE(analyser.isFinished());
        const LevelArray_c& profile = analyser.result();
        // Normalised to a peak of 1; the fit moves in 1 dB steps at the end.
        EXPECT_NEAR(20.0 * std::log10(profile.getAmplitude(1)), 0.0, 1.0) << count;
        // Partial 256 is zero at every one of the 512 points: the fit cannot
        // see it and leaves it where it entered.
        for (int k = 2; k <= 255; ++k)
            ASSERT_LT(profile.getLevel(k), -40.0f) << count << " partial " << k;
        EXPECT_EQ(profile.getValue(1), 0.0f);
    }
}

TEST(PartialAnalyser, MatchesAKnownProfileWithinOneAndAHalfDecibels)
{
    // The first ten partials of a square wave.
    std::vector<std::pair<int, double>> partials;
    for (int k = 1; k <= 19; k += 2)
        partials.push_back({k, 1.0 / k});
    const std::vector<float> wave = cycle(partials, 512);
    const double peak = peakOf(wave);
    const PartialAnalyser analyser(wave.data(), 512);
    ASSERT_TRUE(analyser.isFinished());
    // The amplitudes the fit works with (and a wave object renders).
    for (const auto& [k, a] : partials)
        EXPECT_NEAR(20.0 * std::log10(analyser.result().getAmplitude(k)),
                    20.0 * std::log10(a / peak), 1.5)
            << k;
    for (int k = 2; k <= 20; k += 2)
        EXPECT_LT(analyser.result().getLevel(k), -30.0f) << k;
}

TEST(PartialAnalyser, NoInputLeavesTheResultAtTheFloor)
{
    const float one = 1.0f;
    const PartialAnalyser none(nullptr, 512);
    const PartialAnalyser empty(&one, 0);
    for (const PartialAnalyser* a : {&none, &empty})
    {
        EXPECT_FALSE(a->isFinished());
        EXPECT_EQ(a->result().toString(), LevelArray_c(257, true).toString());
    }
}

} // namespace
