// The slot crusher measured on rendered ramps, sines and noise: quantiser
// levels (plain, bit input bound, one bit), auto volume, the three divider
// modes and the filter's place, the filter response, the upgrade of older
// blocks, the lowest rate and calls longer than the work arrays.
#include "effects/Crush6_c.h"

#include "BusRig.h"
#include "SineGain.h"
#include "SlotEffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Rig = testsupport::SlotEffectRig<Crush6_c>;

// A plain setting: no auto volume, divider 1, the given resolution.
void plain(Rig& rig, int resolutionRaw)
{
    rig.set(Crush6_c::kAutoVolume, 0);
    rig.set(Crush6_c::kResolution, resolutionRaw);
}

// Rising jumps (> 0.05) of the output over a slow ramp from -1 to 1, after
// 256 samples at -1 while the wet level fades in.
std::vector<float> rampJumps(Rig& rig)
{
    std::vector<float> x(256, -1.0f);
    for (int i = 0; i <= 8000; ++i)
        x.push_back(-1.0f + 2.0f * static_cast<float>(i) / 8000.0f);
    const std::vector<float> y = rig.render(x).left;
    std::vector<float> jumps;
    for (size_t i = 257; i < y.size(); ++i)
        if (y[i] - y[i - 1] > 0.05f) jumps.push_back(y[i] - y[i - 1]);
    return jumps;
}

TEST(Crusher, QuantiserLevels)
{
    Rig fourBits(44100.0f);
    plain(fourBits, 400);
    const std::vector<float> jumps = rampJumps(fourBits);
    ASSERT_EQ(jumps.size(), 15u);
    for (const float j : jumps)
        EXPECT_NEAR(j, 1.0f / 7.5f, 0.001f);

    // A bound bit input, even at 0, rounds the level count up to odd.
    Rig bound(44100.0f);
    plain(bound, 400);
    bound.modulate(1, 0.0f);
    const std::vector<float> boundJumps = rampJumps(bound);
    ASSERT_EQ(boundJumps.size(), 16u);
    for (const float j : boundJumps)
        EXPECT_NEAR(j, 0.125f, 0.001f);

    // One bit: a square of about plus and minus one (the DC blocker tilts
    // each half wave a little, the filter at its top rounds the edges).
    Rig oneBit(44100.0f);
    plain(oneBit, 100);
    const std::vector<float> y = oneBit.render(testsupport::sine(440.0, 44100.0, 44100, 0.7)).left;
    int high = 0, low = 0;
    for (size_t i = 22050; i < y.size(); ++i)
    {
        high += std::fabs(y[i] - 1.0f) < 0.01f;
        low += std::fabs(y[i] + 1.0f) < 0.01f;
    }
    EXPECT_GT(high, 10500);
    EXPECT_GT(low, 10500);
}

// Level change in dB and residue (output minus input) in dB of the input.
void levelAndResidue(Rig& rig, double& levelDb, double& residueDb)
{
    const std::vector<float> x = testsupport::sine(1000.0, 44100.0, 44100, 0.05);
    const std::vector<float> y = rig.render(x).left;
    double sx = 0.0, sy = 0.0, sr = 0.0;
    for (size_t i = 22050; i < x.size(); ++i)
    {
        sx += x[i] * x[i];
        sy += y[i] * y[i];
        sr += (y[i] - x[i]) * (y[i] - x[i]);
    }
    levelDb = 10.0 * std::log10(sy / sx);
    residueDb = 10.0 * std::log10(sr / sx);
}

TEST(Crusher, AutoVolumeKeepsQuietSignalsOnTheFullScale)
{
    double level = 0.0, residue = 0.0;
    Rig on(44100.0f);
    levelAndResidue(on, level, residue);
    EXPECT_NEAR(level, 0.0, 0.2);
    EXPECT_LT(residue, -20.0);
    Rig off(44100.0f);
    off.set(Crush6_c::kAutoVolume, 0);
    levelAndResidue(off, level, residue);
    EXPECT_GT(residue, -10.0);
}

// Output of noise through the divider at 16.01 bits, settled.
std::vector<float> divided(int mode, int dividerRaw, bool post = false, int cutoff = 20480)
{
    Rig rig(44100.0f);
    plain(rig, 1601);
    rig.set(Crush6_c::kDividerMode, mode);
    rig.set(Crush6_c::kDivider, dividerRaw);
    rig.set(Crush6_c::kPostFilter, post ? 1 : 0);
    rig.set(Crush6_c::kCutoff, cutoff);
    const std::vector<float> y = rig.render(testsupport::noise(4096, 0.5f)).left;
    return std::vector<float>(y.begin() + 1024, y.end());
}

// Lengths of the runs of (nearly) equal samples.
std::vector<int> holdLengths(const std::vector<float>& y)
{
    std::vector<int> runs;
    int run = 1;
    for (size_t i = 1; i < y.size(); ++i)
    {
        if (std::fabs(y[i] - y[i - 1]) <= 1e-6f)
            ++run;
        else
        {
            runs.push_back(run);
            run = 1;
        }
    }
    return std::vector<int>(runs.begin() + 1,
                            runs.end()); // the first run started before the window
}

TEST(Crusher, DividerModes)
{
    for (const int n : holdLengths(divided(Crush6_c::kStep, 40)))
        ASSERT_EQ(n, 4);
    const std::vector<int> halves = holdLengths(divided(Crush6_c::kStep, 25));
    for (size_t i = 1; i < halves.size(); ++i)
        ASSERT_EQ(halves[i] + halves[i - 1], 5) << i;

    // Sliding: straight lines between the taken samples, 4 apart.
    const std::vector<float> slid = divided(Crush6_c::kSlide, 40);
    int straight = 0;
    for (size_t i = 2; i < slid.size(); ++i)
        straight += std::fabs((slid[i] - slid[i - 1]) - (slid[i - 1] - slid[i - 2])) < 1e-5f;
    EXPECT_NEAR(straight / static_cast<double>(slid.size() - 2), 0.75, 0.02);

    // Averaging: each output moves a quarter of the way to its input.
    Rig avg(44100.0f);
    plain(avg, 1601);
    avg.set(Crush6_c::kDividerMode, Crush6_c::kAverage);
    avg.set(Crush6_c::kDivider, 40);
    std::vector<float> step(512, 0.0f);
    step.resize(600, 0.5f);
    const std::vector<float> y = avg.render(step).left;
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(y[static_cast<size_t>(512 + k)], 0.5 * (1.0 - std::pow(0.75, k + 1)), 2e-3)
            << k;

    // A divider of 1 passes the samples in every mode.
    const std::vector<float> reference = divided(Crush6_c::kStep, 10);
    for (const int mode : {Crush6_c::kAverage, Crush6_c::kSlide})
    {
        const std::vector<float> other = divided(mode, 10);
        for (size_t i = 0; i < other.size(); ++i)
            ASSERT_NEAR(other[i], reference[i], 1e-6f) << mode << " " << i;
    }
}

TEST(Crusher, FilterAfterTheDividerSmoothsItsSteps)
{
    const std::vector<int> sharp = holdLengths(divided(Crush6_c::kStep, 80, false, 1000));
    ASSERT_FALSE(sharp.empty());
    for (const int n : sharp)
        ASSERT_EQ(n, 8);
    const std::vector<float> smooth = divided(Crush6_c::kStep, 80, true, 1000);
    int held = 0;
    for (size_t i = 1; i < smooth.size(); ++i)
        held += std::fabs(smooth[i] - smooth[i - 1]) <= 1e-6f;
    EXPECT_LT(held, 10);
}

TEST(Crusher, LowPassResponse)
{
    struct Case
    {
        double hz;
        double db;
    };
    for (const Case c :
         {Case{100.0, 0.09}, Case{642.0, 0.00}, Case{1000.0, -6.16}, Case{3000.0, -26.04}})
    {
        Rig rig(44100.0f);
        plain(rig, 1601);
        rig.set(Crush6_c::kCutoff, 1000);
        const double db = effecttest::sineGainDb(
            [&](const float* in, float* out, int n)
            {
                const std::vector<float> y = rig.render(std::vector<float>(in, in + n)).left;
                std::copy(y.begin(), y.end(), out);
            },
            c.hz, 44100.0, 0.1f);
        EXPECT_NEAR(db, c.db, 0.1) << c.hz << " Hz";
    }
}

TEST(Crusher, OlderBlocksAreConvertedOnceAndCurrentOnesLeftAlone)
{
    struct Case
    {
        int indicator;
        int cutoff;
        int expectedCutoff;
        int expectedDivider;
    };
    for (const Case c :
         {Case{0, 20000, 20480, 80}, Case{0, 8000, 4000, 80}, Case{2, 20000, 20000, 25}})
    {
        Rig donor(44100.0f);
        Parameter_c* r = donor.fx.getParamRow(0);
        r[Crush6_c::kIndicator].setValue(c.indicator);
        r[Crush6_c::kCutoff].setValue(c.cutoff);
        r[Crush6_c::kUnused].setValue(8);
        r[Crush6_c::kDivider].setValue(25);
        std::vector<uint8_t> block(static_cast<size_t>(donor.fx.getChunkSize(0)));
        donor.fx.writeChunk(block.data(), 0);

        Rig rig(44100.0f);
        ASSERT_GT(rig.fx.getParaSet()->readSet(block.data(), static_cast<int64_t>(block.size()), 0),
                  0);
        rig.fx.onParamChanged(0, -1); // as after a block was read
        EXPECT_EQ(rig.get(Crush6_c::kIndicator), 2);
        EXPECT_EQ(rig.get(Crush6_c::kCutoff), c.expectedCutoff) << c.indicator << " " << c.cutoff;
        EXPECT_EQ(rig.get(Crush6_c::kDivider), c.expectedDivider) << c.indicator << " " << c.cutoff;
    }
}

TEST(Crusher, RendersAt11025Hz)
{
    Rig rig(11025.0f);
    const testsupport::StereoSignal y = rig.render(testsupport::sine(200.0, 11025.0, 11025, 0.5));
    EXPECT_TRUE(testsupport::allFinite(y));
    float peak = 0.0f;
    for (size_t i = 5000; i < y.size(); ++i)
        peak = std::max(peak, std::fabs(y.left[i]));
    EXPECT_GT(peak, 0.3f);
}

TEST(Crusher, ALongCallRunsAsPassesOfAtMost64)
{
    auto make = [](Crush6_c& fx, effecttest::BusRig& rig)
    {
        ParaSet_c* holder = nullptr;
        fx.setSynth(&testsupport::quietSynth().moduleHost());
        fx.declareParameters(holder, 1);
        fx.setSampleRate(44100.0f);
        fx.requestReset();
        fx.init();
        rig.bind(fx);
    };
    const std::vector<float> x = testsupport::noise(200, 0.7f);
    Crush6_c whole, parts;
    effecttest::BusRig wholeRig(256, 256), partsRig(256, 256);
    make(whole, wholeRig);
    make(parts, partsRig);
    wholeRig.begin(200, 200, x.data(), x.data());
    whole.renderEffect(200);
    std::vector<float> expected;
    for (int at = 0; at < 200; at += 64)
    {
        const int n = std::min(64, 200 - at);
        partsRig.begin(n, n, x.data() + at, x.data() + at);
        parts.renderEffect(n);
        expected.insert(expected.end(), partsRig.output(0), partsRig.output(0) + n);
    }
    EXPECT_EQ(std::vector<float>(wholeRig.output(0), wholeRig.output(0) + 200), expected);
}

} // namespace
