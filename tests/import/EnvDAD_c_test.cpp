// The delay-attack-decay envelope measured on its output, tick by tick.
#include "import/EnvDAD_c.h"

#include "SourceModulatorRig.h"

#include <gtest/gtest.h>

namespace
{

using Rig = SourceModulatorRig<EnvDAD_c>;
constexpr double kControlRateHz = Rig::kSampleRateHz / 8.0;

int ticksOf(double seconds)
{
    return static_cast<int>(seconds * kControlRateHz);
}

TEST(EnvDAD, WaitsRisesAndFalls)
{
    struct Case
    {
        int delayMs, attackMs, decayMs;
    };
    for (Case c : {Case{500, 1000, 2000}, Case{0, 250, 10000}, Case{1000, 0, 1}})
    {
        SCOPED_TRACE(c.delayMs);
        Rig r;
        r.set(EnvDAD_c::kDelayTime, c.delayMs);
        r.set(EnvDAD_c::kAttackTime, c.attackMs);
        r.set(EnvDAD_c::kDecayTime, c.decayMs);
        r.noteOn();
        // A stage of zero length still takes one tick, so the expected positions use at least 1.
        const int delay = std::max(ticksOf(c.delayMs / 1000.0), 1);
        const int attack = std::max(ticksOf(c.attackMs / 1000.0), 1);
        const int decay = std::max(ticksOf(c.decayMs / 1000.0), 1);
        r.ticks(delay + attack + decay + 10);
        EXPECT_EQ(r.trace[delay - 1], 0.0f) << "silent through the delay";
        // In a stage shorter than 100 ticks, one tick moves the level by more than the 0.01
        // tolerance, so the midpoint is not checked.
        if (attack >= 100)
        {
            EXPECT_NEAR(r.trace[delay + attack / 2 - 1], 0.5f, 0.01f) << "half way up";
        }
        EXPECT_NEAR(r.trace[delay + attack - 1], 1.0f, 1e-4f);
        if (decay >= 100)
        {
            EXPECT_NEAR(r.trace[delay + attack + decay / 2 - 1], 0.5f, 0.01f) << "half way down";
        }
        EXPECT_EQ(r.trace.back(), 0.0f);
        EXPECT_TRUE(r.module.hasEnded());
        EXPECT_GT(r.count, Modulator_c::kNever / 2) << "held";
    }
}

TEST(EnvDAD, ZeroTimesTakeOneTickEachAndTheInfiniteDecayHolds)
{
    Rig r; // defaults: no delay, no attack, infinite decay
    r.noteOn();
    // The first tick is the delay and the second the attack, hence 0 and then 1.
    r.ticks(2);
    EXPECT_EQ(r.trace[0], 0.0f);
    EXPECT_FLOAT_EQ(r.trace[1], 1.0f);
    r.ticks(100000);
    EXPECT_FLOAT_EQ(r.value, 1.0f);
    EXPECT_FALSE(r.module.hasEnded());
    // A note-off changes nothing.
    const int count = r.count;
    r.noteOff();
    EXPECT_FLOAT_EQ(r.value, 1.0f);
    EXPECT_EQ(r.count, count);
}

TEST(EnvDAD, AReusedVoiceGlidesToZeroDuringTheDelay)
{
    Rig r;
    r.set(EnvDAD_c::kDelayTime, 100);
    r.noteOn();
    r.ticks(2000);
    ASSERT_FLOAT_EQ(r.value, 1.0f);
    r.trace.clear();
    // The last argument marks the voice as reused. The level then falls from 1 to 0 across the 100
    // ms delay, where a fresh note is silent, so 0.5 is due after 50 ms.
    r.noteOn(60, 64, true);
    r.ticks(ticksOf(0.1));
    EXPECT_NEAR(r.trace[ticksOf(0.05) - 1], 0.5f, 0.01f);
    EXPECT_NEAR(r.trace.back(), 0.0f, 1e-4f);
}

} // namespace
