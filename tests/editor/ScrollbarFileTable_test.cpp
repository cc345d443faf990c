// The scroll bar and the file table, offscreen: thumb length and position,
// where a press puts the scroll position, which name a press selects, the
// double-click window and the commands the table sends to the plug-in.
#include "ControlRig.h"

#include "editor/CFileTable_c.h"
#include "editor/CScrollbar3.h"
#include "platform/gui/CBitmap.h"
#include "services/FileList_c.h"
#include "services/FileMaskList_c.h"
#include "support/FakeHost.h"
#include "support/StandInSynth.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace VSTGUI;
using controlrig::opaque;
using controlrig::Rig;
using testsupport::FakeHost;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

// Checks two controls against geometry worked out by hand. BarRig draws the scroll bar's thumb
// from a bitmap of one colour, so its length can be counted in pixels; TableRig fills a list with
// numbered names and can hand the table a synth that records commands. Results are read back from
// control values, recorder lines, recorded commands and pixels. Pixels are current only after
// screen.idle(), and a press on the table selects a name only once that first draw has happened.
// The click tests share controlrig::virtualNow and only ever move it forward.
constexpr Rgba kThumb{250, 200, 10, 255};

struct BarRig : Rig
{
    // Member order matters: the resources point at png and the bitmap is created by id 1 from
    // them, so both must be built before thumb.
    std::vector<unsigned char> png = makePng(200, 200, std::vector<Rgba>(200 * 200, kThumb));
    PngResources resources{{{1, &png}}};
    CBitmap* thumb = new CBitmap(1);
    ~BarRig() { thumb->forget(); }
    CScrollbar3* bar(const CRect& r, int endZone)
    {
        return add(new CScrollbar3(r, &recorder, 5, endZone, thumb));
    }
    // Thumb pixels along the bar's middle line.
    int thumbPixels(const CRect& r, bool horizontal)
    {
        // Draws pending changes first; without this the count would describe the previous state of
        // the bar.
        screen.idle();
        int n = 0;
        const int length = int(horizontal ? r.width() : r.height());
        for (int i = 0; i < length; ++i)
        {
            const int x = horizontal ? int(r.left) + i : int(r.left + r.right) / 2;
            const int y = horizontal ? int(r.top + r.bottom) / 2 : int(r.top) + i;
            if (screen.pixel(x, y) == opaque(CColor{kThumb.r, kThumb.g, kThumb.b, 255})) ++n;
        }
        return n;
    }
};

TEST(CScrollbar3, TheVisibleFractionSetsTheThumbWithASixteenPixelFloor)
{
    const CRect r(10, 10, 210, 22); // horizontal, 200 long
    // The track is the length less both end zones, and the thumb is that track times the visible
    // fraction, never under 16. With zones of 20 the track is 200 - 40 = 160, so 0.5 gives 80;
    // with no zones 0.05 would give 10 and is raised to 16.
    const struct
    {
        float visible;
        int endZone;
        int thumb;
    } cases[] = {{0.0f, 0, 16},  {0.05f, 0, 16}, {0.5f, 0, 100},
                 {1.0f, 0, 200}, {0.5f, 20, 80}, {1.0f, 20, 160}};
    for (const auto& c : cases)
    {
        BarRig rig;
        CScrollbar3* bar = rig.bar(r, c.endZone);
        EXPECT_EQ(bar->getMode(), 18);
        EXPECT_TRUE(bar->isHorizontal());
        bar->setNewValueByPara(5, 0.0f);
        // Index 1 holds the visible fraction, index 0 the scroll position.
        bar->setNewValue(c.visible, 1);
        EXPECT_EQ(rig.thumbPixels(r, true), c.thumb) << c.visible << " " << c.endZone;
    }
    // Vertical, at the far end of its travel.
    BarRig rig;
    const CRect v(300, 10, 312, 210);
    CScrollbar3* bar = rig.bar(v, 10);
    EXPECT_FALSE(bar->isHorizontal());
    bar->setNewValue(0.25f, 1);
    bar->setNewValue(1.0f, 0);
    rig.screen.idle();
    const CRect thumb = bar->thumbRect(); // track 180, thumb 45, at the end of 135 pixels of travel
    // The start is 10 + zone 10 + travel 135 = 155, and 155 + 45 = 200 stops exactly at the far
    // end zone.
    EXPECT_EQ(thumb.top, 155);
    EXPECT_EQ(thumb.bottom, 200);
    EXPECT_EQ(thumb.left, 300);
    EXPECT_EQ(thumb.right, 312);
    EXPECT_EQ(rig.thumbPixels(v, false), 45);
}

TEST(CScrollbar3, APressOnTheTrackCentresTheThumbAndAFullThumbAlwaysGivesZero)
{
    BarRig rig;
    const CRect r(10, 10, 210, 22);
    CScrollbar3* bar = rig.bar(r, 0);
    bar->setNewValue(0.2f, 1); // thumb 40, free travel 160
    rig.screen.press(110, 16);
    EXPECT_NEAR(bar->getValueAt(0), 80.0f / 160, 1e-6); // 100 - 20 from the start
    rig.screen.move(40, 16);
    // The pointer is 30 from the start, less half the thumb: 30 - 20 = 10.
    EXPECT_NEAR(bar->getValueAt(0), 10.0f / 160, 1e-6);
    rig.screen.move(5, 16); // before the start: clamped
    EXPECT_EQ(bar->getValueAt(0), 0.0f);
    rig.screen.release(5, 16);

    // A thumb as long as the track leaves 200 - 200 = 0 pixels of travel, so there is no distance
    // to divide by and the result has to be 0 wherever the press lands.
    bar->setNewValue(1.0f, 1);
    for (int x : {12, 110, 205})
    {
        rig.screen.press(x, 16);
        EXPECT_EQ(bar->getValueAt(0), 0.0f) << x;
        rig.screen.release(x, 16);
    }
}

TEST(CScrollbar3, EndZonesStepByAnEighthOfTheZoneAndWait)
{
    BarRig rig;
    const CRect r(10, 10, 210, 22);
    CScrollbar3* bar = rig.bar(r, 16); // track 168
    bar->setNewValue(0.5f, 1);         // thumb 84, free 84
    bar->setNewValue(0.5f, 0);         // offset 42
    // Uses the real clock, because the wait in the end zones takes real time and does not follow
    // virtualNow.
    auto start = std::chrono::steady_clock::now();
    // A step is 16 / 8 = 2 pixels, so the start zone gives 42 - 2 = 40. The call only returns a
    // value and leaves the stored position alone, which is why the next line counts from 42 again
    // and gets 44.
    EXPECT_NEAR(bar->valueFromPoint(CPoint(12, 16)), 40.0f / 84, 1e-6);
    EXPECT_NEAR(bar->valueFromPoint(CPoint(200, 16)), 44.0f / 84, 1e-6);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // The 42 subtracted here is half of the 84 pixel thumb, which happens to equal the offset set
    // above.
    EXPECT_NEAR(bar->valueFromPoint(CPoint(26 + 50, 16)), (50.0f - 42) / 84, 1e-6); // on the track
}

class CommandSynth : public testsupport::StandInSynth
{
public:
    CommandSynth() : StandInSynth(FakeHost::callback()) {}
    bool handleEditorCommand(int type, int a, int b, void*) override
    {
        commands.push_back({type, a, b});
        return true;
    }
    std::vector<std::vector<int>> take()
    {
        // Commands wait in a queue, so it is flushed into handleEditorCommand before the swap. The
        // swap also empties the record, so each call returns only what came since the last one.
        commandQueues().flushIdleQueue();
        std::vector<std::vector<int>> out;
        out.swap(commands);
        return out;
    }
    std::vector<std::vector<int>> commands;
};

struct TableRig : Rig
{
    // Declared before synth, so the host is built first and outlives it.
    FakeHost host;
    CommandSynth synth;
    FileList_c list;
    static constexpr CColor kNormal{250, 250, 250, 255}, kSelected{250, 40, 40, 255};
    static constexpr int kLeft = 20, kTop = 30, kTag = 9;
    CFileTable_c* table = nullptr;

    explicit TableRig(bool cornerClose = false, int names = 100, bool withPlugin = true)
    {
        list.setMasks(FileMaskList_c("vkf"), 150);
        for (int i = 0; i < names; ++i)
            list.addEntry(FilePath_c("N" + std::to_string(i) + ".vkf"));
        // Five columns of 30 rows, each cell 40 by 12 pixels, make 150 cells. With the default 100
        // names the last 50 cells stay empty, and the tests expect a selected value of index /
        // 149.
        table = add(new CFileTable_c(CRect(kLeft, kTop, kLeft + 5 * 40, kTop + 30 * 12), &recorder,
                                     kTag, withPlugin ? &synth : nullptr, 5, 30, &list, nullptr,
                                     kNormal, kSelected, 0, cornerClose));
        table->setDoubleClick(true);
    }
    CPoint cell(int column, int row) const
    {
        return CPoint(kLeft + column * 40 + 20, kTop + row * 12 + 6);
    }
    CMouseEventResult press(const CPoint& at, CButtonState buttons = kLButton)
    {
        // onMouseDown takes its point by reference, so it gets a copy and the caller's point stays
        // unchanged. The call bypasses the screen, and no release follows.
        CPoint p = at;
        return table->onMouseDown(p, buttons);
    }
    // Counts exact matches only, so blended glyph edges are left out and tests can ask just for
    // some or none. It does not draw; call screen.idle() first.
    int countColour(int column, int row, const CColor& c)
    {
        int n = 0;
        for (int y = kTop + row * 12; y < kTop + row * 12 + 12; ++y)
            for (int x = kLeft + column * 40; x < kLeft + column * 40 + 40; ++x)
                if (screen.pixel(x, y) == opaque(c)) ++n;
        return n;
    }
};

TEST(CFileTable_c, APressSelectsTheNameUnderItDownTheColumns)
{
    TableRig rig;
    rig.press(rig.cell(2, 3)); // before the first draw: nothing is selected
    EXPECT_EQ(rig.recorder.take(), (std::vector<std::string>{"begin 9", "end 9"}));
    rig.screen.idle();
    EXPECT_EQ(rig.table->getShownCount(), 100);
    EXPECT_EQ(rig.press(rig.cell(2, 3)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    char expected[32];
    // Names run down each column: column 2, row 3 is 2 * 30 + 3 = 63.
    std::snprintf(expected, sizeof expected, "set 9 %.4f", 63.0f / 149);
    EXPECT_EQ(rig.recorder.take(), (std::vector<std::string>{"begin 9", expected, "end 9"}));
    EXPECT_NEAR(rig.table->getValueAt(0), 63.0f / 149, 1e-7);

    // The same name again still reports; a name past the list's end does not.
    controlrig::virtualNow += 3000;
    rig.press(rig.cell(2, 3));
    EXPECT_EQ(rig.recorder.take().size(), 3u);
    controlrig::virtualNow += 3000;
    rig.press(rig.cell(4, 0)); // index 120
    EXPECT_EQ(rig.recorder.take().size(), 2u);
    EXPECT_TRUE(rig.synth.take().empty());
}

TEST(CFileTable_c, ADoubleClickWithinTwoSecondsSendsTheCommand)
{
    TableRig rig;
    rig.screen.idle();
    rig.press(rig.cell(0, 1));
    controlrig::virtualNow += 400;
    // The second press hits another row on purpose: the pair still counts as a double click, and
    // the later name is the one selected.
    rig.press(rig.cell(0, 2), kLButton | kDoubleClick);
    EXPECT_EQ(rig.synth.take(), (std::vector<std::vector<int>>{{55, -1, 0}}));
    EXPECT_NEAR(rig.table->getValueAt(0), 2.0f / 149, 1e-7);

    // The gap is exactly 2000, so the limit itself already falls outside the window.
    controlrig::virtualNow += 2000; // too late: a single click
    rig.press(rig.cell(0, 3), kLButton | kDoubleClick);
    EXPECT_TRUE(rig.synth.take().empty());
    EXPECT_NEAR(rig.table->getValueAt(0), 3.0f / 149, 1e-7);

    controlrig::virtualNow += 100;
    // Index 4 * 30 + 5 = 125 is beyond the last name, 99. The 100 ms gap is short enough, so the
    // empty cell alone holds the command back.
    rig.press(rig.cell(4, 5), kLButton | kDoubleClick); // past the end: no command
    EXPECT_TRUE(rig.synth.take().empty());

    TableRig alone(false, 100, false); // without a plug-in: selects, sends nothing
    alone.screen.idle();
    alone.press(alone.cell(0, 1));
    controlrig::virtualNow += 100;
    alone.press(alone.cell(0, 1), kLButton | kDoubleClick);
    EXPECT_NEAR(alone.table->getValueAt(0), 1.0f / 149, 1e-7);
}

TEST(CFileTable_c, ACornerPressClosesAndSelectsNothing)
{
    TableRig rig(true);
    rig.screen.idle();
    rig.press(CPoint(TableRig::kLeft + 10, TableRig::kTop + 5));
    // The third number is the table's tag here, where a double click sends 0; that is how the two
    // commands differ.
    EXPECT_EQ(rig.synth.take(), (std::vector<std::vector<int>>{{55, -1, TableRig::kTag}}));
    EXPECT_EQ(rig.recorder.take(), (std::vector<std::string>{"begin 9", "end 9"}));
    controlrig::virtualNow += 3000;
    // Still inside the first cell, which is 40 wide, so the press selects index 0 and reports a
    // value between begin and end.
    rig.press(
        CPoint(TableRig::kLeft + 30, TableRig::kTop + 5)); // right of the corner: the first name
    EXPECT_TRUE(rig.synth.take().empty());
    EXPECT_EQ(rig.recorder.take().size(), 3u);
}

TEST(CFileTable_c, DrawsTheNamesWithTheSelectedOneInItsColourAndEmptyCellsPastTheEnd)
{
    TableRig rig;
    rig.table->setNewValue(5.0f / 149, 0);
    rig.screen.idle();
    EXPECT_EQ(rig.table->selectedIndex(), 5);
    EXPECT_GT(rig.countColour(0, 5, TableRig::kSelected), 0);
    // The selected name must be drawn in its own colour alone, not over a copy in the normal one.
    EXPECT_EQ(rig.countColour(0, 5, TableRig::kNormal), 0);
    EXPECT_GT(rig.countColour(0, 4, TableRig::kNormal), 0);
    EXPECT_GT(rig.countColour(3, 9, TableRig::kNormal), 0);  // index 99, the last name
    // Column 3, row 10 is index 100, the first cell without a name.
    EXPECT_EQ(rig.countColour(3, 10, TableRig::kNormal), 0); // past the end
    EXPECT_EQ(rig.countColour(4, 0, TableRig::kNormal), 0);
}

} // namespace
