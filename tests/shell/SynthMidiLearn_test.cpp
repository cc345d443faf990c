/*
 * Checks how controllers are bound to parameters and what the bindings do afterwards. A test
 * switches the map to learn mode, touches a parameter and sends a controller message, which ties
 * the two together; later messages with the same channel and controller then move the parameter,
 * directly or in relative steps. The touch has to come first, since it names the target.
 * LearnSynth adds a two-value switch and a hand-driven clock to the map synth, and the fixture
 * opens it inside a temporary configuration directory. Further tests cover the echo to MIDI out
 * and a second instance that picks up the bindings on resume.
 */
#include "shell/Synth.h"

#include "instrument/ECS3_c.h"
#include "core/ParaSet_c.h"
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using testsupport::FakeHost;
using testsupport::MapSynth;

// Time in milliseconds that the map reads through testClock, a plain function because setClock is
// given a function pointer. It is shared by the tests, which only add to it: what counts is the
// gap between two messages, not the absolute time.
uint32_t gNowMs = 0;
uint32_t testClock()
{
    return gNowMs;
}

// A module with one on/off switch: the narrowest range a controller can step.
class SwitchModule : public Part_c
{
public:
    SwitchModule()
    {
        createParaSet(holder, 1, 1);
        paraSet_->getRow(0)[0].defineOnOff("Switch", 0);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    uint32_t getTypeId() const override { return makeTypeCode("TSW0"); }
    ParaSet_c* holder = nullptr;
};

class LearnSynth : public MapSynth
{
public:
    static constexpr int kSwitch = 90;
    static constexpr int kUnmapped = 91;

    explicit LearnSynth(audioMasterCallback host) : MapSynth(host) {}
    void open() override
    {
        // A second call must not add the switch entry again. The entry and the clock follow the
        // base open, so they are added to an object that is already set up.
        if (lifeCycle().isOpen) return;
        MapSynth::open();
        entry(kSwitch, "Switch", -1, &switchModule, 0);
        settingsSets().midiLearnMap()->setClock(&testClock);
    }
    ECS3_c& map() { return *settingsSets().midiLearnMap(); }
    void setMode(int mode) { map().setInt(0, ECS3_c::kMode, mode); }
    // Touches the parameter in learn mode and moves a controller.
    void learn(int l, int channel, int controller, int value = 0)
    {
        parameterService().parameterTouched(l);
        midiInput().handleController(0xB0 | channel, controller, value);
    }
    // A controller arriving from the host.
    void move(int channel, int controller, int value)
    {
        midiInput().handleController(0xB0 | channel, controller, value);
    }
    int value(int l) { return parameterService().getParameterInt(l); }

    SwitchModule switchModule;
};

class LearnedControllers : public ::testing::Test
{
protected:
    LearnedControllers() { synth.open(); }

    testsupport::TempDir temp;
    // Member order matters here: the two environment variables are set before synth is constructed
    // and opened, so its configuration stays in the temporary directory. Destruction runs in
    // reverse, so synth is gone before the variables and the directory are given up.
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

TEST_F(LearnedControllers, LearnedControllerMovesItsParameter)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(MapSynth::kPlain, 3, 7, 90);
    synth.setMode(ECS3_c::kModeOff);
    // The ends of the controller range reach the ends of the parameter, and 64 lands exactly on
    // the middle, 500; a plain 64 / 127 of 1000 would give 504.
    const int cases[][2] = {{127, 1000}, {64, 500}, {0, 0}};
    for (const auto& c : cases)
    {
        synth.move(3, 7, c[0]);
        EXPECT_EQ(synth.value(MapSynth::kPlain), c[1]) << c[0];
    }
    synth.move(4, 7, 127); // another channel
    EXPECT_EQ(synth.value(MapSynth::kPlain), 0);
    EXPECT_TRUE(synth.undoRecords.empty());
}

TEST_F(LearnedControllers, RelativeStepsGrowWithTurningSpeed)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(MapSynth::kPlain, 0, 96, 7); // an increment of controller 7 before any NRPN
    // Starting in the middle leaves room for steps both ways without meeting a limit.
    synth.parameterService().setParameterInt(MapSynth::kPlain, 500);
    std::vector<int> values;
    const auto turn = [&](int controller, uint32_t afterMs)
    {
        gNowMs += afterMs;
        synth.move(0, controller, 7);
        values.push_back(synth.value(MapSynth::kPlain));
    };
    turn(96, 600); // slow turns move by the parameter's smallest step
    turn(96, 600);
    turn(96, 20); // fast ones by a twentieth of the range
    turn(96, 20);
    turn(97, 20);
    // From 500, two messages 600 ms apart add 2 each, giving 502 and 504. Two at a 20 ms gap add
    // 1000 / 20 = 50 each, giving 554 and 604. Controller 97 uses the same binding downwards, back
    // to 554.
    EXPECT_EQ(values, (std::vector<int>{502, 504, 554, 604, 554}));
}

TEST_F(LearnedControllers, RelativeStepOnASwitchReachesTheLimit)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(LearnSynth::kSwitch, 0, 96, 9);
    gNowMs += 1000;
    synth.move(0, 96, 9);
    EXPECT_EQ(synth.value(LearnSynth::kSwitch), 1);
    // No time passes before this message, so it counts as a fast turn, yet the switch stays at its
    // upper limit instead of wrapping to 0.
    synth.move(0, 96, 9);
    EXPECT_EQ(synth.value(LearnSynth::kSwitch), 1);
    gNowMs += 1000;
    synth.move(0, 97, 9);
    EXPECT_EQ(synth.value(LearnSynth::kSwitch), 0);
}

TEST_F(LearnedControllers, NrpnLearnedThroughTheHostRoad)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.parameterService().parameterTouched(MapSynth::kPlain);
    synth.move(0, 99, 1);
    synth.move(0, 98, 2);
    synth.move(0, 96, 0);
    synth.setMode(ECS3_c::kModeOff);
    ECS3_c::Entry e;
    synth.map().getEntry(0, e);
    // The NRPN number is stored in place of a controller number: upper half 1 and lower half 2
    // give 1 * 128 + 2 = 130.
    EXPECT_EQ(e.controller, 130);
    synth.parameterService().setParameterInt(MapSynth::kPlain, 100);
    gNowMs += 1000;
    synth.move(0, 96, 0);
    EXPECT_EQ(synth.value(MapSynth::kPlain), 102);
}

TEST_F(LearnedControllers, ValuesEchoToMidiOutOnlyInSendMode)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(MapSynth::kPlain, 2, 7);
    synth.learn(MapSynth::kBeyondHost, 5, 30);
    synth.setMode(ECS3_c::kModeOff);
    synth.renderOneBlock(); // echoes wait for the first block
    const auto sentBytes = [&]
    {
        std::vector<std::vector<int>> out;
        for (const auto& m : host.sentMidi())
            out.push_back({m.bytes[0], m.bytes[1], m.bytes[2]});
        return out;
    };

    synth.parameterService().setParameterInternal(MapSynth::kPlain, 0.5f, false);
    synth.drainPosted();
    EXPECT_TRUE(sentBytes().empty()); // receive only

    synth.midiInput().setMidiCcMode(1);
    synth.parameterService().setParameterInternal(MapSynth::kPlain, 0.5f, false);
    synth.drainPosted();
    EXPECT_EQ(sentBytes(), (std::vector<std::vector<int>>{{0xB2, 7, 64}}));

    synth.parameterService().setParameterInt(MapSynth::kBeyondHost, 1000);
    // Sends the current value of both bindings in map order, without waiting for drainPosted. The
    // first entry expected below is the earlier echo, since the host's list keeps growing; 1000 is
    // the top of the range and goes out as 127.
    synth.midiInput().sendAllLearnedValues();
    EXPECT_EQ(sentBytes(),
              (std::vector<std::vector<int>>{{0xB2, 7, 64}, {0xB2, 7, 64}, {0xB5, 30, 127}}));
}

TEST_F(LearnedControllers, MapSurvivesIntoANewInstance)
{
    synth.setMode(ECS3_c::kModeLearn);
    synth.learn(MapSynth::kPlain, 1, 20);
    synth.setMode(ECS3_c::kModeOff);

    LearnSynth next(FakeHost::callback());
    next.open();
    // Asks the map for the first match from position -1 and answers its parameter, or -1 when the
    // controller is not bound.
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
