// The output limiter measured on its output bus: the gain glide, the limit
// curve and the envelope's fall at two rates, the ceiling under wild input,
// the silence clock, note start and suspend, non-finite samples, and the
// in-place pass.
#include "effects/LimiterR_c.h"

#include "BusRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
using effecttest::BusRig;

class Limiter
{
public:
    explicit Limiter(float rateHz = 44100.0f) : rig(64, 64)
    {
        lim.setSampleRate(rateHz);
        rig.bind(lim);
    }
    // Runs the samples through in sub-blocks of `block` (at most 64) with
    // the target gain; returns the left output.
    std::vector<float> run(const std::vector<float>& x, float target = 1.0f, size_t block = 64)
    {
        std::vector<float> out;
        for (size_t i = 0; i < x.size(); i += block)
        {
            const int n = static_cast<int>(std::min<size_t>(block, x.size() - i));
            rig.begin(n, n, x.data() + i, x.data() + i);
            lim.processWithGainGlide(n, target);
            out.insert(out.end(), rig.output(0), rig.output(0) + n);
        }
        return out;
    }
    LimiterR_c lim;
    BusRig rig;
};

TEST(Limiter, FirstPassStartsAtItsTargetAndUnityGainBelowFullScaleIsExact)
{
    Limiter a;
    EXPECT_FLOAT_EQ(a.run({0.5f, 0.5f}, 0.8f)[0], 0.4f);

    Limiter b;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-0.999f, 0.999f);
    std::vector<float> x(44100);
    for (float& s : x)
        s = level(random);
    EXPECT_EQ(b.run(x), x);
}

TEST(Limiter, APeakIsBentAndTheFollowingSamplesRecoverIn60DbPerTenthOfASecond)
{
    for (const float rate : {44100.0f, 96000.0f})
    {
        Limiter l(rate);
        std::vector<float> x(8192, 0.5f);
        x[0] = 4.0f;
        const std::vector<float> y = l.run(x);
        EXPECT_FLOAT_EQ(y[0], 1.75f) << rate;
        if (rate == 44100.0f)
        {
            EXPECT_NEAR(y[1] / 0.5f, 0.43809f, 1e-5);
        }
        int reduced = 0;
        while (reduced + 1 < static_cast<int>(y.size()) &&
               y[static_cast<size_t>(reduced + 1)] < 0.5f)
            ++reduced;
        const int expected = rate == 44100.0f ? 884 : 1926;
        EXPECT_NEAR(reduced, expected, 2) << rate;
        EXPECT_EQ(y.back(), 0.5f) << rate;
    }
}

TEST(Limiter, ALonePeakIsBentWhereverItFallsInAPass)
{
    // Passes of 63 samples: the last three lie beyond the groups of four, and
    // a peak on a pass's last sample bends the next pass, whose own samples
    // all stay below full scale.
    for (const size_t at : {5u, 61u, 62u, 63u + 30u})
    {
        Limiter l;
        std::vector<float> x(3 * 63, 0.5f);
        x[at] = 1.5f;
        const std::vector<float> y = l.run(x, 1.0f, 63);
        EXPECT_FLOAT_EQ(y[at], 2.0f - 1.0f / 1.5f) << at;
        EXPECT_LT(y[at + 1], 0.4995f) << at;
        EXPECT_EQ(y[at - 1], 0.5f) << at;
    }
}

TEST(Limiter, WildInputStaysNearTwiceFullScale)
{
    Limiter l;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> level(-1000.0f, 1000.0f);
    std::vector<float> x(44100);
    for (float& s : x)
        s = level(random);
    // A sample just below a falling envelope meets the envelope after one
    // sample's fall (0.16 % at 44.1 kHz), so the bound is 2 / 0.998435.
    float highest = 0.0f;
    for (const float y : l.run(x, 1.0f))
        highest = std::max(highest, std::fabs(y));
    EXPECT_LE(highest, 2.0032f);
    EXPECT_GT(highest, 1.99f);
}

TEST(Limiter, GainGlidesToItsTargetAndNoteStartJumpsToTheNext)
{
    Limiter l;
    l.run({0.5f}, 1.0f);
    const std::vector<float> y = l.run(std::vector<float>(2048, 0.5f), 0.0f);
    EXPECT_NEAR(y[1000] / 0.5f, 0.3677, 1e-4);
    for (const float s : y)
        ASSERT_GE(s, 0.0f);
    l.lim.startNote(0, Note_c{}, 0);
    EXPECT_FLOAT_EQ(l.run({0.5f}, 0.6f)[0], 0.3f);
}

TEST(Limiter, SilenceIsCountedOnceTheEnvelopeHasFallen80Db)
{
    Limiter l;
    std::vector<float> x(64, 0.0f);
    x[0] = 1.0f;
    l.run(x);
    int blocks = 1;
    const std::vector<float> quiet(64, 0.0f);
    while (l.lim.getSilenceSeconds() == 0.0f && blocks < 1000)
    {
        l.run(quiet);
        ++blocks;
    }
    EXPECT_NEAR(blocks * 64 / 44100.0, 0.1333, 64 / 44100.0);
    const float before = l.lim.getSilenceSeconds();
    l.run(quiet);
    EXPECT_NEAR(l.lim.getSilenceSeconds() - before, 64.0f / 44100.0f, 1e-6f);
    l.run({0.001f});
    EXPECT_EQ(l.lim.getSilenceSeconds(), 0.0f);
}

TEST(Limiter, SuspendReturnsTheEnvelope)
{
    Limiter l;
    l.run({4.0f});
    l.lim.suspend();
    EXPECT_EQ(l.run({0.5f})[0], 0.5f); // no longer reduced by the peak before
}

TEST(Limiter, NonFiniteSamplesLeaveAsSilenceAndLeaveTheEnvelopeAlone)
{
    std::vector<float> x(512), clean;
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 1.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    clean = x;
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[300] = std::numeric_limits<float>::infinity();
    x[301] = -std::numeric_limits<float>::infinity();
    clean[100] = clean[300] = clean[301] = 0.0f;
    Limiter a, b;
    const std::vector<float> y = a.run(x), expected = b.run(clean);
    EXPECT_EQ(y, expected);
    EXPECT_EQ(y[100], 0.0f);
    EXPECT_EQ(y[300], 0.0f);
}

TEST(Limiter, InPlacePassLimitsTheBusWithoutGain)
{
    LimiterR_c lim;
    lim.setSampleRate(44100.0f);
    BusRig rig(64, 64, true);
    rig.bind(lim);
    std::vector<float> x(64, 0.5f);
    x[0] = 4.0f;
    rig.begin(64, 64, x.data(), x.data());
    lim.renderEffect(64);
    EXPECT_FLOAT_EQ(rig.output(1)[0], 1.75f);
    EXPECT_NEAR(rig.output(1)[1], 0.5f * 0.43809f, 1e-5);
    for (int block = 0; block < 100; ++block)
    {
        std::fill(x.begin(), x.end(), 0.7f);
        rig.begin(64, 64, x.data(), x.data());
        lim.renderEffect(64);
    }
    EXPECT_EQ(rig.output(0)[63], 0.7f);
}

} // namespace
