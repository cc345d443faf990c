// The stereo delay measured on rendered audio: echo times, the feedback link,
// the stereo swap, filtering in the feedback path, the inert parameters, its
// rings' life and extreme settings.
#include "effects/DelaySt6_c.h"

#include "FxRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace fxrig;
using S = DelaySt6_c;

namespace
{
constexpr double kPi = 3.14159265358979323846;

struct StereoDelayBench
{
    explicit StereoDelayBench(float rate = 44100.0f)
    {
        rig = std::make_unique<Rig>(fx);
        fx.setSampleRate(rate);
        fx.requestReset();
    }
    DelaySt6_c fx;
    std::unique_ptr<Rig> rig;
};

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}
} // namespace

TEST(StereoDelay, DefaultEchoTimes)
{
    // 120 bpm: left "1/16 " 5512, right " 1/8 " 11025.
    StereoDelayBench b;
    b.fx.markInitialised();
    const Stereo out = b.rig->render(impulse(12000, 0, 1.0f, 1.0f));
    EXPECT_EQ(peakAt(out.left, 100, 12000), 5512u);
    EXPECT_EQ(peakAt(out.right, 100, 12000), 11025u);
    EXPECT_LT(peakIn(out.right, 100, 10900), 1e-3);
    // Nearly unfiltered at the default corners: the echo keeps its level
    // (25 % wet gives 0.5) within the 8 Hz high-pass's slow undershoot.
    EXPECT_NEAR(area(out.left, 5508, 5530), 0.5, 0.015);
}

TEST(StereoDelay, FeedbackLinkGivesBothLinesTheSameDecayPerSecond)
{
    struct Case
    {
        int link;
        double leftRatio, rightRatio;
    } cases[] = {{1, 0.632, 0.40}, {0, 0.40, 0.40}};
    for (const Case& c : cases)
    {
        StereoDelayBench b;
        b.rig->set(S::kFeedbackLink, c.link);
        b.fx.markInitialised();
        const Stereo out = b.rig->render(impulse(34000, 0, 1.0f, 1.0f));
        auto echo = [&](const std::vector<float>& x, size_t at)
        { return area(x, at - 4, at + 26); };
        EXPECT_NEAR(echo(out.left, 11024) / echo(out.left, 5512), c.leftRatio, 0.003) << c.link;
        EXPECT_NEAR(echo(out.left, 16536) / echo(out.left, 11024), c.leftRatio, 0.003) << c.link;
        EXPECT_NEAR(echo(out.right, 22050) / echo(out.right, 11025), c.rightRatio, 0.003) << c.link;
        EXPECT_NEAR(echo(out.right, 33075) / echo(out.right, 22050), c.rightRatio, 0.003) << c.link;
    }
}

TEST(StereoDelay, StereoMinusOneSwapsTheDelayedPairOnly)
{
    StereoDelayBench b;
    b.rig->set(S::kStereo, -100);
    b.fx.markInitialised();
    // After the restart the dry part, too, rises from 0 within 100 samples.
    const Stereo out = b.rig->render(impulse(12000, 200, 1.0f, 0.0f));
    EXPECT_NEAR(out.left[200], 1.0f, 1e-6); // the dry part stays left
    EXPECT_NEAR(area(out.right, 5708, 5730), 0.5, 0.015);
    EXPECT_LT(peakIn(out.left, 201, 12000), 1e-4);
}

TEST(StereoDelay, FiltersInFeedbackDarkenEveryFurtherRepeat)
{
    // A 1 kHz burst through a 640 Hz low-pass (one pole, -13.6 dB at 1 kHz):
    // with the filters in the feedback path every further repeat loses the
    // filter's attenuation once more.
    auto repeatsDb = [](int filtersInFeedback)
    {
        StereoDelayBench b;
        b.rig->set(S::kCutLo, 640);
        b.rig->set(S::kFiltersInFeedback, filtersInFeedback);
        b.rig->set(S::kFeedback, 90);
        b.rig->set(S::kFeedbackLink, 0);
        b.fx.markInitialised();
        Stereo in(5512 * 4);
        for (size_t i = 0; i < 4096; ++i)
            in.left[i] =
                static_cast<float>(std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / 44100.0));
        const Stereo out = b.rig->render(in);
        std::vector<double> db;
        for (size_t k = 1; k <= 3; ++k)
            db.push_back(20.0 * std::log10(rms(out.left, k * 5512 + 1000, k * 5512 + 3000)));
        return db;
    };
    const std::vector<double> off = repeatsDb(0), on = repeatsDb(1);
    for (size_t k = 1; k < 3; ++k)
        EXPECT_NEAR((on[k] - on[k - 1]) - (off[k] - off[k - 1]), -13.6, 0.2) << k;
    EXPECT_NEAR(on[0], off[0], 0.05); // the first echo is filtered once either way
}

TEST(StereoDelay, CrossdelayChangesNothing)
{
    Stereo out[2];
    for (int cross : {0, 1})
    {
        StereoDelayBench b;
        b.rig->set(S::kCrossdelay, cross);
        b.fx.markInitialised();
        out[cross] = b.rig->render(noise(30000, 0.5f));
    }
    EXPECT_EQ(out[0].left, out[1].left);
    EXPECT_EQ(out[0].right, out[1].right);
}

TEST(StereoDelay, RingsAtEveryRateChangeClearedWhenSwitchedOff)
{
    DelaySt6_c idle;
    Rig rig(idle);
    idle.setSampleRate(96000.0f); // also while not in a slot
    EXPECT_EQ(idle.ringSize(), 131072);

    StereoDelayBench b;
    b.fx.markInitialised();
    b.rig->render(noise(3000, 0.5f));
    b.fx.stopAndWait();
    b.fx.requestReset();
    b.fx.markInitialised();
    const Stereo out = b.rig->render(Stereo(30000));
    EXPECT_EQ(peakIn(out.left, 0, 30000) + peakIn(out.right, 0, 30000), 0.0);
}

TEST(StereoDelay, InactiveAt11000Hz)
{
    struct Case
    {
        float rate;
        bool sounds;
    } cases[] = {{11000.0f, false}, {11025.0f, true}};
    for (const Case& c : cases)
    {
        StereoDelayBench b(c.rate);
        b.fx.markInitialised();
        const Stereo out = b.rig->render(impulse(100, 0, 1.0f, 1.0f));
        EXPECT_EQ(out.left[0] != 0.0f, c.sounds) << c.rate;
    }
}

TEST(StereoDelay, ExtremeSettingsStayFinite)
{
    for (float rate : {22050.0f, 44100.0f, 96000.0f})
        for (bool high : {false, true})
            for (float mod : {-2.0f, 2.0f})
            {
                StereoDelayBench b(rate);
                Parameter_c* row = b.fx.getParamRow(0);
                for (int i = 0; i < S::kParamCount; ++i)
                    b.rig->set(i, high ? row[i].getMax() : row[i].getMin());
                for (int k = 0; k < S::kInputs; ++k)
                    b.rig->modulate(k, mod);
                b.fx.markInitialised();
                const Stereo out = b.rig->render(noise(static_cast<size_t>(rate) * 2, 40.0f), 61);
                EXPECT_TRUE(allFinite(out)) << rate << " " << high << " " << mod;
            }
}
