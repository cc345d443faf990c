// The text controls on a frame shown offscreen, over a stand-in plug-in
// whose parameters carry the declarations they read.
#include "editor/CParaDisplay.h"
#include "editor/TextDisplays.h"

#include "ControlRig.h"
#include "TextSynth.h"
#include "platform/gui/CBitmap.h"
#include "support/TestPng.h"
#include "platform/gui/CDrawContext.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace VSTGUI;
using namespace texttest;
using controlrig::Rig;
using testsupport::Rgba;

namespace
{

// Runs each control in a rig that feeds it mouse events, moves a virtual clock and logs what the
// control reports to its listener. A check then compares the text a control would show, the pixels
// after a redraw, or the log of one gesture. Values are normalised to 0..1, and the synth's
// declarations turn them into text. Redraws happen only when the screen idles, and the log has to
// be emptied before a gesture whose entries are compared.
constexpr Rgba kRed{200, 0, 0, 255}, kBlue{0, 0, 200, 255};
constexpr CColor kRedColour{200, 0, 0, 255}, kBlueColour{0, 0, 200, 255};

struct TextRig : Rig
{
    // Declared before the synth, so the host is there when the synth is built on its callback and
    // is destroyed after it.
    testsupport::FakeHost host;
    TextSynth synth;
    // Opening registers the module and maps tags 10 to 17. Without it the displays would find no
    // declaration to format from.
    TextRig() { synth.open(); }

    // Pixels of r that differ from the ground.
    int litPixels(const CRect& r)
    {
        // Pending redraws are carried out first, otherwise the count would describe the previous
        // picture. The right and bottom edges are exclusive, and the mask drops the top byte of
        // each pixel.
        screen.idle();
        int lit = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x)
                lit += (screen.pixel(x, y) & 0xffffff) !=
                       (controlrig::opaque(controlrig::kGround) & 0xffffff);
        return lit;
    }
    // One exactly equal pixel is enough. Blended pixels at the edge of a letter do not match, so
    // the text must have solid strokes.
    bool shows(const CRect& r, const CColor& c)
    {
        screen.idle();
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x)
                if ((screen.pixel(x, y) & 0xffffff) == (controlrig::opaque(c) & 0xffffff))
                    return true;
        return false;
    }
    // The value a left drag from (x, y0) to (x, y1) reports last.
    float drag(CControlKb* control, int x, int y0, int y1, CButtonState extra = 0)
    {
        // Lets virtual time pass, so that successive gestures stay apart.
        wait(600);
        // Empties the log, so that afterwards it holds this drag alone; the plus/minus test
        // searches it for a step.
        recorder.take();
        screen.press(x, y0, kLButton | extra);
        screen.move(x, y1, kLButton | extra);
        screen.release(x, y1, kLButton | extra);
        return control->getValueAt(0);
    }
};

} // namespace

TEST(VarDisplay, FormatsFromTheDeclarationUnlessGivenAText)
{
    TextRig rig;
    // Level runs 0..1000 with one decimal, so 0.5 is 500 and reads "50.0". Gain runs from -60 to
    // 12, so 0.5 is the midpoint -24, while the bottom end reads "-oo" instead of -60.
    struct Case
    {
        int tag;
        float v;
        const char* text;
    } cases[] = {
        {kLevel, 0.5f, "50.0"}, {kLevel, 0.0f, "0.0"}, {kLevel, 1.0f, "100.0"},
        {kGain, 0.0f, "-oo"},   {kGain, 0.5f, "-24"},  {kGain, 1.0f, "12"},
    };
    for (const Case& c : cases)
    {
        // Formatting needs no frame, so this display is never added to one.
        CVarDisplay display(CRect(0, 0, 60, 16), &rig.recorder, c.tag, &rig.synth);
        EXPECT_EQ(display.getMode(), CVarDisplay::kKindVarDisplay);
        EXPECT_EQ(display.shownText(c.v), c.text) << c.tag << " at " << c.v;
    }

    auto* display =
        rig.add(new CVarDisplay(CRect(10, 10, 110, 30), &rig.recorder, kLevel, &rig.synth));
    // A given text replaces the formatted value: 0.5 now yields "Given", not "50.0".
    display->setParaText(kLevel, "  Given  ");
    EXPECT_EQ(display->shownText(0.5f), "Given") << "centred texts lose their blanks";
    display->setHoriAlign(kLeftText);
    EXPECT_EQ(display->shownText(0.5f), "  Given  ");
    // Of the 40 characters exactly kMaxText come back.
    display->setParaText(kLevel, std::string(40, 'x'));
    EXPECT_EQ(display->shownText(0.5f).size(), CVarDisplay::kMaxText);
    display->setParaText(kLevel, "WWW");
    EXPECT_TRUE(rig.shows(CRect(10, 10, 110, 30), CColor{0, 0, 0, 255})) << "black text";

    // Text made of blanks alone is the edge case of trimming: no other character stops it, and the
    // result must be empty.
    std::string blanks = "   ";
    CVarDisplay::trimBlanks(blanks);
    EXPECT_EQ(blanks, "");
}

TEST(VarDisplay, VerticalDragCoversTheRangeIn250Pixels)
{
    TextRig rig;
    auto* display =
        rig.add(new CVarDisplay(CRect(10, 10, 110, 30), &rig.recorder, kLevel, &rig.synth));
    display->setValue(0.5f);
    // From y 20 to -5 is 25 pixels up, and 25 / 250 adds 0.1. The pointer leaves the display on
    // the way, and the drag goes on.
    EXPECT_NEAR(rig.drag(display, 50, 20, -5), 0.6f, 1e-5f);
    display->setValue(0.5f);
    // With Shift the same 25 pixels count a tenth as much: 0.5 + 0.01.
    EXPECT_NEAR(rig.drag(display, 50, 20, -5, kShift), 0.51f, 1e-5f);
    display->setValue(0.9f);
    // 120 pixels would add 0.48 and give 1.38, so the result is held at 1.
    EXPECT_FLOAT_EQ(rig.drag(display, 50, 20, -100), 1.0f);
}

TEST(PlusMinusDisplay, ButtonsStepOncePerPressAndShowThePressedLookFor375Ms)
{
    TextRig rig;
    // Text 10..70, plus 70..90 (rows 10..20), minus 90..110 (rows 20..30).
    // Each button picture: normal (red) above pressed (blue).
    std::vector<Rgba> pixels(20 * 20, kRed);
    // The first 200 pixels, rows 0 to 9, stay red; rows 10 to 19 turn blue.
    std::fill(pixels.begin() + 20 * 10, pixels.end(), kBlue);
    const std::vector<unsigned char> png = testsupport::makePng(20, 20, pixels);
    testsupport::PngResources resources{{{1, &png}}};
    CBitmap* button = new CBitmap(1);
    auto* pm = rig.add(new CPlusMinusDisplay(
        CRect(10, 10, 110, 30), &rig.recorder, kSteps, CRect(10, 10, 70, 30), CRect(70, 10, 90, 20),
        CRect(90, 20, 110, 30), nullptr, CColor{255, 255, 0, 255}, button, button));
    EXPECT_EQ(pm->getMode(), CPlusMinusDisplay::kKindPlusMinus);
    pm->setValue(0.5f);
    rig.screen.idle();

    // Zone 1 is plus and zone 2 is minus. The last two points lie outside the button rectangles
    // but in their columns, so the column alone decides.
    struct Case
    {
        int x, y;
        const char* step;
        int zone;
    } cases[] = {
        {80, 15, "step up", 1},
        {80, 25, "step up", 1}, // the plus column below its rectangle
        {100, 12, "step down", 2},
    };
    for (const Case& c : cases)
    {
        rig.wait(600);
        rig.recorder.take();
        rig.screen.press(c.x, c.y);
        // The small moves while the button is down must add neither a second step nor a drag; the
        // expected log has one step between begin and end.
        rig.screen.move(c.x, c.y - 3);
        rig.screen.move(c.x, c.y + 2);
        rig.screen.release(c.x, c.y + 2);
        const std::vector<std::string> want = {"touched left", "begin 14", c.step, "end 14",
                                               "released"};
        EXPECT_EQ(rig.recorder.take(), want) << c.x << "," << c.y;
        EXPECT_EQ(pm->getPressedZone(), c.zone);
        // The centre of the button's own rectangle, not the point pressed: a press at (100, 12) is
        // above the minus picture, which is looked for at (100, 25).
        const int px = c.zone == 1 ? 80 : 100, py = c.zone == 1 ? 15 : 25;
        EXPECT_TRUE(rig.shows(CRect(px, py, px + 1, py + 1), kBlueColour));
        // 374 ms is just short of the limit of 375, and the 2 ms that follow pass it.
        rig.wait(374);
        EXPECT_EQ(pm->getPressedZone(), c.zone);
        rig.wait(2);
        EXPECT_EQ(pm->getPressedZone(), 0) << "the pressed look ends";
        EXPECT_TRUE(rig.shows(CRect(px, py, px + 1, py + 1), kRedColour));
    }

    // Elsewhere a vertical drag.
    EXPECT_NEAR(rig.drag(pm, 30, 20, 10), 0.54f, 1e-5f);
    EXPECT_TRUE(rig.recorder.log.end() ==
                std::find(rig.recorder.log.begin(), rig.recorder.log.end(), "step up"));

    // A move by (100, 40) has to carry the text, plus and minus rectangles along, since they are
    // kept in frame coordinates.
    pm->moveTo(CRect(110, 50, 210, 70));
    EXPECT_EQ(pm->getPlusRect(), CRect(170, 50, 190, 60));
    EXPECT_EQ(pm->getMinusRect(), CRect(190, 60, 210, 70));
    EXPECT_EQ(pm->getTextRect(), CRect(110, 50, 170, 70));
    EXPECT_EQ(pm->getViewSize(), CRect(110, 50, 210, 70));
    rig.frame->removeView(pm, true);
    // Gives up the test's own reference to the bitmap that served as both button pictures.
    button->forget();
}

TEST(LabelKb, ColourFollowsItsParameterAndAClickableLabelTogglesAndPosts)
{
    TextRig rig;
    const CColor colours[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    auto* label = rig.add(
        new CLabelKb(CRect(10, 10, 110, 30), &rig.recorder, kSwitch, kHue, nullptr, colours, 1));
    // Entry 0 is the switch the label toggles, entry 1 the parameter that picks its colour.
    EXPECT_EQ(label->getSubValueCount(), 2);
    EXPECT_EQ(label->getParaIndex(1), kHue);
    EXPECT_FALSE(label->getMouseEnabled());
    label->setParaText(kSwitch, "WWWW");
    // The colours do not split the range into equal quarters: 0.28 still gives the first one, and
    // 0.3 is already the second.
    struct Case
    {
        float v;
        int colour;
    } cases[] = {{0.0f, 0}, {0.28f, 0}, {0.3f, 1}, {0.6f, 2}, {0.86f, 3}, {1.0f, 3}};
    for (const Case& c : cases)
    {
        label->setNewValueByPara(kHue, c.v);
        // Marks the label for drawing; the idle inside shows() then paints it.
        label->invalid();
        EXPECT_TRUE(rig.shows(CRect(10, 10, 110, 30), colours[c.colour])) << c.v;
    }

    const CColor one[1] = {{255, 255, 0, 255}};
    // With -1 as colour tag there is no second entry, and the single colour holds until setColour
    // replaces it.
    CLabelKb plain(CRect(0, 0, 10, 10), &rig.recorder, kSwitch, -1, nullptr, one, 0);
    EXPECT_EQ(plain.getSubValueCount(), 1);
    EXPECT_EQ(plain.shownColour(), one[0]);
    plain.setColour(CColor{1, 2, 3, 255});
    EXPECT_EQ(plain.shownColour(), (CColor{1, 2, 3, 255}));

    label->setMouseEnabled(true);
    label->setCommand(&rig.synth, 33, 4, 5);
    // A hue other than the switch's value makes it visible if a click toggled the wrong entry.
    label->setNewValueByPara(kHue, 0.6f);
    std::vector<std::string> sets;
    for (const char* want : {"set 15 1.0000", "set 15 0.0000"})
    {
        rig.recorder.take();
        rig.screen.press(50, 20);
        rig.screen.release(50, 20);
        const std::vector<std::string> log = rig.recorder.take();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[1], want) << "entry 0 only";
        label->setValue(label->getValueAt(0)); // the editor's refresh
    }
    using C = TextSynth::Command;
    // Commands wait in the queue until it is flushed. Two clicks leave two equal entries, so these
    // are not merged.
    rig.synth.commandQueues().flushIdleQueue();
    EXPECT_EQ(rig.synth.idle, (std::vector<C>{{33, 4, 5}, {33, 4, 5}}));
}

TEST(ParaDisplay, ShowsTheParameterTextAndDragsRelatively)
{
    TextRig rig;
    auto* display =
        rig.add(new CParaDisplay(CRect(10, 10, 110, 30), &rig.recorder, kLevel, &rig.synth));
    EXPECT_EQ(display->getMode(), CParaDisplay::kKindParaText);
    display->setValue(0.5f);
    std::string expected;
    // The expected text comes from the parameter service, so the display must agree with it
    // whatever the format is.
    rig.synth.parameterService().getParameterDisplayString(kLevel, 0.5f, expected);
    EXPECT_EQ(display->shownText(), expected);
    EXPECT_GT(rig.litPixels(CRect(10, 10, 110, 30)), 0);

    EXPECT_NEAR(rig.drag(display, 50, 20, -5), 0.6f, 1e-5f);
    display->setValue(0.5f);
    EXPECT_NEAR(rig.drag(display, 50, 20, -5, kShift), 0.51f, 1e-5f);
    display->setValue(0.1f);
    // 80 pixels down would take 0.32 from 0.1, so the value stops at 0.
    EXPECT_FLOAT_EQ(rig.drag(display, 50, 20, 100), 0.0f);
}

TEST(ParaSelect, ShowsTheNameOfTheSelectedParameter)
{
    TextRig rig;
    CParaSelect select(CRect(10, 10, 110, 30), &rig.recorder, 20, &rig.synth);
    EXPECT_EQ(select.getMode(), CParaDisplay::kKindParaText);
    EXPECT_TRUE(select.followsParaText);
    // In these cases the tag is one below ten thousand times the value: 0.0013 selects 12, "Dest",
    // and 0.0011 selects 10, "Level". 0.0018 selects 17, whose name "-" marks it as hidden, while
    // value 0 shows a plain "-".
    struct Case
    {
        float v;
        const char* text;
    } cases[] = {{0.0f, "-"}, {0.0013f, "Dest"}, {0.0011f, "Level"}, {0.0018f, "hidden/reserved"}};
    for (const Case& c : cases)
    {
        select.setValue(c.v);
        EXPECT_EQ(select.shownText(), c.text) << c.v;
    }
    EXPECT_EQ(CParaSelect::selectedParameter(0.1229f), 1228);
    CParaSelect bare(CRect(0, 0, 10, 10), &rig.recorder, 20, nullptr);
    // Without a plug-in there is nothing to select from, and a drag yields 0.
    EXPECT_FLOAT_EQ(bare.dragValue(CPoint(0, -50), false), 0.0f);
}
