// Instances of the plug-in object that share one settings store keep each
// other's stored settings and learned controllers.
#include "product/Veltrana_c.h"

#include "instrument/ECS3_c.h"
#include "core/SysGlo_c.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using testsupport::FakeHost;

constexpr VstInt32 kFirstTag = 1; // "Osc 1 Semi"
constexpr VstInt32 kSecondTag = 2;

class SharedSettings : public ::testing::Test
{
protected:
    std::unique_ptr<Veltrana_c> instance()
    {
        auto synth = std::make_unique<Veltrana_c>(FakeHost::callback());
        synth->setSampleRate(44100.0f);
        synth->resume();
        return synth;
    }
    static void render(Veltrana_c& synth)
    {
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        synth.processReplacing(nullptr, outputs, 256);
    }
    static void controller(Veltrana_c& synth, int number, int value)
    {
        testsupport::MidiMessage m(0xB0, number, value);
        synth.processEvents(m.events());
        render(synth);
    }
    // Touches the parameter in learn mode, moves the controller, leaves learn mode.
    static void learn(Veltrana_c& synth, VstInt32 tag, int number)
    {
        ECS3_c& map = *synth.settingsSets().midiLearnMap();
        map.setInt(0, ECS3_c::kMode, ECS3_c::kModeLearn);
        synth.parameterService().parameterTouched(tag);
        controller(synth, number, 64);
        map.setInt(0, ECS3_c::kMode, ECS3_c::kModeOff);
    }

    testsupport::TempDir home;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (home.path() / "etc").string()};
    FakeHost host;
};

TEST_F(SharedSettings, TwoInstancesKeepEachOthersStoredChanges)
{
    auto a = instance();
    auto b = instance();
    // The test calls each instance directly in both roles, so it holds their
    // user-interface locks as a host's calls do. Otherwise the idle timer,
    // which the first block starts, may hold a lock just when a controller
    // arrives: the learn then waits for the controller's next message, and a
    // learned controller's write for a later block.
    testsupport::UiLockHeld heldA{*a};
    testsupport::UiLockHeld heldB{*b};
    a->settingsSets().systemSettings()->setInt(0, SysGlo_c::kAcceptProgramChange, 0);
    learn(*a, kFirstTag, 21);
    b->settingsSets().systemSettings()->setInt(0, SysGlo_c::kPadVelocity, 0);
    learn(*b, kSecondTag, 22);

    auto c = instance();
    testsupport::UiLockHeld heldC{*c};
    EXPECT_FALSE(c->settingsSets().systemSettings()->isOn(0, SysGlo_c::kAcceptProgramChange));
    EXPECT_FALSE(c->settingsSets().systemSettings()->isOn(0, SysGlo_c::kPadVelocity));
    EXPECT_TRUE(c->settingsSets().systemSettings()->isOn(0, SysGlo_c::kAcceptMidiVolCc7))
        << "untouched";

    a->suspend();
    a->resume();
    for (const auto& [number, tag] : {std::pair{21, kFirstTag}, std::pair{22, kSecondTag}})
    {
        controller(*a, number, 0);
        EXPECT_FLOAT_EQ(a->getParameter(tag), 0.0f) << number;
        controller(*a, number, 127);
        EXPECT_FLOAT_EQ(a->getParameter(tag), 1.0f) << number;
    }

    // A deletion is a change too: relearning moves the parameter, and the
    // other instance's assignment stays.
    learn(*b, kSecondTag, 23);
    a->suspend();
    a->resume();
    controller(*a, 22, 0);
    controller(*a, 23, 127);
    EXPECT_FLOAT_EQ(a->getParameter(kSecondTag), 1.0f);
    controller(*a, 22, 0);
    EXPECT_FLOAT_EQ(a->getParameter(kSecondTag), 1.0f) << "controller 22 no longer assigned";
    controller(*a, 21, 0);
    EXPECT_FLOAT_EQ(a->getParameter(kFirstTag), 0.0f);
}

} // namespace
