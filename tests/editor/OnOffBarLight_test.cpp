// The on/off bar and the indicator light, drawn offscreen: which cells show
// which frame, what a press and a drag do to the pattern text, and when a
// light is lit and returns its parameter to rest.
#include "ControlRig.h"

#include "editor/COnLightKb.h"
#include "editor/COnOffBar.h"
#include "platform/gui/CBitmap.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VSTGUI;
using controlrig::opaque;
using controlrig::Rig;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

constexpr int kCellW = 5;
constexpr int kCellH = 4;
constexpr int kGap = 2;
constexpr Rgba kOffA{200, 0, 0, 255}, kOnA{0, 200, 0, 255}, kOffB{0, 0, 200, 255},
    kOnB{200, 200, 0, 255};

// Pixels run row by row, so overwriting from index w * h onward recolours exactly the lower
// picture: for a 5 x 4 cell, indices 20 to 39 of 40. The off look lies on top, the on look below.
std::vector<unsigned char> twoFrames(Rgba top, Rgba bottom, int w, int h)
{
    std::vector<Rgba> pixels(size_t(w * h * 2), top);
    for (size_t i = size_t(w * h); i < pixels.size(); ++i)
        pixels[i] = bottom;
    return makePng(w, h * 2, pixels);
}

// Alpha is forced to 255 and the colour packed by opaque(), so the result compares directly with
// what screen.pixel() returns.
uint32_t rgb(Rgba c)
{
    return opaque(CColor{c.r, c.g, c.b, 255});
}

// Member order matters: the PNG bytes must exist before resources takes their addresses, and the
// resources before the bitmaps are made from ids 1 and 2. The bar is handed to the base Rig, which
// is destroyed after these members.
struct BarRig : Rig
{
    std::vector<unsigned char> a = twoFrames(kOffA, kOnA, kCellW, kCellH);
    std::vector<unsigned char> b = twoFrames(kOffB, kOnB, kCellW, kCellH);
    PngResources resources{{{1, &a}, {2, &b}}};
    CBitmap* bitmapA = new CBitmap(1);
    CBitmap* bitmapB = new CBitmap(2);
    static constexpr int kLeft = 20, kTop = 40, kTag = 77;
    COnOffBar* bar = nullptr;

    explicit BarRig(int cells = 16)
    {
        // No gap follows the last cell: 16 cells give 5 + 7 * 15 = 110 pixels, so the bar spans x
        // 20 to 130.
        const int width = kCellW + (kGap + kCellW) * (cells - 1);
        bar = add(new COnOffBar(CRect(kLeft, kTop, kLeft + width, kTop + kCellH), &recorder, kTag,
                                bitmapA, bitmapB, cells, kGap));
    }
    ~BarRig()
    {
        bitmapA->forget();
        bitmapB->forget();
    }
    // The middle column of cell i, clear of the gaps: cell 3 gives 20 + 21 + 2 = 43.
    int cellX(int i) const { return kLeft + i * (kCellW + kGap) + kCellW / 2; }
    // The editor's refresh after a change: the parameter takes the label.
    void refresh() { bar->setParaText(kTag, bar->getText()); }
};

TEST(COnOffBar, DrawsEachCellFromItsBitmapAndFrame)
{
    BarRig rig;
    EXPECT_EQ(rig.bar->getMode(), 6);
    EXPECT_EQ(rig.bar->getCellWidth(), kCellW);
    rig.bar->setParaText(BarRig::kTag, "0000111100001111");
    rig.screen.idle();
    for (int i = 0; i < 16; ++i)
    {
        // The two bitmaps alternate every four cells, so cells 4 to 7 and 12 to 15 use the second
        // one. The pattern turns on exactly those, which leaves the first bitmap's off frame for
        // the rest.
        const bool b = (i / 4) % 2 == 1;
        EXPECT_EQ(rig.screen.pixel(rig.cellX(i), BarRig::kTop + 1), b ? rgb(kOnB) : rgb(kOffA))
            << "cell " << i;
    }
    // The gap between cells stays the frame's ground.
    EXPECT_EQ(rig.screen.pixel(BarRig::kLeft + kCellW, BarRig::kTop + 1),
              opaque(controlrig::kGround));

    // Characters above "1" count as on, below "0" as off.
    rig.bar->setParaText(BarRig::kTag, "9/00000000000000");
    rig.screen.idle();
    EXPECT_EQ(rig.screen.pixel(rig.cellX(0), BarRig::kTop + 1), rgb(kOnA));
    EXPECT_EQ(rig.screen.pixel(rig.cellX(1), BarRig::kTop + 1), rgb(kOffA));
}

TEST(COnOffBar, APressTogglesAndADragPaintsTheCellsPassedOver)
{
    BarRig rig;
    rig.bar->setParaText(BarRig::kTag, "0000111100001111");
    rig.screen.press(rig.cellX(1), BarRig::kTop + 1);
    // Cell 1 was off, so the press turns it on and the drag then sets cells instead of toggling
    // them. Cells 4 and 5 are on already and stay on.
    EXPECT_EQ(rig.bar->getText(), "0100111100001111");
    EXPECT_TRUE(rig.bar->isSetting());
    rig.refresh();
    for (int i = 2; i <= 5; ++i)
    {
        rig.screen.move(rig.cellX(i), BarRig::kTop + 1);
        rig.refresh();
    }
    EXPECT_EQ(rig.bar->getText(), "0111111100001111");
    rig.screen.release(rig.cellX(5), BarRig::kTop + 1);
    const std::vector<std::string> log = rig.recorder.take();
    // The checks below index from both ends of the log, so a short one must stop the test here.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "touched left");
    EXPECT_EQ(log[1], "begin 77");
    EXPECT_EQ(log[log.size() - 2], "end 77");
    EXPECT_EQ(log.back(), "released");
    EXPECT_FALSE(rig.bar->isSetting());

    // A press on an on cell erases along the drag.
    rig.screen.press(rig.cellX(6), BarRig::kTop + 1);
    rig.refresh();
    rig.screen.move(rig.cellX(7), BarRig::kTop + 1);
    rig.refresh();
    rig.screen.move(rig.cellX(9), BarRig::kTop + 1); // an off cell stays off
    rig.refresh();
    rig.screen.release(rig.cellX(9), BarRig::kTop + 1);
    EXPECT_EQ(rig.bar->getText(), "0111110000001111");

    // A move without a press paints nothing.
    rig.bar->setParaText(BarRig::kTag, "0000000000000000");
    rig.screen.move(rig.cellX(3), BarRig::kTop + 1, 0);
    rig.refresh();
    // The text still holds the result of the last edit: setParaText() replaced the parameter's
    // pattern with zeros but left getText() alone.
    EXPECT_EQ(rig.bar->getText(), "0111110000001111");
}

TEST(COnOffBar, PressesBesideTheBarActOnTheEndCells)
{
    BarRig rig;
    rig.bar->setParaText(BarRig::kTag, "0000000000000000");
    // Inside the control but past the last cell's start (the gap and pixel
    // arithmetic): the last cell; left of the bar: the first cell.
    COnOffBar* bar = rig.bar;
    // This is x = 20 + 112 + 40 = 172, beyond the bar's right edge at 130. Both points lie outside
    // its rectangle, so the handlers are called directly instead of through the screen.
    CPoint right(BarRig::kLeft + 16 * (kCellW + kGap) + 40, BarRig::kTop + 1);
    bar->onMouseDown(right, kLButton);
    EXPECT_EQ(bar->getText(), "0000000000000001");
    bar->onMouseUp(right, kLButton);
    CPoint left(BarRig::kLeft - 30, BarRig::kTop + 1);
    bar->onMouseDown(left, kLButton);
    // No refresh() followed the first press, so the parameter text is still all zeros. The second
    // edit starts from that text, and the 1 in the last cell is gone.
    EXPECT_EQ(bar->getText(), "1000000000000000");
    bar->onMouseUp(left, kLButton);
}

// The text must have one character per cell before the bar draws or edits: 20 are too many and 4
// too few. A refused press also logs nothing, so no begin is left without an end.
TEST(COnOffBar, ATextOfAnotherLengthDrawsNothingAndChangesNothing)
{
    BarRig rig;
    rig.bar->setParaText(BarRig::kTag, "00001111000011110000"); // 20 characters over 16 cells
    rig.screen.idle();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rig.screen.pixel(rig.cellX(i), BarRig::kTop + 1), opaque(controlrig::kGround));
    rig.screen.press(rig.cellX(3), BarRig::kTop + 1);
    rig.screen.move(rig.cellX(9), BarRig::kTop + 1);
    rig.screen.release(rig.cellX(9), BarRig::kTop + 1);
    EXPECT_EQ(rig.bar->getText(), "");
    EXPECT_FALSE(rig.bar->isSetting());
    EXPECT_FALSE(rig.bar->isErasing());
    EXPECT_TRUE(rig.recorder.take().empty());

    rig.bar->setParaText(BarRig::kTag, "0101");
    rig.screen.press(rig.cellX(0), BarRig::kTop + 1);
    rig.screen.release(rig.cellX(0), BarRig::kTop + 1);
    EXPECT_EQ(rig.bar->getText(), "");
}

struct LightRig : Rig
{
    std::vector<unsigned char> png = twoFrames(kOffA, kOnA, 6, 6);
    PngResources resources{{{1, &png}}};
    CBitmap* bitmap = new CBitmap(1);
    ~LightRig() { bitmap->forget(); }
    COnLightKb* light(int mode)
    {
        return add(new COnLightKb(CRect(10, 10, 16, 16), &recorder, 33, bitmap, mode));
    }
    bool shownLit()
    {
        screen.idle();
        return screen.pixel(12, 12) == rgb(kOnA);
    }
};

// Modes 0, 1 and 2 rest at 0, 1 and 0.5 and light up at other values. Modes 4 and 5 light at 1 and
// 0 respectively, while 3 and 7 stay dark at both values tried.
TEST(COnLightKb, LitByModeAgainstItsRestValue)
{
    struct Case
    {
        int mode;
        float value;
        bool lit;
    };
    const Case cases[] = {{0, 0.0f, false}, {0, 0.1f, true},  {1, 1.0f, false}, {1, 0.9f, true},
                          {2, 0.5f, false}, {2, 0.6f, true},  {3, 1.0f, false}, {3, 0.0f, false},
                          {7, 1.0f, false}, {7, 0.3f, false}, {4, 1.0f, true},  {5, 0.0f, true}};
    for (const Case& c : cases)
    {
        LightRig rig;
        COnLightKb* light = rig.light(c.mode);
        light->setValue(c.value);
        EXPECT_EQ(rig.shownLit(), c.lit) << "mode " << c.mode << " value " << c.value;
        EXPECT_EQ(light->isLit(), c.lit);
    }
}

TEST(COnLightKb, AnAutoReturnLightSendsItsRestValueHalfASecondAfterTheLastChange)
{
    LightRig rig;
    COnLightKb* light = rig.light(4);
    light->setNewValueByPara(33, 1.0f);
    EXPECT_TRUE(rig.shownLit());
    rig.wait(300);
    light->setNewValueByPara(33, 1.0f); // a new change restarts the wait
    // By now 750 ms have passed since the first change but 450 since the second, so nothing may be
    // sent yet. The second change carried the same value, so its arrival alone restarts the wait.
    rig.wait(450);
    EXPECT_TRUE(rig.recorder.take().empty());
    EXPECT_TRUE(rig.shownLit());
    rig.wait(60);
    EXPECT_EQ(rig.recorder.take(), (std::vector<std::string>{"set 33 0.0000"}));
    EXPECT_FALSE(rig.shownLit());
    rig.wait(1000); // the timer stopped
    EXPECT_TRUE(rig.recorder.take().empty());

    // A press does nothing and wants no more events.
    CPoint at(12, 12);
    EXPECT_EQ(light->onMouseDown(at, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(rig.recorder.take().empty());

    // Mode 6 returns to 0.5 even when it already rests there.
    COnLightKb* half = rig.light(6);
    half->setValue(0.5f);
    rig.wait(510);
    // The mode 4 light is still in the rig under the same tag; the single entry shows that it
    // stays quiet.
    EXPECT_EQ(rig.recorder.take(), (std::vector<std::string>{"set 33 0.5000"}));
}

} // namespace
