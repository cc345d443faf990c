// The plug-in object's idle timer across threads: it drains the idle queue,
// a render restarts it through the timer thread, a fifth instance drains on
// idle calls instead, closing under the user-interface lock never waits for a
// callback that waits for that lock, and whole instance lives run clean.
#include "support/FakeHost.h"
#include "support/StandInSynth.h"

#include "support/HangGuard.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using testsupport::FakeHost;

namespace
{

// The idle timer must be free to run here: the lock is not held, and each
// test closes its objects (as a host does) before they are destroyed.
class TimerSynth : public testsupport::StandInSynth
{
public:
    explicit TimerSynth(audioMasterCallback host) : StandInSynth(host, UiLock::free) {}
    bool handleEditorCommand(int type, int, int, void*) override
    {
        if (type == 41) executed++;
        return true;
    }
    std::atomic<int> executed{0};
    Timer_c& idleTimer() { return commandQueues().getIdleTimer(); }
};

void render(Synth& synth, VstInt32 frames = 64)
{
    std::vector<float> left(frames), right(frames);
    float* outputs[2] = {left.data(), right.data()};
    synth.processReplacing(nullptr, outputs, frames);
}

VstIntPtr dispatch(Synth& synth, VstInt32 opcode, VstIntPtr value = 0, float opt = 0.0f)
{
    AEffect* effect = synth.getAeffect();
    return effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
}

} // namespace

using testsupport::waitFor;

TEST(SynthTimer, TheTimerDrainsTheIdleQueue)
{
    FakeHost host;
    TimerSynth synth(FakeHost::callback());
    synth.open();
    ASSERT_TRUE(synth.idleTimer().isRunning());
    std::thread poster(
        [&] {
            synth.commandQueues().postIdleCommand(41, 0, 0, nullptr, nullptr,
                                                  CommandQueues::kPushAppend);
        });
    poster.join();
    EXPECT_TRUE(waitFor([&] { return synth.executed == 1; }));
    synth.close();
    EXPECT_FALSE(synth.idleTimer().isRunning());
}

TEST(SynthTimer, ABlockRestartsAStoppedTimerThroughTheTimerThread)
{
    FakeHost host;
    TimerSynth synth(FakeHost::callback());
    synth.resume();
    synth.idleTimer().stop();
    std::thread audio([&] { render(synth); });
    audio.join();
    EXPECT_TRUE(waitFor([&] { return synth.idleTimer().isRunning(); }));
    EXPECT_EQ(synth.idleTimer().getInterval(), CommandQueues::kIdleTimerMs);
    synth.close();
}

TEST(SynthTimer, AFifthInstanceGetsNoTimerAndDrainsOnIdleCalls)
{
    FakeHost host;
    std::vector<std::unique_ptr<TimerSynth>> synths;
    for (int i = 0; i < 5; ++i)
    {
        synths.push_back(std::make_unique<TimerSynth>(FakeHost::callback()));
        synths.back()->resume();
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(synths[i]->idleTimer().isRunning()) << i;
    TimerSynth& fifth = *synths[4];
    EXPECT_FALSE(fifth.idleTimer().isRunning());
    fifth.commandQueues().postIdleCommand(41, 0, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    render(fifth);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(fifth.executed, 0);
    dispatch(fifth, effIdle);
    EXPECT_EQ(fifth.executed, 1);
    // Closing one instance gives its place back; the fifth takes it at its next block.
    synths[0]->close();
    render(fifth);
    EXPECT_TRUE(waitFor([&] { return fifth.idleTimer().isRunning(); }));
    for (auto& synth : synths)
        synth->close();
}

TEST(SynthTimer, ClosingWhileACallbackWaitsForTheLockNeitherDeadlocksNorStalls)
{
    FakeHost host;
    auto* synth = new TimerSynth(FakeHost::callback());
    dispatch(*synth, effOpen);
    ASSERT_TRUE(synth->idleTimer().isRunning());
    ASSERT_TRUE(synth->getUiLock().lock()); // as a host's own call would hold it
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // the callback is due and waits
    testsupport::HangGuard guard("effClose while the idle callback waits for the lock");
    dispatch(*synth, effClose); // closes and deletes the object, lock and all
}

TEST(SynthTimer, ADispatcherCallThatCannotHaveTheLockFailsInsteadOfRunningUnlocked)
{
    FakeHost host;
    TimerSynth synth(FakeHost::callback());
    dispatch(synth, effOpen);
    ASSERT_NE(dispatch(synth, effGetVendorVersion), 0);
    std::atomic<bool> held{false}, done{false};
    std::thread holder(
        [&]
        {
            synth.getUiLock().lock();
            held = true;
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            synth.getUiLock().unlock();
        });
    ASSERT_TRUE(waitFor([&] { return held.load(); }));
    EXPECT_EQ(dispatch(synth, effGetVendorVersion), 0); // after the 5 s wait
    done = true;
    holder.join();
    EXPECT_NE(dispatch(synth, effGetVendorVersion), 0);
    synth.close();
}

TEST(SynthTimer, TwoInstancesLiveAndDieTenTimesWhileRendering)
{
    FakeHost host;
    for (int round = 0; round < 10; ++round)
    {
        TimerSynth* synths[2];
        for (auto*& s : synths)
        {
            s = new TimerSynth(FakeHost::callback());
            dispatch(*s, effOpen);
            dispatch(*s, effSetSampleRate, 0, 48000.0f);
            dispatch(*s, effMainsChanged, 1);
        }
        std::atomic<bool> rendering{true};
        std::thread audio(
            [&]
            {
                while (rendering)
                    for (auto* s : synths)
                    {
                        render(*s);
                        s->commandQueues().postIdleCommand(41, 0, 0, nullptr, nullptr,
                                                           CommandQueues::kPushAppend);
                    }
            });
        for (int i = 0; i < 5; ++i)
        {
            for (auto* s : synths)
            {
                s->commandQueues().postAudioCommand(74, 0, i, nullptr, nullptr,
                                                    CommandQueues::kPushAppend);
                dispatch(*s, effIdle);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        rendering = false;
        audio.join();
        for (auto* s : synths)
        {
            dispatch(*s, effMainsChanged, 0);
            dispatch(*s, effClose);
        }
    }
}
