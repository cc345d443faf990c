// The Brunholt comb filter on its own: line sizes per rate, the cutoff and
// resonance bases, the comb delay as echo times, the stereo spread, the
// feedback and the level ramp.
#include "import/FilterCM_c.h"
#include "VoiceFilterRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace importtest;

struct Comb : FilterRig<FilterCM_c>
{
    explicit Comb(float rate = 44100.0f) : FilterRig(rate)
    {
        filter.attach(rig.cutoff.data(), rig.resonance.data(), rig.level.data(), rig.pan.data());
        bind();
    }
};

// Where the echo of an impulse comes back: the energy centroid of the
// output from `from` on, relative to the impulse.
double echoTime(const std::vector<float>& y, int impulseAt, int from, int to)
{
    double sum = 0.0, weighted = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double e = static_cast<double>(y[static_cast<size_t>(i)]) * y[static_cast<size_t>(i)];
        sum += e;
        weighted += e * i;
    }
    return weighted / sum - impulseAt;
}

TEST(FilterCM, SizesItsLinePerRateAndActivatesAbove22000Hz)
{
    struct Case
    {
        float rate;
        int length;
        float span;
        float smoothing;
        bool active;
    };
    const Case table[] = {
        {44100.0f, 4096, 2205.0f, 0.2f, true},      {48000.0f, 4096, 2400.0f, 0.18375f, true},
        {96000.0f, 8192, 4800.0f, 0.091875f, true}, {22000.0f, 2048, 1100.0f, 0.2f, false},
        {22001.0f, 2048, 1100.05f, 0.2f, true},
    };
    for (const Case& t : table)
    {
        Comb c(t.rate);
        EXPECT_EQ(c.filter.lineLength(), t.length) << t.rate;
        EXPECT_FLOAT_EQ(c.filter.lineSpan(), t.span) << t.rate;
        EXPECT_FLOAT_EQ(c.filter.smoothing(), t.smoothing) << t.rate;
        EXPECT_EQ(c.filter.isActive(), t.active) << t.rate;
    }
    // 10000 Hz changes nothing, not even the rate; no streams, no activity.
    FilterCM_c low;
    low.setSampleRate(10000.0f);
    EXPECT_EQ(low.lineLength(), 0);
    EXPECT_EQ(low.getSampleRate(), -1.0f);
    FilterCM_c unbound;
    unbound.setSampleRate(44100.0f);
    EXPECT_FALSE(unbound.isActive());
}

TEST(FilterCM, BasesFollowCutoffResonanceKeyAndStereo)
{
    struct Case
    {
        int cutoff, resonance, keyFollow, stereo, key;
        float cutoffBase, resonanceBase, spread;
    };
    const Case table[] = {
        {20480, 0, 0, 0, 60, 1.0f + std::log2(1.024f) / 10.0f, 0.0f, 1.0f},
        {20, 100, 0, 100, 60, 1.0f + std::log2(0.001f) / 10.0f, 1.0f, 0.70710677f},
        {10000, 40, 100, 50, 72, 1.0f + std::log2(1.0f) / 10.0f, 0.4f, 1.0f - 0.5f * 0.29289323f},
        {10000, 40, 100, 0, 48, 1.0f + std::log2(0.25f) / 10.0f, 0.4f, 1.0f},
    };
    for (const Case& t : table)
    {
        Comb c;
        c.filter.setInt(0, FilterCM_c::kCutoff, t.cutoff);
        c.filter.setInt(0, FilterCM_c::kResonance, t.resonance);
        c.filter.setInt(0, FilterCM_c::kCutKeyF, t.keyFollow);
        c.filter.setInt(0, FilterCM_c::kStereo, t.stereo);
        c.start(false, t.key);
        EXPECT_NEAR(c.filter.getModBase(0), t.cutoffBase, 1e-4) << t.cutoff;
        EXPECT_NEAR(c.filter.getModBase(1), t.resonanceBase, 1e-6);
        EXPECT_EQ(c.filter.getModBase(2), 0.0f);
        EXPECT_NEAR(c.filter.spread(), t.spread, 1e-6);
    }
}

// Without feedback an impulse comes back once, a quarter high (times the
// level of 4), after the nominal delay 36 / 2^(10c - 5) samples.
TEST(FilterCM, EchoesAfterTheDelayTheCutoffSets)
{
    struct Case
    {
        float cutoff;
        double delay;
    };
    const Case table[] = {
        {0.5f, 36.0}, {0.4f, 72.0}, {0.25f, 36.0 * std::pow(2.0, 2.5)}, {0.0f, 1169.0}};
    for (const Case& t : table)
    {
        Comb c;
        c.rig.cutoff = steady(t.cutoff);
        c.start();
        const int at = 1024; // the frequency has settled by then
        const auto y = c.rig.run(c.filter, impulse(at + 1600, at));
        EXPECT_NEAR(y[at], 1.0f, 1e-3) << t.cutoff; // the dry quarter at level 4
        const double echo = echoTime(y, at, at + 1, at + 1600);
        EXPECT_NEAR(echo, t.delay, 0.02 * t.delay + 0.5) << t.cutoff;
        float peak = 0.0f;
        for (int i = at + 1; i < at + 1600; ++i)
            peak = std::max(peak, std::fabs(y[static_cast<size_t>(i)]));
        EXPECT_GT(peak, 0.4f) << t.cutoff; // -0.25 x 4, spread over two samples at most
    }
}

TEST(FilterCM, StereoSplitsTheEchoAroundTheDelay)
{
    Comb c;
    c.rig.cutoff = steady(0.4f);
    c.filter.setInt(0, FilterCM_c::kStereo, 100);
    c.start();
    const int at = 1024;
    const auto y = c.rig.run(c.filter, impulse(at + 300, at));
    EXPECT_NEAR(echoTime(y, at, at + 1, at + 75), 72.0 * 0.70710677, 1.5);
    EXPECT_NEAR(echoTime(y, at, at + 75, at + 300), 72.0 * 1.41421356, 2.0);
}

TEST(FilterCM, FullResonanceFeedsBackInvertedAt0995)
{
    Comb c;
    c.rig.cutoff = steady(0.4f);
    c.rig.resonance = steady(1.0f);
    c.start();
    const int at = 1024;
    const auto y = c.rig.run(c.filter, impulse(at + 400, at, 0.01f));
    // The taps straddle the echo; the sum of a window around each echo is its height.
    auto echo = [&](int k)
    {
        double s = 0.0;
        for (int i = at + 72 * k - 3; i <= at + 72 * k + 3; ++i)
            s += y[static_cast<size_t>(i)];
        return s;
    };
    EXPECT_LT(echo(1), 0.0);
    EXPECT_NEAR(echo(2) / echo(1), -0.995, 0.01);
    EXPECT_NEAR(echo(3) / echo(2), -0.995, 0.01);
}

TEST(FilterCM, LevelRampsOverATickFromZeroAtTheNoteStart)
{
    Comb c;
    c.rig.cutoff = steady(0.0f); // the echo comes far later
    c.start();
    const auto y = c.rig.run(c.filter, std::vector<float>(64, 0.5f));
    // Level 4 reached in 8 steps from 0; out = 0.25 x level x input.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(y[static_cast<size_t>(i)], 0.125f * 0.5f * (i + 1), 1e-5) << i;
    EXPECT_NEAR(y[40], 0.5f, 1e-5);
    // A legato start keeps the level; another start clears it.
    c.start(true);
    EXPECT_NEAR(c.filter.level(), 4.0f, 1e-4);
    c.start();
    EXPECT_EQ(c.filter.level(), 0.0f);
}

TEST(FilterCM, SplitCallsGiveTheSameSoundAndLongNotesStayInTune)
{
    Comb whole, split;
    for (Comb* c : {&whole, &split})
    {
        c->rig.cutoff = steady(0.45f);
        c->rig.resonance = steady(0.7f);
        c->start();
    }
    const auto x = sine(4096, 440.0, 44100.0);
    const auto a = whole.rig.run(whole.filter, x, 64);
    const auto b = split.rig.run(split.filter, x, 32);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_FLOAT_EQ(a[i], b[i]) << i;

    // Minutes of a held note: the positions are kept small, the echo stays put.
    Comb held;
    held.rig.cutoff = steady(0.4f);
    held.start();
    const std::vector<float> quiet(64, 0.0f);
    for (int k = 0; k < 44100 * 3 / 64; ++k)
        held.rig.run(held.filter, quiet);
    EXPECT_LT(held.filter.writePosition(), 4 * held.filter.lineLength());
    const auto y = held.rig.run(held.filter, impulse(400, 8));
    EXPECT_NEAR(echoTime(y, 8, 9, 400), 72.0, 1.5);
}

TEST(FilterCM, MissingBusesWriteNothing)
{
    Comb c;
    c.start();
    c.filter.setPendingSideBuffers(nullptr, nullptr);
    const auto y = c.rig.call(c.filter, std::vector<float>(64, 0.5f).data(), 64);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(c.filter.isBusy());
}

} // namespace
