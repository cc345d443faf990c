// Effect-type changes that arrive off the user-interface lock: a learned
// controller inside a rendered block, or a parameter change on a thread of
// its own. Stopping an effect sleeps and starting one allocates, so the audio
// thread only queues the switch, and the next idle flush makes it.
#include "product/Veltrana_c.h"
#include "shell/SysGlo_c.h"
#include "support/AudioThreadWatch.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/RunningProduct.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using testsupport::FakeHost;

namespace
{

constexpr int kSlot0Type = 492; // host parameter: slot 0's "Fx Type"
constexpr int kController = 20;
constexpr int kLastType = Veltrana_c::kFxTypes - 1;

class EffectSwitch : public testsupport::RunningProduct
{
protected:
    void render()
    {
        float* outputs[2] = {left.data(), right.data()};
        effect->processReplacing(effect, nullptr, outputs, kFrames);
    }
    VariatorInst_c* slot0() { return plugin->instrument().getCurrentEffect(0); }

    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
};

} // namespace

TEST_F(EffectSwitch, LearnedControllerInARenderedBlockSwitchesAtTheNextIdle)
{
    ASSERT_TRUE(plugin->isOpen);
    ASSERT_LT(plugin->getMidiLearnMap()->assign(0, kController, 0, kSlot0Type, false),
              ECS3_c::kEntries);
    VariatorInst_c* before = slot0();
    ASSERT_NE(before, plugin->effectModule(kLastType, 0));
    render(); // the first block's one-time work happens unwatched

    // The idle timer flushes under the user-interface lock: holding it keeps
    // the flush away until the test has looked.
    ASSERT_TRUE(plugin->getUiLock().lock());
    int allocations = -1, sleeps = -1;
    std::thread audio(
        [&]
        {
            testsupport::MidiMessage controller(0xB0, kController, 127);
            testsupport::AudioThreadWatch watch;
            effect->dispatcher(effect, effProcessEvents, 0, 0, controller.events(), 0.0f);
            render();
            render();
            allocations = watch.allocations();
            sleeps = watch.sleeps();
        });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstFxType), kLastType)
        << "the controller reached the parameter";
    EXPECT_EQ(slot0(), before);
    EXPECT_TRUE(before->isEnabled());
    plugin->getUiLock().unlock();

    dispatch(effIdle);
    EXPECT_EQ(slot0(), plugin->effectModule(kLastType, 0));
    EXPECT_FALSE(before->isEnabled());
    EXPECT_TRUE(slot0()->isEnabled());
}

TEST_F(EffectSwitch, ParameterChangeOnAThreadWithoutTheLockSwitchesAtTheNextFlush)
{
    VariatorInst_c* before = slot0();
    ASSERT_NE(before, plugin->effectModule(3, 0));
    ASSERT_NE(before, plugin->effectModule(9, 0));
    ASSERT_TRUE(plugin->getUiLock().lock());
    // Two changes before one flush: one queued switch, to the later type.
    // The host's setParameter would wait for the lock; the set path below
    // it meets the reaction on a thread that does not hold it.
    std::thread other(
        [&]
        {
            plugin->setParameterInternal(kSlot0Type, 3.0f / kLastType, true);
            plugin->setParameterInternal(kSlot0Type, 9.0f / kLastType, true);
        });
    other.join();
    EXPECT_EQ(slot0(), before);
    plugin->getUiLock().unlock();

    dispatch(effIdle);
    EXPECT_EQ(slot0(), plugin->effectModule(9, 0));
    EXPECT_FALSE(plugin->effectModule(3, 0)->isEnabled());
    EXPECT_TRUE(plugin->effectModule(9, 0)->isEnabled());
}

// The editor-state set's steps read and write the editor's pages and may load
// files: a learned controller on "Osc/Fil Select" (tag 1246) moves the
// modulation selectors only at the next idle, never on the audio thread.
TEST_F(EffectSwitch, LearnedControllerOnAnEditorStateTagActsAtTheNextIdle)
{
    constexpr int kOscFilSelectTag = 1246;
    plugin->getSystemSettings()->setBool(0, SysGlo_c::kSwitchEnvWithGen, true);
    VeltranaTmp_c& state = plugin->editorState();
    state.setInt(0, VeltranaTmp_c::kLeftModSelect, 7);
    ASSERT_LT(plugin->getMidiLearnMap()->assign(0, kController, 0, kOscFilSelectTag, false),
              ECS3_c::kEntries);
    render();

    ASSERT_TRUE(plugin->getUiLock().lock());
    int allocations = -1, sleeps = -1;
    std::thread audio(
        [&]
        {
            testsupport::MidiMessage controller(0xB0, kController, 127);
            testsupport::AudioThreadWatch watch;
            effect->dispatcher(effect, effProcessEvents, 0, 0, controller.events(), 0.0f);
            render();
            allocations = watch.allocations();
            sleeps = watch.sleeps();
        });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kOscFilSelect), 3) << "the controller arrived";
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kLeftModSelect), 7);
    plugin->getUiLock().unlock();

    dispatch(effIdle);
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kLeftModSelect), 3);
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kRightModSelect), 3);
}
