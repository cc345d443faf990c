// The ADSFR envelope measured on its output, tick by tick.
#include "import/EnvADSFR_c.h"

#include "SourceModulatorRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Rig = SourceModulatorRig<EnvADSFR_c>;
constexpr double kControlRateHz = Rig::kSampleRateHz / 8.0;

int ticksOf(double seconds)
{
    return static_cast<int>(seconds * kControlRateHz);
}

// Straight stages of the given milliseconds.
void straight(Rig& r, int attackMs, int decayMs, int sustainPermille, int releaseMs)
{
    // Straight stages let the tests work out midpoints by hand. The sustain level is in
    // thousandths: 400 is 0.4.
    r.set(EnvADSFR_c::kLogDecay, 0);
    r.set(EnvADSFR_c::kATime, attackMs);
    r.set(EnvADSFR_c::kDTime, decayMs);
    r.set(EnvADSFR_c::kSLevel, sustainPermille);
    r.set(EnvADSFR_c::kRTime, releaseMs);
}

TEST(EnvADSFR, AttackDecaySustainAndRelease)
{
    Rig r;
    straight(r, 100, 200, 400, 300);
    r.noteOn();
    const int a = ticksOf(0.1), d = ticksOf(0.2);
    // Runs 1000 ticks past the decay to show that the level stays put. The decay falls from 1 to
    // 0.4 and so passes 0.7 half way.
    r.ticks(a + d + 1000);
    EXPECT_NEAR(r.trace[a / 2 - 1], 0.5f, 0.01f);
    EXPECT_NEAR(r.trace[a - 1], 1.0f, 1e-4f);
    EXPECT_NEAR(r.trace[a + d / 2 - 1], 0.7f, 0.01f);
    EXPECT_NEAR(r.trace.back(), 0.4f, 1e-4f) << "\"F Time\" 0 holds the sustain level";
    // The hold is a very long stage here and not kNever, so the count is compared with a number of
    // seconds.
    EXPECT_GT(r.count, ticksOf(99000.0)) << "for 99999 s";

    r.trace.clear();
    r.noteOff();
    // The release starts at the sustain level of 0.4, which puts 0.2 at its middle; the extra tick
    // leaves room for the final 0.
    r.ticks(ticksOf(0.3) + 1);
    EXPECT_NEAR(r.trace[ticksOf(0.15) - 1], 0.2f, 0.01f);
    EXPECT_EQ(r.trace.back(), 0.0f);
    EXPECT_TRUE(r.module.hasEnded());
}

TEST(EnvADSFR, TheFadeMovesTheSustainLevelUpOrDown)
{
    struct Case
    {
        int sync, fTime, fSync, sustain;
        double seconds; // of the fade
        float end;
        bool ends;
    };
    // The free fade lasts 10.01 s minus the size of "F Time" in hundredths, and the sign picks the
    // direction: -500 is -5.00, so 5.01 s down to 0. The time does not depend on the distance, as
    // 0.5 and 0.8 both reach 0 when it is up.
    const Case cases[] = {
        {0, 1000, 0, 500, 0.01, 1.0f, false}, // +10.00: up to 1 in 0.01 s
        {0, -1, 0, 500, 10.0, 0.0f, true},    // -0.01: down to 0 in 10 s, then the end
        {0, -500, 0, 800, 5.01, 0.0f, true},
        {0, 0, 0, 0, 0.0, 0.0f, true},    // silence held: the end at once
        {1, 0, 400, 0, 0.5, 1.0f, false}, // synced: 4 sixteenths at 120 beats per minute, up from 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fTime << " " << c.fSync);
        Rig r;
        // Attack and decay of 1 ms bring the fade on quickly; the synced row skips them through
        // the zero sync times below.
        straight(r, 1, 1, c.sustain, 1);
        r.set(EnvADSFR_c::kSync, c.sync);
        r.set(EnvADSFR_c::kASync, 0);
        r.set(EnvADSFR_c::kDSync, 0);
        r.set(EnvADSFR_c::kFTime, c.fTime);
        r.set(EnvADSFR_c::kFSync, c.fSync);
        r.noteOn();
        // Relies on the stages before the fade having smaller state numbers. The check for the end
        // keeps the loop finite when the envelope stops before it gets to a fade.
        while (r.module.state() < EnvADSFR_c::kStageFade && !r.module.hasEnded())
            r.ticks(1);
        const float start = r.value;
        r.trace.clear();
        const int fade = ticksOf(c.seconds);
        r.ticks(fade + 5);
        // The row with no fade time has no midpoint to measure.
        if (fade > 20)
        {
            EXPECT_NEAR(r.trace[fade / 2], (start + c.end) / 2.0f, 0.02f);
        }
        EXPECT_NEAR(r.trace.back(), c.end, 1e-3f);
        EXPECT_EQ(r.module.hasEnded(), c.ends);
    }
}

TEST(EnvADSFR, VelocityAttackLetsVelocityActOnTheAttackAlone)
{
    struct Case
    {
        int velocityAttack;
        int velocity;
        double attackFactor, decayFactor;
    };
    // At velocity 127 the velocity factor is about 4, at 0 about 1/4.
    const Case cases[] = {
        {1, 127, 0.25, 1.0},
        {0, 127, 0.25, 4.0},
        {1, 0, 4.0, 1.0},
        {0, 0, 4.0, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.velocityAttack << " " << c.velocity);
        Rig r;
        straight(r, 400, 400, 0, 1);
        r.set(EnvADSFR_c::kVelocityScale, 100);
        r.set(EnvADSFR_c::kVelocityAttack, c.velocityAttack);
        r.noteOn(60, c.velocity);
        const int attack = r.count;
        // Running exactly the attack's ticks moves the envelope into the decay, whose full length
        // is then in the count.
        r.ticks(attack);
        const int decay = r.count;
        EXPECT_NEAR(attack / (0.4 * kControlRateHz), c.attackFactor, c.attackFactor * 0.05);
        EXPECT_NEAR(decay / (0.4 * kControlRateHz), c.decayFactor, c.decayFactor * 0.05);
    }
}

TEST(EnvADSFR, ANoteOffDuringTheAttackReleasesOnTheFullScaleSlope)
{
    // With both curves at 100 the curved path must give the same straight lines as the plain one.
    for (int curved : {0, 1})
    {
        SCOPED_TRACE(curved);
        Rig r;
        straight(r, 1000, 100, 1000, 1000);
        r.set(EnvADSFR_c::kLogDecay, curved);
        r.set(EnvADSFR_c::kACurve, 100);
        r.set(EnvADSFR_c::kRCurve, 100); // straight pieces
        r.noteOn();
        r.ticks(ticksOf(0.5));
        // The figures below hold only for a release that starts at 0.5, so the test stops here
        // otherwise.
        ASSERT_NEAR(r.value, 0.5f, 0.01f);
        r.trace.clear();
        r.noteOff();
        r.ticks(ticksOf(0.6));
        // From 0.5 at the slope of a release from 1: 0 after half the release time.
        EXPECT_NEAR(r.trace[ticksOf(0.25) - 1], 0.25f, 0.02f);
        // Index of the first silent tick. If the output never reached 0 this would be the trace
        // length, about 0.6 s, and the check below would fail.
        const size_t silent = static_cast<size_t>(
            std::find_if(r.trace.begin(), r.trace.end(), [](float v) { return v <= 0.0f; }) -
            r.trace.begin());
        EXPECT_NEAR(silent / kControlRateHz, 0.5, 0.02);
    }
}

TEST(EnvADSFR, CurvedStagesMoveFastOrSlowFirst)
{
    struct Case
    {
        int curve;
        bool fastFirst;
    };
    for (Case c : {Case{33, true}, Case{100, false}, Case{185, false}})
    {
        SCOPED_TRACE(c.curve);
        Rig r;
        // Log Decay keeps its default here, because straight() is not called.
        r.set(EnvADSFR_c::kATime, 1000);
        r.set(EnvADSFR_c::kACurve, c.curve);
        r.noteOn();
        r.ticks(ticksOf(1.0));
        // The level at half time tells the shapes apart: above 0.7 for 33, about 0.5 for 100 and
        // below 0.3 for 185.
        const float half = r.trace[ticksOf(0.5) - 1];
        if (c.fastFirst)
            EXPECT_GT(half, 0.7f);
        else if (c.curve == 100)
            EXPECT_NEAR(half, 0.5f, 0.02f);
        else
            EXPECT_LT(half, 0.3f);
        EXPECT_NEAR(r.trace.back(), 1.0f, 0.01f) << "on time";
    }
}

TEST(EnvADSFR, ANoteOffWhileIdleOnlyHolds)
{
    Rig r;
    r.noteOff();
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_EQ(r.step, 0.0f);
    // With a step of 0 and this count, the value stays at 0 and no stage change is due.
    EXPECT_EQ(r.count, Modulator_c::kNever);
}

} // namespace
