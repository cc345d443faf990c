// The kit's X11 window under Xvfb, reached as a host reaches it: effEditOpen
// with the id of a parent window, effEditIdle every 20 ms, xdotool for the
// person, `import` for screenshots. Each test runs its own X server.
#include "KitProbe.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CControlListener.h"
#include "platform/gui/CTextEdit.h"
#include "platform/vst/AEffGUIEditor.h"
#include "platform/vst/AudioEffectX.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/WaitFor.h"
#include "support/X11Host.h"
#include "e2e/VhostRun.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace VSTGUI;
using kitprobe::ProbeView;
using testsupport::FakeHost;
using testsupport::X11Host;

namespace
{

// Runs a small plug-in editor in a real X server and checks it from both sides: window tree and
// screenshots outside, views and listener calls inside. Plugin owns a SmallEditor, X11Host opens
// it through the plug-in's AEffect and keeps idling it, and xdotool supplies pointer and keys. The
// editor must be open and have idled before its window is looked up or used. Two tests without the
// fixture cover a 16-bit screen and a missing display, and the last one checks that the info
// command makes no X connection.
class MenuListener : public CControlListener
{
public:
    void valueChanged(CControl* control) override { picked.push_back(control); }
    std::vector<CControl*> picked;
};

// A frame of 200 x 150: a probe view and a menu with a submenu.
class SmallEditor : public AEffGUIEditor
{
public:
    explicit SmallEditor(AudioEffect* effect) : AEffGUIEditor(effect)
    {
        // The order is top, left, bottom, right, so this is 200 wide and 150 high like the frame
        // below.
        rect = ERect{0, 0, 150, 200};
    }
    bool open(void* window) override
    {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 200, 150), window, this);
        frame->setBackgroundColor(CColor{30, 60, 90, 255});
        probe = new ProbeView(CRect(20, 40, 110, 100), CColor{200, 40, 40, 255});
        frame->addView(probe);
        menu = new COptionMenu(CRect(120, 10, 190, 30), &listener, 9);
        menu->setBackColor(CColor{220, 220, 220, 255});
        menu->setFontColor(kBlackCColor);
        menu->addEntry("One");
        menu->addEntry("Two");
        auto* sub = new COptionMenu(CRect(120, 10, 190, 30), nullptr, 9);
        sub->addEntry("Deep");
        menu->addEntry(sub, "More");
        // The creator's reference goes at once, so from here the menu entry has to keep the
        // submenu alive.
        sub->forget();
        menu->setCurrent(0);
        frame->addView(menu);
        field = new CTextEdit(CRect(20, 110, 110, 130), nullptr, 4, "");
        frame->addView(field);
        ++opens;
        return true;
    }
    void close() override
    {
        // The frame may be missing, as when close follows an open that failed. The views go with
        // the frame, so their pointers are cleared too and no test can follow a stale one.
        if (frame) frame->forget();
        frame = nullptr;
        probe = nullptr;
        menu = nullptr;
        field = nullptr;
        AEffGUIEditor::close();
    }
    ProbeView* probe = nullptr;
    COptionMenu* menu = nullptr;
    CTextEdit* field = nullptr;
    MenuListener listener;
    int opens = 0;
};

class Plugin : public AudioEffectX
{
public:
    Plugin() : AudioEffectX(FakeHost::callback(), 1, 4) { editor = new SmallEditor(this); }
    // The cast holds because the constructor above installs a SmallEditor.
    SmallEditor* gui() { return static_cast<SmallEditor*>(getEditor()); }
};

class KitX11 : public ::testing::Test
{
protected:
    // Members are destroyed in reverse, so the X11 host goes before the plug-in whose AEffect it
    // uses, and the plug-in before the fake host.
    FakeHost host;
    std::unique_ptr<Plugin> plugin = std::make_unique<Plugin>();
    std::unique_ptr<X11Host> x = std::make_unique<X11Host>(plugin->getAeffect(), 200, 150);
    // Gives 0 unless the parent has exactly one child, so a leftover second window counts as a
    // failure too.
    unsigned long editorWindow()
    {
        const auto list = x->children();
        return list.size() == 1 ? list[0] : 0;
    }
    std::string at(int px, int py) { return std::to_string(px) + " " + std::to_string(py); }
    // xdotool arguments that move the pointer to (px, py) of the editor's window.
    std::vector<std::string> moveTo(int px, int py)
    {
        return {"mousemove", "--window", std::to_string(editorWindow()), std::to_string(px),
                std::to_string(py)};
    }
    // Joins the steps into one xdotool command line, so that a press, its moves and the release
    // run in order in a single process.
    bool run(std::vector<std::vector<std::string>> steps)
    {
        std::vector<std::string> args;
        for (auto& s : steps)
            args.insert(args.end(), s.begin(), s.end());
        return x->xdotool(args);
    }
};

TEST_F(KitX11, EmbedsDrawsAsOffscreenAndTakesPressDragRelease)
{
    ASSERT_TRUE(x->ready()) << "Xvfb did not start";
    ASSERT_EQ(x->openEditor(), 1);
    x->idleFor(100);
    const unsigned long window = editorWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x->parentOf(window), x->parent()) << "a child of the host's window";

    // The window shows the frame's image pixel for pixel.
    int w = 0, h = 0;
    std::vector<uint32_t> shot;
    ASSERT_TRUE(x->screenshot(window, w, h, shot));
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 150);
    cairo_surface_t* image = plugin->gui()->getFrame()->getSurface();
    // Cairo may still hold drawing back, and a flush is required before the pixels are read
    // directly.
    cairo_surface_flush(image);
    // The stride is in bytes and can exceed four times the width, so the row offset is added to
    // the byte pointer before the cast to words.
    const int stride = cairo_image_surface_get_stride(image);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px)
        {
            const uint32_t word = reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(image) + size_t(y) * size_t(stride))[px];
            // Masks out the alpha byte, since the screenshot's words carry colour alone.
            if ((word & 0xFFFFFF) != shot[size_t(y) * size_t(w) + size_t(px)]) ++differing;
        }
    EXPECT_EQ(differing, 0);

    // Press, a 30-pixel drag in two steps, release.
    ProbeView* probe = plugin->gui()->probe;
    // Pauses let the idle calls see each step on its own.
    const std::vector<std::string> pause{"sleep", "0.1"};
    // The points lie inside the probe, which sits directly in the frame, so the window's
    // coordinates are also those it logs.
    ASSERT_TRUE(run({moveTo(30, 50),
                     pause,
                     {"mousedown", "1"},
                     pause,
                     moveTo(45, 50),
                     pause,
                     moveTo(60, 50),
                     pause,
                     {"mouseup", "1"}}));
    std::vector<std::string> fromPress;
    bool seen = false;
    // Drops what came before the press, because the pointer's arrival adds an enter and hover
    // moves. From the first down on, everything is kept, so a stray event would fail the
    // comparison.
    for (const std::string& e : probe->events)
        if (seen || e.rfind("down", 0) == 0) seen = true, fromPress.push_back(e);
    EXPECT_EQ(fromPress,
              (std::vector<std::string>{"down 30,50", "moved 45,50", "moved 60,50", "up 60,50"}));
    EXPECT_EQ(probe->lastButtons & kLButton, kLButton);

    // A click takes the keyboard; typed keys with their modifiers reach the field.
    ASSERT_TRUE(run({moveTo(40, 120), {"click", "1"}}));
    EXPECT_TRUE(plugin->gui()->field->isEditing());
    ASSERT_TRUE(run({{"type", "Hi 5"}}));
    // Until Return is pressed the typed text is read from the edit in progress; afterwards getText
    // has it.
    EXPECT_EQ(plugin->gui()->field->getEditedText(), "Hi 5");
    ASSERT_TRUE(run({{"key", "Return"}}));
    EXPECT_STREQ(plugin->gui()->field->getText(), "Hi 5");

    x->closeEditor();
    EXPECT_TRUE(x->children().empty()) << "effEditClose removes the window";
    // No parent is reported once the window itself is gone.
    EXPECT_EQ(x->parentOf(window), 0u);
}

TEST_F(KitX11, MenuOpenedAndPickedWithThePointerCallsItsListener)
{
    ASSERT_TRUE(x->ready());
    ASSERT_EQ(x->openEditor(), 1);
    x->idleFor(100);
    SmallEditor* gui = plugin->gui();
    ASSERT_TRUE(run({moveTo(150, 20), {"click", "1"}}));
    ASSERT_TRUE(gui->menu->isPopupOpen());
    // The rectangle is read while the popup is open and used as window coordinates. Index 1 is
    // "Two", counted from 0, which is also the value getCurrent gives after the pick.
    const CRect two = gui->menu->getPopup()->itemRect(0, 1);
    ASSERT_TRUE(run({moveTo(int(two.left + 10), int(two.top + 8)), {"click", "1"}}));
    EXPECT_FALSE(gui->menu->isPopupOpen());
    ASSERT_EQ(gui->listener.picked.size(), 1u);
    EXPECT_EQ(gui->listener.picked[0], gui->menu);
    EXPECT_EQ(gui->menu->getCurrent(), 1);

    // Escape after a click on the face closes it without a call.
    ASSERT_TRUE(run({moveTo(150, 20), {"click", "1"}}));
    ASSERT_TRUE(gui->menu->isPopupOpen());
    ASSERT_TRUE(run({{"key", "Escape"}}));
    EXPECT_FALSE(gui->menu->isPopupOpen());
    // Still the one call from the pick above.
    EXPECT_EQ(gui->listener.picked.size(), 1u);
    x->closeEditor();
}

TEST_F(KitX11, OpenCloseCyclesLeaveNothingAndResizeAsksAHostThatCan)
{
    ASSERT_TRUE(x->ready());
    // The same plug-in and host are reused throughout, so a window left by one cycle would make
    // the next count two.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ(x->openEditor(), 1);
        x->idleFor(20);
        ASSERT_EQ(x->children().size(), 1u);
        x->closeEditor();
    }
    EXPECT_TRUE(x->children().empty());

    // Resizing the frame resizes the window; the host hears of it only when
    // it said it can resize its own.
    ASSERT_EQ(x->openEditor(), 1);
    // Forgets the calls made while opening, so that the counts below come from the resizes.
    host.clearCalls();
    plugin->gui()->getFrame()->setSize(180, 120);
    x->idleFor(40);
    EXPECT_EQ(host.count(audioMasterSizeWindow), 0);
    host.canDo = {"sizeWindow"};
    // Differs from the 180 x 120 set before, so this is a real change, made after the host's
    // answer has changed.
    plugin->gui()->getFrame()->setSize(160, 110);
    x->idleFor(40);
    ASSERT_EQ(host.count(audioMasterSizeWindow), 1);
    int w = 0, h = 0;
    std::vector<uint32_t> shot;
    ASSERT_TRUE(x->screenshot(editorWindow(), w, h, shot));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 110);
    x->closeEditor();
}

TEST_F(KitX11, HostDestroyingItsWindowLeavesTheEditorToBeClosed)
{
    ASSERT_TRUE(x->ready());
    ASSERT_EQ(x->openEditor(), 1);
    x->idleFor(60);
    // X destroys child windows with their parent, so the editor's window disappears without a
    // close call.
    x->destroyParent();
    x->idleFor(60); // the idle call notices and lets the window go
    EXPECT_EQ(plugin->gui()->getWindow(), nullptr);
    EXPECT_NE(plugin->gui()->getFrame(), nullptr) << "the frame stays until effEditClose";
    // The host still has to close the editor; that is what releases the frame.
    x->closeEditor();
    EXPECT_EQ(plugin->gui()->getFrame(), nullptr);
}

TEST(KitX11Depth, SixteenBitVisualShowsTheImageConverted)
{
    FakeHost host;
    Plugin plugin;
    // The last argument asks for a 16-bit screen, which is why this test builds its own host
    // instead of using the fixture.
    X11Host x(plugin.getAeffect(), 200, 150, 16);
    ASSERT_TRUE(x.ready());
    ASSERT_EQ(x.openEditor(), 1);
    x.idleFor(100);
    const auto list = x.children();
    ASSERT_EQ(list.size(), 1u);
    int w = 0, h = 0;
    std::vector<uint32_t> shot;
    ASSERT_TRUE(x.screenshot(list[0], w, h, shot));
    ASSERT_EQ(w, 200);
    cairo_surface_t* image = plugin.gui()->getFrame()->getSurface();
    const int stride = cairo_image_surface_get_stride(image);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px)
        {
            const uint32_t want = reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(image) + size_t(y) * size_t(stride))[px];
            const uint32_t got = shot[size_t(y) * size_t(w) + size_t(px)];
            // Compares blue, green and red apart and leaves out alpha; worst keeps the largest
            // difference found.
            for (int shift : {0, 8, 16})
                worst = std::max(
                    worst, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
        }
    // Five bits step by 8, so cutting a channel down loses at most 7: 220 becomes 216, and 255
    // becomes 248.
    EXPECT_LE(worst, 8) << "5 or 6 bits a channel";
    x.closeEditor();
}

TEST(KitX11NoDisplay, EditorOpenAnswersZeroAndThePluginGoesOn)
{
    FakeHost host;
    Plugin plugin;
    AEffect* e = plugin.getAeffect();
    {
        testsupport::ScopedEnv none("DISPLAY", "");
        EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(1234)), 0),
                  0);
    }
    {
        // Names a display where no server is expected, so the connection has to fail. The window
        // id 1234 is arbitrary.
        testsupport::ScopedEnv nowhere("DISPLAY", ":4091");
        EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(1234)), 0),
                  0);
    }
    EXPECT_EQ(plugin.gui()->getFrame(), nullptr);
    EXPECT_FALSE(plugin.gui()->isOpen());
    // Idle and close are still answered after the failed opens, since a host may go on sending
    // them.
    EXPECT_EQ(e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(e->dispatcher(e, effEditClose, 0, 0, nullptr, 0), 1);
}

} // namespace

namespace
{

// Lines with "disconnected" are left out because that word contains "connected". A log that cannot
// be opened also counts as 0, so a zero means something only if a later connection is seen to
// raise it.
int connectionsLogged(const std::string& log)
{
    std::ifstream in(log);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("connected") != std::string::npos &&
            line.find("disconnected") == std::string::npos)
            ++count;
    return count;
}

TEST(KitX11NoDisplay, VhostInfoOpensNoXConnection)
{
    // The directory is declared first so that it outlives the server writing its log there.
    testsupport::TempDir dir;
    const std::string log = (dir.path() / "xvfb.log").string();
    testsupport::XvfbServer server(320, 240, 24, log);
    ASSERT_FALSE(server.display().empty());
    // Declared after the server, so the variable is restored before the server goes away.
    testsupport::ScopedEnv display("DISPLAY", server.display());
    const auto run =
        testsupport::runVhostSplit("info " + testsupport::quoted(VELTRANA_PLUGIN_PATH));
    // Without a successful run, the zero below would prove nothing.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(connectionsLogged(log), 0);

    // The log does show a connection when one is made.
    ASSERT_TRUE(testsupport::connectOnce(server.display()));
    // The server writes its log when it gets to it; a busy machine may take
    // longer than any fixed pause.
    EXPECT_TRUE(testsupport::waitFor([&] { return connectionsLogged(log) >= 1; }));
}

} // namespace
