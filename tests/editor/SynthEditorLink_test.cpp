// The plug-in's calls into its editor: parameter changes from the host and
// from other threads, the page switch of command 51 and the GUI size setting.
#include "editor/EditorFixture.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "shell/EditorIdleClock.h"
#include "core/SysGlo_c.h"
#include "shell/Synth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

using edtest::KindSynth;
using edtest::TestEditor;

namespace
{

class EditorLinkTest : public ::testing::Test
{
protected:
    testsupport::FakeHost host;
    KindSynth synth;
    TestEditor* editor = nullptr; // owned by synth

    void SetUp() override
    {
        synth.open();
        editor = new TestEditor(&synth, 24);
    }
    static bool hasTag(const TestEditor& e, int tag)
    {
        for (const auto& u : e.updates)
            if (u.first == tag) return true;
        return false;
    }
};

TEST_F(EditorLinkTest, HostChangesReachTheOpenEditorAtIdle)
{
    const int p = KindSynth::kGroupParameter;
    synth.setParameter(p, 0.25f); // closed: nothing is listed
    ASSERT_TRUE(editor->open(edtest::fakeWindow()));
    editor->idle();
    EXPECT_FALSE(hasTag(*editor, p));

    synth.setParameter(p, 0.5f);
    editor->idle();
    EXPECT_TRUE(hasTag(*editor, p));

    // From another thread (no user-interface lock; the host's call would wait
    // for it, the set path below it does not): listed, applied at idle only.
    editor->updates.clear();
    std::thread other([&] { synth.parameterService().setParameterInternal(p, 0.75f, true); });
    other.join();
    EXPECT_FALSE(hasTag(*editor, p));
    editor->idle();
    EXPECT_TRUE(hasTag(*editor, p));

    editor->close();
    editor->updates.clear();
    synth.setParameter(p, 0.125f);
    EXPECT_EQ(editor->getRefreshCount(), 0);
}

TEST_F(EditorLinkTest, CommandFiftyOneSwitchesThePages)
{
    ASSERT_TRUE(editor->open(edtest::fakeWindow()));
    EXPECT_TRUE(synth.handleEditorCommand(51, -1, 0, nullptr));
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainBackFrame()));
    EXPECT_TRUE(synth.handleEditorCommand(51, -1, 0, nullptr));
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainEditFrame()));
}

TEST_F(EditorLinkTest, GuiResolutionChangeRebuildsAfterTheCountdown)
{
    ASSERT_TRUE(editor->open(edtest::fakeWindow()));
    ASSERT_EQ(editor->getGuiSize(), 0);
    SysGlo_c* settings = synth.settingsSets().systemSettings();
    settings->setInt(0, SysGlo_c::kGuiResolution, 1);
    synth.onParameterChanged(0, settings, SysGlo_c::kGuiResolution);
    int idles = 0;
    while (editor->getGuiSize() != 1 && idles < 40)
    {
        editor->idle();
        ++idles;
    }
    EXPECT_GE(idles, CommandQueues::kEditorSizeCountdown);
    EXPECT_EQ(editor->getGuiSize(), 1);
    EXPECT_EQ(editor->getWidth(), 1584);
    EXPECT_EQ(editor->getHeight(), 1020);
    EXPECT_EQ(editor->getMainEditFrame()->getBackground()->getResourceId(), 201);
    settings->setInt(0, SysGlo_c::kGuiResolution, 0);
}

// The window's clock is the test's own: how long drawing takes on a busy
// machine changes nothing.
std::atomic<uint32_t> gEditorIdleNow{1000};
uint32_t editorIdleNow()
{
    return gEditorIdleNow.load();
}

TEST_F(EditorLinkTest, WhileTheEditorIdlesTheTimerLeavesCommandsToIt)
{
    editoridle::setClock(&editorIdleNow);
    ASSERT_TRUE(editor->open(edtest::fakeWindow()));
    editor->idle();
    gEditorIdleNow += CommandQueues::kEditorIdleRecentMs - 1; // still within the window
    synth.commandQueues().postIdleCommand(51, -1, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    CommandQueues::timerCallback(&synth.commandQueues(), 0, 0, 0);
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainEditFrame())); // still queued
    editor->idle();
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainBackFrame()));

    // A host that stops idling gets the timer's whole flush back.
    synth.commandQueues().postIdleCommand(51, -1, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    gEditorIdleNow += CommandQueues::kEditorIdleRecentMs;
    CommandQueues::timerCallback(&synth.commandQueues(), 0, 0, 0);
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainEditFrame()));
    editoridle::setClock(nullptr);
}

TEST_F(EditorLinkTest, TheEditorLeavesThePluginWhenDestroyed)
{
    EXPECT_EQ(synth.editorConnection().getEditorLink(), editor);
    ASSERT_TRUE(editor->open(edtest::fakeWindow()));
    synth.setEditor(nullptr);
    EXPECT_EQ(synth.editorConnection().getEditorLink(), nullptr);
    synth.setParameter(KindSynth::kGroupParameter, 0.5f); // reaches nobody
    synth.editorConnection().refreshEditor();
    EXPECT_FALSE(synth.isEditorOpenForTest());
}

} // namespace
