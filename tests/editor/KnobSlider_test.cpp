// The film-strip knob and the handle slider: which picture or where the
// handle is drawn in the frame's image, and how far a drag moves the value.
#include "ControlRig.h"

#include "editor/CMIKnob.h"
#include "editor/CSliderKb.h"
#include "platform/gui/CBitmap.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using controlrig::opaque;
using controlrig::Rig;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

// Draws controls offscreen and reads the result back as pixels, while simulated mouse moves test
// the drag arithmetic. The strips are generated so that a pixel's colour tells its picture and its
// place in it, which lets shownPicture turn the screen back into a picture number. A test builds
// its resources before the bitmaps that name them, adds controls to a Rig, sets a value, and lets
// idle draw before it looks at the screen. The drag tests read the value directly and need no
// picture.
constexpr int kSide = 6; // each picture is kSide x kSide
// One picture for each hundredth from 0 to 1, both ends included, so value 0.5 belongs to picture
// 50.
constexpr int kPictures = 101;

// Every pixel of every picture differs from those of the other pictures.
Rgba pictureColour(int picture, int x, int y)
{
    // Red carries the picture number, green the column and blue the row, so a picture drawn a
    // pixel off matches none. The largest values are 200, 190 and 195, which fit a byte.
    return Rgba{uint8_t(picture * 2), uint8_t(40 + x * 30), uint8_t(20 + y * 35), 255};
}

// Lays the pictures out in a row (606 x 6) or in a column (6 x 606). The division by kSide finds
// the picture and the remainder the pixel inside it.
std::vector<unsigned char> strip(bool sideBySide)
{
    const int w = sideBySide ? kSide * kPictures : kSide;
    const int h = sideBySide ? kSide : kSide * kPictures;
    std::vector<Rgba> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = sideBySide ? pictureColour(x / kSide, x % kSide, y)
                                                   : pictureColour(y / kSide, x, y % kSide);
    return makePng(w, h, pixels);
}

// The resources point at the vectors in this same object, so they are declared last and the object
// must outlive their use. A copy would still point into the original.
struct Strips
{
    std::vector<unsigned char> stacked = strip(false);
    std::vector<unsigned char> sideBySide = strip(true);
    std::vector<unsigned char> handle =
        makePng(10, 10, std::vector<Rgba>(100, Rgba{250, 200, 10, 255}));
    PngResources resources{{{1, &stacked}, {2, &sideBySide}, {3, &handle}}};
};

// The picture shown in the knob's rectangle at (left, top), or -1.
int shownPicture(Rig& rig, int left, int top)
{
    // Tries each picture in turn and leaves it at the first wrong pixel. A blank, shifted or
    // partly drawn knob matches none and gives -1.
    for (int picture = 0; picture < kPictures; ++picture)
    {
        bool same = true;
        for (int y = 0; y < kSide && same; ++y)
            for (int x = 0; x < kSide && same; ++x)
            {
                const Rgba c = pictureColour(picture, x, y);
                same = rig.screen.pixel(left + x, top + y) == opaque(CColor{c.r, c.g, c.b, 255});
            }
        if (same) return picture;
    }
    return -1;
}

TEST(CMIKnob, ShowsThePictureOfItsValueFromEitherStrip)
{
    Strips strips;
    const struct
    {
        float value;
        // 0.005 lies half way between two pictures and still shows picture 0; 0.01 is the first
        // listed value to show picture 1.
        int picture;
    } cases[] = {{0.0f, 0}, {0.005f, 0}, {0.01f, 1}, {0.5f, 50}, {1.0f, 100}};
    for (int orientation : {0, 1})
    {
        // Resource 2 is the side-by-side strip and goes with orientation 1; resource 1 is the
        // stacked one.
        auto* bitmap = new CBitmap(orientation == 1 ? 2 : 1);
        Rig rig;
        auto* knob = rig.add(new CMIKnob(CRect(20, 30, 20 + kSide, 30 + kSide), &rig.recorder, 9,
                                         bitmap, kPictures, false, orientation));
        EXPECT_EQ(knob->getMode(), 2);
        for (const auto& c : cases)
        {
            knob->setValue(c.value);
            rig.screen.idle();
            EXPECT_EQ(shownPicture(rig, 20, 30), c.picture)
                << "orientation " << orientation << " value " << c.value;
            // Drawing has to clear the dirty mark; the test without a bitmap below expects the
            // opposite.
            EXPECT_FALSE(knob->isDirty());
        }
        // The pixels just left of and just below the knob must keep the ground colour, so no
        // neighbouring picture spills out of the strip.
        EXPECT_EQ(rig.screen.pixel(19, 30), opaque(controlrig::kGround));
        EXPECT_EQ(rig.screen.pixel(20, 30 + kSide), opaque(controlrig::kGround));
        bitmap->forget();
    }
}

TEST(CMIKnob, WithoutABitmapDrawsNothingAndStaysDirty)
{
    Rig rig;
    auto* knob =
        rig.add(new CMIKnob(CRect(20, 30, 40, 50), &rig.recorder, 9, nullptr, 10, false, 0));
    knob->setValue(0.7f);
    rig.screen.idle();
    EXPECT_TRUE(knob->isDirty());
    EXPECT_EQ(rig.screen.pixel(25, 35), opaque(controlrig::kGround));
}

// One drag and the change it should cause. Going by the cases, the full range takes twice the drag
// range in pixels, and ten times that with Shift: range 60 needs 120 pixels, so 24 pixels move
// 0.2. The default behaves as 120, where 24 of 240 pixels give 0.1.
struct DragCase
{
    float range; // 0: left at its default
    bool shift;
    int travel; // pixels upwards
    float moved;
};

TEST(CMIKnob, TwiceTheDragRangeOfTravelCoversTheRange)
{
    const DragCase cases[] = {
        {0, false, 24, 0.1f},  {0, false, -240, -1.0f}, {0, true, 240, 0.1f},
        {0, true, 2400, 1.0f}, {60, false, 24, 0.2f},   {60, true, 120, 0.1f},
    };
    for (const DragCase& c : cases)
    {
        Rig rig;
        auto* knob =
            rig.add(new CMIKnob(CRect(20, 230, 40, 250), &rig.recorder, 9, nullptr, 10, false, 0));
        if (c.range > 0) knob->setDragRange(c.range);
        // Downward drags start at 1 and upward ones at 0, so the end stops don't cut the movement
        // short.
        const float start = c.moved < 0 ? 1.0f : 0.0f;
        knob->setValue(start);
        const CButtonState buttons = kLButton | (c.shift ? kShift : 0);
        rig.screen.press(30, 240, buttons);
        // In steps, as a mouse sends them.
        for (int step = 1; step <= 8; ++step)
            rig.screen.move(30, 240 - c.travel * step / 8, buttons);
        EXPECT_NEAR(knob->getValueAt(0), start + c.moved, 1e-4)
            << c.range << " " << c.shift << " " << c.travel;
        rig.screen.release(30, 240 - c.travel, buttons);
    }
}

TEST(CMIKnob, StopsAtTheEndsOrWrapsRoundThem)
{
    for (bool wrap : {false, true})
    {
        Rig rig;
        auto* knob =
            rig.add(new CMIKnob(CRect(20, 230, 40, 250), &rig.recorder, 9, nullptr, 10, wrap, 0));
        knob->setValue(0.9f);
        rig.screen.press(30, 240);
        // 24 pixels are 0.1 at the default range, so this move brings 0.9 to the upper end and the
        // next one goes past it.
        rig.screen.move(30, 216); // +0.1
        rig.screen.move(30, 192); // +0.1 more
        // Takes out the reports made so far, so the last check depends on the changes that follow.
        rig.recorder.take();
        if (!wrap)
        {
            EXPECT_EQ(knob->getValueAt(0), 1.0f);
            rig.screen.move(30, 198); // back down: away from 1 at once
            // The overshoot is not stored: 6 pixels down take 0.025 off 1.0 at once, without first
            // undoing the extra 0.1.
            EXPECT_NEAR(knob->getValueAt(0), 0.975f, 1e-5);
        }
        else
        {
            // 0.9 + 0.2 = 1.1 wraps to 0.1. The 18 pixels down that follow take off 0.075 and
            // leave 0.025; 12 more take off 0.05, and -0.025 wraps to 0.975.
            EXPECT_NEAR(knob->getValueAt(0), 0.1f, 1e-5);
            rig.screen.move(30, 210); // down again: back past 0 to the top
            EXPECT_NEAR(knob->getValueAt(0), 0.025f, 1e-5);
            rig.screen.move(30, 222);
            EXPECT_NEAR(knob->getValueAt(0), 0.975f, 1e-5);
        }
        EXPECT_FALSE(rig.recorder.take().empty()) << "each change is reported";
    }
}

TEST(CSliderKb, MovesItsHandleAlongTheLongSide)
{
    Strips strips;
    auto* handle = new CBitmap(3);
    Rig rig;
    // The handle is 10 pixels long on a side of 100, which leaves 90 pixels of travel. The first
    // slider is wide and the second tall, and the direction follows from that shape alone.
    auto* across = rig.add(new CSliderKb(CRect(10, 10, 110, 20), &rig.recorder, 4, handle));
    auto* upright = rig.add(new CSliderKb(CRect(200, 10, 210, 110), &rig.recorder, 5, handle));
    EXPECT_EQ(across->getMode(), 4);
    const uint32_t lit = opaque(CColor{250, 200, 10, 255});
    const uint32_t ground = opaque(controlrig::kGround);

    across->setValue(0.5f);   // left 10 + trunc(0.5 x 90) = 55
    upright->setValue(0.25f); // top 110 - trunc(0.25 x 90) - 10 = 78
    rig.screen.idle();
    // Checks the pixels on either side of both handle ends, so an error of one pixel in position
    // or length shows.
    EXPECT_EQ(rig.screen.pixel(54, 15), ground);
    EXPECT_EQ(rig.screen.pixel(55, 15), lit);
    EXPECT_EQ(rig.screen.pixel(64, 15), lit);
    EXPECT_EQ(rig.screen.pixel(65, 15), ground);
    EXPECT_EQ(rig.screen.pixel(205, 77), ground);
    EXPECT_EQ(rig.screen.pixel(205, 78), lit);
    EXPECT_EQ(rig.screen.pixel(205, 87), lit);
    EXPECT_EQ(rig.screen.pixel(205, 88), ground);

    // 0.006 per pixel, a tenth of that with Shift.
    rig.screen.press(60, 15);
    rig.screen.move(70, 15);
    // Moves 10 pixels in y alone, which must leave the value of the wide slider as it was.
    rig.screen.move(70, 5); // across the long side only
    EXPECT_NEAR(across->getValueAt(0), 0.56f, 1e-5);
    // Shift counts from this move on and keeps what was gained: 10 pixels x 0.0006 add 0.006 to
    // 0.56.
    rig.screen.move(80, 15, kLButton | kShift);
    EXPECT_NEAR(across->getValueAt(0), 0.566f, 1e-5);
    rig.screen.release(80, 15);
    rig.screen.press(205, 80);
    rig.screen.move(205, 70);
    // Up raises the value of the tall slider: 10 pixels x 0.006 added to 0.25 give 0.31.
    EXPECT_NEAR(upright->getValueAt(0), 0.31f, 1e-5);
    rig.screen.release(205, 70);
    handle->forget();

    // Without a handle picture the mode is 0 instead of 4. This slider is never added to the rig,
    // so the test releases it itself.
    auto* bare = new CSliderKb(CRect(0, 0, 50, 10), &rig.recorder, 6, nullptr);
    EXPECT_EQ(bare->getMode(), 0);
    bare->forget();
}

} // namespace
