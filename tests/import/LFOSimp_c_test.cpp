// The simple LFO measured on its output, tick by tick.
#include "import/LFOSimp_c.h"

#include "SourceModulatorRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

using Rig = SourceModulatorRig<LFOSimp_c>;
// The LFO advances one tick per eight samples, 5512.5 ticks a second, so trace index k stands for
// k / 5512.5 seconds.
constexpr double kControlRateHz = Rig::kSampleRateHz / 8.0;

// A free-running LFO at hz with the given waveform, started by a note.
void start(Rig& r, int waveform, int centiHz, int symmetry = 50)
{
    r.set(LFOSimp_c::kWaveform, waveform);
    r.set(LFOSimp_c::kFrequencyHz, centiHz);
    r.set(LFOSimp_c::kSymmetry, symmetry);
    r.noteOn();
    // The trace restarts with the value right after the note as entry 0, so entry k is the output
    // after k ticks.
    r.trace.assign(1, r.value);
}

TEST(LFOSimp, TheBreakpointWaveformsFollowTheirShapes)
{
    // The sine gets a far wider tolerance because straight segments can only approximate a curve,
    // while the other three shapes are made of straight lines.
    struct Case
    {
        int waveform;
        double (*ideal)(double phase);
        double tolerance;
    };
    const Case cases[] = {
        {LFOSimp_c::kSine, [](double p) { return std::sin(2.0 * std::numbers::pi * p); }, 0.04},
        {LFOSimp_c::kTriangle,
         [](double p) { return p < 0.25   ? 4 * p
                               : p < 0.75 ? 2 - 4 * p
                                          : 4 * p - 4; }, 0.002},
        {LFOSimp_c::kSawtooth, [](double p) { return 1.0 - 2.0 * p; }, 0.002},
        {LFOSimp_c::kSquare, [](double p) { return p < 0.5 ? 1.0 : -1.0; }, 0.002},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.waveform);
        Rig r;
        start(r, c.waveform, 100); // 1 Hz: 5512.5 ticks per cycle
        r.ticks(3 * 5513);
        double worst = 0.0;
        for (size_t k = 0; k < r.trace.size(); ++k)
        {
            const double phase = std::fmod(k / kControlRateHz, 1.0);
            // Leave out the ticks right at a jump of the sawtooth and the square.
            const double edge = std::min({phase, std::fabs(phase - 0.5), 1.0 - phase});
            // At 1 Hz the distance in cycles times the tick rate is a distance in ticks. Tick 8269
            // has phase 0.50005, about a quarter tick past the jump, and is skipped.
            if (edge * kControlRateHz < 2.0) continue;
            worst = std::max(worst, std::fabs(r.trace[k] - c.ideal(phase)));
        }
        EXPECT_LT(worst, c.tolerance);
    }
}

TEST(LFOSimp, CycleLengthStaysExactOverManySegments)
{
    Rig r;
    start(r, LFOSimp_c::kSine, 100);
    // 551.25 ticks are cut to 551 whole ones. If that quarter tick were lost in each segment the
    // error would add up, but the check below grants one tick over ten cycles.
    EXPECT_EQ(r.count, 551) << "10 % of 5512.5 ticks";
    // Ten cycles of 5512.5 ticks: the tenth cycle starts 55125 ticks in.
    r.ticks(55200);
    int starts = 0;
    size_t last = 0;
    // A start is a step from below 0 to 0 or above. Entry 0 has no predecessor and is not counted,
    // so the tenth crossing closes ten full cycles, and the eleventh lies beyond the 55200 ticks.
    for (size_t k = 1; k < r.trace.size(); ++k)
        if (r.trace[k - 1] < 0.0f && r.trace[k] >= 0.0f)
        {
            ++starts;
            last = k;
        }
    EXPECT_EQ(starts, 10);
    EXPECT_NEAR(static_cast<double>(last), 55125.0, 1.0);
}

TEST(LFOSimp, SymmetryStretchesTheFirstHalfAgainstTheSecond)
{
    for (int symmetry : {25, 50, 80})
    {
        SCOPED_TRACE(symmetry);
        Rig r;
        start(r, LFOSimp_c::kTriangle, 100, symmetry);
        r.ticks(5600);
        // The triangle passes 0 going down at the end of its first half.
        size_t down = 0;
        // The search stops at the first crossing. If none is found, down stays 0 and the check
        // below fails. A symmetry of 25 puts it near tick 1378, a quarter of 5512.5.
        for (size_t k = 1; k < r.trace.size() && down == 0; ++k)
            if (r.trace[k - 1] > 0.0f && r.trace[k] <= 0.0f) down = k;
        EXPECT_NEAR(down / kControlRateHz, symmetry / 100.0, 2.0 / kControlRateHz);
    }
}

TEST(LFOSimp, TheRateFollowsTheNoteValueAtTheHostTempo)
{
    struct Case
    {
        double tempo;
        int note;
        double expectedHz;
    };
    // A quarter note at 120 beats per minute lasts half a second, hence 2 Hz, and a sixteenth is
    // four times as fast. Sixteen bars are 64 beats, which at 90 gives about 0.0234 Hz.
    const Case cases[] = {
        {120.0, 7, 2.0},                   // a quarter note
        {120.0, 13, 8.0},                  // a sixteenth
        {90.0, -11, 90.0 / (60.0 * 64)},   // sixteen bars
        {120.0, LFOSimp_c::kNoteOff, 3.0}, // "Off": the free rate
        {5.0, 7, 3.0},                     // below 6 beats per minute: the free rate
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        Rig r;
        setSharedTempoBpm(c.tempo);
        r.set(LFOSimp_c::kNoteValue, c.note);
        // The free rate of 3 Hz differs from each tempo-derived rate, so a case that picks the
        // wrong source shows up.
        start(r, LFOSimp_c::kSquare, 300);
        EXPECT_NEAR(r.module.rateHz(), c.expectedHz, 1e-9);
        // The square's first half, measured.
        r.ticks(static_cast<int>(kControlRateHz / c.expectedHz) + 10);
        size_t fall = 0;
        for (size_t k = 1; k < r.trace.size() && fall == 0; ++k)
            if (r.trace[k] < 0.0f) fall = k;
        EXPECT_NEAR(fall / kControlRateHz, 0.5 / c.expectedHz, 2.0 / kControlRateHz);
    }
}

TEST(LFOSimp, NoiseGlidesAndSampleAndHoldStepsEightTimesACycle)
{
    for (int waveform : {LFOSimp_c::kNoise, LFOSimp_c::kSampleHold})
    {
        SCOPED_TRACE(waveform);
        Rig r;
        start(r, waveform, 100);
        r.ticks(4 * 5513);
        int jumps = 0;
        float biggestStep = 0.0f;
        // The extremes start at the opposite ends of the range so that the traced values pull them
        // apart.
        float lowest = 1.0f;
        float highest = -1.0f;
        for (size_t k = 1; k < r.trace.size(); ++k)
        {
            const float d = std::fabs(r.trace[k] - r.trace[k - 1]);
            biggestStep = std::max(biggestStep, d);
            if (d > 0.0f) ++jumps;
            lowest = std::min(lowest, r.trace[k]);
            highest = std::max(highest, r.trace[k]);
        }
        EXPECT_GE(lowest, -1.0001f);
        EXPECT_LE(highest, 1.0001f);
        EXPECT_GT(highest - lowest, 0.5f) << "random values spread over the range";
        if (waveform == LFOSimp_c::kSampleHold)
        {
            // 4 cycles x 8 values, each held for 689 ticks.
            EXPECT_NEAR(jumps, 32, 1);
        }
        else
        {
            // The steepest glide crosses the whole range of 2 within one segment of 689 ticks,
            // about 0.0029 per tick.
            EXPECT_LT(biggestStep, 2.0f / 689.0f + 1e-4f) << "a glide, no jump";
        }
    }
}

TEST(LFOSimp, SetPhaseStartsMidCycle)
{
    Rig r;
    start(r, LFOSimp_c::kTriangle, 100);
    r.module.setPhase(0.5f);
    EXPECT_FLOAT_EQ(r.value, 0.0f);
    // count holds the ticks left in the running segment, so the segment entered here ends with the
    // next tick.
    EXPECT_EQ(r.count, 1);
    r.trace.clear();
    r.ticks(1400);
    const auto bottom = std::min_element(r.trace.begin(), r.trace.end());
    EXPECT_NEAR(*bottom, -1.0f, 1e-3f);
    EXPECT_NEAR(static_cast<double>(bottom - r.trace.begin()), kControlRateHz / 4.0, 2.0)
        << "a quarter cycle later it reaches the bottom";

    // The sine at 0.25 stands at its top.
    Rig sine;
    start(sine, LFOSimp_c::kSine, 100);
    sine.module.setPhase(0.25f);
    EXPECT_NEAR(sine.value, 1.0f, 0.01f);
    // Noise at a phase lies between two of its random values.
    Rig noise;
    start(noise, LFOSimp_c::kNoise, 100);
    noise.module.setPhase(0.5f);
    // Bytes 0 to 255 map to -1 to 1. Half of 255 is 127.5, so phase 0.5 falls between bytes 127
    // and 128, whose order of size is unknown.
    const float c = noise.module.randomByte(127) / 255.0f * 2.0f - 1.0f;
    const float d = noise.module.randomByte(128) / 255.0f * 2.0f - 1.0f;
    EXPECT_GE(noise.value, std::min(c, d) - 1e-6f);
    EXPECT_LE(noise.value, std::max(c, d) + 1e-6f);
}

TEST(LFOSimp, RateModulationKeepsTheSegmentsEndAndSpeedsTheCycle)
{
    Rig r;
    start(r, LFOSimp_c::kTriangle, 100);
    r.ticks(100);
    // Value plus step times the ticks left is where the segment will end. A rate change must halve
    // the count and double the step together, or the output would miss that point.
    const float end = r.value + r.step * static_cast<float>(r.count);
    const int before = r.count;
    r.module.setRateMod(0.5f); // twice as fast
    EXPECT_NEAR(r.count, before / 2, 1);
    EXPECT_NEAR(r.value + r.step * static_cast<float>(r.count), end, 1e-4f);
    // The following cycles last half as long.
    r.trace.clear();
    // A cycle now takes 2756.25 ticks, so 11026 ticks hold four upward crossings even though the
    // trace begins partway through a cycle.
    r.ticks(5513 * 2);
    int starts = 0;
    for (size_t k = 1; k < r.trace.size(); ++k)
        if (r.trace[k - 1] < 0.0f && r.trace[k] >= 0.0f) ++starts;
    EXPECT_EQ(starts, 4);
}

TEST(LFOSimp, PhaseIncrementIsTheCycleShareOfOneTick)
{
    Rig r;
    r.set(LFOSimp_c::kFrequencyHz, 200);
    EXPECT_NEAR(r.module.phaseIncrement(0), 2.0 / kControlRateHz, 1e-9);
    r.set(LFOSimp_c::kWaveform, LFOSimp_c::kSampleHold);
    // One unit of phase spans 32 sample-and-hold cycles here, so the increment is 32 times smaller
    // than for the default waveform.
    EXPECT_NEAR(r.module.phaseIncrement(0), 2.0 / 32.0 / kControlRateHz, 1e-9);
    LFOSimp_c bare;
    // Without the rig's set-up the increment is a plain 0.
    EXPECT_EQ(bare.phaseIncrement(0), 0.0);
}

} // namespace
