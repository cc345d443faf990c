// The glide ramp measured on its outputs at 44.1 kHz (control rate 5512.5 Hz).
#include "engine/RampGlide_c.h"
#include "core/HostTempo.h"
#include "core/ParaSet_c.h"
#include "support/ModulatorDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using G = RampGlide_c;

// Ticks until the glide has ended (value back at 0 and inactive).
int ticksToArrive(ModulatorDriver& d, int limit)
{
    for (int t = 1; t <= limit; ++t)
    {
        // Ticks go one at a time so that the answer is exact. Arrival needs both outputs: the
        // value back at 0 and the count at kNever, so a value of 0 with a ramp still counting does
        // not end the loop. A glide that outlasts the limit gives -1, which fails the callers'
        // comparisons.
        d.renderTicks(1);
        if (d.glideValue() == 0.0f && d.glideCount() == Modulator_c::kNever) return t;
    }
    return -1;
}

class GlideTest : public ::testing::Test
{
protected:
    // The tempo is shared beyond one driver, and some tests set 60 or 2 BPM. Putting 120 back here
    // keeps them from changing synced times in later tests, even when a check has failed.
    void TearDown() override { setSharedTempoBpm(120.0); }

    G& glide(int mode)
    {
        G& g = d.glide();
        g.setInt(0, G::kGlideMode, mode);
        return g;
    }

    ModulatorDriver d;
};
} // namespace

TEST_F(GlideTest, OnFromAnOctaveBelowRampsStraightIn165Ticks)
{
    // Neither the time nor the curve is set, so this runs on the defaults: 0.030 s x 5512.5 ticks
    // per second = 165.4, rounded to 165.
    G& g = glide(G::kOn);
    g.setFromKey(48, false);
    d.noteOn(60, 100);
    EXPECT_FLOAT_EQ(d.glideValue(), -0.25f); // 12 semitones in pitch units
    EXPECT_TRUE(g.isGlideActive());
    EXPECT_EQ(ticksToArrive(d, 1000), 165);
    EXPECT_FALSE(g.isGlideActive());
    // Straight in log-frequency, and the fraction output matches it.
    const std::vector<float>& v = d.glideTrace();
    const std::vector<float>& f = d.fractionTrace();
    for (int t = 0; t < 164; t += 7)
    {
        // Entry t is the value after t + 1 ticks, so entry 0 has already moved: -0.25 + 0.25 / 165
        // = -0.2485.
        EXPECT_NEAR(v[t], -0.25f + 0.25f * (t + 1) / 165.0f, 1e-5) << t;
        EXPECT_FLOAT_EQ(f[t], -1.0f / 165);
    }
    EXPECT_EQ(d.fraction(), 0.0f);
}

TEST_F(GlideTest, TimeVariants)
{
    struct Case
    {
        const char* what;
        int mode, from, key, time, constMode, timeSync, bpm;
        int ticks;
    };
    // Seconds become ticks at 5512.5 a second, rounded to nearest. Constant rate multiplies by the
    // distance: 7 x 0.030 s = 0.21 s, 1158 ticks. A note value replaces the time: 1/8 at 120 BPM
    // is 0.25 s, 1378 ticks, and 1/4 at 60 BPM is 1 s, 5513 ticks. The bend takes its 0.100 s
    // once, 551 ticks, even in constant rate. Sync -13 leaves the time in seconds.
    const Case cases[] = {
        {"rate: 7 semitones of 0.030 s", G::kOn, 67, 60, 30, G::kConstRate, -13, 120, 1158},
        {"note value 1/8 at 120", G::kOn, 48, 60, 30, G::kConstTime, 10, 120, 1378},
        {"note value 1/4 at 60", G::kHeld, 60, 48, 30, G::kConstTime, 7, 60, 5513},
        {"bend 12 semitones", G::kBendMode, 60, 60, 100, G::kConstRate, -13, 120, 551},
    };
    for (const Case& c : cases)
    {
        setSharedTempoBpm(c.bpm);
        ModulatorDriver dr;
        G& g = dr.glide();
        g.setInt(0, G::kGlideMode, c.mode);
        g.setInt(0, G::kTime, c.time);
        g.setInt(0, G::kConst, c.constMode);
        g.setInt(0, G::kTimeSync, c.timeSync);
        g.setInt(0, G::kBend, 12);
        // Everything the ramp length depends on is in place before the note, because the note on
        // starts the ramp. The true flag is what lets the kHeld case glide.
        g.setFromKey(c.from, true);
        dr.noteOn(c.key, 100);
        EXPECT_EQ(ticksToArrive(dr, 10000), c.ticks) << c.what;
    }
}

TEST_F(GlideTest, BendStartsHighWithoutGlidingTheSources)
{
    G& g = glide(G::kBendMode);
    g.setInt(0, G::kBend, 12);
    // Key 40 plays no part in bend mode: the start is the bend distance alone, 12 / 48 = +0.25,
    // above the note.
    g.setFromKey(40, false);
    d.noteOn(60, 100);
    EXPECT_FLOAT_EQ(d.glideValue(), 0.25f);
    // The ramp is running, yet isGlideActive() stays false, because it reports a glide between
    // keys and not a bend.
    EXPECT_FALSE(g.isGlideActive());
    d.renderTicks(10);
    EXPECT_LT(d.glideValue(), 0.25f);
}

TEST_F(GlideTest, HeldGlidesOnlyWhenAllowed)
{
    G& g = glide(G::kHeld);
    g.setFromKey(48, false); // no other key held
    d.noteOn(60, 100);
    EXPECT_EQ(d.glideValue(), 0.0f);
    // A refused glide counts as ended from the start, and the trace shows that nothing leaks out
    // in later ticks.
    EXPECT_TRUE(g.hasEnded());
    d.renderTicks(5);
    for (float x : d.glideTrace())
        EXPECT_EQ(x, 0.0f);

    g.setFromKey(48, true);
    d.noteOn(60, 100);
    EXPECT_FLOAT_EQ(d.glideValue(), -0.25f);
    EXPECT_TRUE(g.isGlideActive());

    // The glide started above is still under way here. With the mode off, the next note puts the
    // value back to 0 although the flag allows a glide.
    glide(G::kOff).setFromKey(48, true);
    d.noteOn(60, 100);
    EXPECT_EQ(d.glideValue(), 0.0f);
}

TEST_F(GlideTest, DistanceIsLimitedTo60Semitones)
{
    // From 12 to 84 is 72 semitones, cut to 60: -60 / 48 = -1.25. The second note falls by 120 and
    // is cut to the same size with the opposite sign.
    glide(G::kOn).setFromKey(12, false);
    d.noteOn(84, 100);
    EXPECT_FLOAT_EQ(d.glideValue(), -1.25f);
    glide(G::kOn).setFromKey(120, false);
    d.noteOn(0, 100);
    EXPECT_FLOAT_EQ(d.glideValue(), 1.25f);
}

TEST_F(GlideTest, CurveBendsTheValueButNotTheFraction)
{
    G& g = glide(G::kOn);
    g.setInt(0, G::kTime, 200); // 1103 ticks
    g.setInt(0, G::kCurve, 10);
    g.setFromKey(48, false);
    d.noteOn(60, 100);
    const int ticks = ticksToArrive(d, 5000);
    EXPECT_NEAR(ticks, 1103, 1);
    const std::vector<float>& v = d.glideTrace();
    // Fast at first, slow near the end: at a fifth of the time most is done.
    EXPECT_GT(v[220], -0.25f * 0.2f);
    EXPECT_LT(v[880], 0.0f);
    for (int t = 0; t < 1100; t += 50)
        EXPECT_FLOAT_EQ(d.fractionTrace()[t], -1.0f / 1103) << t;
}

TEST_F(GlideTest, PerNoteTimeModulationScalesBy16ToThreeQuarters)
{
    G& g = glide(G::kOn);
    g.setFromKey(48, false);
    d.noteOn(60, 100);
    *g.noteValue(0) = 1.0f; // as the "Glide Time" note-start routing writes it
    // The note on has already worked out its ramp with the modulation at rest, so the glide is
    // started again to take in the value just written.
    d.glide().startGlide();
    EXPECT_NEAR(ticksToArrive(d, 5000), 165.4 * 8.0, 10); // 16^0.75
}

TEST_F(GlideTest, LegatoStraightRampDoesNotRunIntoAnEarlierCurve)
{
    G& g = glide(G::kOn);
    g.setInt(0, G::kCurve, 50);
    g.setFromKey(48, false);
    d.noteOn(60, 100);
    // Leaves the first, curved glide unfinished, so that the legato note arrives while its curve
    // is still in progress.
    d.renderTicks(20);
    g.setInt(0, G::kCurve, 100);
    g.setFromKey(60, false);
    d.noteOn(64, 100, /*reuse=*/true, /*legato=*/true);
    // The new ramp starts from the key given last, 60, four semitones below 64, and not from where
    // the first ramp had got to. It then takes the full 165 ticks.
    EXPECT_FLOAT_EQ(d.glideValue(), -4.0f / 48);
    EXPECT_EQ(ticksToArrive(d, 1000), 165);
}

TEST_F(GlideTest, LongSyncedRateGlidesAtSlowTempoDoNotOverflow)
{
    setSharedTempoBpm(2.0);
    // At 192 kHz there are 24000 ticks a second, so one semitone takes 2880 x 24000 = 69 million
    // ticks. Even the limited distance of 60 semitones needs about 4.1 billion, more than a 32-bit
    // int holds. The count must therefore stay large and positive instead of wrapping.
    ModulatorDriver dr(192000.0f);
    G& g = dr.glide();
    g.setInt(0, G::kGlideMode, G::kOn);
    g.setInt(0, G::kConst, G::kConstRate);
    g.setInt(0, G::kTimeSync, -12); // "16/1*": 96 beats, 2880 s a semitone
    g.setFromKey(0, false);
    dr.noteOn(120, 100); // 120 semitones: far beyond any tick count
    EXPECT_GT(dr.glideCount(), 1000000000);
    dr.renderTicks(100);
    EXPECT_FLOAT_EQ(dr.glideValue(), -1.25f); // far too slow to move in 100 ticks
    EXPECT_LT(dr.fraction(), 0.0f);
    EXPECT_GT(dr.glideCount(), 1000000000);
}

TEST_F(GlideTest, WithoutPluginNothingHappens)
{
    G g;
    // The value starts at 0.5 so that the 0 expected below can only come from binding the outputs.
    float value = 0.5f, increment = 0.0f, fraction = 0.0f;
    int count = 0;
    ParaSet_c* holder = nullptr;
    g.declareParameters(holder, 1);
    g.setSampleRate(44100.0f);
    g.bindOutputs(&value, &increment, &count);
    g.setInt(0, G::kGlideMode, G::kOn);
    g.setFromKey(48, false);
    Note_c note;
    note.setKeyVelocity(60, 100);
    g.noteOn(0, note, false, false);
    EXPECT_EQ(value, 0.0f); // as bound, untouched by the note
    EXPECT_EQ(count, Modulator_c::kNever);
    (void)fraction;
}

TEST(GlideParams, OlderModeNamesAreRead)
{
    G g;
    ParaSet_c* holder = nullptr;
    g.declareParameters(holder, 1);
    EXPECT_EQ(g.getTypeId(), Part_c::makeTypeCode("MRG0"));
    EXPECT_EQ(g.getInt(0, G::kTime), 30);
    EXPECT_EQ(g.getInt(0, G::kTimeSync), -13);
    // Entries are found by their text, and the upper-case "HELD" has to reach the same entry as
    // the mode constant.
    g.getParaSet()->getParam(0, G::kGlideMode)->setEntryByText("Bend");
    EXPECT_EQ(g.getInt(0, G::kGlideMode), G::kBendMode);
    g.getParaSet()->getParam(0, G::kGlideMode)->setEntryByText("HELD");
    EXPECT_EQ(g.getInt(0, G::kGlideMode), G::kHeld);
}
