// The phaser measured on what it renders: its notches per stage count and at
// a doubled rate, the wet law with its dry part and the inverted output,
// feedback, the sweep's position after a restart, the stereo offset, the
// synced rate, and the Mod Rate input's limit.
#include "effects/Phaser6_c.h"

#include "SweepFxRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

using namespace sweepfx;

namespace
{
using Ph = Phaser6_c;

// Stages, no feedback, no sweep, centre 1000 Hz, Wet 50 (full wet and dry).
void still(Rig<Ph>& rig, int stages)
{
    rig.set(Ph::kStages, stages);
    rig.set(Ph::kFeedback, 0);
    rig.set(Ph::kDepth, 0);
    rig.set(Ph::kCenter, 1000);
    rig.set(Ph::kWet, 50);
}

// The impulse response of one channel, after the ramps.
std::vector<float> impulseResponse(Rig<Ph>& rig, bool right = false, size_t n = 16384)
{
    rig.silence(4096);
    const Stereo out = rig.render(impulse(n, 1.0f));
    return right ? out.right : out.left;
}

double notchNear(const std::vector<float>& h, double rate, double expect)
{
    return extremum([&](double hz) { return transfer(h, hz, rate); }, expect / 2.0, expect * 2.0,
                    false);
}

// Renders `samples` of silence after a restart, then all but stops the LFO
// with the Mod Rate input at -1 and returns the impulse responses.
Stereo responseAfter(Rig<Ph>& rig, size_t samples)
{
    rig.fx.init();
    rig.silence(samples);
    rig.fx.bindConstant(4, -1.0f);
    return rig.render(impulse(16384, 1.0f));
}

// Least-squares factor of x in y.
double factorOf(const std::vector<float>& y, const std::vector<float>& x)
{
    double xy = 0.0, xx = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        xy += static_cast<double>(x[i]) * y[i];
        xx += static_cast<double>(x[i]) * x[i];
    }
    return xy / xx;
}

double rmsOf(const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.size()));
}
} // namespace

TEST(Phaser6, NotchesSitWhereTheStagesTurnThePhaseHalfWayAtAnyRate)
{
    struct Case
    {
        int stages;
        float rate;
        std::vector<double> notches;
    };
    const Case cases[] = {
        {2, 44100.0f, {342.0}},
        {2, 88200.0f, {342.0}},
        {4, 44100.0f, {141.8, 825.7}},
    };
    for (const Case& c : cases)
    {
        Rig<Ph> rig(c.rate);
        still(rig, c.stages);
        const std::vector<float> h = impulseResponse(rig, false, c.rate > 50000.0f ? 32768 : 16384);
        const double dc = transfer(h, 0.0, c.rate);
        for (double expect : c.notches)
        {
            const double notch = notchNear(h, c.rate, expect);
            EXPECT_NEAR(notch, expect, 2.0) << c.stages << " stages at " << c.rate;
            EXPECT_LT(dB(transfer(h, notch, c.rate) / dc), -50.0)
                << c.stages << " stages at " << c.rate;
        }
    }
}

TEST(Phaser6, EveryTwoStagesAddANotchAndOnlyTheChosenStagesRun)
{
    // From 24 stages down to fewer in the same object: sections beyond the
    // count no longer take part.
    struct Case
    {
        int stages, notches;
    };
    const Case cases[] = {{24, 12}, {1, 0}, {2, 1}, {4, 2}, {7, 3}};
    Rig<Ph> rig(44100.0f);
    still(rig, 24);
    for (const Case& c : cases)
    {
        rig.set(Ph::kStages, c.stages);
        const std::vector<float> h = impulseResponse(rig);
        EXPECT_EQ(countNotches(h, 44100.0, 10.0, 20000.0, transfer(h, 0.0, 44100.0), -30.0),
                  c.notches)
            << c.stages << " stages";
    }
}

TEST(Phaser6, WetSetsTheDryPartAndTheInvertedChainTurnsTheWetPart)
{
    // Renders with "Phaser FBInv" off and on: half their sum is the dry part,
    // half their difference the wet part (an allpass chain keeps the level).
    struct Case
    {
        int wet;
        double dry, wetGain;
    };
    const Case cases[] = {
        {0, 1.0, 0.0},
        {25, 0.75, 0.998 * 0.5 * 1.5 * 10.0 * 0.05},
        {50, 0.5, 0.998 * 0.5},
        {100, 0.0, 0.998 * 0.5},
    };
    const size_t n = 65536;
    const Stereo in = noise(n, 0.5f);
    for (const Case& c : cases)
    {
        Stereo out[2];
        for (int invert = 0; invert < 2; ++invert)
        {
            Rig<Ph> rig(44100.0f);
            still(rig, 5);
            rig.set(Ph::kWet, c.wet);
            rig.set(Ph::kInvert, invert);
            rig.silence(4096);
            out[invert] = rig.render(in);
        }
        std::vector<float> sum(n), difference(n);
        for (size_t i = 0; i < n; ++i)
        {
            sum[i] = 0.5f * (out[0].left[i] + out[1].left[i]);
            difference[i] = 0.5f * (out[0].left[i] - out[1].left[i]);
        }
        EXPECT_NEAR(factorOf(sum, in.left), c.dry, 1e-5) << "wet " << c.wet;
        EXPECT_NEAR(rmsOf(difference) / rmsOf(in.left), c.wetGain, 0.01 * c.wetGain + 1e-6)
            << "wet " << c.wet;
        if (c.wet == 0)
        {
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR(out[0].left[i], in.left[i], 1e-6) << i;
        }
    }
}

TEST(Phaser6, FeedbackRaisesTheChainAtDcAndInvertsWithTheOutput)
{
    // Wet 100, a DC input: the chain passes DC unchanged, so the loop settles
    // at 0.5 s / (1 - s (2 - r) r) with s = +-0.998. One section high up
    // keeps the loop's delay at DC short, so it settles within the render.
    struct Case
    {
        int feedback, invert;
    };
    const Case cases[] = {{0, 0}, {50, 0}, {99, 0}, {50, 1}, {99, 1}};
    for (const Case& c : cases)
    {
        Rig<Ph> rig(44100.0f);
        still(rig, 1);
        rig.set(Ph::kCenter, 8000);
        rig.set(Ph::kWet, 100);
        rig.set(Ph::kFeedback, c.feedback);
        rig.set(Ph::kInvert, c.invert);
        const size_t n = 88200;
        const Stereo out = rig.render(constant(n, 0.001f, 0.001f));
        const double r = c.feedback * 0.01;
        const double s = c.invert ? -0.998 : 0.998;
        const double expect = 0.5 * s / (1.0 - s * (2.0 - r) * r);
        double mean = 0.0;
        for (size_t i = n - 4410; i < n; ++i)
            mean += out.left[i];
        mean /= 4410.0 * 0.001;
        EXPECT_NEAR(mean, expect, 0.005 * std::fabs(expect))
            << "feedback " << c.feedback << " invert " << c.invert;
    }
}

TEST(Phaser6, TheSweepStartsRisingAtARestartAndStereoPutsTheRightHalfACycleBehind)
{
    // Depth 1.00 at 0.030 Hz, 2 stages: the notch spans 21.6 Hz .. 5.28 kHz.
    // A quarter period is 45937.5 ticks (367500 samples).
    struct Case
    {
        int stereo;
        size_t samples;
        double left, right;
    };
    const Case cases[] = {
        {0, 367500, 5280.0, 5280.0},
        {0, 3 * 367500, 21.6, 21.6},
        {100, 367500, 5280.0, 21.6},
    };
    for (const Case& c : cases)
    {
        Rig<Ph> rig(44100.0f);
        still(rig, 2);
        rig.set(Ph::kDepth, 100);
        rig.set(Ph::kSpeed, 30);
        rig.set(Ph::kStereo, c.stereo);
        rig.silence(12345); // a restart forgets where the sweep was
        const Stereo h = responseAfter(rig, c.samples);
        EXPECT_NEAR(notchNear(h.left, 44100.0, c.left), c.left, 0.03 * c.left)
            << "stereo " << c.stereo;
        EXPECT_NEAR(notchNear(h.right, 44100.0, c.right), c.right, 0.03 * c.right)
            << "stereo " << c.stereo;
    }
}

TEST(Phaser6, SyncRunsTheSweepAtItsNoteLength)
{
    // " 1/4 " at 120 bpm: 2 Hz, so the notch is at its top after 0.125 s and
    // at its bottom after 0.375 s.
    setSharedTempoBpm(120.0);
    const struct
    {
        size_t samples;
        double notch;
    } cases[] = {{5512, 5280.0}, {16538, 21.6}};
    for (const auto& c : cases)
    {
        Rig<Ph> rig(44100.0f);
        still(rig, 2);
        rig.set(Ph::kDepth, 100);
        rig.set(Ph::kSync, 7);
        const std::vector<float> h = responseAfter(rig, c.samples).left;
        EXPECT_NEAR(notchNear(h, 44100.0, c.notch), c.notch, 0.03 * c.notch) << c.samples;
    }
}

TEST(Phaser6, TheModRateInputStopsAtPlusMinusOne)
{
    const Stereo in = noise(44100, 0.5f);
    auto renderWith = [&](float modRate)
    {
        Rig<Ph> rig(44100.0f);
        rig.set(Ph::kDepth, 100);
        rig.set(Ph::kSpeed, 2000);
        rig.fx.bindConstant(4, modRate);
        return rig.render(in).left;
    };
    EXPECT_EQ(renderWith(1.0f), renderWith(2.0f));
    EXPECT_EQ(renderWith(-1.0f), renderWith(-2.0f));
    EXPECT_NE(renderWith(0.5f), renderWith(1.0f));
}
