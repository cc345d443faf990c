// Effect-type changes that arrive off the user-interface lock: a learned
// controller inside a rendered block, host automation on the rendering
// thread (which may get the lock by its try), or a parameter change on a
// thread of its own. Stopping an effect sleeps and starting one allocates, so
// the audio thread only marks the switch, and the next idle flush makes it.
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/OffscreenBackend.h"
#include "platform/vst/AEffGUIEditor.h"
#include "product/VeltranaEditorCreator.h"
#include "product/Veltrana_c.h"
#include "core/SysGlo_c.h"
#include "support/AudioThreadWatch.h"
#include "support/AudioWorker.h"
#include "support/FakeHost.h"
#include "support/IdleTimerPlaces.h"
#include "support/UiLockHeld.h"
#include "support/MidiMessage.h"
#include "support/RunningProduct.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

using testsupport::FakeHost;

namespace
{

constexpr int kSlot0Type = 492; // host parameter: slot 0's "Fx Type"
constexpr int kController = 20;
constexpr int kLastType = Veltrana_c::kFxTypes - 1;

// Without an idle timer: a flush of the timer's own could take the
// user-interface lock at the block the test renders, or make the switch
// before the test has looked.
class EffectSwitch : private testsupport::IdleTimerPlacesTaken, public testsupport::RunningProduct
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
    ASSERT_TRUE(plugin->lifeCycle().isOpen);
    {
        testsupport::UiLockHeld held(*plugin); // as the editor's learn menu holds it
        ASSERT_LT(
            plugin->settingsSets().midiLearnMap()->assign(0, kController, 0, kSlot0Type, false),
            ECS3_c::kEntries);
    }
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
    // The user-interface side held its lock: the write waits for a block
    // that finds it free.
    EXPECT_NE(plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstFxType), kLastType);
    plugin->getUiLock().unlock();
    std::thread([&] { render(); }).join();
    EXPECT_EQ(plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstFxType), kLastType)
        << "the controller reached the parameter";
    EXPECT_EQ(slot0(), before);
    EXPECT_TRUE(before->isEnabled());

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
            plugin->parameterService().setParameterInternal(kSlot0Type, 3.0f / kLastType, true);
            plugin->parameterService().setParameterInternal(kSlot0Type, 9.0f / kLastType, true);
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
    VeltranaTmp_c& state = plugin->editorState();
    {
        testsupport::UiLockHeld held(*plugin); // as the editor's pages hold it
        plugin->settingsSets().systemSettings()->setBool(0, SysGlo_c::kSwitchEnvWithGen, true);
        state.setInt(0, VeltranaTmp_c::kLeftModSelect, 7);
        ASSERT_LT(plugin->settingsSets().midiLearnMap()->assign(0, kController, 0, kOscFilSelectTag,
                                                                false),
                  ECS3_c::kEntries);
    }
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
    EXPECT_NE(state.getInt(0, VeltranaTmp_c::kOscFilSelect), 3) << "held while the lock is taken";
    plugin->getUiLock().unlock();
    std::thread([&] { render(); }).join();
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kOscFilSelect), 3) << "the controller arrived";
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kLeftModSelect), 7);

    dispatch(effIdle);
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kLeftModSelect), 3);
    EXPECT_EQ(state.getInt(0, VeltranaTmp_c::kRightModSelect), 3);
}

namespace
{

using testsupport::AudioWorker;

long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The product with its editor offscreen, creatable before the plug-in exists.
struct OffscreenEditorSlot
{
    OffscreenEditorSlot()
    {
        AEffGUIEditor::useWindowMakerForTests(
            [](AEffGUIEditor&, VSTGUI::CFrame& frame,
               void*) -> std::unique_ptr<VSTGUI::FrameBackend>
            { return std::make_unique<gui::OffscreenBackend>(frame); });
        setVeltranaEditorCreator(&VeltranaEditor_c::create);
    }
    ~OffscreenEditorSlot()
    {
        AEffGUIEditor::useWindowMakerForTests(nullptr);
        setVeltranaEditorCreator(nullptr);
    }
};

// The instance has no idle timer: the test makes each tick itself, so no
// idle flush holds the user-interface lock while the audio thread's write
// waits for the next block (it would stay held one block more).
class FxTypeAutomation : private OffscreenEditorSlot,
                         private testsupport::IdleTimerPlacesTaken,
                         public testsupport::RunningProduct,
                         public ::testing::WithParamInterface<bool>
{
protected:
    ~FxTypeAutomation() override { dispatch(effEditClose); }
    VariatorInst_c* slot0() { return plugin->instrument().getCurrentEffect(0); }
    // One tick of the idle timer, as the timer thread makes it, and with the
    // editor open the host's editor idle beside it.
    void tick()
    {
        if (GetParam()) dispatch(effEditIdle);
        ASSERT_TRUE(plugin->getUiLock().lock());
        CommandQueues::timerCallback(&plugin->commandQueues(), Timer_c::kTimerMessage, 1, 0);
        plugin->getUiLock().unlock();
    }
};

constexpr int kSlot0On = 491; // host parameter: slot 0's "Fx On"

} // namespace

// Forty changes of slot 0's "Fx Type" from the host's automation on the
// rendering thread, at real-time pace with a note held: no call allocates or
// waits there, each new effect plays after the next tick, the audio stays finite.
TEST_P(FxTypeAutomation, OnTheRenderingThreadSwitchesAtTheNextTick)
{
    constexpr int kChanges = 40;
    constexpr auto kBlockTime = std::chrono::microseconds(1'000'000 * kFrames / 44100);
    if (GetParam())
    {
        static int window;
        ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, &window, 0.0f), 1);
        dispatch(effEditIdle);
    }
    std::vector<float> left(kFrames), right(kFrames);
    bool finite = true;
    auto nextBlock = std::chrono::steady_clock::now();
    const auto render = [&](int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            float* outputs[2] = {left.data(), right.data()};
            effect->processReplacing(effect, nullptr, outputs, kFrames);
            for (int i = 0; i < kFrames; ++i)
                finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            nextBlock += kBlockTime;
            std::this_thread::sleep_until(nextBlock); // the host's pace, outside every count
        }
    };
    AudioWorker audio;
    audio.run(
        [&]
        {
            effect->setParameter(effect, kSlot0On, 1.0f);
            testsupport::MidiMessage note(0x90, 60, 100);
            effect->dispatcher(effect, effProcessEvents, 0, 0, note.events(), 0.0f);
            render(4); // the first blocks' one-time work, unwatched
        });
    tick();

    int type = plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstFxType);
    for (int change = 0; change < kChanges; ++change)
    {
        type = (type + 5) % Veltrana_c::kFxTypes; // every type in turn, each a change
        int allocations = -1, sleeps = -1;
        long waits = -1;
        audio.run(
            [&]
            {
                const long before = voluntarySwitches();
                {
                    testsupport::AudioThreadWatch watch;
                    effect->setParameter(effect, kSlot0Type,
                                         static_cast<float>(type) / static_cast<float>(kLastType));
                    allocations = watch.allocations();
                    sleeps = watch.sleeps();
                }
                waits = voluntarySwitches() - before;
                render(1);
            });
        EXPECT_EQ(allocations, 0) << "change " << change;
        EXPECT_EQ(sleeps, 0) << "change " << change;
#if !defined(__SANITIZE_THREAD__) // the checker's own runtime locks sleep
        // Under a user-mode emulator the emulator's own locks sleep too.
        if (std::string_view(VELTRANA_EMULATOR).empty())
        {
            EXPECT_EQ(waits, 0) << "change " << change;
        }
#endif
        EXPECT_EQ(plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstFxType), type);

        tick();
        EXPECT_EQ(slot0(), plugin->effectModule(type, 0)) << "change " << change << " to " << type;
        EXPECT_TRUE(slot0()->isEnabled());
        audio.run([&] { render(2); });
    }
    EXPECT_TRUE(finite);
}

INSTANTIATE_TEST_SUITE_P(EditorClosedAndOpen, FxTypeAutomation, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "EditorOpen" : "EditorClosed"; });
