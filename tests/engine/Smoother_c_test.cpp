// The parameter smoother: how many control ticks (one per 8 samples) its
// straight ramp to a new target lasts, read from its bound outputs and run
// as the voice runs them.
#include "engine/Smoother_c.h"

#include "core/Note_c.h"
#include "core/ParaSet_c.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Stands in for the voice: it owns the three outputs that the smoother is bound to, and advances
// the value itself, since the smoother only supplies the increment and the count.
struct Rig
{
    Rig()
    {
        ParaSet_c* holder = nullptr;
        smoother.declareParameters(holder, 1);
        smoother.setSampleRate(44100.0f);
        smoother.bindOutputs(&value, &increment, &count);
        Note_c note;
        note.setKeyVelocity(60, 100);
        smoother.noteOn(0, note, 0, 0);
    }
    void set(int index, int raw) { smoother.setInt(0, index, raw); }
    // Runs the ramp out as the voice does; answers its ticks.
    int runRamp()
    {
        // The length is read before the ramp is run out. Setting the count to 0 and calling run()
        // then tells the smoother that the ramp is over, and it answers with kNever and an
        // increment of 0.
        const int ticks = count;
        for (int t = 0; t < ticks; ++t)
            value += increment;
        count = 0;
        smoother.run();
        return ticks;
    }

    Smoother_c smoother;
    float value = 0.0f, increment = 0.0f;
    int count = 0;
};

class Smoother : public ::testing::Test, public Rig
{
};

TEST_F(Smoother, RampLengthsAt44100)
{
    struct Case
    {
        const char* label;
        int param1, raw1, param2, raw2;
        float from, target;
        int ticks;
    };
    // Lengths are seconds x 5512.5, rounded: 0.100 s gives 551 and 1.000 s gives 5513. In Rate
    // mode the distance counts too, so 0.5 at 1.000 takes half a second, 2756 ticks, and no
    // distance at all still takes one tick. The kVersion entries only fill the places of settings
    // that a case does not need.
    const Case cases[] = {
        {"first target 0, default 0.100 s", Smoother_c::kVersion, 200, Smoother_c::kVersion, 200,
         0.0f, 0.0f, 551},
        {"first target 0 in Rate mode", Smoother_c::kDownwardMode, Smoother_c::kRate,
         Smoother_c::kUpwardMode, Smoother_c::kRate, 0.0f, 0.0f, 1},
        {"Rate 1.000 by +0.5", Smoother_c::kUpwardMode, Smoother_c::kRate, Smoother_c::kUpwardRate,
         1000, 0.0f, 0.5f, 2756},
        {"a quarter note at 120 BPM", Smoother_c::kUpwardSync, 7, Smoother_c::kVersion, 200, 0.0f,
         1.0f, 2756},
        {"downward: its own time", Smoother_c::kUpwardTime, 1000, Smoother_c::kDownwardTime, 100,
         1.0f, 0.0f, 551},
        {"downward with Lock: the upward time", Smoother_c::kUpwardTime, 1000,
         Smoother_c::kLockMode, Smoother_c::kLock, 1.0f, 0.0f, 5513},
    };
    for (const Case& c : cases)
    {
        // Each case needs a new smoother, because a target equal to the last one is ignored, while
        // a first target of 0 must still start a ramp.
        Rig fresh;
        fresh.set(c.param1, c.raw1);
        fresh.set(c.param2, c.raw2);
        // The start is written straight into the bound value, and setTarget() works out its
        // increment from there.
        fresh.value = c.from;
        fresh.smoother.setTarget(c.target);
        EXPECT_EQ(fresh.runRamp(), c.ticks) << c.label;
        EXPECT_NEAR(fresh.value, c.target, 1e-4f) << c.label << ": the ramp ends on its target";
        EXPECT_EQ(fresh.count, Modulator_c::kNever) << "then it holds";
        EXPECT_EQ(fresh.increment, 0.0f);
    }
}

TEST_F(Smoother, ARepeatedTargetDoesNothingAndTheFixedRampTakesTenMilliseconds)
{
    smoother.setTarget(0.5f);
    // Advances the outputs by hand without telling the smoother. Had the repeated target started a
    // new ramp, the count would be back at 551.
    count -= 100; // part of the way there
    value += 100 * increment;
    const float step = increment;
    smoother.setTarget(0.5f);
    EXPECT_EQ(count, 551 - 100) << "still the first ramp";
    EXPECT_EQ(increment, step);

    const float answer = smoother.setTargetFixed(-0.5f);
    // 0.010 s x 5512.5 = 55.1 ticks, whatever the time settings say. The ramp starts from the
    // present value, not from the old target.
    EXPECT_EQ(count, 55);
    EXPECT_EQ(answer, increment);
    EXPECT_NEAR(value + 55 * increment, -0.5f, 1e-4f);
    EXPECT_EQ(smoother.setTargetFixed(-0.5f), -0.5f) << "nothing to do: the target comes back";
    EXPECT_EQ(smoother.getTypeId(), Part_c::makeTypeCode("MSMO"));
}

} // namespace
