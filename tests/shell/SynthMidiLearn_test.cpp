#include "shell/Synth.h"

#include "instrument/ECS3_c.h"
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::FakeHost;
using testsupport::MapSynth;

class LearnSynth : public MapSynth
{
public:
    explicit LearnSynth(audioMasterCallback host) : MapSynth(host) {}
    ECS3_c& map() { return *getMidiLearnMap(); }
    void setMode(int mode) { map().setInt(0, ECS3_c::kMode, mode); }
    // Touches the parameter in learn mode and moves a controller.
    void learn(int l, int channel, int controller, int value = 0)
    {
        parameterTouched(l);
        map().learnController(channel, controller, value);
    }
};

class LearnedControllers : public ::testing::Test
{
protected:
    LearnedControllers() { synth.open(); }

    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    LearnSynth synth{FakeHost::callback()};
};

TEST_F(LearnedControllers, TouchedParameterBecomesTheTarget)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(MapSynth::kPlain, 3, 7, 90);
    ECS3_c::Entry e;
    ASSERT_TRUE(synth.map().getEntry(0, e));
    EXPECT_EQ(e.mode, 1);
    EXPECT_EQ(e.channel, 3);
    EXPECT_EQ(e.controller, 7);
    EXPECT_EQ(e.parameter, MapSynth::kPlain);
    EXPECT_EQ(e.part, 0);

    // The learn-excluded parameter never becomes the target.
    synth.learn(MapSynth::kLearnExcluded, 3, 9);
    synth.map().getEntry(1, e);
    EXPECT_EQ(e.mode, 0);
    // Nor does anything while the map is off.
    synth.setMode(ECS3_c::kModeOff);
    synth.learn(MapSynth::kBeyondHost, 3, 9);
    synth.map().getEntry(1, e);
    EXPECT_EQ(e.mode, 0);
}

TEST_F(LearnedControllers, MapSurvivesIntoANewInstance)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(MapSynth::kPlain, 1, 20);
    synth.setMode(ECS3_c::kModeOff);

    LearnSynth next(FakeHost::callback());
    next.open();
    const auto boundParameter = [&](int channel, int controller)
    {
        int position = -1, part = -1, parameter = -1, kind = 0;
        float speed = 0.0f;
        return next.map().nextMatch(channel, controller, 0, position, part, parameter, kind, speed)
                   ? parameter
                   : -1;
    };
    EXPECT_EQ(boundParameter(1, 20), -1); // read at resume, not before
    next.resume();
    EXPECT_EQ(boundParameter(1, 20), MapSynth::kPlain);

    // Every resume reads the store again.
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(MapSynth::kBeyondHost, 1, 21);
    synth.setMode(ECS3_c::kModeOff);
    next.resume();
    EXPECT_EQ(boundParameter(1, 21), MapSynth::kBeyondHost);
    EXPECT_EQ(next.map().getInt(0, ECS3_c::kMode), ECS3_c::kModeOff);
}

} // namespace
