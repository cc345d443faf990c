// Segment planning, continuation from a level and time scaling, measured on
// the outputs of a plan played tick by tick.
#include "instrument/Envelope_c.h"
#include "instrument/LfoPhase_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class PlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.setSampleRate(44100.0f); // control rate 5512.5 Hz, segments of 68 ticks
        env.bindOutputs(&value, &increment, &count);
        env.noteOn(0, note60, false, false);
    }

    // Plays the plan to its end; returns the value after each tick.
    std::vector<float> play()
    {
        std::vector<float> out;
        for (;;)
        {
            for (int t = 0; t < count; ++t)
            {
                value += increment;
                out.push_back(value);
            }
            float inc;
            int ticks;
            if (!env.nextSegment(inc, ticks)) return out;
            increment = inc;
            count = ticks;
        }
    }

    Envelope_c env;
    const Note_c note60 = []
    {
        Note_c n;
        n.setKeyVelocity(60, 100);
        return n;
    }();
    float value = 0.0f;
    float increment = 0.0f;
    int count = 0;
};
} // namespace

TEST_F(PlanTest, SmallMovesAndShortTimesAreOneStraightSegment)
{
    value = 0.5f;
    env.planSegments(0.515f, 1000, 0.3f);
    EXPECT_EQ(env.segmentCount(), 1);
    std::vector<float> out = play();
    ASSERT_EQ(out.size(), 1000u);
    EXPECT_NEAR(out[499], 0.5f + 0.015f * 0.5f, 5e-5);

    value = 0.0f;
    env.planSegments(1.0f, 10, 1.0f);
    EXPECT_EQ(env.segmentCount(), 1);
    EXPECT_EQ(play().size(), 10u);
}

TEST_F(PlanTest, LongMovesUseAtMost32SegmentsAndKeepTheTime)
{
    env.planSegments(1.0f, 10000, 1.0f);
    EXPECT_EQ(env.segmentCount(), 32);
    std::vector<float> out = play();
    ASSERT_EQ(out.size(), 10000u);
    EXPECT_NEAR(out.back(), 1.0f, 1e-4);

    // A curve of 1 is a straight line.
    value = 0.0f;
    env.planSegments(1.0f, 3200, 1.0f);
    out = play();
    ASSERT_EQ(out.size(), 3200u);
    for (size_t t = 0; t < out.size(); t += 37)
        EXPECT_NEAR(out[t], (t + 1) / 3200.0, 1e-4) << t;
}

TEST_F(PlanTest, CurvesBendTheSegmentEnds)
{
    struct Case
    {
        float curve;
        double (*shape)(double r);
    };
    const Case cases[] = {
        {0.5f, [](double r) { return 1.0 - (1.0 - r) * (1.0 - r); }}, // fast first
        {1.5f, [](double r) { return r * r; }},                       // slow first
        {0.25f, [](double r) { return 1.0 - std::pow(1.0 - r, 4.0); }},
    };
    for (const Case& c : cases)
    {
        value = 0.0f;
        env.planSegments(1.0f, 3200, c.curve);
        ASSERT_EQ(env.segmentCount(), 32);
        std::vector<float> out = play();
        ASSERT_EQ(out.size(), 3200u);
        for (int i = 0; i < 32; ++i) // segments of 100 ticks
            EXPECT_NEAR(out[(i + 1) * 100 - 1], c.shape((i + 1) * 0.999999 / 32), 1e-4)
                << "curve " << c.curve << " segment " << i;
    }
}

TEST_F(PlanTest, SeekLevelEntersTheCrossingSegmentInProportion)
{
    value = 1.0f;
    env.planSegments(0.0f, 3200, 1.0f); // straight, 100 ticks a segment
    env.seekLevel(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(value, 0.5f);
    std::vector<float> out = play();
    // Half of the move is left: about half of the time, on the same line.
    EXPECT_NEAR(static_cast<double>(out.size()), 1600.0, 2.0);
    EXPECT_NEAR(out.back(), 0.0f, 1e-4);
    EXPECT_NEAR(out[0], 0.5f - 1.0f / 3200, 1e-5);

    // A level no segment reaches: held there for one tick.
    value = 0.2f;
    env.planSegments(0.8f, 3200, 1.0f);
    env.seekLevel(0.2f, 0.95f);
    EXPECT_FLOAT_EQ(value, 0.95f);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(increment, 0.0f);
}

TEST_F(PlanTest, PerNoteValuesScaleTimesBy16ToTheY)
{
    *env.noteValue(2) = 1.0f;
    float down = 1.0f, up = 1.0f;
    env.scaleTimeDown(down, 2, 1.0f);
    env.scaleTimeUp(up, 2, 1.0f);
    EXPECT_NEAR(down, 1.0 / 16, 0.002);
    EXPECT_NEAR(up, 16.0, 0.15);
    float clamped = 1.0f;
    env.scaleTimeUp(clamped, 2, 5.0f); // y is limited to 1
    EXPECT_FLOAT_EQ(clamped, up);
    EXPECT_FLOAT_EQ(env.offsetLevel(0.5f, 2), 1.0f);
    EXPECT_EQ(env.noteValue(16), nullptr);
    // The values are cleared at the next note start.
    env.noteOn(0, note60, false, false);
    float same = 2.0f;
    env.scaleTimeUp(same, 2, 1.0f);
    EXPECT_FLOAT_EQ(same, 2.0f);
}

TEST_F(PlanTest, AllNotesOffRampsToZeroIn10Ms)
{
    value = 0.8f;
    env.allNotesOff();
    EXPECT_EQ(count, 55);
    std::vector<float> out = play();
    ASSERT_EQ(out.size(), 55u);
    EXPECT_NEAR(out.back(), 0.0f, 1e-5);
    EXPECT_EQ(env.state(), Modulator_c::kStateStopping);
}

TEST(LfoPhase, AdvanceWrapsAndTriangleStartsAtZeroRising)
{
    LfoPhase_c p;
    EXPECT_DOUBLE_EQ(p.triangle(0.0), 0.0);
    EXPECT_DOUBLE_EQ(p.triangle(0.25), 1.0); // the peak a quarter cycle on
    EXPECT_DOUBLE_EQ(p.triangle(-5.0), 0.0); // negative offsets read as 0
    p.setIncrement(-1.0);
    EXPECT_EQ(p.increment, 0.0);
    p.phase = 0.9;
    p.setIncrement(0.1);
    p.advance(3.0);
    EXPECT_NEAR(p.phase, 0.2, 1e-12);
    p.reset();
    p.setIncrement(0.01);
    p.advance(1.0);
    EXPECT_GT(p.triangle(0.0), 0.0);
}
