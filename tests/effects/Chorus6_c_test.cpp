// The chorus in both modes, measured on rendered audio: where its taps put
// an impulse, how far they sweep, its wet levels, stereo, pan and polarity,
// the rebase of its write index, its rate limits and extreme settings.
#include "effects/Chorus6_c.h"

#include "FxRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace fxrig;

namespace
{
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

struct ChorusBench
{
    explicit ChorusBench(bool chorus2, float rate = 44100.0f)
    {
        fx.setMode(chorus2);
        rig = std::make_unique<Rig>(fx);
        fx.setSampleRate(rate);
    }
    Chorus6_c fx;
    std::unique_ptr<Rig> rig;
};

// Chorus mode indices.
constexpr int kTime = 2, kTimeSpread = 3, kSpeed = 4, kSpeedSpread = 5, kInvert = 8, kStereo = 10,
              kPan = 11, kWet = 12;
// "Chorus 2" indices.
constexpr int kTime2 = 1, kSpeed2 = 2, kStereo2 = 5, kWet2 = 6;
} // namespace

TEST(Chorus, TypeCodesParameterCountsAndTimeRanges)
{
    for (bool chorus2 : {false, true})
    {
        ChorusBench b(chorus2);
        char code[5] = {};
        const uint32_t id = b.fx.getTypeId();
        for (int k = 0; k < 4; ++k)
            code[k] = static_cast<char>(id >> (24 - 8 * k));
        EXPECT_STREQ(code, chorus2 ? "VCH3" : "VCH5");
        EXPECT_EQ(b.fx.getParaSet()->getParamsPerSet(), chorus2 ? 7 : 13);
        char name[32];
        b.fx.getName(0, b.fx.timeIndex(), name);
        EXPECT_STREQ(name, "Chorus Time");
        EXPECT_EQ(b.fx.getParam(0, b.fx.timeIndex())->getMax(), chorus2 ? 555 : 800);
        b.fx.getName(0, b.fx.wetIndex(), name);
        EXPECT_STREQ(name, "Chorus Wet");
    }
}

TEST(Chorus, ImpulseComesBackAtTheTapDelays)
{
    ChorusBench b(false);
    b.rig->set(kSpeed, 20); // 0.020 Hz: the taps stand still
    b.rig->set(kTime, 200);
    b.rig->set(kTimeSpread, 30);
    b.rig->set(kStereo, 100);
    b.rig->set(kWet, 100);
    b.fx.markInitialised();
    const Stereo out = b.rig->render(impulse(400, 0, 1.0f, 0.0f));
    // Left: taps 1 and 3; right: taps 2 and 4.
    EXPECT_NEAR(arrival(out.left, 90, 105), 96.2, 0.5);
    EXPECT_NEAR(arrival(out.left, 115, 135), 125.6, 0.5);
    EXPECT_NEAR(arrival(out.right, 90, 105), 96.2, 0.5);
    EXPECT_NEAR(arrival(out.right, 65, 80), 72.1, 0.5);
    // Stereo 1.00 keeps the two pairs apart once the spread has settled.
    EXPECT_LT(peakIn(out.right, 115, 135), 0.02 * peakIn(out.left, 115, 135));
}

TEST(Chorus, RunningOscillatorsSweepTheTapsWithinTheirSpan)
{
    // Tap 1 and tap 2 share oscillator 0 with mirrored depth, so their delays
    // always add up to twice the base time plus the 16 samples the two taps
    // trail their targets: tap 2 on the right shows tap 1's span.
    ChorusBench b(false);
    b.rig->set(kSpeed, 250); // 0.25 Hz
    b.rig->set(kTime, 200);
    b.rig->set(kTimeSpread, 100); // tap 4 stays below 22 samples
    b.rig->set(kStereo, 100);
    b.rig->set(kWet, 100);
    b.fx.markInitialised();
    constexpr size_t kSpacing = 200, kCount = 900; // four seconds, one full cycle
    Stereo in(kSpacing * kCount);
    for (size_t k = 0; k < kCount; ++k)
        in.left[k * kSpacing] = in.right[k * kSpacing] = 1.0f;
    const Stereo out = b.rig->render(in);
    double lo = 1e9, hi = 0.0;
    for (size_t k = 1; k + 1 < kCount; ++k)
    {
        const double tap2 = arrival(out.right, k * kSpacing + 30, k * kSpacing + 170) -
                            static_cast<double>(k * kSpacing);
        lo = std::min(lo, tap2);
        hi = std::max(hi, tap2);
        // Tap 1 arrives on the left where the mirror puts it.
        const double tap1 = 2.0 * 88.2 + 16.0 - tap2;
        const size_t at = k * kSpacing + static_cast<size_t>(tap1);
        EXPECT_GT(std::fabs(out.left[at]) + std::fabs(out.left[at + 1]), 0.3) << k;
    }
    EXPECT_NEAR(lo, 37.4, 0.5);
    EXPECT_NEAR(hi, 155.0, 0.5);
}

TEST(Chorus, FarthestTapStaysInsideTheRing)
{
    // At 8.00 ms and TimeSpread 1.00 tap 3 reaches 1.75 x 2.11 x 352.8 samples
    // plus 8 when its oscillator is at its trough (phase 1.0, 3.75 s into a
    // 0.2 Hz sweep); a shorter ring would hand back recent samples instead.
    ChorusBench b(false);
    EXPECT_EQ(b.fx.ringSize(), 2048);
    b.rig->set(kSpeed, 200);
    b.rig->set(kSpeedSpread, 0);
    b.rig->set(kTime, 800);
    b.rig->set(kTimeSpread, 100);
    b.rig->set(kStereo, 100);
    b.rig->set(kWet, 100);
    b.fx.markInitialised();
    const size_t at = 165375 - 1311;
    const Stereo out = b.rig->render(impulse(at + 1600, at, 1.0f, 1.0f));
    EXPECT_NEAR(arrival(out.left, at + 1200, at + 1400) - static_cast<double>(at), 1310.7, 0.5);
    EXPECT_LT(peakIn(out.left, at + 200, at + 400), 1e-6);
}

TEST(Chorus, RingSizesFollowTheRate)
{
    struct Case
    {
        bool chorus2;
        float rate;
        int size;
    } cases[] = {{false, 44100.0f, 2048},
                 {false, 48000.0f, 2048},
                 {true, 44100.0f, 512},
                 {true, 48000.0f, 1024}};
    for (const Case& c : cases)
    {
        ChorusBench b(c.chorus2, c.rate);
        EXPECT_EQ(b.fx.ringSize(), c.size) << c.chorus2 << " " << c.rate;
    }
}

TEST(Chorus, WetZeroIsTheInputBitForBit)
{
    for (bool chorus2 : {false, true})
    {
        ChorusBench b(chorus2);
        b.rig->set(b.fx.wetIndex(), 0);
        b.fx.markInitialised();
        const Stereo in = noise(8192, 0.8f);
        const Stereo out = b.rig->render(in, 37);
        EXPECT_EQ(out.left, in.left) << chorus2;
        EXPECT_EQ(out.right, in.right) << chorus2;
    }
}

TEST(Chorus, StereoZeroGivesEqualSidesForAMonoInput)
{
    for (bool chorus2 : {false, true})
    {
        ChorusBench b(chorus2);
        b.rig->set(b.fx.stereoIndex(), 0);
        b.rig->set(b.fx.wetIndex(), 70);
        b.fx.markInitialised();
        Stereo in = noise(8192, 0.5f);
        in.right = in.left;
        const Stereo out = b.rig->render(in);
        EXPECT_EQ(out.left, out.right) << chorus2;
        EXPECT_NE(out.left, in.left) << chorus2;
    }
}

TEST(Chorus, InvertAndPanSetTheWetGainsOfTheSides)
{
    // Fully wet, so the outputs are the wet part alone; a plain chorus
    // (gains 1 and 1) is the reference.
    struct Case
    {
        int invert, pan;
        float left, right;
    } cases[] = {
        {1, 0, -1.0f, -1.0f}, {0, 100, 0.0f, 2.0f}, {0, -100, 2.0f, 0.0f}, {1, 100, 0.0f, -2.0f}};
    auto run = [](int invert, int pan)
    {
        ChorusBench b(false);
        b.rig->set(kWet, 100);
        b.rig->set(kStereo, 0);
        b.rig->set(kInvert, invert);
        b.rig->set(kPan, pan);
        b.fx.markInitialised();
        Stereo in = noise(4096, 0.5f);
        std::fill(in.left.begin(), in.left.begin() + 200, 0.0f); // the wet level ramps up meanwhile
        std::fill(in.right.begin(), in.right.begin() + 200, 0.0f);
        return b.rig->render(in);
    };
    const Stereo plain = run(0, 0);
    ASSERT_GT(peakIn(plain.left, 0, 4096), 0.05);
    for (const Case& c : cases)
    {
        const Stereo out = run(c.invert, c.pan);
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_NEAR(out.left[i], c.left * plain.left[i], 1e-5) << i;
            ASSERT_NEAR(out.right[i], c.right * plain.right[i], 1e-5) << i;
        }
    }
}

TEST(Chorus, FullWetScalesTheTapsOfBothModes)
{
    // An impulse of 1 on both inputs reaches the left output through taps 1
    // and 3 with the mode's wet gain: 0.55 in the chorus, 0.6 in "Chorus 2".
    struct Case
    {
        bool chorus2;
        double gain;
        double tap1; // samples, 2.00 ms
    } cases[] = {{false, 0.55, 96.2}, {true, 0.6, 52.1}};
    for (const Case& c : cases)
    {
        ChorusBench b(c.chorus2);
        b.rig->set(c.chorus2 ? kSpeed2 : kSpeed, 20);
        b.rig->set(c.chorus2 ? kTime2 : kTime, 200);
        b.rig->set(c.chorus2 ? kStereo2 : kStereo, 100);
        b.rig->set(c.chorus2 ? kWet2 : kWet, 100);
        if (!c.chorus2) b.rig->set(kTimeSpread, 0);
        b.fx.markInitialised();
        const size_t at = 2000;
        const Stereo out = b.rig->render(impulse(at + 400, at, 1.0f, 1.0f));
        // Taps 1 and 3 coincide while the oscillators rest at their start.
        EXPECT_NEAR(area(out.left, at + static_cast<size_t>(c.tap1) - 4,
                         at + static_cast<size_t>(c.tap1) + 5),
                    2.0 * c.gain, 0.01)
            << c.chorus2;
    }
}

TEST(Chorus, WriteIndexRebaseLeavesNoJump)
{
    ChorusBench b(false);
    b.rig->set(kWet, 100);
    b.fx.markInitialised();
    // The write index starts at the ring size and is moved back once it has
    // reached 2^22.
    const size_t rebaseAt = (size_t{1} << 22) - 2048;
    const size_t n = rebaseAt + 4096;
    Stereo in(n);
    for (size_t i = 0; i < n; ++i)
        in.left[i] = in.right[i] =
            static_cast<float>(std::sin(2.0 * kPi * 100.0 * static_cast<double>(i) / kRate));
    const Stereo out = b.rig->render(in);
    auto largestStep = [&](size_t from, size_t to)
    {
        double step = 0.0;
        for (size_t i = from + 1; i < to; ++i)
            step = std::max(step, static_cast<double>(std::fabs(out.left[i] - out.left[i - 1])));
        return step;
    };
    const double before = largestStep(rebaseAt - 40000, rebaseAt - 256);
    EXPECT_GT(before, 0.005);
    EXPECT_LT(largestStep(rebaseAt - 256, rebaseAt + 4000), before * 1.1);
}

TEST(Chorus, ActiveOnlyAbove22000Hz)
{
    struct Case
    {
        float rate;
        bool sounds;
    } cases[] = {{22000.0f, false}, {22050.0f, true}, {11000.0f, false}};
    for (bool chorus2 : {false, true})
        for (const Case& c : cases)
        {
            ChorusBench b(chorus2, c.rate);
            b.fx.markInitialised();
            const Stereo out = b.rig->render(noise(2048, 0.5f));
            EXPECT_EQ(peakIn(out.left, 0, 2048) > 0.0, c.sounds) << chorus2 << " " << c.rate;
            EXPECT_EQ(b.fx.isActive(), c.sounds);
        }
}

TEST(Chorus, ExtremeSettingsStayFinite)
{
    for (bool chorus2 : {false, true})
        for (float rate : {22050.0f, 44100.0f, 96000.0f})
            for (bool high : {false, true})
                for (float mod : {-2.0f, 2.0f})
                {
                    ChorusBench b(chorus2, rate);
                    Parameter_c* row = b.fx.getParamRow(0);
                    for (int i = 0; i < b.fx.getParaSet()->getParamsPerSet(); ++i)
                        b.rig->set(i, high ? row[i].getMax() : row[i].getMin());
                    for (int k = 0; k < Chorus6_c::kInputs; ++k)
                        b.rig->modulate(k, mod);
                    b.fx.markInitialised();
                    const Stereo out = b.rig->render(noise(static_cast<size_t>(rate), 40.0f), 61);
                    EXPECT_TRUE(allFinite(out))
                        << chorus2 << " " << rate << " " << high << " " << mod;
                }
}
