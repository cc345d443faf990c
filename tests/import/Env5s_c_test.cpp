// The five-stage envelope measured on its output, tick by tick.
#include "import/Env5s_c.h"

#include "SourceModulatorRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Rig = SourceModulatorRig<Env5s_c>;
// One tick per eight samples; the trace, the count and the stage lengths below are all in these
// ticks.
constexpr double kControlRateHz = Rig::kSampleRateHz / 8.0;

int ticksOf(double seconds)
{
    return static_cast<int>(seconds * kControlRateHz);
}

// Points of {milliseconds, percent}.
void setPoints(Rig& r, std::initializer_list<std::pair<int, int>> points)
{
    int k = 0;
    for (auto [ms, level] : points)
    {
        // Time and level parameters alternate, so point k sits at offset 2 * k. Reordering the
        // envelope's parameters would break this.
        r.set(Env5s_c::kP0Time + 2 * k, ms);
        r.set(Env5s_c::kP0Level + 2 * k, level);
        ++k;
    }
}

TEST(Env5s, MovesThroughItsPointsHoldsAndReleases)
{
    Rig r;
    setPoints(r, {{100, 100}, {200, 50}, {100, 80}, {300, 60}});
    r.set(Env5s_c::kReleaseTime, 400);
    r.noteOn();
    // Adds lengths that were truncated one by one, because ticksOf drops the fraction; truncating
    // the total could land a tick later. Entry ends[k] - 1 is the tick on which point k is
    // reached.
    const int ends[] = {ticksOf(0.1), ticksOf(0.1) + ticksOf(0.2),
                        ticksOf(0.1) + ticksOf(0.2) + ticksOf(0.1),
                        ticksOf(0.1) + ticksOf(0.2) + ticksOf(0.1) + ticksOf(0.3)};
    r.ticks(ends[3] + 5000);
    const float levels[] = {1.0f, 0.5f, 0.8f, 0.6f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(r.trace[ends[k] - 1], levels[k], 1e-4f) << "point " << k;
    EXPECT_NEAR(r.trace[ends[0] + ticksOf(0.1) - 1], 0.75f, 0.01f)
        << "a straight line between points";
    EXPECT_FLOAT_EQ(r.trace.back(), 0.6f) << "held at P3";
    EXPECT_GT(r.count, Modulator_c::kNever / 2) << "held";

    // Cleared so that the indices below count from the note-off. The release falls from 0.6 to 0
    // in 400 ms, so 0.3 is due after 200 ms.
    r.trace.clear();
    r.noteOff();
    r.ticks(ticksOf(0.4) + 2);
    EXPECT_NEAR(r.trace[ticksOf(0.2) - 1], 0.3f, 0.01f);
    EXPECT_EQ(r.trace.back(), 0.0f);
    EXPECT_TRUE(r.module.hasEnded());
}

TEST(Env5s, TheLoopRepeatsTheFourPoints)
{
    Rig r;
    // A pass lasts 4 x 50 ms = 0.2 s and peaks at P0 and P2.
    setPoints(r, {{50, 100}, {50, 0}, {50, 100}, {50, 0}});
    r.set(Env5s_c::kLoop, 1);
    r.noteOn();
    r.ticks(10 * ticksOf(0.2));
    int peaks = 0;
    // Strict on the left side but not on the right, so a flat top counts once.
    for (size_t k = 1; k + 1 < r.trace.size(); ++k)
        if (r.trace[k] > r.trace[k - 1] && r.trace[k] >= r.trace[k + 1] && r.trace[k] > 0.99f)
            ++peaks;
    EXPECT_EQ(peaks, 20) << "two peaks per pass, ten passes";
    EXPECT_FALSE(r.module.hasEnded());
}

TEST(Env5s, SyncedTimesAreSixteenthsAtTheHostTempo)
{
    setSharedTempoBpm(120.0);
    Rig r;
    r.set(Env5s_c::kSync, 1);
    setPoints(r, {{0, 40}, {0, 100}, {0, 20}, {0, 20}});
    r.set(Env5s_c::kP0Sync, 0); // passes at once
    // Sync values are hundredths of a sixteenth, and a sixteenth is 60 / 120 / 4 = 0.125 s. The
    // level climbs from 0.4 to 1 and so passes 0.7 half way.
    r.set(Env5s_c::kP1Sync, 100);
    r.noteOn();
    EXPECT_FLOAT_EQ(r.value, 0.4f) << "jumped to P0's level";
    r.ticks(ticksOf(0.125));
    EXPECT_NEAR(r.trace.back(), 1.0f, 1e-4f)
        << "one sixteenth at 120 beats per minute lasts 0.125 s";
    EXPECT_NEAR(r.trace[ticksOf(0.0625) - 1], 0.7f, 0.01f);
}

TEST(Env5s, EndsInsteadOfHoldingSilence)
{
    Rig r;
    // The four stages take 40 ms of the 50 ms run. With P3 at 0 there is nothing to hold, so the
    // end comes without a note-off.
    setPoints(r, {{10, 100}, {10, 50}, {10, 20}, {10, 0}});
    r.noteOn();
    r.ticks(ticksOf(0.05));
    EXPECT_TRUE(r.module.hasEnded());
    EXPECT_EQ(r.value, 0.0f);
    // A note-off while idle changes nothing.
    r.noteOff();
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_GT(r.count, Modulator_c::kNever / 2) << "held";
}

TEST(Env5s, ReleaseLevelIsReachedThenTheValueDrops)
{
    Rig r;
    r.set(Env5s_c::kReleaseLevel, 50);
    r.set(Env5s_c::kReleaseTime, 200);
    // P3 is reached at full level after 40 ms and held, so the release starts from 1 and passes
    // 0.75 half way to 0.5.
    setPoints(r, {{10, 0}, {10, 0}, {10, 0}, {10, 100}});
    r.noteOn();
    r.ticks(ticksOf(0.1));
    r.trace.clear();
    r.noteOff();
    // The one extra tick is the one that shows the drop from the release level to 0.
    r.ticks(ticksOf(0.2) + 1);
    EXPECT_NEAR(r.trace[ticksOf(0.1) - 1], 0.75f, 0.01f);
    EXPECT_NEAR(r.trace[ticksOf(0.2) - 2], 0.5f, 0.01f) << "down to the release level";
    EXPECT_EQ(r.trace.back(), 0.0f);
}

TEST(Env5s, KeyAndVelocityScaleTheTimes)
{
    struct Case
    {
        int pitchScale, velocityScale, key, velocity;
        double factor; // of the stage time
    };
    const Case cases[] = {
        {0, 0, 84, 127, 1.0},     {100, 0, 72, 64, 0.5}, // an octave up at 100 %: half the time
        {100, 0, 48, 64, 2.0},    {-100, 0, 72, 64, 2.0},
        {0, 100, 60, 127, 4.0}, // velocity factor about 4 at 127
        {0, -100, 60, 127, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pitchScale << " " << c.velocityScale);
        Rig r;
        r.set(Env5s_c::kPitchScale, c.pitchScale);
        r.set(Env5s_c::kVelocityScale, c.velocityScale);
        r.set(Env5s_c::kP0Time, 100);
        r.noteOn(c.key, c.velocity);
        // Right after the note-on the count is the length of the first stage, so dividing it by
        // the unscaled 100 ms gives the factor without running the envelope.
        EXPECT_NEAR(r.count / (0.1 * kControlRateHz), c.factor, c.factor * 0.03);
    }
}

TEST(Env5s, ALoopOfStagesWithoutTimeHoldsInsteadOfSpinning)
{
    Rig r;
    r.set(Env5s_c::kSync, 1);
    r.set(Env5s_c::kLoop, 1);
    // The sync parameters of the four points are adjacent, unlike the time and level pairs. With
    // the loop on and no stage taking time, stepping on would go round forever within the note-on.
    for (int k = 0; k < 4; ++k)
        r.set(Env5s_c::kP0Sync + k, 0);
    r.set(Env5s_c::kP3Level, 70);
    r.noteOn();
    EXPECT_FLOAT_EQ(r.value, 0.7f);
    EXPECT_GT(r.count, Modulator_c::kNever / 2) << "held";
}

} // namespace
