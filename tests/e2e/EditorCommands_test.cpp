// The product's editor commands in a host's window under Xvfb, reached with
// the pointer: the curve shift buttons redraw what they change, undo and
// redo tell the host of each parameter they set back, the tools menu of the
// setup page reaches the clean-up, the level checks, the batch export and the
// sound-identity page with its own tools, and the setup page's Open button
// hands its title to the desktop's file chooser. Also that an open list
// leaves the effect slot beside it drawn.
#include "editor/CControlKb.h"
#include "editor/CMenuKb.h"
#include "editor/SynthEditor_c.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/ModalBoxes.h"
#include "platform/os/FileSystem.h"
#include "platform/vst/AudioEffect.h"
#include "services/FilePath_c.h"
#include "shell/Synth.h"
#include "support/FakeHost.h"
#include "support/OwnSettings.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"
#include "support/EditorViews.h"
#include "support/EditorWindow.h"
#include "support/X11Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::FakeHost;
using testsupport::inWindow;
using testsupport::libraryEditor;
using testsupport::moveTo;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;
using testsupport::X11Host;
using VSTGUI::CRect;

namespace
{

constexpr int kMainVolumeTag = VeltranaEditor_c::kMainVolumeTag;
constexpr int kVelToVolumeTag = VeltranaEditor_c::kVelocityToVolumeTag;
constexpr int kUndoTag = 1296;
constexpr int kRedoTag = 1297;
constexpr int kOsc1CurveTag = 1362; // oscillator 1's curve display; a click opens its editor
constexpr int kProfileEditorTag = 1359;
constexpr int kOctaveUpTag = 1459;
constexpr int kSetupPageView = 2;
constexpr int kSoundIdPageView = 5;
constexpr int kFirstIdLineTag = 2530;
constexpr int kRemoveUnknownIdsTag = 2558;
constexpr int kLfo3SyncTag = 388 + 2 * 11;
constexpr int kFirstModSourceTag = 1570;
constexpr int kFirstSlotFrame = 89; // one frame per effect slot, the selected one shown
constexpr int kSlotTypeTag(int slot)
{
    return 492 + 117 * slot;
}

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The plug-in, started, and its editor in a host's window at size M.
struct Window : testsupport::EditorWindow
{
    Window() : EditorWindow(Setup{.started = true}) {}
    float parameter(int tag) const { return effect->getParameter(effect, tag); }
    // Drags the knob bound to tag up by dy pixels in one press.
    bool drag(int tag, int dy)
    {
        const CControlKb* knob = control(tag);
        if (!knob || !knob->isAttached()) return false;
        const CRect r = inWindow(*knob);
        const int cx = int(r.left + r.getWidth() / 2), cy = int(r.top + r.getHeight() / 2);
        std::vector<std::string> steps = moveTo(window, cx, cy);
        for (const char* s : {"mousedown", "1", "sleep", "0.1"})
            steps.emplace_back(s);
        for (const std::string& s : moveTo(window, cx, cy - dy / 2))
            steps.push_back(s);
        for (const std::string& s : moveTo(window, cx, cy - dy))
            steps.push_back(s);
        for (const char* s : {"mouseup", "1", "sleep", "0.1"})
            steps.emplace_back(s);
        return x->xdotool(steps);
    }
    // The window's pixels inside r.
    std::vector<uint32_t> pixels(const CRect& r)
    {
        int w = 0, h = 0;
        std::vector<uint32_t> shot, out;
        if (!x->screenshot(window, w, h, shot)) return out;
        for (int py = int(r.top); py < int(r.bottom) && py < h; ++py)
            for (int px = int(r.left); px < int(r.right) && px < w; ++px)
                out.push_back(shot[size_t(py) * w + px]);
        return out;
    }
    // The window's pixels inside r but outside the open list's columns.
    std::vector<uint32_t> pixelsBeside(const CRect& r, const std::vector<CRect>& columns)
    {
        int w = 0, h = 0;
        std::vector<uint32_t> shot, out;
        if (!x->screenshot(window, w, h, shot)) return out;
        for (int py = int(r.top); py < int(r.bottom) && py < h; ++py)
            for (int px = int(r.left); px < int(r.right) && px < w; ++px)
            {
                bool covered = false;
                for (const CRect& c : columns)
                    covered = covered || c.pointInside(VSTGUI::CPoint(px, py));
                out.push_back(covered ? 0u : shot[size_t(py) * w + px]);
            }
        return out;
    }
    // The last value the host was told for tag, NAN when none.
    float lastAutomate(int tag) const
    {
        float v = NAN;
        for (const auto& call : host.calls())
            if (call.opcode == audioMasterAutomate && call.index == tag) v = call.opt;
        return v;
    }
    // The tools menu on the page frame viewTag.
    CCommandMenuKb* toolsMenu(int viewTag) const
    {
        CModulFrameKb* page = editor()->getView(viewTag);
        if (!page) return nullptr;
        for (int32_t i = 0; i < page->getNbViews(); ++i)
        {
            VSTGUI::CView* v = page->getView(i);
            if (v && v->isTypeOf("COptionMenu") &&
                static_cast<VSTGUI::CControl*>(v)->getTag() == -1)
                return static_cast<CCommandMenuKb*>(v);
        }
        return nullptr;
    }
    // Opens the tools menu of the page and clicks its entry called text;
    // watch, when given, answers the question the pick asks.
    void pickTool(int viewTag, const std::string& text, struct QuestionWatch* watch = nullptr);
    // Renders blocks on a thread of their own, as a host's audio thread; the peak.
    float render(int blocks)
    {
        float peak = 0.0f;
        std::thread audio(
            [&]
            {
                std::vector<float> left(256), right(256);
                float* outs[2] = {left.data(), right.data()};
                for (int b = 0; b < blocks; ++b)
                {
                    effect->processReplacing(effect, nullptr, outs, 256);
                    for (int i = 0; i < 256; ++i)
                        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
                }
            });
        audio.join();
        return peak;
    }
};

// A message box the host's thread waits in: another thread reads it and
// presses its last button (No), as a person would. The first modal view
// other than `before` (the list whose pick asks) is the box.
struct QuestionWatch
{
    std::string caption;
    std::string text;
    std::atomic<bool> answered{false};
    std::thread thread;

    void start(Window& w, const VSTGUI::CView* before)
    {
        thread = std::thread(
            [this, &w, before]
            {
                VSTGUI::CView* box = nullptr;
                if (!testsupport::waitFor(
                        [&]
                        {
                            box = w.modal();
                            return box && box != before;
                        }))
                    return;
                const auto* message = static_cast<VSTGUI::CMessageBox*>(box);
                caption = message->getTitle();
                for (const std::string& line : message->getLines())
                    text += (text.empty() ? "" : "\n") + line;
                const CRect no = message->getButtonRect(message->getNbButtons() - 1);
                const std::string command =
                    "xdotool mousemove --window " + std::to_string(w.window) + " " +
                    std::to_string(int(no.left + no.getWidth() / 2)) + " " +
                    std::to_string(int(no.top + no.getHeight() / 2)) + " click 1";
                answered = std::system(command.c_str()) == 0;
            });
    }
    ~QuestionWatch()
    {
        if (thread.joinable()) thread.join();
    }
    void finish(Window& w)
    {
        // The host's thread answers inside the box; idling here serves it.
        w.idleUntil([&] { return answered.load(); });
        if (thread.joinable()) thread.join();
        w.x->idleFor(100);
    }
};

void Window::pickTool(int viewTag, const std::string& text, QuestionWatch* watch)
{
    // The page a click asked for, and then the list, show at a later idle
    // pass: how much later depends on the machine.
    CCommandMenuKb* menu = nullptr;
    ASSERT_TRUE(idleUntil(
        [&]
        {
            menu = toolsMenu(viewTag);
            return menu && menu->isAttached();
        }))
        << "the page shows its tools";
    ASSERT_TRUE(click(inWindow(*menu)));
    ASSERT_TRUE(idleUntil([&] { return popup() != nullptr; })) << "the tools list opens";
    VSTGUI::CMenuPopup* open = popup();
    if (watch) watch->start(*this, open);
    const VSTGUI::COptionMenu* list = open->getMenu(0);
    int entry = -1;
    for (int i = 0; i < list->getNbEntries(); ++i)
        if (trimmed(list->getEntry(i)) == text) entry = i;
    ASSERT_GE(entry, 0) << text;
    ASSERT_TRUE(click(open->itemRect(0, entry)));
}

TEST(EditorCommands, AnOctaveShiftRedrawsTheCurveEditorAndThePreviewAndUndoRedrawsTheOldCurve)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    ASSERT_TRUE(w.clickTag(kOsc1CurveTag));
    ASSERT_TRUE(w.idleUntil(
        [&] { return w.control(kProfileEditorTag) && w.control(kProfileEditorTag)->isAttached(); }))
        << "a click on the curve opens its editor";
    const CRect editor = inWindow(*w.control(kProfileEditorTag));
    const CRect preview = inWindow(*w.control(kOsc1CurveTag));
    ASSERT_TRUE(w.control(kOsc1CurveTag)->isAttached());
    w.x->idleFor(200);
    const std::vector<uint32_t> editorBefore = w.pixels(editor), previewBefore = w.pixels(preview);
    ASSERT_FALSE(editorBefore.empty());

    ASSERT_TRUE(w.clickTag(kOctaveUpTag));
    EXPECT_TRUE(w.idleUntil([&] { return w.pixels(editor) != editorBefore; }, 30, 500))
        << "the curve editor redraws";
    EXPECT_TRUE(w.idleUntil([&] { return w.pixels(preview) != previewBefore; }, 30, 500))
        << "the preview redraws";

    ASSERT_TRUE(w.clickTag(kUndoTag));
    EXPECT_TRUE(w.idleUntil([&] { return w.pixels(editor) == editorBefore; }, 30, 500))
        << "undo draws the old curve";
}

TEST(EditorCommands, UndoAndRedoTellTheHostEachParameterTheySetBack)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    struct Change
    {
        int tag;
        float before = 0.0f;
        float after = 0.0f;
    };
    Change changes[] = {{kMainVolumeTag}, {kVelToVolumeTag}};
    for (Change& c : changes)
    {
        c.before = w.parameter(c.tag);
        ASSERT_TRUE(w.drag(c.tag, 30));
        c.after = w.parameter(c.tag);
        ASSERT_NE(c.after, c.before) << c.tag;
    }

    // Undo takes the newest change first; redo the oldest.
    w.host.clearCalls();
    for (int i = 1; i >= 0; --i)
    {
        const Change& c = changes[i];
        ASSERT_TRUE(w.clickTag(kUndoTag));
        ASSERT_TRUE(w.idleUntil([&] { return w.parameter(c.tag) == c.before; })) << c.tag;
        EXPECT_EQ(w.lastAutomate(c.tag), c.before) << "the host was told of " << c.tag;
    }
    w.host.clearCalls();
    for (const Change& c : changes)
    {
        ASSERT_TRUE(w.clickTag(kRedoTag));
        ASSERT_TRUE(w.idleUntil([&] { return w.parameter(c.tag) == c.after; })) << c.tag;
        EXPECT_EQ(w.lastAutomate(c.tag), c.after) << "the host was told of " << c.tag;
    }
}

TEST(EditorCommands, TheSetupPagesToolsCleanUpTheProgram)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    // LFO 3 drives nothing, so the clean-up puts it back to its defaults.
    const float rest = w.parameter(kLfo3SyncTag);
    w.effect->setParameter(w.effect, kLfo3SyncTag, rest > 0.5f ? 0.1f : 0.9f);
    ASSERT_NE(w.parameter(kLfo3SyncTag), rest);
    ASSERT_TRUE(w.clickTag(VeltranaEditor_c::kSetupVisibleTag));
    w.pickTool(kSetupPageView, "Clean Up Unused Modules");
    EXPECT_TRUE(w.idleUntil([&] { return w.parameter(kLfo3SyncTag) == rest; }));
}

TEST(EditorCommands, TheLevelChecksPlayTheirNotesThenAskToAdjustTheVolume)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    ASSERT_TRUE(w.clickTag(VeltranaEditor_c::kSetupVisibleTag));
    for (const char* kind : {"Mono", "Poly"})
    {
        SCOPED_TRACE(kind);
        ASSERT_LT(w.render(20), 1e-4f) << "silent before";
        ASSERT_NO_FATAL_FAILURE(w.pickTool(kSetupPageView, std::string("Level Check ") + kind));
        w.x->idleFor(100);
        EXPECT_GT(w.render(40), 1e-3f) << "the test notes sound";

        QuestionWatch question;
        ASSERT_NO_FATAL_FAILURE(
            w.pickTool(kSetupPageView, std::string("Level Check ") + kind, &question));
        question.finish(w);
        EXPECT_TRUE(question.answered);
        EXPECT_EQ(question.caption, "Adjust Volume and Save to Disk");
        EXPECT_EQ(question.text.rfind(std::string("Adjust ") + kind + " from ", 0), 0u)
            << question.text;
        EXPECT_NE(question.text.find(" dB ?"), std::string::npos) << question.text;
        // The notes were released: the sound dies away.
        w.render(400);
        EXPECT_LT(w.render(20), 1e-4f);
    }
}

TEST(EditorCommands, TheSetupPagesToolsExportTheFolderOfTheCurrentProgram)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    // A folder of two programs, with a name of this test's own: the export
    // goes beside the plug-in.
    const std::string folder = "Export" + w.settings.temp.path().filename().string();
    const std::filesystem::path source = w.settings.temp.path() / folder;
    std::filesystem::create_directories(source);
    {
        ASSERT_TRUE(w.synth()->getUiLock().lock());
        auto program = [&](const char* name)
        { return FilePath_c(*os::programPath((source / name).string())); };
        for (const char* name : {"a.fxp", "b.fxp"})
            w.synth()->saveProgramFile(0, program(name));
        EXPECT_GT(w.synth()->loadProgramFile(0, program("a.fxp")), 0);
        w.synth()->getUiLock().unlock();
    }
    const std::filesystem::path exported =
        std::filesystem::path(VELTRANA_PLUGIN_PATH).parent_path() / "Veltrana" / "Export" /
        (folder + "_C");
    std::filesystem::remove_all(exported);
    ASSERT_TRUE(w.clickTag(VeltranaEditor_c::kSetupVisibleTag));
    w.pickTool(kSetupPageView, "Export Program Folder");
    EXPECT_TRUE(w.idleUntil(
        [&]
        {
            return std::filesystem::exists(exported / "a.fxp") &&
                   std::filesystem::exists(exported / "b.fxp");
        }));
    std::filesystem::remove_all(exported);
}

TEST(EditorCommands, TheSoundIdentityPageOpensFromTheToolsWithItsOwnToolsAndClosesAgain)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    auto pageShown = [&]
    { return w.control(kFirstIdLineTag) && w.control(kFirstIdLineTag)->isAttached(); };
    ASSERT_FALSE(pageShown());
    ASSERT_TRUE(w.clickTag(VeltranaEditor_c::kSetupVisibleTag));
    w.pickTool(kSetupPageView, "Sound Id Info");
    ASSERT_TRUE(w.idleUntil(pageShown)) << "the sound-identity page opens";

    QuestionWatch question;
    question.start(w, nullptr);
    ASSERT_TRUE(w.clickTag(kRemoveUnknownIdsTag));
    question.finish(w);
    EXPECT_TRUE(question.answered);
    EXPECT_EQ(question.caption, "Removing unknown Sound Id");
    EXPECT_EQ(question.text, "Remove all unknown SId's from this sound ?");

    w.pickTool(kSoundIdPageView, "Sound Id Info");
    EXPECT_TRUE(w.idleUntil([&] { return !pageShown(); })) << "picked again, it closes";
}

TEST(EditorCommands, WhileAListIsOpenTheEffectSlotKeepsDrawing)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    int shown = -1;
    for (int s = 0; s < 6; ++s)
        if (w.editor()->getView(kFirstSlotFrame + s) &&
            w.editor()->getView(kFirstSlotFrame + s)->isAttached())
            shown = s;
    ASSERT_GE(shown, 0);
    const CRect slot = inWindow(*w.editor()->getView(kFirstSlotFrame + shown));
    struct Case
    {
        const char* name;
        int tag;
    };
    for (const Case c : {Case{"matrix source slot 1", kFirstModSourceTag},
                         Case{"the slot's type", kSlotTypeTag(shown)}})
    {
        SCOPED_TRACE(c.name);
        VSTGUI::CControl* menu = w.editor()->getTagEntry(c.tag).secondary;
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isAttached());
        // Away from every control, so no hover look differs.
        ASSERT_TRUE(w.x->xdotool(moveTo(w.window, 1050, 675)));
        w.x->idleFor(200);
        ASSERT_TRUE(w.click(inWindow(*menu)));
        VSTGUI::CMenuPopup* open = w.popup();
        ASSERT_NE(open, nullptr);
        std::vector<CRect> columns;
        for (int32_t l = 0; l < open->getLevels(); ++l)
            columns.push_back(open->columnRect(l));
        ASSERT_TRUE(w.x->xdotool(moveTo(w.window, 1050, 675)));
        w.x->idleFor(200);
        const std::vector<uint32_t> whileOpen = w.pixelsBeside(slot, columns);
        ASSERT_TRUE(w.x->xdotool({"key", "Escape"}));
        ASSERT_EQ(w.popup(), nullptr);
        w.x->idleFor(200);
        const std::vector<uint32_t> closed = w.pixelsBeside(slot, columns);
        ASSERT_FALSE(closed.empty());
        EXPECT_EQ(whileOpen, closed) << "the slot looks the same with the list open";
    }
}

TEST(EditorCommands, TheSetupPagesOpenButtonAsksTheFileChooserWithItsTitle)
{
    constexpr int kStartupDialogTag = 1624;
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    ASSERT_TRUE(w.clickTag(VeltranaEditor_c::kSetupVisibleTag));
    ASSERT_TRUE(w.idleUntil(
        [&] { return w.control(kStartupDialogTag) && w.control(kStartupDialogTag)->isAttached(); }))
        << "the setup page shows";
    // A zenity of our own, first on the search path, notes its arguments and cancels.
    testsupport::TempDir bin;
    const std::filesystem::path log = bin.path() / "arguments";
    {
        std::ofstream script(bin.path() / "zenity");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log.string()
               << "'\nexit 1\n";
    }
    std::filesystem::permissions(bin.path() / "zenity", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    testsupport::ScopedEnv searchPath("PATH", bin.str() + ":" + (path ? path : "/usr/bin:/bin"));
    ASSERT_TRUE(w.clickTag(kStartupDialogTag));
    ASSERT_TRUE(w.idleUntil(
        [&] { return std::filesystem::exists(log) && std::filesystem::file_size(log) > 0; }));
    std::vector<std::string> arguments;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        arguments.push_back(line);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments[0], "--file-selection");
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--title=Set Startup Sound"),
              arguments.end());
    EXPECT_EQ(w.modal(), nullptr) << "a cancelled choice shows nothing";
}

} // namespace
