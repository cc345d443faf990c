// The plug-in's boxes while its editor is open: errors in the window of the
// instance that raises them, questions waiting in that window on the host's
// thread only, everything else with the presenter from before, which comes
// back when the last editor closes.
#include "editor/EditorPresenter.h"

#include "EditorFixture.h"
#include "platform/gui/KitClock.h"
#include "platform/gui/ModalBoxes.h"
#include "platform/gui/OffscreenBackend.h"
#include "services/MessageBoxes.h"
#include "shell/EditorIdleClock.h"
#include "support/ScriptedPresenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

using edtest::KindSynth;
using edtest::TestEditor;
using os::MessageAnswer;
using os::MessageKind;

constexpr int kAskCommand = 250; // a command of the test that asks a question

// A stand-in whose idle command kAskCommand asks a question; the host's
// user-interface lock is taken by the test around each call, as a dispatcher does.
class AskingSynth : public KindSynth
{
public:
    AskingSynth() : KindSynth(UiLock::free) {}
    bool handleEditorCommand(int code, int part, int value, void* note) override
    {
        if (code != kAskCommand) return KindSynth::handleEditorCommand(code, part, value, note);
        answers.push_back(askYesNo("Question", "Keep it?"));
        return true;
    }
    std::vector<bool> answers;
};

struct Instance
{
    AskingSynth synth;
    TestEditor* editor; // owned by synth

    Instance()
    {
        Locked held(synth);
        synth.open();
        editor = new TestEditor(&synth);
        EXPECT_TRUE(editor->openWindow(edtest::fakeWindow()));
    }
    ~Instance()
    {
        {
            Locked held(synth);
            synth.setEditor(nullptr);
        }
        // Stops the idle timer before the derived parts of the stand-in go,
        // as a host's close call does before it deletes the plug-in.
        synth.close();
    }
    struct Locked
    {
        explicit Locked(Synth& s) : synth(s) { EXPECT_TRUE(synth.getUiLock().lock()); }
        ~Locked() { synth.getUiLock().unlock(); }
        Synth& synth;
    };
    gui::OffscreenBackend& screen()
    {
        return static_cast<gui::OffscreenBackend&>(*editor->getWindow());
    }
    VSTGUI::CView* box() { return editor->kitFrame()->getModalView(); }
};

// The editor-idle clock stands still: once the editor has idled it counts as
// idling, however long the test takes, so the idle timer always leaves the
// queued commands (and their questions) to the editor's idle.
uint32_t stoppedEditorIdleClock()
{
    return 1000;
}

class EditorPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editoridle::setClock(&stoppedEditorIdleClock);
        AEffGUIEditor::useWindowMakerForTests(
            [](AEffGUIEditor&, VSTGUI::CFrame& frame,
               void*) -> std::unique_ptr<VSTGUI::FrameBackend>
            { return std::make_unique<gui::OffscreenBackend>(frame); });
    }
    void TearDown() override
    {
        AEffGUIEditor::useWindowMakerForTests(nullptr);
        editoridle::setClock(nullptr);
    }

    testsupport::FakeHost host;
    testsupport::ScriptedPresenter before; // the presenter installed before any editor opens
};

TEST_F(EditorPresenterTest, ErrorsShowInTheirOwnInstancesWindowAndTheOldPresenterReturns)
{
    {
        Instance a;
        Instance b;
        EXPECT_EQ(EditorPresenter::openEditorCount(), 2);
        EXPECT_NE(&os::currentPresenter(), &before);
        {
            Instance::Locked held(a.synth);
            showError("Load", "format mismatch");
        }
        EXPECT_NE(dynamic_cast<VSTGUI::CMessageBox*>(a.box()), nullptr) << "shown in a's window";
        EXPECT_EQ(b.box(), nullptr) << "not in b's";
        {
            Instance::Locked held(b.synth);
            showError("Load", "format mismatch");
            // File requests keep the chooser from before, even on the user-interface side.
            EXPECT_EQ(os::currentPresenter().chooseFile(os::FileRequest{}), "");
        }
        EXPECT_NE(dynamic_cast<VSTGUI::CMessageBox*>(b.box()), nullptr);
        EXPECT_TRUE(before.shown.empty());
        EXPECT_EQ(before.fileRequests.size(), 1u);

        // Off the user-interface side (an audio thread, a host's setParameter
        // thread) the presenter from before answers.
        std::thread([] { showError("Audio", "off the window"); }).join();
        ASSERT_EQ(before.shown.size(), 1u);
        EXPECT_EQ(before.shown[0].caption, "Audio");

        // The error's box is dismissed with its OK button.
        Instance::Locked held(a.synth);
        const VSTGUI::CRect ok = static_cast<VSTGUI::CMessageBox*>(a.box())->getButtonRect(0);
        a.screen().press(int(ok.left + 4), int(ok.top + 4));
        a.screen().release(int(ok.left + 4), int(ok.top + 4));
        EXPECT_EQ(a.box(), nullptr);
    }
    EXPECT_EQ(EditorPresenter::openEditorCount(), 0);
    EXPECT_EQ(&os::currentPresenter(), &before);

    // A presenter installed while an editor was open stays when it closes.
    {
        Instance a;
        {
            testsupport::ScriptedPresenter later;
            a.synth.getUiLock().lock();
            a.editor->closeWindow();
            a.synth.getUiLock().unlock();
            EXPECT_EQ(&os::currentPresenter(), &later);
        }
    }
}

TEST_F(EditorPresenterTest, AQuestionWaitsInTheWindowOnTheHostsThreadOnly)
{
    Instance a;
    {
        Instance::Locked held(a.synth);
        a.editor->idle(); // the host idles the editor: the timer leaves commands to it
    }
    const VSTGUI::CRect yes = VSTGUI::CMessageBox::buttonRectFor(
        a.editor->kitFrame()->getViewSize(), "Question", "Keep it?", MessageKind::YesNo, 0);
    a.synth.commandQueues().postIdleCommand(kAskCommand, 0, 0, nullptr, nullptr,
                                            CommandQueues::kPushAppend);
    a.screen().queue(gui::kitMilliseconds() + 60,
                     [&](gui::OffscreenBackend& s)
                     {
                         s.press(int(yes.left + 4), int(yes.top + 4));
                         s.release(int(yes.left + 4), int(yes.top + 4));
                     });
    {
        Instance::Locked held(a.synth);
        a.editor->idle();
    }
    EXPECT_EQ(a.synth.answers, std::vector<bool>{true}) << "answered by the click in the window";
    EXPECT_TRUE(before.shown.empty());
    EXPECT_EQ(a.box(), nullptr);

    // Another thread holding the lock (the shared idle timer) and a thread
    // without it (the audio thread) get the safe answer from before.
    std::thread(
        [&]
        {
            Instance::Locked held(a.synth);
            EXPECT_FALSE(askYesNo("Timer", "?"));
        })
        .join();
    std::thread([] { EXPECT_FALSE(askYesNo("Audio", "?")); }).join();
    ASSERT_EQ(before.shown.size(), 2u);
    EXPECT_EQ(before.shown[0].caption, "Timer");
    EXPECT_EQ(before.shown[1].caption, "Audio");
    EXPECT_EQ(a.box(), nullptr);
}

} // namespace
