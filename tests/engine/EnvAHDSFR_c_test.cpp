// The voice envelope measured on its output, driven tick by tick as the voice
// drives it, at 44.1 kHz (control rate 5512.5 Hz).
#include "engine/EnvAHDSFR_c.h"
#include "core/HostTempo.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "support/ModulatorDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using E = EnvAHDSFR_c;

// The envelope used: "Mod 1" (no amp flag) unless a test says otherwise.
constexpr int kMod = 8;
// The amplitude envelope. At the same top setting its release runs for 10800 s where that of kMod
// runs for 15 s.
constexpr int kAmp = 0;

// First tick (1-based) at which the trace reaches level (from below).
int ticksToReach(const std::vector<float>& trace, float level)
{
    // The result counts ticks, so a level met at trace index 5511 comes back as 5512, and index
    // 5512 is the tick after it.
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i] >= level) return static_cast<int>(i) + 1;
    // Ticks count from 1, so -1 cannot be mistaken for one and fails the comparison in the caller.
    return -1;
}

// Renders tick by tick until the envelope has ended; returns the ticks taken.
int ticksToEnd(ModulatorDriver& d, int env, int limit)
{
    // The end is looked for only after a tick, so even an envelope that has already ended gives 1.
    // The limit stops the loop for an envelope that stays alive.
    for (int t = 1; t <= limit; ++t)
    {
        d.renderTicks(1);
        if (d.envelope(env).hasEnded()) return t;
    }
    return -1;
}

class EnvTest : public ::testing::Test
{
protected:
    // The tempo is shared state that outlives the fixture, so a test that changes it must not pass
    // its value on to the next.
    void TearDown() override { setSharedTempoBpm(120.0); }
    ModulatorDriver d;
};
} // namespace

// One second is 5512.5 ticks, cut to 5512. Spread over 32 segments that is 172 or 173 ticks each.
TEST_F(EnvTest, AttackOfOneSecondReaches1After5512TicksIn32Segments)
{
    E& e = d.envelope(kMod);
    e.setInt(0, E::kATime, 1000);
    d.noteOn(60, 100);
    EXPECT_EQ(e.segmentCount(), 32);
    d.renderTicks(6000);
    const std::vector<float>& v = d.envelopeTrace(kMod);
    // One tick before the top a straight attack stands at 5511/5512, about 0.99982, so the
    // threshold of 0.9999 singles out the last tick.
    EXPECT_EQ(ticksToReach(v, 0.9999f), 5512);
    EXPECT_FLOAT_EQ(v[5512], 1.0f); // then held at the sustain level of 100 %
    EXPECT_FLOAT_EQ(v.back(), 1.0f);
}

// Only the ends of the segments are compared with the ideal curve. Halfway, at r of about 0.5, the
// three shapes give 0.5, 0.75 and 0.25.
TEST_F(EnvTest, AttackCurveSetsTheSegmentEnds)
{
    struct Case
    {
        int curve; // "A c" x 100
        double (*shape)(double r);
    };
    const Case cases[] = {
        {100, [](double r) { return r; }},                          // straight
        {50, [](double r) { return 1.0 - (1.0 - r) * (1.0 - r); }}, // fast first
        {150, [](double r) { return r * r; }},                      // slow first
    };
    for (const Case& c : cases)
    {
        // A driver for each case keeps the trace indices counting from this note's first tick.
        ModulatorDriver dr;
        E& e = dr.envelope(kMod);
        e.setInt(0, E::kATime, 1000);
        e.setInt(0, E::kACurve, c.curve);
        dr.noteOn(60, 100);
        dr.renderTicks(5512);
        const std::vector<float>& v = dr.envelopeTrace(kMod);
        int end = 0;
        for (int i = 0; i < 32; ++i)
        {
            // The ticks left are divided by the segments left, so the remainder falls to the late
            // ones: 24 segments of 172 ticks, then 8 of 173, which end exactly at 5512.
            end += (5512 - end) / (32 - i); // where segment i ends
            const double r = (i + 1) * 0.999999 / 32;
            EXPECT_NEAR(v[end - 1], c.shape(r), 2e-4) << "curve " << c.curve << " segment " << i;
        }
    }
}

// The release time covers the fall from the sustain level to zero, whatever that level is: 0.5 is
// gone after the full 220 ticks, and half of it after 110.
TEST_F(EnvTest, ReleaseFromSustainLastsRTime)
{
    E& e = d.envelope(kMod);
    e.setInt(0, E::kSLevel, 500);
    d.noteOn(60, 100);
    d.renderTicks(100);
    EXPECT_FLOAT_EQ(d.envelopeValue(kMod), 0.5f);
    d.noteOff(); // "R Time" 0.040: 220.5 ticks
    // With the trace emptied, index 0 is the first tick of the release.
    d.clearTraces();
    EXPECT_EQ(ticksToEnd(d, kMod, 1000), 220);
    const std::vector<float>& v = d.envelopeTrace(kMod);
    EXPECT_NEAR(v[0], 0.5f - 0.5f / 220, 1e-4);
    EXPECT_NEAR(v[109], 0.25f, 0.01f);
    EXPECT_EQ(d.envelopeValue(kMod), 0.0f);
}

// Here, unlike a release from the sustain, the level decides how much of the release time is left.
TEST_F(EnvTest, NoteOffDuringAttackReleasesOnTheCurveFromTheTop)
{
    E& e = d.envelope(kMod);
    e.setInt(0, E::kATime, 1000);
    e.setInt(0, E::kRTime, 1000);
    d.noteOn(60, 100);
    d.renderTicks(1654); // about 0.3
    const float level = d.envelopeValue(kMod);
    ASSERT_NEAR(level, 0.3f, 0.002f);
    d.noteOff();
    EXPECT_FLOAT_EQ(d.envelopeValue(kMod), level); // no jump
    d.clearTraces();
    // Entered at 0.3 on the one-second release from 1: 0.3 s left (the
    // lower segments of the plan are one tick longer than the upper ones).
    const int ticks = ticksToEnd(d, kMod, 10000);
    // 0.3 of 5512.5 is about 1654 ticks. The margin of 12 takes in the extra ticks of the longer
    // segments.
    EXPECT_NEAR(ticks, level * 5512.5, 12);
    EXPECT_LT(d.envelopeTrace(kMod)[0], level);
}

// Key 60 is neutral and keeps the 0.5 s, 2756 ticks. At full scale an octave up doubles this to
// 5512 and an octave down halves it to 1378.
TEST_F(EnvTest, PitScaleDoublesTimesAnOctaveUpAndHalvesThemAnOctaveDown)
{
    struct Case
    {
        int key;
        int ticks;
    };
    for (const Case c : {Case{72, 5512}, Case{48, 1378}, Case{60, 2756}})
    {
        ModulatorDriver dr;
        E& e = dr.envelope(kMod);
        e.setInt(0, E::kATime, 500);
        e.setInt(0, E::kPitScale, 100);
        dr.noteOn(c.key, 100);
        dr.renderTicks(6000);
        EXPECT_NEAR(ticksToReach(dr.envelopeTrace(kMod), 0.9999f), c.ticks, 1) << c.key;
    }
}

TEST_F(EnvTest, SyncCountsSixteenthsAtTheTempoWhateverKeyAndVelocity)
{
    setSharedTempoBpm(120.0);
    E& e = d.envelope(kMod);
    e.setInt(0, E::kSync, 1);
    // 4.00 sixteenths. At 120 BPM each lasts 0.125 s, together 0.5 s or 2756 ticks.
    e.setInt(0, E::kASync, 400);
    e.setInt(0, E::kATime, 3000); // ignored while synced
    e.setInt(0, E::kPitScale, 100);
    e.setInt(0, E::kVelScale, 100);
    // A key two octaves above 60 and the highest velocity, so that any scaling of the synced time
    // would show in the tick count.
    d.noteOn(84, 127);
    d.renderTicks(3000);
    EXPECT_EQ(ticksToReach(d.envelopeTrace(kMod), 0.9999f), 2756); // 0.5 s
}

TEST_F(EnvTest, ZeroSustainWithoutFallEndsAfterTheDecayWhileHeld)
{
    E& e = d.envelope(kMod);
    e.setInt(0, E::kDTime, 100); // 551 ticks
    e.setInt(0, E::kSLevel, 0);
    d.noteOn(60, 100);
    EXPECT_EQ(ticksToEnd(d, kMod, 2000), 551);
    EXPECT_EQ(d.envelopeValue(kMod), 0.0f);
    // Note-off of an ended envelope changes nothing.
    d.noteOff();
    EXPECT_TRUE(e.hasEnded());
    EXPECT_EQ(d.envelopeCount(kMod), Modulator_c::kNever);
}

// The sign of the fall time picks the direction and a larger amount is faster: +10.00 takes 0.01 s
// to the top, -0.01 takes 10 s to zero. Only the way down ends the envelope.
TEST_F(EnvTest, FallRisesToTheTopAndHoldsOrFallsAndEnds)
{
    {
        E& e = d.envelope(kMod);
        e.setInt(0, E::kSLevel, 500);
        e.setInt(0, E::kFTime, 1000); // +10.00: 0.01 s to the top
        d.noteOn(60, 100);
        d.renderTicks(200);
        EXPECT_EQ(d.envelopeValue(kMod), 1.0f);
        EXPECT_FALSE(e.hasEnded());
    }
    ModulatorDriver dr;
    E& e = dr.envelope(kMod);
    e.setInt(0, E::kSLevel, 500);
    e.setInt(0, E::kFTime, -1); // -0.01: 10 s from the sustain level down
    dr.noteOn(60, 100);
    const int ticks = ticksToEnd(dr, kMod, 70000);
    // The 5 ticks are the default decay of 1 ms, which comes before the fall.
    EXPECT_NEAR(ticks, 5 + 10.0 * 5512.5, 3);
}

TEST_F(EnvTest, AmpReleaseAtItsMaximumLasts10800Seconds)
{
    E& amp = d.envelope(kAmp);
    E& mod = d.envelope(kMod);
    amp.setInt(0, E::kRTime, 15000);
    mod.setInt(0, E::kRTime, 15000);
    // The amp release runs for some 59.5 million ticks, too many to keep as a trace.
    d.setRecording(false);
    d.noteOn(60, 100);
    d.renderTicks(100);
    d.noteOff();
    // The modulation envelope releases for the 15 s it shows.
    const int64_t start = d.ticksRendered();
    // Each call renders 1000 ticks of 8 samples and the end is noticed only between calls, hence
    // the margin of 1000 below. The amp loop does the same with 100000.
    while (!mod.hasEnded())
        d.renderCall(8 * 1000);
    EXPECT_NEAR(static_cast<double>(d.ticksRendered() - start), 15.0 * 5512.5, 1000);
    int64_t ended = -1;
    while (ended < 0 && d.ticksRendered() - start < 11000LL * 5513)
    {
        d.renderCall(8 * 100000);
        if (amp.hasEnded()) ended = d.ticksRendered() - start;
    }
    EXPECT_NEAR(static_cast<double>(ended), 10800.0 * 5512.5, 100000);
}

TEST_F(EnvTest, PerNoteAttackModulationMultipliesBy64AtMost300Seconds)
{
    E& e = d.envelope(kMod);
    e.setInt(0, E::kATime, 100);
    d.noteOn(60, 100);
    *e.noteValue(0) = 1.0f; // as the voice's note-start routing writes it
    // The note-on has already begun the attack without the modulation. Entering the stage again
    // works out its length anew: 0.1 s times 64 is 6.4 s.
    e.enterStage(E::kAttack);
    d.renderTicks(40000);
    EXPECT_NEAR(ticksToReach(d.envelopeTrace(kMod), 0.9999f), 6.4 * 5512.5, 2);

    ModulatorDriver dr;
    E& f = dr.envelope(kMod);
    f.setInt(0, E::kATime, 15000);
    dr.noteOn(60, 100);
    *f.noteValue(0) = 1.0f;
    f.enterStage(E::kAttack);
    // 15 s times 64 would be 960 s, so the limit of 300 s applies. The planned length is read,
    // which saves rendering 1.65 million ticks.
    EXPECT_EQ(f.stageTicks(E::kAttack), static_cast<int>(300.0 * 5512.5));
}

TEST_F(EnvTest, ZeroAttackJumpsToTheTopAndReusedVoicesStartWhereTheyAre)
{
    E& e = d.envelope(kMod);
    e.setInt(0, E::kATime, 0);
    e.setInt(0, E::kSLevel, 400);
    e.setInt(0, E::kDTime, 1000);
    d.noteOn(60, 100);
    // No tick has been rendered yet: the note-on itself must pass through the empty attack into
    // the decay.
    EXPECT_EQ(d.envelopeValue(kMod), 1.0f);
    EXPECT_EQ(e.state(), E::kDecay);
    d.renderTicks(2000);
    const float level = d.envelopeValue(kMod);
    ASSERT_GT(level, 0.5f);

    e.setInt(0, E::kATime, 1000);
    d.clearTraces();
    d.noteOn(62, 100, /*reuse=*/true);
    d.renderTicks(1);
    EXPECT_GT(d.envelopeTrace(kMod)[0], level); // from its level, upward
    d.noteOn(62, 100, /*reuse=*/false);
    EXPECT_EQ(d.envelopeValue(kMod), 0.0f);
}

TEST_F(EnvTest, AllNotesOffEndsIn10Ms)
{
    d.envelope(kMod);
    d.noteOn(60, 100);
    d.renderTicks(50);
    d.allNotesOff();
    // 10 ms are 55 ticks. The default release of 40 ms would take 220.
    EXPECT_EQ(ticksToEnd(d, kMod, 1000), 55);
}

// At eight samples a tick, 99999 s at 176.4 kHz come to about 2.2 billion ticks, more than a
// 32-bit int holds. The count must still come out large and positive.
TEST_F(EnvTest, EndlessFallStaysFiniteAtHighRates)
{
    for (float rate : {176400.0f, 192000.0f})
    {
        ModulatorDriver dr(rate);
        E& e = dr.envelope(kMod);
        e.setInt(0, E::kSLevel, 500); // "F Time" 0: the sustain lasts 99999 s
        dr.noteOn(60, 100);
        dr.renderTicks(1000);
        EXPECT_FLOAT_EQ(dr.envelopeValue(kMod), 0.5f);
        EXPECT_GT(dr.envelopeCount(kMod), 1000000);
        EXPECT_FALSE(e.hasEnded());
    }
}

TEST(EnvParams, DeclaredWithTheirDefaultsAndTheAmpReleaseEndless)
{
    EnvAHDSFR_c amp, mod;
    // Set before the declaration, which is where the release time gets its kMaxIsInfinite flag.
    amp.setAmp(true);
    ParaSet_c* ampSet = nullptr;
    ParaSet_c* modSet = nullptr;
    amp.declareParameters(ampSet, 2);
    mod.declareParameters(modSet, 2);
    EXPECT_EQ(amp.getTypeId(), Part_c::makeTypeCode("ME05"));
    // The defaults are read from row 1, while the write below goes to row 0.
    EXPECT_EQ(mod.getInt(1, E::kDTime), 1);
    EXPECT_EQ(mod.getInt(1, E::kSLevel), 1000);
    EXPECT_EQ(mod.getInt(1, E::kRTime), 40);
    EXPECT_EQ(mod.getInt(1, E::kRSync), 100);
    EXPECT_FALSE(mod.isOn(1, E::kSync));
    mod.setInt(0, E::kRTime, 1);
    EXPECT_EQ(mod.getInt(0, E::kRTime), 4); // 0.004 s at least
    EXPECT_TRUE(amp.getParam(0, E::kRTime)->getInfo()->hasFlag(ParaInfo::kMaxIsInfinite));
    EXPECT_FALSE(mod.getParam(0, E::kRTime)->getInfo()->hasFlag(ParaInfo::kMaxIsInfinite));
}
