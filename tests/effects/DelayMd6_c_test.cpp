// The modulated delay measured on what it renders: where an impulse comes
// back for milliseconds, notes, tempo changes and the Time input, the sweep of
// the modulation and its stereo offset, the wet law, the repeats through the
// loop filters, a loop that would run away held within its bound, the older
// filter control, and finite output at extreme settings.
#include "effects/DelayMd6_c.h"
#include "core/ParaSet_c.h"
#include "support/AudioAnalysis.h"
#include "support/DelayReverbRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using testsupport::ConstantInput;
using testsupport::DelayReverbRig;
using testsupport::firstAbove;
using testsupport::impulse;
using testsupport::TempoScope;
using D = DelayMd6_c;

namespace
{
constexpr double kPi = 3.14159265358979323846;

std::vector<float> sineBurst(size_t n, size_t from, size_t length, double hz, double rate)
{
    std::vector<float> x(n, 0.0f);
    for (size_t i = from; i < from + length && i < n; ++i)
        x[i] = static_cast<float>(std::sin(2.0 * kPi * hz * static_cast<double>(i - from) / rate));
    return x;
}

// Amplitude of the 1 kHz component in a stretch of the output (the loop's
// high-pass leaves a slow offset behind each burst, which stays out).
double toneAt1k(const std::vector<float>& x, size_t from, size_t length)
{
    const std::vector<float> part(x.begin() + static_cast<long>(from),
                                  x.begin() + static_cast<long>(from + length));
    return testsupport::componentAmplitude(part, 44100.0, 1000.0);
}

// Delay, in samples, at which each click of a train comes back: the
// centroid of the output's magnitude around its peak in the window the click
// owns (the loop's high-pass leaves a long faint tail that stays out).
std::vector<double> clickDelays(const std::vector<float>& out, size_t spacing, size_t clicks)
{
    std::vector<double> delays;
    for (size_t c = 0; c < clicks; ++c)
    {
        const size_t from = c * spacing;
        const size_t to = std::min(from + spacing, out.size());
        size_t peak = from + 1;
        for (size_t i = from + 1; i < to; ++i)
            if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
        double weight = 0.0;
        double moment = 0.0;
        for (size_t i = peak - 2; i <= peak + 2 && i < to; ++i)
        {
            weight += std::fabs(out[i]);
            moment += std::fabs(out[i]) * static_cast<double>(i - from);
        }
        delays.push_back(weight > 0.0 ? moment / weight : -1.0);
    }
    return delays;
}

std::vector<float> clickTrain(size_t spacing, size_t clicks)
{
    std::vector<float> x(spacing * clicks, 0.0f);
    for (size_t c = 0; c < clicks; ++c)
        x[c * spacing] = 1.0f;
    return x;
}
} // namespace

TEST(DelayMd6, ImpulsesComeBackAfterTheTimeOrTheSyncedNote)
{
    struct Case
    {
        float rate;
        double bpm;
        int sync;         // 3 = off
        int timeTenthsMs; // read only without a note
        float timeInput;
        long arrival;
    } cases[] = {
        {44100.0f, 120.0, 13, 1250, 0.0f, 5512},  // "1/16 "
        {44100.0f, 30.0, 4, 1250, 0.0f, 44100},   // " 1/2 " at 30 bpm, halved twice
        {44100.0f, 120.0, 3, 13000, 0.0f, 57330}, // 1300 ms
        {44100.0f, 120.0, 3, 13000, 2.0f, 65520}, // the longest: half the ring less 16
        {96000.0f, 120.0, 3, 13000, 2.0f, 131056},
    };
    for (const Case& c : cases)
    {
        TempoScope tempo(c.bpm);
        DelayMd6_c fx;
        DelayReverbRig rig(fx, c.rate);
        ConstantInput time(fx, 1, c.timeInput);
        rig.switchOn();
        rig.set(D::kWet, 100);
        // Chosen in this order, the note and the time knob do not move each
        // other (the knob moves the note only while one is chosen).
        rig.set(D::kDelaySync, c.sync);
        if (c.sync == D::kDelaySyncOff) rig.set(D::kTime, c.timeTenthsMs);
        const size_t n = static_cast<size_t>(c.arrival) + 64;
        const auto out = rig.render(impulse(n, 0), impulse(n, 0));
        EXPECT_EQ(firstAbove(out.left, 1e-6f), c.arrival)
            << c.rate << " " << c.bpm << " " << c.sync;
        EXPECT_EQ(firstAbove(out.right, 1e-6f), c.arrival)
            << c.rate << " " << c.bpm << " " << c.sync;
    }
}

TEST(DelayMd6, ATempoChangeRetargetsASyncedTimeAtOnce)
{
    TempoScope tempo(120.0);
    DelayMd6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    rig.set(D::kWet, 100);
    EXPECT_EQ(fx.getTimeSamples(), 5512);
    setSharedTempoBpm(60.0);
    fx.notifyChange();
    EXPECT_EQ(fx.getTimeSamples(), 11025);
    rig.silence(20000); // the read positions glide to the new time
    const auto out = rig.render(impulse(11100, 0));
    EXPECT_EQ(firstAbove(out.left, 1e-6f), 11025);
}

TEST(DelayMd6, IdlingAdvancesTheTapsWithoutReadingOrWriting)
{
    DelayMd6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    rig.set(D::kWet, 100);
    rig.set(D::kDelaySync, D::kDelaySyncOff);
    rig.set(D::kTime, 1000); // 100 ms, 4410 samples
    rig.render(impulse(3200, 100));
    rig.idle(3200); // the echo falls due meanwhile and is not heard
    const auto after = rig.render(impulse(6400, 1000));
    EXPECT_EQ(firstAbove(after.left, 0.1f), 1000 + 4410); // above the loop high-pass's faint tail
}

TEST(DelayMd6, ModulationSweepsHalfToOneAndAHalfTimesWithTheRightHalfAPeriodLater)
{
    DelayMd6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    rig.set(D::kWet, 100);
    rig.set(D::kDelaySync, D::kDelaySyncOff);
    rig.set(D::kTime, 200);     // 20 ms, 882 samples
    rig.set(D::kModRate, 25);   // 0.25 Hz
    rig.set(D::kModDepth, 500); // 0.5
    rig.set(D::kStereo, 100);
    const size_t spacing = 1500;
    const size_t clicks = 130; // 4.4 s, past one period
    const auto out = rig.render(clickTrain(spacing, clicks));
    const auto left = clickDelays(out.left, spacing, clicks);
    const auto right = clickDelays(out.right, spacing, clicks);
    for (const auto* channel : {&left, &right})
    {
        const auto [lo, hi] = std::minmax_element(channel->begin(), channel->end());
        EXPECT_NEAR(*lo, 441.0, 9.0);
        EXPECT_NEAR(*hi, 1323.0, 9.0);
    }
    // The left sweep peaks a quarter period (1 s) in, the right one half a
    // period (2 s) later, at the left one's trough.
    const auto peakAt = [&](const std::vector<double>& d)
    {
        return static_cast<double>(spacing) *
               static_cast<double>(std::max_element(d.begin(), d.end()) - d.begin());
    };
    EXPECT_NEAR(peakAt(left), 44100.0, 1.5 * spacing);
    EXPECT_NEAR(peakAt(right) - peakAt(left), 88200.0, 2.0 * spacing);
    EXPECT_NEAR(static_cast<double>(spacing) *
                    static_cast<double>(std::min_element(left.begin(), left.end()) - left.begin()),
                peakAt(right), 2.0 * spacing);
}

TEST(DelayMd6, ASyncedModulationRateFollowsTheTempo)
{
    TempoScope tempo(120.0);
    DelayMd6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    rig.set(D::kWet, 100);
    rig.set(D::kDelaySync, D::kDelaySyncOff);
    rig.set(D::kTime, 100); // 10 ms, 441 samples
    rig.set(D::kModDepth, 500);
    rig.set(D::kModSpeedSync, 7); // " 1/4 ": one beat
    const size_t spacing = 700;
    const size_t clicks = 220; // 3.5 s
    const auto delays = clickDelays(rig.render(clickTrain(spacing, clicks)).left, spacing, clicks);
    // Times at which the delay rises through the time itself, interpolated.
    std::vector<double> crossings;
    for (size_t c = 1; c < delays.size(); ++c)
        if (delays[c - 1] < 441.0 && delays[c] >= 441.0)
            crossings.push_back(static_cast<double>(spacing) *
                                (static_cast<double>(c - 1) +
                                 (441.0 - delays[c - 1]) / (delays[c] - delays[c - 1])));
    ASSERT_GE(crossings.size(), 3u);
    const double period =
        (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(44100.0 / period, 2.0, 0.01);
}

TEST(DelayMd6, WetHalfKeepsDryAndDelayedAtFullLevel)
{
    float delayed[2] = {};
    for (int w = 0; w < 2; ++w)
    {
        DelayMd6_c fx;
        DelayReverbRig rig(fx, 44100.0f);
        rig.switchOn();
        rig.set(D::kWet, w == 0 ? 50 : 100);
        rig.silence(1000); // the levels settle
        const auto out = rig.render(impulse(5600, 0));
        EXPECT_NEAR(out.left[0], w == 0 ? 1.0f : 0.0f, 1e-5f) << w;
        delayed[w] = out.left[5512];
    }
    EXPECT_GT(delayed[1], 0.9f);
    EXPECT_NEAR(delayed[0], delayed[1], 1e-5f);
}

TEST(DelayMd6, RepeatsPassTheLoopFiltersOnceMoreEachTime)
{
    struct Case
    {
        int cutLo;
        int feed;
        double firstDb; // first repeat against the input
        double ratio;   // each further repeat against the one before
        double tolerance;
    } cases[] = {
        {640, 99, -13.59, std::pow(10.0, (-13.59 + 20.0 * std::log10(0.99)) / 20.0), 0.005},
        {20480, 99, 0.0, 0.990, 0.002},
    };
    for (const Case& c : cases)
    {
        DelayMd6_c fx;
        DelayReverbRig rig(fx, 44100.0f);
        rig.switchOn();
        rig.set(D::kWet, 100);
        rig.set(D::kDelaySync, D::kDelaySyncOff);
        rig.set(D::kTime, 1000); // 100 ms, 4410 samples
        rig.set(D::kFeed, c.feed);
        rig.set(D::kCutLo, c.cutLo);
        rig.silence(1000);
        const size_t period = 4410;
        const auto out = rig.render(sineBurst(period * 4, 0, 2205, 1000.0, 44100.0));
        double level[4];
        for (size_t k = 1; k < 4; ++k)
            level[k] = toneAt1k(out.left, k * period + 300, 1764);
        EXPECT_NEAR(20.0 * std::log10(level[1]), c.firstDb, 0.2)
            << c.cutLo; // the input's amplitude is 1
        EXPECT_NEAR(level[2] / level[1], c.ratio, c.tolerance) << c.cutLo;
        EXPECT_NEAR(level[3] / level[2], c.ratio, c.tolerance) << c.cutLo;
    }
}

TEST(DelayMd6, ALoopThatWouldRunAwayStaysFiniteWithinItsBound)
{
    DelayMd6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    rig.set(D::kDelaySync, D::kDelaySyncOff);
    rig.set(D::kTime, 2); // 0.2 ms, 9 samples
    rig.set(D::kFeed, 99);
    rig.set(D::kCutHi, 2750);
    auto x = testsupport::noise(44100 / 10 + 44100 * 5, 1.0f);
    std::fill(x.begin() + 4410, x.end(), 0.0f);
    const auto out = rig.render(x);
    EXPECT_TRUE(testsupport::allFinite(out.left) && testsupport::allFinite(out.right));
    EXPECT_LE(testsupport::peakOf(out.left), 21.0f);
    EXPECT_LE(testsupport::peakOf(out.right), 21.0f);
    // The loop did grow to its bound: dry 1 + 40 x wet 0.5 at most.
    EXPECT_GT(testsupport::peakOf(out.left), 15.0f);
}

TEST(DelayMd6, TheOlderFilterControlBecomesTheTwoCutoffs)
{
    struct Case
    {
        int fil;
        int cutLo;
        int cutHi;
    } cases[] = {{-50, 11011, 10}, {50, 20480, 696}};
    for (const Case& c : cases)
    {
        DelayMd6_c fx;
        DelayReverbRig rig(fx, 44100.0f);
        rig.switchOn();
        // A block read from an older program, then the reaction to it.
        fx.getParaSet()->setInt(0, D::kFil, c.fil);
        fx.onParamChanged(0, -1);
        EXPECT_EQ(fx.getInt(0, D::kCutLo), c.cutLo) << c.fil;
        EXPECT_EQ(fx.getInt(0, D::kCutHi), c.cutHi) << c.fil;
        EXPECT_EQ(fx.getInt(0, D::kFil), D::kFilConverted) << c.fil;
    }
}

TEST(DelayMd6, HoldsRingsOnlyWhileSwitchedOnAndStaysSilentAt11kHz)
{
    DelayMd6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    EXPECT_FALSE(fx.hasRings());
    rig.switchOn();
    EXPECT_TRUE(fx.hasRings());
    EXPECT_EQ(fx.getRingSize(), 131072);
    fx.stopAndWait();
    EXPECT_FALSE(fx.hasRings());

    DelayMd6_c low;
    DelayReverbRig lowRig(low, 11000.0f);
    lowRig.switchOn();
    EXPECT_FALSE(low.isActive());
    const auto out = lowRig.render(testsupport::noise(2000, 1.0f));
    EXPECT_EQ(testsupport::peakOf(out.left), 0.0f);
}

TEST(DelayMd6, ExtremeSettingsGiveFiniteOutput)
{
    for (float rate : {22050.0f, 44100.0f, 96000.0f})
        for (int end = 0; end < 2; ++end)
            for (float input : {-2.0f, 2.0f})
            {
                DelayMd6_c fx;
                DelayReverbRig rig(fx, rate);
                ConstantInput i0(fx, 0, input), i1(fx, 1, input), i2(fx, 2, input),
                    i3(fx, 3, input), i4(fx, 4, input), i5(fx, 5, input), i6(fx, 6, input),
                    i7(fx, 7, input);
                rig.switchOn();
                const bool hi = end == 1;
                rig.set(D::kTime, hi ? 13000 : 2);
                rig.set(D::kFeed, hi ? 99 : 0);
                rig.set(D::kModRate, hi ? 1000 : 1);
                rig.set(D::kModDepth, hi ? 999 : 0);
                rig.set(D::kDelaySync, hi ? 20 : 3);
                rig.set(D::kModSpeedSync, hi ? 26 : -13);
                rig.set(D::kStereo, hi ? 100 : -100);
                rig.set(D::kCutLo, hi ? 20480 : 20);
                rig.set(D::kCutHi, hi ? 2750 : 10);
                rig.set(D::kWet, hi ? 100 : 0);
                const auto out = rig.render(testsupport::noise(88200, 40.0f),
                                            testsupport::noise(88200, 40.0f, 9));
                EXPECT_TRUE(testsupport::allFinite(out.left) && testsupport::allFinite(out.right))
                    << rate << " " << end << " " << input;
            }
}
