// The wah measured on what it renders: its band-pass around the set cutoff,
// the corner that a loud input drives to the top, the envelope's attack and
// release times and their limit, the level on the wet part only, and the
// Volume input.
#include "effects/WahWah6_c.h"

#include "SweepFxRig.h"

#include <gtest/gtest.h>

using namespace sweepfx;

namespace
{
using Wah = WahWah6_c;
constexpr float kRate = 44100.0f;

// Cutoff 440 Hz, no resonance, the envelope all but off.
void quiet(Rig<Wah>& rig)
{
    rig.set(Wah::kCutoff, 440);
    rig.set(Wah::kResonance, 0);
    rig.set(Wah::kSensitivity, 1);
    rig.set(Wah::kWet, 100);
    rig.set(Wah::kLevel, 0);
}

double gain(Rig<Wah>& rig, double hz)
{
    const size_t n = static_cast<size_t>(kRate * 0.6);
    const Stereo out = rig.render(tone(n, hz, kRate, 0.01f));
    return toneLevel(slice(out.left, n / 3, n), hz, kRate) / 0.01;
}

// The amplitude of a tone at a quarter of the rate around each sample:
// samples two apart have opposite signs and neighbours are in quadrature,
// so half the two-apart differences give it with slow parts cancelled.
std::vector<double> quarterRateAmplitude(const std::vector<float>& y)
{
    std::vector<double> a(y.size(), 0.0);
    for (size_t i = 0; i + 3 < y.size(); ++i)
    {
        const double p = 0.5 * (static_cast<double>(y[i]) - y[i + 2]);
        const double q = 0.5 * (static_cast<double>(y[i + 1]) - y[i + 3]);
        a[i] = std::hypot(p, q);
    }
    return a;
}

double meanOf(const std::vector<double>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += x[i];
    return s / static_cast<double>(to - from);
}
} // namespace

TEST(WahWah6, TheBandPassSitsOnTheCutoffScale)
{
    const struct
    {
        double hz, expectDb;
    } cases[] = {{287.0, 0.00}, {100.0, -8.69}, {1000.0, -10.31}};
    for (const auto& c : cases)
    {
        Rig<Wah> rig(kRate);
        quiet(rig);
        EXPECT_NEAR(dB(gain(rig, c.hz)), c.expectDb, 0.05) << c.hz;
    }
}

TEST(WahWah6, ALoudInputDrivesTheCornerToTheTopOfTheFilter)
{
    // Full scale on both sides with sensitivity 1: the corner saturates at a
    // coefficient of 1, a sixth of the rate. A small impulse on the right,
    // once the filter has settled, shows the peak of a lightly damped filter.
    Rig<Wah> rig(kRate);
    quiet(rig);
    rig.set(Wah::kSensitivity, 1000);
    rig.set(Wah::kResonance, 95);
    rig.render(constant(22050, 1.0f, 1.0f));
    Stereo probe = constant(16384, 1.0f, 1.0f);
    probe.right[0] += 0.01f;
    const Stereo out = rig.render(probe);
    std::vector<float> h(out.right);
    for (float& x : h)
        x *= 100.0f;
    const double peak =
        extremum([&](double hz) { return transfer(h, hz, kRate); }, 1000.0, 20000.0, true);
    EXPECT_NEAR(peak, kRate / 6.0, 0.005 * kRate / 6.0);
}

TEST(WahWah6, TheEnvelopeRisesAndFallsInItsTimes)
{
    // A DC step of 0.25 on the left drives the corner; a tone of constant
    // magnitude at a quarter of the rate on the right shows it: its band-pass
    // level grows with the coefficient, which is nearly linear in the
    // envelope here. Attack and Release 0.005 s: 99 % of the step after 5 ms,
    // and the envelope 30 dB down 2.5 ms after the step ends, 60 dB after 5.
    Rig<Wah> rig(kRate);
    quiet(rig);
    rig.set(Wah::kCutoff, 20);
    rig.set(Wah::kSensitivity, 40);
    rig.set(Wah::kAttack, 5);
    rig.set(Wah::kRelease, 5);
    const size_t step = 8192, end = 16384, n = 24576;
    Stereo in(n);
    for (size_t i = 0; i < n; ++i)
    {
        in.left[i] = i >= step && i < end ? 0.25f : 0.0f;
        in.right[i] =
            static_cast<float>(1e-3 * std::sin(kPi * 0.5 * static_cast<double>(i) + kPi * 0.25));
    }
    const std::vector<double> a = quarterRateAmplitude(rig.render(in).right);
    const double before = meanOf(a, step - 2048, step - 64);
    const double full = meanOf(a, end - 2048, end - 64);
    ASSERT_GT(full, 2.0 * before);
    auto share = [&](size_t at) { return (a[at] - before) / (full - before); };
    // Times in samples: 1.25, 2.5 and 5 ms. The envelope covers 1 - 0.01^(t / 5 ms)
    // of the step and falls to 0.001^(t / 5 ms); the filter's own settling
    // and the coefficient's steps every 8 samples blur the reading by a few
    // percent of the step.
    const struct
    {
        size_t at;
        double rise, fallDb;
    } times[] = {{55, 0.684, -15.0}, {110, 0.9, -30.0}, {220, 0.99, -60.0}};
    for (const auto& t : times)
    {
        EXPECT_NEAR(share(step + t.at), t.rise, t.rise < 0.95 ? 0.04 : 0.01) << t.at;
        if (t.fallDb > -40.0)
            EXPECT_NEAR(dB(share(end + t.at)), t.fallDb, 2.5) << t.at;
        else
            EXPECT_LT(std::fabs(share(end + t.at)), 0.002) << t.at;
    }
}

TEST(WahWah6, TheAttackAndReleaseInputsReachTheirLimit)
{
    // An Attack input of -2 speeds the attack up about 991 times: any attack
    // up to about 0.225 s then meets the limit of one step per sample, and
    // renders with 0.005 s and 0.200 s are the same; 0.300 s stays slower.
    Stereo in = noise(44100, 0.5f);
    for (size_t i = 0; i < in.size(); ++i)
        if ((i / 2205) % 2) in.left[i] = in.right[i] = 0.0f;
    auto renderWith = [&](int attack, int release, int input)
    {
        Rig<Wah> rig(kRate);
        rig.set(Wah::kResonance, 50);
        rig.set(Wah::kAttack, attack);
        rig.set(Wah::kRelease, release);
        rig.fx.bindConstant(input, -2.0f);
        return rig.render(in).left;
    };
    EXPECT_EQ(renderWith(5, 2000, 4), renderWith(200, 2000, 4));
    EXPECT_NE(renderWith(300, 2000, 4), renderWith(200, 2000, 4));
    EXPECT_EQ(renderWith(200, 5, 5), renderWith(200, 200, 5));
    EXPECT_NE(renderWith(200, 300, 5), renderWith(200, 200, 5));
}

TEST(WahWah6, LevelScalesOnlyTheWetPartAndVolumeIsAGainInput)
{
    // At the band-pass peak the wet part equals the input.
    struct Case
    {
        int wet, level;
        float volume; // < 0: unbound
        double expect;
    };
    const Case cases[] = {
        {100, 0, -1.0f, 1.0}, {100, 30, -1.0f, 2.0}, {100, -60, -1.0f, 0.25},
        {100, 0, 0.5f, 0.5},  {0, 30, -1.0f, 1.0},   {50, 30, -1.0f, 1.5},
    };
    for (const Case& c : cases)
    {
        Rig<Wah> rig(kRate);
        quiet(rig);
        rig.set(Wah::kWet, c.wet);
        rig.set(Wah::kLevel, c.level);
        if (c.volume >= 0.0f) rig.fx.bindConstant(Wah::kVolumeInput, c.volume);
        EXPECT_NEAR(gain(rig, 286.5), c.expect, 0.003 * c.expect)
            << "wet " << c.wet << " level " << c.level;
    }
}

TEST(WahWah6, FullResonanceStaysFiniteOnHotBuses)
{
    // No damping: only the band path's own limit holds the filter, wherever
    // the envelope puts the corner. Ten seconds of a +-20 square and of noise.
    const size_t n = static_cast<size_t>(kRate * 10.0);
    Stereo square(n);
    for (size_t i = 0; i < n; ++i)
        square.left[i] = square.right[i] = (i / 50) % 2 ? 20.0f : -20.0f;
    const Stereo inputs[] = {square, noise(n, 20.0f)};
    for (int cutoff : {440, 20480})
        for (const Stereo& in : inputs)
        {
            Rig<Wah> rig(kRate);
            rig.set(Wah::kResonance, 100);
            rig.set(Wah::kCutoff, cutoff);
            EXPECT_TRUE(allFinite(rig.render(in))) << "cutoff " << cutoff;
        }
}
