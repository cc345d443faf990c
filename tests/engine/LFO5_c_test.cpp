// The voice LFO measured on its output at 44.1 kHz (control rate 5512.5 Hz),
// driven as the voice drives it.
#include "engine/LFO5_c.h"
#include "engine/LfoRandomSource_c.h"
#include "platform/os/Rand15.h"
#include "core/HostTempo.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "support/ModulatorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using L = LFO5_c;

// Ticks at which the output rises through a small level just above 0: once
// per cycle of the shapes that start at 0 and rise.
std::vector<int> risingZeros(const std::vector<float>& v)
{
    constexpr float kLevel = 5e-4f; // below one tick's rise of the slowest sine here
    std::vector<int> at;
    // Starting at 1 gives each entry a predecessor and makes an empty trace yield nothing. A cycle
    // that begins at entry 0 is therefore not reported.
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < kLevel && v[i] >= kLevel) at.push_back(static_cast<int>(i));
    return at;
}

// Turns n positions into n - 1 cycle lengths. Fewer than two positions give an empty result, and a
// loop over that checks nothing, so a test that must see cycles also has to assert their number.
std::vector<int> differences(const std::vector<int>& at)
{
    std::vector<int> d;
    for (size_t i = 1; i < at.size(); ++i)
        d.push_back(at[i] - at[i - 1]);
    return d;
}

class LfoTest : public ::testing::Test
{
protected:
    // The tempo is shared beyond the fixture, so it goes back to 120 here even when a test stops
    // at a failed ASSERT.
    void TearDown() override { setSharedTempoBpm(120.0); }

    // Sets only the waveform. The rate stays at its declared default of 100, which is 1.00 Hz or
    // 5512.5 ticks a cycle, and the tick counts in the tests rest on that.
    L& sine()
    {
        L& l = d.lfo(0);
        l.setInt(0, L::kWaveform, L::kSine);
        return l;
    }

    ModulatorDriver d;
};

// Maps the generator's 0 .. 32767 linearly to -1 .. 1: 0 gives -1 and 32767 gives exactly 1.
float bipolar(int r)
{
    return static_cast<float>(r) * 2.0f / 32767.0f - 1.0f;
}
} // namespace

TEST(NoteSync, BeatsAndSeconds)
{
    EXPECT_EQ(noteSyncBeats(-12), 96.0);
    EXPECT_EQ(noteSyncBeats(7), 1.0);      // "1/4"
    EXPECT_EQ(noteSyncBeats(10), 0.5);     // "1/8"
    EXPECT_EQ(noteSyncBeats(14), 0.16666); // "1/16T" as stored
    EXPECT_EQ(noteSyncBeats(26), 3.75);    // "15/16"
    // One step beyond either end of the range -12 .. 26 falls back to a quarter note, 1.0 beat.
    EXPECT_EQ(noteSyncBeats(-13), 1.0);
    EXPECT_EQ(noteSyncBeats(27), 1.0);
    setSharedTempoBpm(120.0);
    // Half a beat at 120 BPM: 0.5 x 60 / 120 = 0.25 s.
    EXPECT_DOUBLE_EQ(noteSyncSeconds(10), 0.25);
    EXPECT_EQ(std::string(L::kNoteValueEntries, 26), "Off  16/1*16/1 16/1T 8/1* ");
    // Entries are packed at five characters each without separators: "Off" plus the 39 values from
    // -12 to 26 make 40. A label of another width would shift all those after it.
    EXPECT_EQ(std::strlen(L::kNoteValueEntries), 40u * 5);
}

TEST_F(LfoTest, OneHertzSineCyclesIn5512Or5513TicksWithPeaksOfOne)
{
    sine();
    d.noteOn(60, 100);
    d.render(44100 * 6);
    const std::vector<float>& v = d.lfoTrace(0);
    const std::vector<int> cycles = differences(risingZeros(v));
    // Six seconds are 33075 ticks. With the start at entry 0 unseen, rises near 5512, 11025,
    // 16537, 22050 and 27562 remain, which leaves four differences.
    ASSERT_GE(cycles.size(), 4u);
    int total = 0;
    for (int c : cycles)
    {
        EXPECT_TRUE(c == 5512 || c == 5513) << c;
        total += c;
    }
    // The fraction carries: on average 5512.5 ticks (shares of 0.041666666).
    EXPECT_NEAR(static_cast<double>(total) / cycles.size(), 5512.5, 0.51);
    EXPECT_NEAR(*std::max_element(v.begin(), v.end()), 1.0f, 1e-5);
    EXPECT_NEAR(*std::min_element(v.begin(), v.end()), -1.0f, 1e-5);
}

TEST_F(LfoTest, BlockSizesDoNotChangeTheCycle)
{
    // Render calls of 61 samples: 7 whole ticks and a partial one each.
    sine();
    d.noteOn(60, 100);
    for (int i = 0; i < 44100 * 4 / 61; ++i)
        d.renderCall(61);
    std::vector<int> zeros;
    const std::vector<float>& v = d.lfoTrace(0);
    // Count whole cycles by sign changes upward.
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] <= 0.0f && v[i] > 0.0f) zeros.push_back(static_cast<int>(i));
    ASSERT_GE(zeros.size(), 3u);
    // Samples per cycle: trace entries are 8 samples, a partial tick rest x 8.
    const double ticksPerCall = 61.0 / 8.0;
    // Each call adds 8 trace entries but only 7.625 ticks of time, so a cycle shows up as about
    // 5784 entries and has to be scaled back. The scaling spreads the short entry evenly over its
    // call, hence the wider tolerance.
    const double entriesPerCall = 8.0;
    for (int c : differences(zeros))
        EXPECT_NEAR(c / entriesPerCall * ticksPerCall, 5512.5, 8.0);
}

TEST_F(LfoTest, QuarterNoteAt120IsTwoHertz)
{
    setSharedTempoBpm(120.0);
    L& l = sine();
    // A note value other than "Off" overrides the rate in Hz: one beat at 120 BPM lasts 0.5 s, so
    // a cycle takes 5512.5 / 2 = 2756.25 ticks.
    l.setInt(0, L::kFrequencyNotes, 7); // "1/4"
    d.noteOn(60, 100);
    EXPECT_DOUBLE_EQ(l.frequencyHz(), 2.0);
    d.render(44100 * 3);
    for (int c : differences(risingZeros(d.lfoTrace(0))))
        EXPECT_TRUE(c == 2756 || c == 2757) << c;
}

TEST_F(LfoTest, DelayGivesExactZerosThenTheCycle)
{
    L& l = sine();
    l.setInt(0, L::kDelay, 1000);
    d.noteOn(60, 100);
    d.renderTicks(6000);
    const std::vector<float>& v = d.lfoTrace(0);
    for (int t = 0; t < 5512; ++t)
        ASSERT_EQ(v[t], 0.0f) << t; // 44096 samples
    // The delay of 1000 ms is 44100 samples, or 5512.5 ticks. It ends in the middle of this tick,
    // and the remaining 4 samples already belong to the cycle.
    EXPECT_GT(v[5512], 0.0f);
}

TEST_F(LfoTest, FadeInScalesTheLevelsByTheElapsedShare)
{
    L& l = sine();
    l.setInt(0, L::kAttack, 2000);
    d.noteOn(60, 100);
    d.render(44100 * 4);
    const std::vector<float>& v = d.lfoTrace(0);
    const float first = *std::max_element(v.begin(), v.begin() + 5512);
    const float second = *std::max_element(v.begin() + 5512, v.begin() + 11025);
    // Entry 16538 lies just past 3 s, well after the 2 s fade, so the peak must be back at full
    // level.
    const float later = *std::max_element(v.begin() + 16538, v.end());
    EXPECT_NEAR(first, 0.25f / 2, 0.03f); // the first peak a quarter second in
    EXPECT_NEAR(second, 1.25f / 2, 0.03f);
    EXPECT_NEAR(later, 1.0f, 1e-5);
}

TEST_F(LfoTest, PolarModesKeepTheirRanges)
{
    struct Case
    {
        int polar;
        float lo, hi;
    };
    for (const Case c : {Case{L::kUniPlus, 0.0f, 1.0f}, Case{L::kUniMinus, -1.0f, 0.0f},
                         Case{L::kCutPlus, 0.0f, 1.0f}, Case{L::kCutMinus, -1.0f, 0.0f}})
    {
        ModulatorDriver dr;
        L& l = dr.lfo(0);
        l.setInt(0, L::kWaveform, L::kSine);
        l.setInt(0, L::kPolar, c.polar);
        dr.noteOn(60, 100);
        dr.render(44100 * 3);
        const std::vector<float>& v = dr.lfoTrace(0);
        EXPECT_GE(*std::min_element(v.begin(), v.end()), c.lo - 1e-5f) << c.polar;
        EXPECT_LE(*std::max_element(v.begin(), v.end()), c.hi + 1e-5f) << c.polar;
        // The plain sine spans 2, from -1 to 1. Checking the span as well as the limits catches a
        // mode that stays in range but flattens the shape.
        EXPECT_NEAR(*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()),
                    1.0f, 1e-4);
    }
    // "UNI +" starts from 0 and ramps to the first level (0.63), as every shape does.
    ModulatorDriver dr;
    L& l = dr.lfo(0);
    l.setInt(0, L::kWaveform, L::kSine);
    l.setInt(0, L::kPolar, L::kUniPlus);
    dr.noteOn(60, 100);
    dr.renderTicks(230);
    // Entry 0 is the value after the first tick, not before it. A segment lasts 5512.5 / 24 =
    // 229.6875 ticks, so entry 228, after 229 ticks, sits just short of 0.63.
    EXPECT_NEAR(dr.lfoTrace(0)[0], 0.63f / 229.6875f, 1e-4);
    EXPECT_NEAR(dr.lfoTrace(0)[228], 0.63f, 0.003f);
}

TEST_F(LfoTest, SpeedModulationOfMinusOneRunsFourTimesSlower)
{
    sine();
    d.setLfoSpeed(0, -1.0f);
    d.noteOn(60, 100);
    d.render(44100 * 12);
    for (int c : differences(risingZeros(d.lfoTrace(0))))
        EXPECT_NEAR(c, 4 * 5512.5, 1.0);
    // Back to no modulation: the running segment shrinks at once.
    d.setLfoSpeed(0, 0.0f);
    // Drops the slow cycles of about 22050 ticks, so that the lengths below come only from the
    // unmodulated run.
    d.clearTraces();
    d.render(44100 * 4);
    const std::vector<int> cycles = differences(risingZeros(d.lfoTrace(0)));
    ASSERT_FALSE(cycles.empty());
    for (int c : cycles)
        EXPECT_TRUE(c == 5512 || c == 5513) << c;
}

TEST_F(LfoTest, StackedSpeedModulationStaysFinite)
{
    L& l = sine();
    // A cycle here already takes 551250 ticks before modulation, so slowing it further strains the
    // range of the count, while +40 below pushes it towards zero.
    l.setInt(0, L::kFrequencyHz, 1); // 0.01 Hz
    d.setLfoSpeed(0, -40.0f);        // far beyond any single routing
    d.noteOn(60, 100);
    d.render(4096);
    EXPECT_GT(d.lfoCount(0), 0);
    EXPECT_TRUE(std::isfinite(d.lfoValue(0)));
    d.setLfoSpeed(0, 40.0f);
    d.render(4096);
    EXPECT_GT(d.lfoCount(0), 0);
    // The traces were not cleared in between, so this covers both extremes.
    for (float x : d.lfoTrace(0))
        ASSERT_TRUE(std::isfinite(x));
}

TEST_F(LfoTest, RandomShapesUseTheFifteenBitGenerator)
{
    L& l = d.lfo(0);
    l.setInt(0, L::kWaveform, L::kSampleHold);
    l.setInt(0, L::kFrequencyHz, 1000); // 10 Hz: 551.25 ticks a cycle
    // Draws the expected levels in the order the LFO takes them, two per cycle. The second seeding
    // replays the same sequence, so it must come before noteOn, and no other draw may slip in
    // between.
    os::srand15(4242);
    const float a1 = bipolar(os::rand15());
    const float b1 = bipolar(os::rand15());
    const float a2 = bipolar(os::rand15());
    const float b2 = bipolar(os::rand15());
    os::srand15(4242);
    d.noteOn(60, 100);
    d.renderTicks(1000);
    const std::vector<float>& v = d.lfoTrace(0);
    // Each level is reached within the "Smooth" tick and held for half a cycle.
    EXPECT_NEAR(v[100], a1, 1e-6);
    EXPECT_NEAR(v[400], b1, 1e-6);
    EXPECT_NEAR(v[650], a2, 1e-6);
    EXPECT_NEAR(v[950], b2, 1e-6);
}

namespace
{
// Hands out a fixed pair and records how it was asked. The two values differ in sign, to tell the
// halves apart, and neither is 1 in size, so an output of exactly 1 or -1 shows that only the sign
// was used.
class SharedPairs : public LfoRandomSource_c
{
public:
    void getLfoRandomPair(int lfo, bool force, float& a, float& b) override
    {
        lastLfo = lfo;
        forced = force;
        a = 0.25f;
        b = -0.75f;
    }
    int lastLfo = -1;
    bool forced = false;
};
} // namespace

TEST_F(LfoTest, SharedRandomPairsComeFromTheInstrument)
{
    SharedPairs pairs;
    L& l = d.lfo(3);
    // The index given here comes back as the first argument of getLfoRandomPair. The source has to
    // be bound before noteOn, which already fetches a pair.
    l.bindRandomSource(3, &pairs);
    l.setInt(0, L::kWaveform, L::kRandomPulse);
    d.noteOn(60, 100);
    EXPECT_EQ(pairs.lastLfo, 3);
    EXPECT_TRUE(pairs.forced); // note start takes the stored pair as it is
    // 6000 ticks run past the cycle end at 5512.5, which brings a second request for a pair.
    d.renderTicks(6000);
    const std::vector<float>& v = d.lfoTrace(3);
    EXPECT_EQ(v[1000], 1.0f); // the sign of 0.25
    EXPECT_EQ(v[4000], -1.0f);
    EXPECT_FALSE(pairs.forced); // at a cycle end the stamp decides
}

TEST_F(LfoTest, FreeRunStartsAtARandomPhaseExceptForRandomShapes)
{
    L& l = sine();
    l.setInt(0, L::kFreeRun, L::kFreeRunFree);
    std::vector<float> starts;
    for (int n = 0; n < 4; ++n)
    {
        d.noteOn(60, 100);
        starts.push_back(d.lfoValue(0));
    }
    std::sort(starts.begin(), starts.end());
    // After sorting, this fails only if all four starts are equal, so a chance repeat of one value
    // does no harm.
    EXPECT_LT(starts.front(), starts.back());

    ModulatorDriver dr;
    L& s = dr.lfo(0);
    s.setInt(0, L::kWaveform, L::kNoise);
    s.setInt(0, L::kFreeRun, L::kFreeRunFree);
    dr.noteOn(60, 100);
    EXPECT_EQ(dr.lfoValue(0), 0.0f);
}

TEST_F(LfoTest, PhaseAndSeekPhasePlaceTheCycle)
{
    L& l = sine();
    // The phase is stored in tenths of a percent.
    l.setInt(0, L::kPhase, 250); // 25 %: the top of the sine
    d.noteOn(60, 100);
    EXPECT_FLOAT_EQ(d.lfoValue(0), 1.0f);
    // A quarter cycle is 1378.125 ticks, so this stops within one tick after the sine's zero at
    // half the cycle.
    d.renderTicks(1379);
    EXPECT_NEAR(d.lfoValue(0), 0.0f, 0.01f); // a quarter cycle later

    // Takes a fraction of the cycle and updates the value at once, with no tick rendered in
    // between.
    l.seekPhase(0.75);
    EXPECT_FLOAT_EQ(d.lfoValue(0), -1.0f);
    l.seekPhase(0.125); // half-way through breakpoint 2 (0.71 .. 0.8695)
    EXPECT_NEAR(d.lfoValue(0), 0.71f, 1e-4);
}

TEST_F(LfoTest, SymmetrySkewsTheTwoParts)
{
    L& l = d.lfo(0);
    l.setInt(0, L::kWaveform, L::kTriangle);
    l.setInt(0, L::kSymmetry, 25);
    d.noteOn(60, 100);
    d.renderTicks(5600);
    const std::vector<float>& v = d.lfoTrace(0);
    const int top = static_cast<int>(std::max_element(v.begin(), v.begin() + 5512) - v.begin());
    const int bottom = static_cast<int>(std::min_element(v.begin(), v.begin() + 5512) - v.begin());
    // Symmetry 25 against the even 50 scales the first half by 0.5 and the second by 1.5. The top
    // moves from 0.25 to 0.125 of the cycle, about tick 689, and the bottom from 0.75 to 0.625,
    // about tick 3445. The + 1 turns an entry index into ticks elapsed.
    EXPECT_NEAR(top + 1, 5512.5 * 0.125, 1.0);             // first part halved
    EXPECT_NEAR(bottom + 1, 5512.5 * (0.25 + 0.375), 1.0); // second part x 1.5
}

TEST_F(LfoTest, SmoothLengthensEdgesAndKeepsTheCycle)
{
    L& l = d.lfo(0);
    l.setInt(0, L::kWaveform, L::kSawtooth);
    l.setInt(0, L::kSmooth, 20);
    d.noteOn(60, 100);
    d.render(44100 * 3);
    const std::vector<float>& v = d.lfoTrace(0);
    // The jump to 1.0 takes 20 ticks.
    EXPECT_NEAR(v[9], 0.5f, 1e-4);
    // One tick into the fall from 1 to 0, which has 2756.25 - 20 = 2736.25 ticks left of its half
    // cycle.
    EXPECT_FLOAT_EQ(v[20], 1.0f - 1.0f / (2756.25f - 20.0f));
    // Cycles keep their length: the 20 ticks come from the falling part.
    std::vector<int> tops;
    // The exact comparison relies on the edge ending on 1.0 itself for a single entry per cycle.
    // Two neighbouring hits would give a difference of 1 and fail below.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == 1.0f) tops.push_back(static_cast<int>(i));
    for (int c : differences(tops))
        EXPECT_TRUE(c == 5512 || c == 5513) << c;
}

TEST_F(LfoTest, KeepRunningOnReusedLegatoVoices)
{
    L& l = sine();
    l.setInt(0, L::kFreeRun, L::kFreeRunFree);
    d.noteOn(60, 100);
    d.renderTicks(700);
    // 700 ticks are about an eighth of a cycle, far from 0, so a voice that kept running can be
    // told from one that restarted.
    const float running = d.lfoValue(0);
    l.setKeepRunning(true);
    d.noteOn(62, 100, /*reuse=*/true);
    EXPECT_EQ(d.lfoValue(0), running);
    l.setInt(0, L::kFreeRun, L::kFreeRunPhase); // "Phase" always restarts
    d.noteOn(64, 100, /*reuse=*/true);
    EXPECT_EQ(d.lfoValue(0), 0.0f);
}

TEST(LfoParams, FormerFreeRunBecomesFree)
{
    L l;
    ParaSet_c* holder = nullptr;
    l.declareParameters(holder, 2);
    l.setSampleRate(44100.0f); // active
    // Writing the former switch is passed on to kFreeRun of the same set and then reads back as 0.
    // Set 0 must stay untouched.
    l.setInt(1, L::kFormerFreeRun, 1);
    EXPECT_EQ(l.getInt(1, L::kFormerFreeRun), 0);
    EXPECT_EQ(l.getInt(1, L::kFreeRun), L::kFreeRunFree);
    EXPECT_EQ(l.getInt(0, L::kFreeRun), L::kFreeRunPhase);
}

TEST(LfoParams, PhaseInfoForTheInstrumentChannels)
{
    L l;
    ParaSet_c* holder = nullptr;
    l.declareParameters(holder, 1);
    l.setSampleRate(44100.0f);
    l.setInt(0, L::kFrequencyHz, 441);
    l.setInt(0, L::kPhase, 500);
    l.setInt(0, L::kFreeRun, L::kFreeRunPhaseMon);
    LfoPhaseInfo info;
    l.getPhaseInfo(info);
    // 441 stands for 4.41 Hz, so the phase advances by 0.0001 of a cycle per sample.
    EXPECT_DOUBLE_EQ(info.incrementPerSample, 4.41 / 44100.0);
    EXPECT_DOUBLE_EQ(info.startPhase, 0.5);
    EXPECT_TRUE(info.restartOnFirstNote);
    l.setInt(0, L::kFreeRun, L::kFreeRunFree);
    l.getPhaseInfo(info);
    // The stored phase is still 500, but it does not count in the free mode.
    EXPECT_EQ(info.startPhase, 0.0);
    EXPECT_FALSE(info.restartOnFirstNote);
}

TEST(LfoParams, DeclaredAsTheProgramsStoreThem)
{
    L l;
    ParaSet_c* holder = nullptr;
    l.declareParameters(holder, 1);
    EXPECT_EQ(l.getTypeId(), Part_c::makeTypeCode("ML05"));
    char name[32];
    l.getName(0, L::kFrequencyNotes, name);
    EXPECT_STREQ(name, "Frequency");
    EXPECT_EQ(l.getInt(0, L::kWaveform), L::kTriangle);
    EXPECT_EQ(l.getInt(0, L::kFrequencyHz), 100);
    EXPECT_EQ(l.getInt(0, L::kFrequencyNotes), L::kNotesOff);
    EXPECT_EQ(l.getInt(0, L::kSymmetry), 50);
    // A value above the range is limited to the maximum of 50 rather than refused.
    l.setInt(0, L::kSmooth, 90);
    EXPECT_EQ(l.getInt(0, L::kSmooth), 50);
}
