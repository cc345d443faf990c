// The level-bar editor offscreen on the kit's virtual clock: the visible
// window under zoom and scroll drags, the range tool's handles, ramp, bell
// and freehand edits under the edit patterns, phases with Control, the
// commands it posts to its plug-in, and what it draws.
#include "ControlRig.h"
#include "PressSynth.h"

#include "editor/CSliderN5.h"
#include "platform/gui/CBitmap.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace VSTGUI;
using controlrig::Rig;
using presstest::Command;
using presstest::PressSynth;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

constexpr int kStripId = 75;
constexpr int kColumns = 12;
constexpr int kStripHeight = 220;

// Column j of the strip in one dark colour of its own, so that white scale
// numbers and the pink and red marks stand out.
Rgba columnColour(int j)
{
    return Rgba{uint8_t(8 * j), uint8_t(100 - 6 * j), uint8_t(40 + 4 * j), 255};
}

std::vector<unsigned char> stripPng()
{
    const int w = kColumns * 32;
    std::vector<Rgba> pixels(size_t(w * kStripHeight));
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = columnColour(x / 32);
    return makePng(w, kStripHeight, pixels);
}

uint32_t rgb(Rgba c)
{
    return controlrig::opaque(CColor{c.r, c.g, c.b, 255});
}

bool bright(uint32_t p)
{
    return ((p >> 16) & 0xff) > 150 && ((p >> 8) & 0xff) > 150 && (p & 0xff) > 150;
}

constexpr int kL = 20, kT = 120, kR = 320, kB = 320; // the bar area, 200 high
constexpr int kTag = 1359;

struct SliderRig : Rig
{
    PressSynth synth;
    std::vector<unsigned char> png = stripPng();
    PngResources resources{{{kStripId, &png}}};
    CBitmap* strip = new CBitmap(kStripId);
    CSliderN5* slider = nullptr;

    // harmonic: 256 steps over entries 1..256 of 257, with phases; else the
    // filter curve's 121 steps from entry 60 of 241. The area is 300 wide:
    // one pixel per harmonic step, two per curve step at zoom 1.
    explicit SliderRig(bool harmonic = true, bool withStrip = true)
    {
        slider = add(new CSliderN5(CRect(kL - 2, kT - 20, kR + 20, kB + 10), CRect(kL, kT, kR, kB),
                                   &recorder, harmonic ? 1359 : 1360, harmonic ? 0 : -1,
                                   harmonic ? 256 : 121, &synth, withStrip ? strip : nullptr,
                                   harmonic ? 1 : 60, harmonic ? 257 : 241, 0));
        synth.drainIdle();
    }
    ~SliderRig() { strip->forget(); }

    int w() const { return slider->getStepWidth(); }
    // A point whose freehand step is i, and one whose handle step is i.
    int drawX(int i) const { return kL + (i - slider->getFirst()) * w(); }
    int handleX(int i) const { return kL + (i - slider->getFirst()) * w() + (w() + 1) / 2; }
    static int yOf(float level) { return kB - int(std::lround(level * float(kB - kT))); }
    float level(int i) const { return slider->getLevels().getViewLevelNorm(i); }
    std::vector<float> levels() const
    {
        std::vector<float> out;
        for (int i = 0; i < slider->getStepCount(); ++i)
            out.push_back(level(i));
        return out;
    }
    // The editor's refresh: the parameter takes the control's text back.
    void refresh() { slider->setParaText(slider->getTag(), slider->getText()); }
    void drag(std::vector<CPoint> points, CButtonState buttons = kLButton)
    {
        screen.press(int(points[0].x), int(points[0].y), buttons);
        for (size_t k = 1; k < points.size(); ++k)
            screen.move(int(points[k].x), int(points[k].y), buttons);
        screen.release(int(points.back().x), int(points.back().y), buttons);
    }
    CPoint zoneCentre(int zone)
    {
        const CRect z = slider->getZone(zone);
        return CPoint((z.left + z.right) / 2, (z.top + z.bottom) / 2);
    }
    std::vector<Command> commands() { return synth.drainIdle(); }
};

Command range(bool harmonic, int a, int b)
{
    return {143, harmonic ? 0 : -1, a * 1024 + b};
}

TEST(CSliderN5, ZoomPicksTheVisibleWindowClampedToOneToEight)
{
    SliderRig rig;
    struct Case
    {
        float zoom, position;
        int first, last, width;
    };
    const Case cases[] = {
        {1.0f, 0.7f, 0, 255, 1},   {8.0f, 0.0f, 0, 31, 8},   {8.0f, 1.0f, 224, 255, 8},
        {8.0f, 0.5f, 112, 143, 8}, {0.5f, 1.0f, 0, 255, 1},  {0.0f, 0.5f, 0, 255, 1},
        {-3.0f, 0.5f, 0, 255, 1},  {NAN, 0.5f, 0, 255, 1},   {20.0f, 1.0f, 224, 255, 8},
        {2.0f, 3.0f, 128, 255, 2}, {2.0f, -1.0f, 0, 127, 2},
    };
    for (const Case& c : cases)
    {
        rig.slider->setZoom(c.zoom, c.position);
        EXPECT_EQ(rig.slider->getFirst(), c.first) << c.zoom << " at " << c.position;
        EXPECT_EQ(rig.slider->getLast(), c.last) << c.zoom << " at " << c.position;
        EXPECT_EQ(rig.slider->getStepWidth(), c.width) << c.zoom;
        EXPECT_EQ(rig.slider->getGridRight(), kL + (c.last - c.first + 1) * c.width - 1) << c.zoom;
    }
    // The curve flavour at its largest zoom still ends at its last step.
    SliderRig curve(false);
    curve.slider->setZoom(4.0f, 1.0f);
    EXPECT_EQ(curve.slider->getLast(), 120);
    EXPECT_EQ(curve.slider->getFirst(), 91);
}

TEST(CSliderN5, ScrollDragMovesTheWindowOnlyWhenZoomedIn)
{
    SliderRig rig;
    // Zoom 1: the whole array is visible, nothing moves, no 142.
    rig.drag({{200, 200}, {150, 200}, {60, 200}}, kRButton);
    EXPECT_EQ(rig.slider->getFirst(), 0);
    for (const Command& c : rig.commands())
        EXPECT_NE(c.type, 142);

    // Zoom 2 (two pixels a step, 128 visible): dragging left shows later
    // steps and posts the new position as a percentage of the travel.
    rig.slider->setZoom(2.0f, 0.0f);
    rig.commands();
    const std::vector<float> before = rig.levels();
    rig.drag({{200, 200}, {140, 200}}, kRButton);
    EXPECT_EQ(rig.slider->getFirst(), 30);
    EXPECT_EQ(rig.slider->getLast(), 157);
    std::vector<Command> posted = rig.commands();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), (Command{142, 30 * 100 / 128, -1}));
    EXPECT_EQ(rig.levels(), before); // a scroll drag edits nothing

    // Past the end it stops at the last window.
    rig.drag({{270, 200}, {20, 200}}, kRButton);
    EXPECT_EQ(rig.slider->getFirst(), 128);
    EXPECT_EQ(rig.commands().front(), (Command{142, 100, -1}));
}

TEST(CSliderN5, APressRightOfTheGridOutsideTheHandlesDoesNothing)
{
    SliderRig rig;
    rig.slider->setZoom(3.0f, 0.0f); // 85 steps of 3 pixels end at x 274
    ASSERT_EQ(rig.slider->getGridRight(), 274);
    rig.recorder.take();
    const std::vector<float> before = rig.levels();
    rig.drag({{290, 200}, {100, 150}});
    EXPECT_TRUE(rig.recorder.take().empty());
    EXPECT_EQ(rig.levels(), before);
    EXPECT_TRUE(rig.slider->getText().empty());
}

TEST(CSliderN5, FullRangePostsEntriesNotSteps)
{
    SliderRig harmonic;
    harmonic.slider->setFullRange(true);
    EXPECT_TRUE(harmonic.slider->isRangeOn());
    EXPECT_EQ(harmonic.commands(), (std::vector<Command>{range(true, 1, 256)}));
    EXPECT_EQ(1280, 1 * 1024 + 256);

    SliderRig curve(false);
    curve.slider->setFullRange(true);
    EXPECT_EQ(curve.commands(), (std::vector<Command>{range(false, 60, 180)}));
    EXPECT_EQ(61620, 60 * 1024 + 180);

    curve.slider->setFullRange(false);
    EXPECT_FALSE(curve.slider->isRangeOn());
}

TEST(CSliderN5, HandleDragsKeepThreeStepsAndSwapWhenCrossed)
{
    SliderRig rig;
    rig.slider->setFullRange(true);
    rig.commands();
    // First handle to 100, last handle to 120; the release posts the range.
    rig.drag({rig.zoneCentre(0), {rig.handleX(100), 220}});
    rig.drag({rig.zoneCentre(4), {rig.handleX(120), 220}});
    EXPECT_EQ(rig.slider->getRangeFirst(), 100);
    EXPECT_EQ(rig.slider->getRangeLast(), 120);
    EXPECT_EQ(rig.commands(), (std::vector<Command>{range(true, 101, 256), range(true, 101, 121)}));

    // The first handle onto the last stops two steps before it; two past it
    // the handles swap and the drag goes on with the last one.
    const CPoint grab = rig.zoneCentre(0);
    rig.screen.press(int(grab.x), int(grab.y));
    rig.screen.move(rig.handleX(120), 220);
    EXPECT_EQ(rig.slider->getRangeFirst(), 118);
    EXPECT_EQ(rig.slider->getRangeLast(), 120);
    rig.screen.move(rig.handleX(122), 220);
    EXPECT_EQ(rig.slider->getRangeFirst(), 121);
    EXPECT_EQ(rig.slider->getRangeLast(), 122);
    rig.screen.move(rig.handleX(130), 220);
    EXPECT_EQ(rig.slider->getRangeFirst(), 121);
    EXPECT_EQ(rig.slider->getRangeLast(), 130);
    EXPECT_TRUE(rig.commands().empty()); // nothing until the release
    rig.screen.release(rig.handleX(130), 220);
    EXPECT_EQ(rig.commands(), (std::vector<Command>{range(true, 122, 131)}));

    // The last handle pushes the first ahead of it, two steps away.
    const CPoint last = rig.zoneCentre(4);
    rig.screen.press(int(last.x), int(last.y));
    for (int p = 129; p >= 115; --p)
        rig.screen.move(rig.handleX(p), 220);
    EXPECT_EQ(rig.slider->getRangeFirst(), 113);
    EXPECT_EQ(rig.slider->getRangeLast(), 115);
    rig.screen.release(rig.handleX(115), 220);

    // Alt mirrors the other handle; the right button moves both.
    rig.slider->setFullRange(true);
    rig.drag({rig.zoneCentre(0), {rig.handleX(100), 220}});
    rig.drag({rig.zoneCentre(4), {rig.handleX(140), 220}});
    rig.drag({rig.zoneCentre(0), {rig.handleX(105), 220}}, kLButton | kAlt);
    EXPECT_EQ(rig.slider->getRangeFirst(), 105);
    EXPECT_EQ(rig.slider->getRangeLast(), 135);
    rig.drag({rig.zoneCentre(0), {rig.handleX(115), 220}}, kRButton);
    EXPECT_EQ(rig.slider->getRangeFirst(), 115);
    EXPECT_EQ(rig.slider->getRangeLast(), 145);
    // Handle drags edit no levels.
    EXPECT_TRUE(rig.slider->getText().empty());
}

TEST(CSliderN5, ZoomingPastTheRangeSwitchesTheToolOff)
{
    SliderRig rig;
    rig.slider->setFullRange(true);
    rig.drag({rig.zoneCentre(0), {rig.handleX(200), 220}});
    rig.slider->setZoom(2.0f, 1.0f); // 128..255 still holds 200..255
    EXPECT_TRUE(rig.slider->isRangeOn());
    rig.commands();
    rig.slider->setZoom(8.0f, 0.0f); // 0..31
    EXPECT_FALSE(rig.slider->isRangeOn());
    const std::vector<Command> posted = rig.commands();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (Command{144, -1, -1}));
    EXPECT_EQ(posted[1].type, 143);

    // With the tool off the handles are gone: a press at the first handle
    // draws instead.
    rig.slider->setZoom(1.0f, 0.0f);
    rig.drag({{rig.drawX(200), rig.yOf(0.5f)}});
    EXPECT_NEAR(rig.level(200), 0.5f, 0.01f);
}

TEST(CSliderN5, FreehandFillsSkippedStepsOnAStraightLine)
{
    SliderRig rig;
    rig.slider->setZoom(4.0f, 0.0f);
    rig.drag({{rig.drawX(10), rig.yOf(0.25f)}, {rig.drawX(20), rig.yOf(0.75f)}});
    for (int i = 10; i <= 20; ++i)
        EXPECT_NEAR(rig.level(i), 0.25f + 0.05f * float(i - 10), 0.006f) << i;
    EXPECT_EQ(rig.level(9), 0.0f);
    EXPECT_EQ(rig.level(21), 0.0f);
    // Backwards over drawn steps too.
    rig.drag({{rig.drawX(30), rig.yOf(1.0f)}, {rig.drawX(26), rig.yOf(0.0f)}});
    for (int i = 26; i <= 30; ++i)
        EXPECT_NEAR(rig.level(i), 0.25f * float(i - 26), 0.006f) << i;

    // The control's text is the array's bytes, and the listener hears of it.
    EXPECT_EQ(rig.slider->getText(), rig.slider->getLevels().toString());
    EXPECT_EQ(rig.slider->getText().size(), size_t(257 * 3));
    bool reported = false;
    for (const std::string& line : rig.recorder.take())
        reported = reported || line == "value";
    EXPECT_TRUE(reported);
}

TEST(CSliderN5, EditPatternsLimitTheStepsWritten)
{
    struct Case
    {
        int mode;
        std::vector<int> written; // among steps 0..9
    };
    const Case cases[] = {
        {EditPattern_c::kAll, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {EditPattern_c::kOdd, {0, 2, 4, 6, 8}},
        {EditPattern_c::kEven, {0, 1, 3, 5, 7, 9}},
        {EditPattern_c::kSingle, {3}},
    };
    for (const Case& c : cases)
    {
        SliderRig rig;
        rig.slider->setZoom(8.0f, 0.0f);
        rig.slider->pattern.setMode(c.mode);
        // A drag from step 3 over the steps, skipping some, back to 0.
        std::vector<CPoint> points;
        for (int i : {3, 4, 5, 7, 9, 8, 6, 2, 0})
            points.emplace_back(rig.drawX(i), rig.yOf(0.6f));
        rig.drag(points);
        std::vector<int> written;
        for (int i = 0; i < 32; ++i)
            if (rig.level(i) > 0.0f) written.push_back(i);
        EXPECT_EQ(written, c.written) << "mode " << c.mode;
    }
    // In "single" mode the first step touched takes the last height.
    SliderRig rig;
    rig.slider->setZoom(8.0f, 0.0f);
    rig.slider->pattern.setMode(EditPattern_c::kSingle);
    rig.screen.press(rig.drawX(5), rig.yOf(0.2f));
    rig.screen.move(rig.drawX(9), rig.yOf(0.9f));
    EXPECT_EQ(rig.slider->stepAt(CPoint(rig.drawX(12), 200)), 5); // pinned while held
    rig.screen.release(rig.drawX(9), rig.yOf(0.9f));
    EXPECT_NEAR(rig.level(5), 0.9f, 0.006f);
    EXPECT_EQ(rig.level(9), 0.0f);
    EXPECT_EQ(rig.slider->stepAt(CPoint(rig.drawX(12), 200)), 12);
}

TEST(CSliderN5, RampsLeanFromTheirHandleAndBellsFollowTheCurve)
{
    SliderRig rig;
    rig.slider->setZoom(4.0f, 0.0f); // steps 0..63, 4 pixels each
    rig.slider->setFullRange(true);
    // Zone 3 ramps up toward the last step; 0.5 above the area's top.
    const CPoint ramp = rig.zoneCentre(3);
    rig.drag({ramp, {ramp.x, kT - 100}});
    EXPECT_NEAR(rig.level(63), 0.5f, 0.006f);
    EXPECT_NEAR(rig.level(31), 0.25f, 0.006f);
    EXPECT_NEAR(rig.level(0), 0.5f / 64.0f, 0.006f);
    // Zone 1 dragged down, strongest at the first step: each move starts
    // from the levels at the press, and levels stop at 0.
    const CPoint down = rig.zoneCentre(1);
    rig.drag({down, {down.x, kT + 50}, {down.x, kT + 100}});
    EXPECT_NEAR(rig.level(0), 0.0f, 0.001f);
    EXPECT_NEAR(rig.level(32), 0.5f * 33.0f / 64.0f - 0.25f, 0.006f);
    EXPECT_NEAR(rig.level(63), 0.5f - 0.5f / 64.0f, 0.006f);

    // Bell: a raised cosine around the mouse, narrower for a curve below 1.
    auto bellWidth = [](float curve)
    {
        SliderRig bell;
        bell.slider->setZoom(4.0f, 0.0f);
        bell.slider->setFullRange(true);
        bell.slider->setCurve(curve);
        const CPoint top = bell.zoneCentre(2);
        bell.drag({top, {top.x, kT - 120}}); // 0.6 above
        EXPECT_NEAR(bell.level(31), 0.6f, 0.02f);
        EXPECT_LT(bell.level(0), 0.05f);
        EXPECT_LT(bell.level(63), 0.05f);
        EXPECT_NEAR(bell.level(20), bell.level(43), 0.02f);
        int wide = 0;
        for (int i = 0; i < 64; ++i)
            wide += bell.level(i) > 0.3f;
        return wide;
    };
    const int plain = bellWidth(1.0f);
    EXPECT_NEAR(plain, 32, 2); // half the range above half height
    EXPECT_LT(bellWidth(0.5f), plain - 4);
    EXPECT_GT(bellWidth(1.6f), plain + 4);
}

TEST(CSliderN5, ControlEditsPhasesModuloOneOnlyWithPhases)
{
    SliderRig rig;
    rig.slider->setZoom(4.0f, 0.0f);
    // Freehand with Control sets phases and leaves levels.
    std::vector<CPoint> points;
    for (int i = 0; i < 64; ++i)
        points.emplace_back(rig.drawX(i), rig.yOf(0.9f));
    rig.drag(points, kLButton | kControl);
    EXPECT_NEAR(rig.slider->getLevels().getViewValue(10), 0.9f, 0.005f);
    EXPECT_EQ(rig.level(10), 0.0f);
    // A ramp of +0.5 from the first step wraps past 1.
    rig.slider->setFullRange(true);
    const CPoint ramp = rig.zoneCentre(1);
    rig.drag({ramp, {ramp.x, kT - 100}}, kLButton | kControl);
    EXPECT_NEAR(rig.slider->getLevels().getViewValue(0), 0.4f, 0.01f);
    EXPECT_NEAR(rig.slider->getLevels().getViewValue(63), 0.9f + 0.5f / 64.0f, 0.01f);
    EXPECT_EQ(rig.level(0), 0.0f);
    // And below 0 it wraps the other way.
    rig.drag({ramp, {ramp.x, kB}}, kLButton | kControl); // -1
    EXPECT_NEAR(rig.slider->getLevels().getViewValue(32),
                std::fmod(0.9f + 0.25f - 0.5f + 32.0f, 1.0f), 0.01f);

    // The curve flavour has no phases: Control makes ramps and bells change
    // nothing, and freehand drawing writes levels.
    SliderRig curve(false);
    curve.slider->setFullRange(true);
    const std::vector<float> before = curve.levels();
    for (int zone : {1, 2, 3})
    {
        const CPoint at = curve.zoneCentre(zone);
        curve.drag({at, {at.x, kT - 100}}, kLButton | kControl);
    }
    EXPECT_EQ(curve.levels(), before);
    curve.slider->setFullRange(false);
    curve.drag({{curve.drawX(40), curve.yOf(0.7f)}}, kLButton | kControl);
    EXPECT_NEAR(curve.level(40), 0.7f, 0.006f);
}

TEST(CSliderN5, TicksEveryHundredMilliseconds)
{
    SliderRig rig;
    for (int k = 0; k < 4; ++k)
    {
        rig.wait(99);
        EXPECT_TRUE(rig.commands().empty()) << k;
        rig.wait(1);
        EXPECT_EQ(rig.commands(), (std::vector<Command>{{140, -1, -1}})) << k;
    }
    // Unconfigured (no strip): no timer, no drawing, presses ignored.
    SliderRig bare(true, false);
    EXPECT_FALSE(bare.slider->isConfigured());
    bare.wait(250);
    EXPECT_TRUE(bare.commands().empty());
    bare.drag({{bare.drawX(10), bare.yOf(0.5f)}});
    EXPECT_TRUE(bare.recorder.take().empty());
}

TEST(CSliderN5, TakesOnlyATextOfTheArraysByteLength)
{
    SliderRig rig;
    LevelArray_c source(257, true);
    source.clear();
    source.setViewStart(1);
    source.setViewLevelNorm(7, 0.5f);
    const std::string bytes = source.toString();
    rig.slider->setParaText(999, bytes); // the control's own tag counts, not the index given
    EXPECT_NEAR(rig.level(7), 0.5f, 0.001f);
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), bytes + "x", std::string()})
    {
        rig.slider->setParaText(kTag, bad);
        EXPECT_NEAR(rig.level(7), 0.5f, 0.001f) << bad.size();
    }
}

TEST(CSliderN5, DrawsBandsBarsPhasesRangeAndNumbers)
{
    SliderRig rig;
    rig.slider->setZoom(8.0f, 0.0f); // steps 0..31, 8 pixels each
    LevelArray_c source(257, true);
    source.clear();
    source.setViewStart(1);
    for (int i = 0; i < 32; ++i)
    {
        source.setViewLevelNorm(i, 0.5f);
        source.setViewValue(i, 0.25f);
    }
    rig.slider->setParaText(kTag, source.toString());
    rig.slider->setFullRange(true);
    rig.drag({rig.zoneCentre(0), {rig.handleX(4), 220}});
    rig.screen.idle();
    const int barTop = kB - 100;
    // Octave bands of the harmonic series: step 0 band 0, 1 band 1, 2-3 band
    // 0, 4-7 band 1, 8-15 band 0. Outside the range the columns 0 and 1.
    struct Case
    {
        int step, upper, lower;
    };
    const Case cases[] = {{0, 0, 6}, {1, 1, 7}, {4, 3, 9}, {5, 3, 9}, {8, 2, 8}, {17, 3, 9}};
    for (const Case& c : cases)
    {
        const int x = rig.drawX(c.step) + 2;
        EXPECT_EQ(rig.screen.pixel(x, kT + 30), rgb(columnColour(c.upper))) << c.step;
        EXPECT_EQ(rig.screen.pixel(x, kB - 30), rgb(columnColour(c.lower))) << c.step;
    }
    EXPECT_EQ(rig.screen.pixel(rig.drawX(6) + 2, barTop + 5), rgb(columnColour(9)));
    EXPECT_EQ(rig.screen.pixel(rig.drawX(6) + 2, barTop - 5), rgb(columnColour(3)));
    // The phase mark at a quarter of the height, in pink.
    bool pink = false;
    for (int y = kB - 52; y <= kB - 48; ++y)
        pink = pink || rig.screen.pixel(rig.drawX(10) + 3, y) == 0xffff67a6u;
    EXPECT_TRUE(pink);
    // The range's outline in red at its left edge.
    bool red = false;
    for (int x = rig.drawX(4) - 1; x <= rig.drawX(4) + 1; ++x)
        red = red || rig.screen.pixel(x, kT + 60) == 0xffff0000u;
    EXPECT_TRUE(red);
    // The numbers: 1 at the left, 32 at the right, 8 on step 7, none over
    // step 11.
    auto inkBetween = [&](int x0, int x1)
    {
        for (int x = x0; x <= x1; ++x)
            for (int y = kT - 18; y < kT; ++y)
                if (bright(rig.screen.pixel(x, y))) return true;
        return false;
    };
    EXPECT_TRUE(inkBetween(kL, kL + 10));
    EXPECT_TRUE(inkBetween(rig.slider->getGridRight() - 16, rig.slider->getGridRight()));
    EXPECT_TRUE(inkBetween(rig.drawX(7), rig.drawX(7) + 7));
    EXPECT_FALSE(inkBetween(rig.drawX(11), rig.drawX(12)));
}

} // namespace
