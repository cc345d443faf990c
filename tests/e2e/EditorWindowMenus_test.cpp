// The built plug-in's menus in a host's window under Xvfb, used with the
// pointer: a plain click opens a list and chooses nothing, a second click
// chooses; a list taller than the window scrolls by its arrow rows and by
// the wheel; at the largest size rows do not run into each other. Also what
// closing the window in the middle of a knob drag tells the host, and the
// build's version text on the setup page.
#include "editor/CControlKb.h"
#include "editor/SynthEditor_c.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "editor/TextDisplays.h"
#include "platform/vst/AudioEffect.h"
#include "services/RegistryValues.h"
#include "shell/Synth.h"
#include "support/FakeHost.h"
#include "support/OwnSettings.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/EditorViews.h"
#include "support/EditorWindow.h"
#include "support/X11Host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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

// The tags below are the numbers by which the tests find controls, through menuOf, getTagEntry or
// the index of a recorded host call.
constexpr int kLfo1SyncTag = 388;
constexpr int kRightModSelectTag = 1248; // 4 of 0..8 shows LFO 1
constexpr int kFirstModSourceTag = 1570;
constexpr int kGuiResolutionTag = 1231;
constexpr int kLearnModeTag = 1278;
constexpr int kVersionTag = 1472;
constexpr int kVolume = VeltranaEditor_c::kMainVolumeTag;

std::string trimmed(const char* text)
{
    // A null text becomes an empty string, and both loops test for empty first, so a text of
    // nothing but spaces ends as "" too. Only spaces are cut, not tabs, and inner spaces stay: "
    // MIDI CC 19 " gives "MIDI CC 19".
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

int automatesOf(const FakeHost& host, int tag)
{
    // The comparison is added as 0 or 1. Unlike host.count, this counts only the automate calls
    // whose index is the given tag.
    int n = 0;
    for (const auto& call : host.calls())
        n += call.opcode == audioMasterAutomate && call.index == tag;
    return n;
}

// The plug-in and its editor in a host's window of the given size; before
// runs in the fresh settings, before the plug-in exists.
struct Window : testsupport::EditorWindow
{
    // The default size is the one the layout tests use for M; the largest-size test passes twice
    // that in each direction.
    explicit Window(int width = 1056, int height = 680, const std::function<void()>& before = {})
        : EditorWindow(Setup{.width = width, .height = height, .before = before})
    {
    }
};

// A shown, pickable top-level entry of the open list other than the current one.
int anotherEntry(const VSTGUI::CMenuPopup& popup)
{
    const VSTGUI::COptionMenu* list = popup.getMenu(0);
    // The current entry is passed over because choosing it again could not show up as a changed
    // value. An empty rectangle means that the row is scrolled out of view and cannot be clicked.
    for (int i = 0; i < list->getNbEntries(); ++i)
        if (i != list->getCurrent() && !list->isSeparator(i) && !list->getSubMenu(i) &&
            !popup.itemRect(0, i).isEmpty())
            return i;
    // Callers must check for -1 before they use the result as a row.
    return -1;
}

// Both cases go through the same two clicks. The value read before the first click must survive it
// and must differ after the second.
TEST(EditorWindowMenus, APlainClickOpensTheListAndChoosesNothingASecondClickChooses)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    // 0.5 of the range 0..8 is 4, the setting that shows LFO 1. The LFO 1 sync menu has to be on
    // show for the isAttached check and the click below.
    w.setEditorParameter(kRightModSelectTag, 0.5f);

    struct Case
    {
        const char* name;
        int tag;
        bool hostParameter;
    };
    for (const Case c : {Case{"LFO 1 sync", kLfo1SyncTag, true},
                         Case{"matrix source slot 1", kFirstModSourceTag, false}})
    {
        SCOPED_TRACE(c.name);
        VSTGUI::CControl* menu = w.menuOf(c.tag);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isAttached());
        const float before = menu->getValue();
        // Cleared just before the click, so that the automate count of 0 covers the opening click
        // alone and not calls from the set-up or the previous case.
        w.host.clearCalls();
        ASSERT_TRUE(w.click(inWindow(*menu)));
        VSTGUI::CMenuPopup* popup = w.popup();
        ASSERT_NE(popup, nullptr) << "the list stays open after the click";
        // Counts automate calls for every tag, so opening the list may not move some other
        // parameter either.
        EXPECT_EQ(w.host.count(audioMasterAutomate), 0);
        EXPECT_EQ(menu->getValue(), before);
        // The list does not lie over the control that opened it.
        EXPECT_FALSE(popup->columnRect(0).rectOverlap(inWindow(*menu)));

        const int pick = anotherEntry(*popup);
        ASSERT_GE(pick, 0);
        ASSERT_TRUE(w.click(popup->itemRect(0, pick)));
        // From here on popup is not used again, as the choice has closed the list.
        EXPECT_EQ(w.popup(), nullptr);
        EXPECT_NE(menu->getValue(), before) << "the second click chose entry " << pick;
        // For the matrix source only the changed value is checked. For the host parameter one
        // automate call or more will do.
        if (c.hostParameter)
        {
            EXPECT_GE(automatesOf(w.host, c.tag), 1);
        }
    }
}

// Where the entry called text lies in the open list (-1: nowhere).
int entryNamed(const VSTGUI::CMenuPopup& popup, const std::string& text)
{
    // Texts are compared after trimming, since entries may carry padding. With equal texts the
    // first row wins.
    const VSTGUI::COptionMenu* list = popup.getMenu(0);
    for (int i = 0; i < list->getNbEntries(); ++i)
        if (trimmed(list->getEntry(i)) == text) return i;
    return -1;
}

// Each round opens the list, scrolls down to one far entry, chooses it, reopens the list to see it
// as current, then puts the slot back on the first entry for the next round.
TEST(EditorWindowMenus, TheLastEntriesOfAListTallerThanTheWindowAreReachedByArrowRowAndByWheel)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    VSTGUI::CControl* menu = w.menuOf(kFirstModSourceTag);
    ASSERT_NE(menu, nullptr);

    for (const bool byWheel : {false, true})
    {
        SCOPED_TRACE(byWheel ? "wheel" : "arrow row");
        const float before = menu->getValue();
        ASSERT_TRUE(w.click(inWindow(*menu)));
        VSTGUI::CMenuPopup* popup = w.popup();
        ASSERT_NE(popup, nullptr);
        // The row number is looked up once and used again on the reopened list further down.
        const int cc19 = entryNamed(*popup, "MIDI CC 19");
        ASSERT_GE(cc19, 0);
        EXPECT_LE(popup->columnRect(0).bottom, 680) << "the list lies inside the window";
        EXPECT_GE(popup->columnRect(0).top, 0);
        ASSERT_TRUE(popup->scrolls(0)) << "39 rows do not fit at this size";
        EXPECT_TRUE(popup->itemRect(0, cc19).isEmpty()) << "out of view at first";
        // The loop stops as soon as the row has a rectangle. The limit of 60 is above the list's
        // 39 rows; if scrolling does nothing, the loop still ends and the check after it fails.
        for (int step = 0; step < 60 && popup->itemRect(0, cc19).isEmpty(); ++step)
        {
            if (byWheel)
            {
                // Button 5 is a wheel step down in X11. The rectangle has no height and lies
                // halfway down the column: for a column from 0 to 600 its top and bottom are both
                // 300.
                const CRect column = popup->columnRect(0);
                ASSERT_TRUE(w.click(CRect(column.left, column.top + column.getHeight() / 2,
                                          column.right, column.top + column.getHeight() / 2),
                                    5));
            }
            else
                ASSERT_TRUE(w.click(popup->arrowRect(0, false)));
            ASSERT_EQ(w.popup(), popup) << "scrolling keeps the list open";
        }
        // Read again after scrolling, because the rectangle was empty until the row came into
        // view.
        const CRect target = popup->itemRect(0, cc19);
        ASSERT_FALSE(target.isEmpty()) << "MIDI CC 19 came into view";
        EXPECT_LE(target.bottom, popup->columnRect(0).bottom);
        EXPECT_EQ(menu->getValue(), before) << "scrolling chooses nothing";
        ASSERT_TRUE(w.click(target));
        EXPECT_EQ(w.popup(), nullptr);
        // The slot now shows the chosen source.
        w.x->idleFor(100);
        ASSERT_TRUE(w.click(inWindow(*menu)));
        ASSERT_NE(w.popup(), nullptr);
        EXPECT_EQ(trimmed(w.popup()->getMenu(0)->getEntry(w.popup()->getMenu(0)->getCurrent())),
                  "MIDI CC 19");
        EXPECT_FALSE(w.popup()->itemRect(0, cc19).isEmpty())
            << "the list opens with the current entry in view";
        w.x->xdotool({"key", "Escape"});
        ASSERT_EQ(w.popup(), nullptr);
        // Back to another source for the next round.
        ASSERT_TRUE(w.click(inWindow(*menu)));
        ASSERT_NE(w.popup(), nullptr);
        // Row 0 can be clicked only when it is shown, so the upper arrow row is clicked until the
        // first shown row is 0. Leaving entry 0 chosen also puts the far entry out of view again
        // for the wheel round.
        for (int step = 0; step < 60 && w.popup()->getFirstShown(0) > 0; ++step)
            ASSERT_TRUE(w.click(w.popup()->arrowRect(0, true)));
        ASSERT_TRUE(w.click(w.popup()->itemRect(0, 0)));
        ASSERT_EQ(w.popup(), nullptr);
    }
}

// Rows of the open list whose boundary line carries ink of a neighbour's text.
int inkedRowBoundaries(X11Host& x, unsigned long window, const VSTGUI::CMenuPopup& popup)
{
    int w = 0, h = 0;
    std::vector<uint32_t> shot;
    // A failed screenshot gives -1, which the caller's comparison with 0 turns into a failure
    // instead of a pass with nothing looked at.
    if (!x.screenshot(window, w, h, shot)) return -1;
    const VSTGUI::COptionMenu* list = popup.getMenu(0);
    int inked = 0;
    // A boundary needs a row below it, so the last entry is left out; pairs with either row
    // scrolled out of view are skipped as well.
    for (int i = 0; i + 1 < list->getNbEntries(); ++i)
    {
        const CRect row = popup.itemRect(0, i);
        if (row.isEmpty() || popup.itemRect(0, i + 1).isEmpty()) continue;
        const int y = int(row.bottom);
        if (y < 0 || y >= h) continue;
        // Two pixels at each end of the row are left out, and px stays below w so that the index
        // cannot run into the next line of the picture.
        for (int px = int(row.left) + 2; px < int(row.right) - 2 && px < w; ++px)
        {
            const uint32_t c = shot[size_t(y) * size_t(w) + size_t(px)];
            // A plain sum of the three channels, 0 to 765, compared with 480: grey 0xC0C0C0 gives
            // 576 and passes, 0x404040 gives 192 and counts as ink.
            const int luma = int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
            if (luma < 3 * 160) // text ink on the light list
            {
                // One dark pixel is enough, and the break keeps a row from being counted twice.
                ++inked;
                break;
            }
        }
    }
    return inked;
}

TEST(EditorWindowMenus, AtTheLargestSizeRowsGrowWithTheFontAndTheirTextsStayApart)
{
    // Twice 1056 x 680, the window size that the XL layout fills.
    Window w(2112, 1360);
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    // The Size menu, by clicks: "XL".
    VSTGUI::CControl* size = w.menuOf(kGuiResolutionTag);
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(w.click(inWindow(*size)));
    ASSERT_NE(w.popup(), nullptr);
    const int xl = entryNamed(*w.popup(), "XL");
    ASSERT_GE(xl, 0);
    ASSERT_TRUE(w.click(w.popup()->itemRect(0, xl)));
    // Gives the editor time to take on the new size. The menus are looked up afresh by tag
    // afterwards rather than through the size pointer from before.
    w.x->idleFor(500);
    ASSERT_EQ(w.editor()->getGuiSize(), 2);

    for (const int tag : {kGuiResolutionTag, kLearnModeTag})
    {
        SCOPED_TRACE(tag);
        VSTGUI::CControl* menu = w.menuOf(tag);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(w.click(inWindow(*menu)));
        VSTGUI::CMenuPopup* popup = w.popup();
        ASSERT_NE(popup, nullptr);
        const auto* font = static_cast<VSTGUI::COptionMenu*>(menu)->getFont();
        ASSERT_NE(font, nullptr);
        // With a font size of 20, for example, a row must be at least 28 high.
        EXPECT_GE(popup->getItemHeight(), font->getSize() * 1.4) << "a row is taller than its text";
        // The list has to be painted before the screenshot is taken.
        w.x->idleFor(200);
        EXPECT_EQ(inkedRowBoundaries(*w.x, w.window, *popup), 0);
        w.x->xdotool({"key", "Escape"});
        ASSERT_EQ(w.popup(), nullptr);
    }
}

// The button is pressed and never released before the close, so the end of the edit can only come
// from closing the window.
TEST(EditorWindowMenus, ClosingTheWindowDuringAKnobDragEndsTheHostsEdit)
{
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    const CControlKb* knob = w.editor()->getTagEntry(kVolume).primary;
    ASSERT_NE(knob, nullptr);
    const CRect r = inWindow(*knob);
    const int cx = int(r.left + r.getWidth() / 2), cy = int(r.top + r.getHeight() / 2);
    w.host.clearCalls();
    // Move, press, a short wait and a second move go into one xdotool command. There is no mouseup
    // in it, so the knob is still held when the command returns.
    std::vector<std::string> press = moveTo(w.window, cx, cy);
    for (const char* s : {"mousedown", "1", "sleep", "0.1"})
        press.emplace_back(s);
    const std::vector<std::string> drag = moveTo(w.window, cx, cy - 10);
    press.insert(press.end(), drag.begin(), drag.end());
    ASSERT_TRUE(w.x->xdotool(press));
    ASSERT_EQ(w.host.count(audioMasterBeginEdit), 1);
    EXPECT_EQ(w.host.count(audioMasterEndEdit), 0) << "the drag is still going on";

    w.x->closeEditor();
    EXPECT_EQ(w.host.count(audioMasterEndEdit), 1) << "the window's close ended the edit";
    // Released only after the editor has closed; an extra end of edit caused by this would upset
    // the tally below.
    w.x->xdotool({"mouseup", "1"});
    w.x.reset();
    w.instance->close();
    // The tally covers everything since clearCalls, including calls made while the window and the
    // plug-in were shut down. Each of them must carry the volume's tag.
    int begins = 0, ends = 0;
    for (const auto& call : w.host.calls())
    {
        if (call.opcode != audioMasterBeginEdit && call.opcode != audioMasterEndEdit) continue;
        EXPECT_EQ(call.index, kVolume);
        ++(call.opcode == audioMasterBeginEdit ? begins : ends);
    }
    EXPECT_EQ(begins, ends);
}

TEST(EditorWindowMenus, TheSetupPageShowsTheVersionTextOfTheBuildAndPathsAsTheSystemWritesThem)
{
    constexpr int kStartupPathTag = 1623;
    constexpr int kLibraryPathTag = 1625;
    // The path is stored by the before step, so it is already in the settings when the plug-in is
    // created. The two labels checked below each show a part of it, with forward slashes and
    // without drive letter or file extension.
    Window w(1056, 680,
             [] { writeRegistryString("Veltrana_VPP", "D:\\Lib\\Sounds\\BankA\\Lead 03.fxp"); });
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    const CControlKb* setup = w.editor()->getTagEntry(VeltranaEditor_c::kSetupVisibleTag).primary;
    ASSERT_NE(setup, nullptr);
    // The labels and the version text are attached only while the setup page is shown, so this
    // click has to come first.
    ASSERT_TRUE(w.click(inWindow(*setup)));
    auto* version = static_cast<VSTGUI::CTextEdit*>(w.menuOf(kVersionTag));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->isAttached()) << "the setup page is shown";
    // The expected ending follows the pointer size of the test program itself, 8 bytes meaning 64
    // bit.
    EXPECT_STREQ(version->getText(), sizeof(void*) == 8 ? "1.1.1 64 bit" : "1.1.1 32 bit");

    struct Case
    {
        int tag;
        const char* shown;
    };
    for (const Case c :
         {Case{kStartupPathTag, "BankA/Lead 03"}, Case{kLibraryPathTag, "/Lib/Sounds"}})
    {
        const auto* label = static_cast<const CLabelKb*>(w.editor()->getTagEntry(c.tag).primary);
        ASSERT_NE(label, nullptr) << c.tag;
        EXPECT_TRUE(label->isAttached());
        EXPECT_EQ(label->shownText(), c.shown) << c.tag;
    }
}

TEST(EditorWindowMenus, WithoutAFileChooserProgramTheSetupPagesOpenButtonSaysSo)
{
    constexpr int kStartupDialogTag = 1624;
    Window w;
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    const CControlKb* setup = w.editor()->getTagEntry(VeltranaEditor_c::kSetupVisibleTag).primary;
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(w.click(inWindow(*setup)));
    const CControlKb* open = w.editor()->getTagEntry(kStartupDialogTag).primary;
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isAttached());
    const CRect where = inWindow(*open);
    // Makes sure that no box is open yet, so the one found after the click was raised by it.
    ASSERT_EQ(w.editor()->getFrame()->getModalView(), nullptr);
    {
        // No zenity, no kdialog: the search path holds xdotool alone.
        testsupport::TempDir bin;
        // The clicks themselves are made by running xdotool, so it must still be found once the
        // search path is narrowed to this folder.
        std::filesystem::create_symlink("/usr/bin/xdotool", bin.path() / "xdotool");
        // Declared after bin and therefore destroyed before it, while the folder still exists.
        testsupport::ScopedEnv path("PATH", bin.str());
        ASSERT_TRUE(w.click(where));
        w.x->idleFor(300);
        EXPECT_NE(w.editor()->getFrame()->getModalView(), nullptr) << "a message box is shown";
    }
    // Sent outside the block, after the narrowed search path has gone out of scope.
    ASSERT_TRUE(w.x->xdotool({"key", "Return"}));
    EXPECT_EQ(w.editor()->getFrame()->getModalView(), nullptr) << "OK closes it";
}

} // namespace
