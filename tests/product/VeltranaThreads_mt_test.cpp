// The product's own threads meeting the audio thread: the idle timer loading
// programs and undoing while a host thread sets parameters, a tuning file
// loaded while notes start, and a matrix slot's "Mod Dest" moved between two
// effect rows while notes render. Each runs a fixed number of steps, and the
// audio thread renders a block after every step, however busy the machine;
// the audio stays finite and (in the ThreadSanitizer tree) nothing races.
#include "instrument/Matrix_c.h"
#include "core/NoteFreqTable_c.h"
#include "platform/os/FileSystem.h"
#include "product/Veltrana_c.h"
#include "services/FileList_c.h"
#include "core/Parameter_c.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/RunningProduct.h"
#include "support/UiLockHeld.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

using testsupport::FakeHost;

namespace
{

namespace fs = std::filesystem;

class ProductThreads : public testsupport::RunningProduct
{
protected:
    FilePath_c path(const std::string& relative) const
    {
        return FilePath_c(*os::programPath((temp.path() / relative).string()));
    }

    // Renders on its own thread, a note starting every few blocks, until
    // stopped; false when a sample came out non-finite.
    void startAudio()
    {
        audio = std::thread(
            [this]
            {
                std::vector<float> left(kFrames), right(kFrames);
                float* outputs[2] = {left.data(), right.data()};
                bool ok = true;
                for (int block = 0; running.load() || block < 4; ++block)
                {
                    if (block % 4 == 0)
                    {
                        const int key = 48 + block / 4 % 24;
                        testsupport::MidiMessage on(0x90, key, 100);
                        effect->dispatcher(effect, effProcessEvents, 0, 0, on.events(), 0.0f);
                        testsupport::MidiMessage off(0x80, key - 1, 0);
                        effect->dispatcher(effect, effProcessEvents, 0, 0, off.events(), 0.0f);
                    }
                    effect->processReplacing(effect, nullptr, outputs, kFrames);
                    for (VstInt32 i = 0; i < kFrames; ++i)
                        ok = ok && std::isfinite(left[i]) && std::isfinite(right[i]);
                    blocksRendered.fetch_add(1);
                }
                finite = ok;
            });
    }
    void stopAudio()
    {
        running = false;
        audio.join();
        EXPECT_TRUE(finite);
    }
    // step(0..steps-1), each followed by a block the audio thread rendered
    // after it (the wait is a hang guard only).
    template <class Step> void repeatSteps(int steps, Step step)
    {
        for (int i = 0; i < steps && !testing::Test::HasFatalFailure(); ++i)
        {
            step(i);
            const int seen = blocksRendered.load();
            ASSERT_TRUE(testsupport::waitFor([&] { return blocksRendered.load() > seen; }));
        }
    }

    std::thread audio;
    std::atomic<bool> running{true};
    std::atomic<int> blocksRendered{0};
    bool finite = false;
};

} // namespace

TEST_F(ProductThreads, TheTimerLoadsProgramsAndUndoesWhileTheHostSetsParameters)
{
    constexpr VstInt32 kWatched = 2; // told apart in the two files; the host leaves it alone
    fs::create_directories(temp.path() / "Lib/B");
    float values[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        effect->setParameter(effect, kWatched, k == 0 ? 0.25f : 0.75f);
        values[k] = effect->getParameter(effect, kWatched);
        testsupport::UiLockHeld held(*plugin); // as the editor's file page holds it
        plugin->saveProgramFile(0, path(k == 0 ? "Lib/B/one.fxp" : "Lib/B/two.fxp"));
    }
    {
        testsupport::UiLockHeld held(*plugin);
        ASSERT_EQ(plugin->programStore().getProgramList(0)->count(), 2);
    }

    startAudio();
    std::atomic<bool> hostRunning{true};
    std::thread hostThread(
        [&]
        {
            std::mt19937 rng(5);
            while (hostRunning.load())
            {
                const auto index = static_cast<VstInt32>(rng() % Veltrana_c::kHostParameters);
                if (index != kWatched)
                    effect->setParameter(effect, index, static_cast<float>(rng() % 1000) / 999.0f);
            }
        });
    // The idle timer runs what is posted here: a program load (slow: it
    // renders wavetables), then, once the load shows, an undo step.
    int loads = 0;
    repeatSteps(8,
                [&](int i)
                {
                    const int file = i % 2;
                    plugin->commandQueues().postIdleCommand(74, 0, file, nullptr, nullptr,
                                                            CommandQueues::kPushUnlessQueued);
                    loads += testsupport::waitFor(
                        [&] { return effect->getParameter(effect, kWatched) == values[file]; });
                    plugin->commandQueues().postIdleCommand(26, 0, 0, nullptr, nullptr,
                                                            CommandQueues::kPushUnlessQueued);
                });
    hostRunning = false;
    hostThread.join();
    stopAudio();
    EXPECT_GE(loads, 1);
}

TEST_F(ProductThreads, ATuningFileLoadsWhileNotesStart)
{
    const fs::path tun = temp.path() / "quarter.tun";
    {
        std::ofstream out(tun);
        out << "[Tuning]\n";
        for (int note = 0; note < 128; ++note)
            out << "note " << note << "=" << note * 50 << "\n"; // quarter tones
    }
    NoteFreqTable_c* table = plugin->settingsSets().tuningTable();
    ASSERT_NE(table, nullptr);
    const float before = table->noteToFreq(72.0);
    startAudio();
    repeatSteps(200,
                [&](int i)
                {
                    ASSERT_TRUE(plugin->getUiLock().lock()); // as the editor's file page holds it
                    if (i % 2 == 0)
                        EXPECT_TRUE(table->loadTunFile(path("quarter.tun").c_str()));
                    else
                        table->buildTable(false);
                    plugin->getUiLock().unlock();
                });
    stopAudio();
    table->buildTable(false);
    EXPECT_NEAR(table->noteToFreq(72.0), before, 0.01f);
    EXPECT_TRUE(table->loadTunFile(path("quarter.tun").c_str()));
    EXPECT_NEAR(table->noteToFreq(72.0), table->noteToFreq(48.0) * 2.0f, 0.01f) << "quarter tones";
}

TEST_F(ProductThreads, AModDestMovesBetweenTwoEffectRowsWhileNotesRender)
{
    ASSERT_TRUE(plugin->getUiLock().lock());
    plugin->setEffectType(0, 11); // phaser in slot 0
    plugin->setEffectType(1, 8);  // filter in slot 1
    plugin->getUiLock().unlock();
    Part_c& matrix = *plugin->matrixModule();
    const Parameter_c* destination = matrix.getParam(0, Matrix_c::kFirstDestination);
    ASSERT_NE(destination, nullptr);
    // Two destination entries naming rows of the two effects.
    std::vector<int> rows;
    for (int v = destination->getMin(); v <= destination->getMax(); ++v)
    {
        std::string text;
        destination->formatValue(v, text);
        if (text.rfind(rows.empty() ? "Fx1" : "Fx2", 0) == 0) rows.push_back(v);
        if (rows.size() == 2) break;
    }
    ASSERT_EQ(rows.size(), 2u);

    startAudio();
    // As the editor's menu sets it: under the user-interface lock and the
    // part's set lock, which the set path holds.
    repeatSteps(200,
                [&](int i)
                {
                    ASSERT_TRUE(plugin->getUiLock().lock());
                    Lock_c& setLock = plugin->instrument().paramSetLock();
                    ASSERT_TRUE(setLock.lock());
                    matrix.setInt(0, Matrix_c::kFirstDestination, rows[static_cast<size_t>(i % 2)]);
                    setLock.unlock();
                    plugin->getUiLock().unlock();
                });
    stopAudio();
}

TEST_F(ProductThreads, AutomationOnTheAudioThreadRecordsNoUndoStep)
{
    // The host sets "Osc 1 Cent" (2) from its user-interface thread, then
    // automates "Osc 1 Wave-Mix" (7) from its audio thread between two
    // blocks. The undo step that follows takes back the host's change and
    // leaves the automation.
    const float before = effect->getParameter(effect, 2);
    effect->setParameter(effect, 2, before < 0.5f ? 0.75f : 0.25f);
    const float automated = effect->getParameter(effect, 7) < 0.5f ? 0.75f : 0.25f;
    float afterAutomation = -1.0f;
    // The idle timer is stopped before the audio thread writes (its flush
    // holds the user-interface lock, where the write would be held for a
    // later block) and before the undo (which it would take from the host's
    // idle). Every block asks for the timer again, so it is stopped after
    // each of the two.
    std::latch rendered(1), stopped(1);
    std::thread audioThread(
        [&]
        {
            std::vector<float> left(kFrames), right(kFrames);
            float* outputs[2] = {left.data(), right.data()};
            effect->processReplacing(effect, nullptr, outputs, kFrames);
            rendered.count_down();
            stopped.wait();
            effect->setParameter(effect, 7, automated);
            effect->processReplacing(effect, nullptr, outputs, kFrames);
            afterAutomation = effect->getParameter(effect, 7);
        });
    rendered.wait();
    plugin->commandQueues().getIdleTimer().stop();
    stopped.count_down();
    audioThread.join();
    plugin->commandQueues().getIdleTimer().stop();
    ASSERT_NEAR(afterAutomation, automated, 0.01f);
    plugin->commandQueues().postIdleCommand(26, 0, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    dispatch(effIdle);
    EXPECT_EQ(effect->getParameter(effect, 2), before) << "the host's change is the step undone";
    EXPECT_EQ(effect->getParameter(effect, 7), afterAutomation);
}

TEST_F(ProductThreads, TheSampleRateChangesWhileNotesRender)
{
    startAudio();
    repeatSteps(50, [&](int i) { dispatch(effSetSampleRate, 0, 0, i % 2 ? 44100.0f : 48000.0f); });
    stopAudio();
    // Rendering goes on after the last change.
    testsupport::MidiMessage on(0x90, 60, 100);
    effect->dispatcher(effect, effProcessEvents, 0, 0, on.events(), 0.0f);
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        effect->processReplacing(effect, nullptr, outputs, kFrames);
        for (float x : left)
            peak = std::max(peak, std::abs(x));
    }
    EXPECT_GT(peak, 0.01f);
}
