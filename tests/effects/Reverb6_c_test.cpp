// The reverb measured on what it renders: where the first reflections of an
// impulse land and how loud, the comb feedback of a decay, the predelay from
// milliseconds, notes, tempo and its modulation input, the wet and dry mix,
// the lengths at other rates, and finite output at extreme settings.
#include "effects/Reverb6_c.h"
#include "shell/Synth.h"
#include "support/DelayReverbRig.h"
#include "support/StandInSynth.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::DelayReverbRig;
using testsupport::firstAbove;
using testsupport::impulse;
using R = Reverb6_c;

namespace
{
using testsupport::ConstantInput;
using testsupport::TempoScope;
} // namespace

// The right input is silent, yet both outputs get a reflection of the same level, so the left
// input feeds the comb banks of both channels. The arrivals differ only by the first comb: 1102 +
// 1116 = 2218 on the left, 1102 + 1139 = 2241 on the right.
TEST(Reverb6, FirstReflectionsOfALeftImpulseLandAfterPredelayAndFirstComb)
{
    Reverb6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    const auto out = rig.render(impulse(4000, 0), std::vector<float>(4000, 0.0f));
    // 25 ms of predelay is 1102 samples; the first combs are 1116 and 1139.
    EXPECT_EQ(firstAbove(out.left, 1e-7f, 1), 2218);
    EXPECT_EQ(firstAbove(out.right, 1e-7f, 1), 2241);
    // Input gain 0.015 (four diffusors) x wet gain (0.75 x 0.55 + 0.75) x 0.25.
    EXPECT_NEAR(out.left[2218], 0.0043594f, 2e-7f);
    EXPECT_NEAR(out.right[2241], 0.0043594f, 2e-7f);
}

// An impulse that passes a comb twice shows its feedback as the ratio of the two passes. The input
// and wet gains are in both and cancel out, so the test needs neither.
TEST(Reverb6, CombFeedbackFollowsRevTimeAndTheRoomSizeInput)
{
    struct Case
    {
        int revTime; // tenths of a second
        float roomSize;
        // The logarithm of the feedback falls with the inverse of the decay time: 50 s is twenty
        // times 2.5 s, and the twentieth root of 0.923 is 0.996. The room size input then pushes
        // the value closer to 1.
        float feedback;
    } cases[] = {{25, 0.0f, 0.92300f}, {500, 0.0f, 0.99600f}, {500, 1.0f, 0.99655f}};
    for (const Case& c : cases)
    {
        Reverb6_c fx;
        DelayReverbRig rig(fx, 44100.0f);
        ConstantInput room(fx, 2, c.roomSize);
        rig.switchOn();
        // Damping in the loop would change the second pass by more than the feedback, so it is
        // off. Few diffusors keep down the allpass echoes that could land on the samples measured.
        rig.set(R::kDamping, 0);
        rig.set(R::kDiffusors, 2);
        rig.set(R::kRevTime, c.revTime);
        const auto out = rig.render(impulse(3400, 0), std::vector<float>(3400, 0.0f));
        // The sample is the divisor below, so a missing first pass has to end the test here.
        ASSERT_NE(out.left[2218], 0.0f);
        // The first comb's second pass, 1116 samples after its first.
        EXPECT_NEAR(out.left[3334] / out.left[2218], c.feedback, 0.0005f)
            << c.revTime << " " << c.roomSize;
    }
}

// The arrival is the predelay plus the first left comb, which is 1116 samples at 44.1 kHz and 2429
// at 96 kHz. A chosen note replaces the milliseconds: 1/8 at 120 bpm lasts 0.25 s, 11025 samples,
// although 25 ms is set. The modulated cases stop at 16384 - 16 and 32768 - 16.
TEST(Reverb6, PredelayFromMillisecondsNotesTempoAndItsInput)
{
    struct Case
    {
        float rate;
        int predelayMs;
        int frequency; // note value, 9 = off
        double bpm;
        float input; // Pre-Delay modulation
        long arrival;
    } cases[] = {
        {44100.0f, 0, 9, 120.0, 0.0f, 8 + 1116},       // the floor of 8 samples
        {44100.0f, 300, 9, 120.0, 0.0f, 13230 + 1116}, // the longest
        {44100.0f, 25, 10, 120.0, 0.0f, 11025 + 1116}, // 1/8 at 120 bpm
        {44100.0f, 25, 10, 60.0, 0.0f, 11025 + 1116},  // 22050 halved into 0.3 s
        {44100.0f, 25, 9, 120.0, 2.0f, 16368 + 1116},  // the ring less 16
        {96000.0f, 25, 9, 120.0, 2.0f, 32752 + 2429},
    };
    for (const Case& c : cases)
    {
        TempoScope tempo(c.bpm);
        Reverb6_c fx;
        DelayReverbRig rig(fx, c.rate);
        ConstantInput pre(fx, 1, c.input);
        rig.switchOn();
        rig.set(R::kPredelay, c.predelayMs);
        // The note is set last because a predelay set while a note is chosen can move the note, as
        // the coupling test further down shows.
        rig.set(R::kFrequency, c.frequency);
        const size_t n = static_cast<size_t>(c.arrival) + 100;
        const auto out = rig.render(impulse(n, 0), std::vector<float>(n, 0.0f));
        EXPECT_EQ(firstAbove(out.left, 1e-7f, 1), c.arrival)
            << c.rate << " " << c.predelayMs << " " << c.frequency << " " << c.bpm << " "
            << c.input;
    }
}

// Going from 120 to 60 bpm doubles a 1/16 from 0.125 s to 0.25 s. Both stay under the 0.3 s limit,
// so no halving hides the change.
TEST(Reverb6, ASyncedPredelayFollowsATempoChange)
{
    TempoScope tempo(120.0);
    Reverb6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    rig.set(R::kFrequency, 13); // 1/16
    // The exact length is 5512.5 samples; the fraction is dropped.
    EXPECT_EQ(fx.getPredelayBase(), 5512.0f);
    setSharedTempoBpm(60.0);
    fx.notifyChange();
    EXPECT_EQ(fx.getPredelayBase(), 11025.0f);
    // The read position glides to the new predelay; then an impulse lands there.
    rig.silence(30000);
    // The reflection is due at 12141, so 13000 samples are enough to hold it.
    const auto out = rig.render(impulse(13000, 0), std::vector<float>(13000, 0.0f));
    EXPECT_EQ(firstAbove(out.left, 1e-7f, 1), 11025 + 1116);
}

// At wet 0 the output must equal the input bit for bit, which takes a dry gain of exactly 1 and no
// trace of the tail.
TEST(Reverb6, WetZeroPassesTheInputExactlyAndWetFullDropsTheDry)
{
    const auto x = testsupport::noise(20000, 1.0f);
    {
        Reverb6_c fx;
        DelayReverbRig rig(fx, 44100.0f);
        rig.switchOn();
        rig.set(R::kWet, 0);
        // No settling time is needed here: with the default 25 ms of predelay, no reflection can
        // arrive before sample 2218, and the 20000 samples run far past that point.
        const auto out = rig.render(x, x);
        EXPECT_EQ(out.left, x);
        EXPECT_EQ(out.right, x);
    }
    {
        Reverb6_c fx;
        DelayReverbRig rig(fx, 44100.0f);
        rig.switchOn();
        rig.set(R::kWet, 100);
        rig.silence(1000); // the wet level settles
        const auto out = rig.render(impulse(2300, 0), std::vector<float>(2300, 0.0f));
        // The dry level is only required to be negligible, unlike the exact comparison at wet 0.
        EXPECT_LT(std::fabs(out.left[0]), 1e-6f);
        EXPECT_NEAR(out.left[2218], 0.015f * 0.75f, 1e-6f); // wet gain 0.75
    }
}

// Two reverbs get the same impulse and one then idles for 6400 samples. Its tail can match the
// other's sample for sample only if neither the buffers nor their positions moved during the
// pause.
TEST(Reverb6, WhileTheRackIsSilentTheTailWaitsWhereItWas)
{
    Reverb6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    Reverb6_c ref;
    DelayReverbRig refRig(ref, 44100.0f);
    refRig.switchOn();
    // The impulse has left the predelay and rings in the combs.
    const auto x = impulse(2560, 0);
    rig.render(x);
    refRig.render(x);
    rig.idle(6400);
    const auto resumed = rig.silence(8000);
    const auto uninterrupted = refRig.silence(8000);
    // Without this, two silent tails would pass the comparisons below.
    EXPECT_GT(testsupport::peakOf(resumed.left), 1e-4f);
    EXPECT_EQ(resumed.left, uninterrupted.left);
    EXPECT_EQ(resumed.right, uninterrupted.right);
}

// The four renders cover modulation off and on, each with the smallest and largest depth used
// here. The two inequalities show that depth and switch do act, so the equality is not met by a
// dead parameter.
TEST(Reverb6, ModDepthChangesNothingWhileModulationIsOff)
{
    const auto x = testsupport::noise(30000, 1.0f);
    std::vector<float> outputs[2][2];
    for (int on = 0; on < 2; ++on)
        for (int d = 0; d < 2; ++d)
        {
            // A new reverb for each render keeps the tail of one from reaching the next.
            Reverb6_c fx;
            DelayReverbRig rig(fx, 44100.0f);
            rig.switchOn();
            rig.set(R::kModulationOn, on);
            rig.set(R::kModDepth, d == 0 ? 3 : 20);
            outputs[on][d] = rig.render(x, x).left;
        }
    EXPECT_EQ(outputs[0][0], outputs[0][1]);
    EXPECT_NE(outputs[1][0], outputs[1][1]);
    EXPECT_NE(outputs[0][0], outputs[1][0]);
}

// Each length is its 44.1 kHz value times rate / 44100, rounded to the nearest sample: 1116 x
// 48000 / 44100 = 1214.7 gives 1215.
TEST(Reverb6, LengthsScaleFromTheRateWithTheRatioFirst)
{
    struct Case
    {
        float rate;
        std::vector<int> combL, combR, allpassL, allpassR;
    } cases[] = {
        {44100.0f,
         {1116, 1211, 1277, 1379, 1422, 1514, 1557, 1641},
         {1139, 1188, 1300, 1356, 1445, 1491, 1580, 1617},
         {556, 467, 341, 246, 193, 316},
         {579, 441, 364, 225, 216, 293}},
        {48000.0f,
         {1215, 1318, 1390, 1501, 1548, 1648, 1695, 1786},
         {1240, 1293, 1415, 1476, 1573, 1623, 1720, 1760},
         {605, 508, 371, 268, 210, 344},
         {630, 480, 396, 245, 235, 319}},
    };
    for (const Case& c : cases)
    {
        Reverb6_c fx;
        DelayReverbRig rig(fx, c.rate);
        rig.switchOn();
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ(fx.comb(0, k).getLength(), c.combL[static_cast<size_t>(k)])
                << c.rate << " " << k;
            EXPECT_EQ(fx.comb(1, k).getLength(), c.combR[static_cast<size_t>(k)])
                << c.rate << " " << k;
        }
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ(fx.allpass(0, k).getLength(), c.allpassL[static_cast<size_t>(k)])
                << c.rate << " " << k;
            EXPECT_EQ(fx.allpass(1, k).getLength(), c.allpassR[static_cast<size_t>(k)])
                << c.rate << " " << k;
        }
    }
    Reverb6_c fx;
    DelayReverbRig rig(fx, 22050.0f);
    rig.switchOn();
    // At half the rate these lengths fall exactly between two samples, and halves go up: 1557 / 2
    // = 778.5 gives 779, 1641 / 2 = 820.5 gives 821, 1617 / 2 = 808.5 gives 809. Rounding halves
    // to even would give 778, 820 and 808.
    EXPECT_EQ(fx.comb(0, 6).getLength(), 779);
    EXPECT_EQ(fx.comb(0, 7).getLength(), 821);
    EXPECT_EQ(fx.comb(1, 7).getLength(), 809);
    // Heard: the first left reflection at 22.05 kHz, 12 ms of predelay (551
    // samples) and the first comb (558).
    rig.set(R::kPredelay, 25);
    const auto out = rig.render(impulse(1200, 0), std::vector<float>(1200, 0.0f));
    EXPECT_EQ(firstAbove(out.left, 1e-7f, 1), 551 + 558);
}

// A position that is valid at the old rate can lie past the end of a buffer shortened by the new
// one, so the rate change has to bring it back inside before the next render.
TEST(Reverb6, ARateChangeKeepsEveryPositionInsideItsBuffer)
{
    Reverb6_c fx;
    DelayReverbRig rig(fx, 48000.0f);
    rig.switchOn();
    // 1116 samples at 48 kHz leave the first left comb (1215 long) at 1116,
    // its whole length at 44.1 kHz.
    rig.render(testsupport::noise(1116, 1.0f));
    // This secures the premise: a length of 1116 has indices 0 to 1115, so position 1116 is the
    // first one outside.
    ASSERT_EQ(fx.comb(0, 0).getPosition(), 1116);
    fx.setSampleRate(44100.0f);
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 8; ++k)
            EXPECT_LT(fx.comb(c, k).getPosition(), fx.comb(c, k).getLength()) << c << " " << k;
        for (int k = 0; k < 6; ++k)
            EXPECT_LT(fx.allpass(c, k).getPosition(), fx.allpass(c, k).getLength())
                << c << " " << k;
    }
    const auto out = rig.render(testsupport::noise(5000, 1.0f));
    EXPECT_TRUE(testsupport::allFinite(out.left));
    EXPECT_GT(testsupport::peakOf(out.left), 0.0f);
}

// Switching on gives the reverb its buffers and stopAndWait() releases them. At 11 kHz it stays
// inactive even after the switch-on, and then not even the dry signal comes through.
TEST(Reverb6, HoldsBuffersOnlyWhileSwitchedOnAndStaysSilentAt11kHz)
{
    Reverb6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    EXPECT_FALSE(fx.hasBuffers());
    rig.switchOn();
    EXPECT_TRUE(fx.hasBuffers());
    fx.stopAndWait();
    EXPECT_FALSE(fx.hasBuffers());

    Reverb6_c low;
    DelayReverbRig lowRig(low, 11000.0f);
    lowRig.switchOn();
    EXPECT_FALSE(low.isActive());
    const auto out = lowRig.render(testsupport::noise(2000, 1.0f));
    EXPECT_EQ(testsupport::peakOf(out.left), 0.0f);
    EXPECT_EQ(testsupport::peakOf(out.right), 0.0f);
}

// The note values run from 10 for 1/8 to 18 for 1/64, so a higher value is a shorter note and the
// coupling has to run backwards: predelay 300 gives note 10, note 18 gives predelay 0.
TEST(Reverb6, DeclaresItsParametersAndCouplesPredelayWithTheNoteInverted)
{
    Reverb6_c fx;
    DelayReverbRig rig(fx, 44100.0f);
    fx.setSynth(&testsupport::quietSynth().moduleHost());
    rig.switchOn();
    char name[64] = {};
    fx.getName(0, R::kDamping, name);
    EXPECT_STREQ(name, "Damping ");
    fx.getUnit(0, R::kPredelay, name);
    EXPECT_STREQ(name, "s");
    std::string text;
    fx.formatCurrent(0, R::kFrequency, text);
    EXPECT_EQ(text, " Off ");
    // Leaving " Off " (9) is also what the coupling checks below need, as it holds only while a
    // note is chosen.
    rig.set(R::kFrequency, 18);
    fx.formatCurrent(0, R::kFrequency, text);
    EXPECT_EQ(text, " 1/64");
    // While a note is chosen, the shortest predelay goes with the shortest
    // note and the other way round.
    rig.set(R::kPredelay, 300);
    EXPECT_EQ(fx.getInt(0, R::kFrequency), 10);
    rig.set(R::kFrequency, 18);
    EXPECT_EQ(fx.getInt(0, R::kPredelay), 0);
}

// Twelve runs combine three rates, both ends of the settings and all four inputs at -2 or 2.
// Feedback close to 1 and noise at 40 times the usual level give a runaway loop the best chance to
// show.
TEST(Reverb6, ExtremeSettingsGiveFiniteOutput)
{
    // The length outlasts the longest wait for the first comb at 96 kHz, 32752 + 2429 = 35181
    // samples, so the combs are heard in each run.
    const auto loud = testsupport::noise(44100, 40.0f);
    for (float rate : {22050.0f, 44100.0f, 96000.0f})
        for (int end = 0; end < 2; ++end)
            for (float input : {-2.0f, 2.0f})
            {
                Reverb6_c fx;
                DelayReverbRig rig(fx, rate);
                ConstantInput i0(fx, 0, input), i1(fx, 1, input), i2(fx, 2, input),
                    i3(fx, 3, input);
                rig.switchOn();
                const bool hi = end == 1;
                rig.set(R::kRevTime, hi ? 500 : 1);
                rig.set(R::kDamping, hi ? 95 : 0);
                rig.set(R::kPredelay, hi ? 300 : 0);
                rig.set(R::kFrequency, hi ? 18 : 9);
                rig.set(R::kModulationOn, hi ? 1 : 0);
                rig.set(R::kDiffusors, hi ? 6 : 2);
                rig.set(R::kModDepth, hi ? 20 : 3);
                rig.set(R::kWet, hi ? 100 : 0);
                const auto out = rig.render(loud, testsupport::noise(44100, 40.0f, 7));
                EXPECT_TRUE(testsupport::allFinite(out.left) && testsupport::allFinite(out.right))
                    << rate << " " << end << " " << input;
            }
}
