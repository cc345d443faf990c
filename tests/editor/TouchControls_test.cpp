// The touch controls and the trigger pad on the virtual kit clock: when their
// commands reach the plug-in's queues, what they show, and the pad's notes.
#include "ControlRig.h"
#include "PressSynth.h"

#include "editor/TouchControls.h"
#include "platform/gui/CBitmap.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using controlrig::opaque;
using controlrig::Rig;
using controlrig::virtualNow;
using presstest::Command;
using presstest::Played;
using presstest::PressSynth;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

// Presses controls at fixed points, advances the virtual clock by hand and drains the synth's
// queues to see which commands and notes arrived. What a control shows is read from one pixel,
// since each picture in the strip has a colour of its own and the colour gives its index. Commands
// of the touch areas are queued during a redraw, so a test must let the screen idle before it
// drains them. The pad's notes are read without such a redraw.
const Rgba kPictures[] = {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}};

uint32_t pictureColour(int p)
{
    const Rgba c = kPictures[p];
    return opaque(CColor{c.r, c.g, c.b, 255});
}

// The order of the members matters. The strip and its resource entry come before the bitmap that
// is made by number, and the rig comes last, so its frame and controls are torn down while synth
// and host still exist.
struct Touch
{
    testsupport::FakeHost host;
    PressSynth synth;
    std::vector<unsigned char> strip = []
    {
        std::vector<Rgba> pixels;
        // Each picture is 10 by 10 pixels, so 100 equal pixels make one and the three lie below
        // each other in a 10 by 30 strip.
        for (const Rgba& c : kPictures)
            pixels.insert(pixels.end(), size_t(10 * 10), c);
        return makePng(10, 30, pixels);
    }();
    PngResources resources{{{1, &strip}}};
    CBitmap* bitmap = new CBitmap(1);
    Rig rig;

    // This body runs before the rig is destroyed, so controls may still be using the bitmap and
    // must not depend on this reference.
    ~Touch() { bitmap->forget(); }
    // Point (25, 25) is the middle of the area from 20 to 30 that these tests use. The result is
    // -1 if the pixel matches no picture.
    int shown()
    {
        rig.screen.idle();
        for (int p = 0; p < 3; ++p)
            if (rig.screen.pixel(25, 25) == pictureColour(p)) return p;
        return -1;
    }
};

TEST(CTouchAreaKb, HeldAutoRepeatPostsAtTheFirstRedrawThenFasterAndFaster)
{
    Touch t;
    t.rig.add(new CTouchAreaKb(CRect(20, 20, 30, 30), &t.rig.recorder, 3, &t.synth, 44, 1, 2, true,
                               t.bitmap, 0));
    const uint32_t start = virtualNow;
    t.rig.screen.press(25, 25);
    // Drained without an idle in between, to show that the press alone queues nothing.
    EXPECT_TRUE(t.synth.drainIdle().empty()) << "not before a redraw";
    std::vector<uint32_t> posts;
    // One redraw per millisecond, so that each post is dated exactly.
    for (uint32_t ms = 0; ms <= 6000; ++ms)
    {
        t.rig.screen.idle();
        for (const Command& c : t.synth.drainIdle())
        {
            EXPECT_EQ(c, (Command{44, 1, 2}));
            posts.push_back(virtualNow - start);
        }
        ++virtualNow;
    }
    t.rig.screen.release(25, 25);
    std::vector<uint32_t> expected{0, 600, 1160, 1680, 2160, 2600};
    // The gaps start at 600 and shrink by 40 each time. After 2600 they go on with 400, 360, 320,
    // 280 and 240, which gives 3000, 3360, 3680, 3960 and 4200; from there the gap stays at 200 up
    // to 6000.
    for (uint32_t interval = 400; expected.back() + interval <= 6000;)
    {
        expected.push_back(expected.back() + interval);
        interval = interval > 200 ? interval - 40 : 200;
    }
    EXPECT_EQ(posts, expected);
    t.rig.wait(1000);
    EXPECT_TRUE(t.synth.drainIdle().empty()) << "nothing after the release";
}

TEST(CTouchAreaKb, AClickShowsThePressedPictureFor375Ms)
{
    Touch t;
    t.rig.add(new CTouchAreaKb(CRect(20, 20, 30, 30), &t.rig.recorder, 3, &t.synth, 44, 0, 0, false,
                               t.bitmap, 0));
    t.rig.screen.press(25, 25);
    // The release comes before any redraw, yet neither the command nor the pressed picture may be
    // lost.
    t.rig.screen.release(25, 25);
    EXPECT_EQ(t.shown(), 1);
    EXPECT_EQ(t.synth.drainIdle(), (std::vector<Command>{{44, 0, 0}}));
    // Still pressed at 374 ms; the next millisecond completes 375 and brings the resting picture
    // back.
    t.rig.wait(374);
    EXPECT_EQ(t.shown(), 1);
    t.rig.wait(1);
    EXPECT_EQ(t.shown(), 0);
    EXPECT_TRUE(t.synth.drainIdle().empty());
}

TEST(CTouchAreaKb, WithAltHeldPostsTheAltCommandAndWithFramesFollowsTheValue)
{
    Touch t;
    auto* area = t.rig.add(new CTouchAreaKb(CRect(20, 20, 30, 30), &t.rig.recorder, 3, &t.synth, 44,
                                            0, 0, false, t.bitmap, 3));
    area->setAltCommand(45, 7, 8);
    t.rig.screen.press(25, 25, kLButton | kAlt);
    // With three frames the value picks the picture, even though the mouse button is still down.
    const struct
    {
        float value;
        int picture;
    } cases[] = {{0.0f, 0}, {0.5f, 1}, {1.0f, 2}};
    for (const auto& c : cases)
    {
        area->setValue(c.value);
        EXPECT_EQ(t.shown(), c.picture) << c.value;
    }
    // Command 45 takes the place of 44, and it is posted once although three redraws passed while
    // the area was held.
    EXPECT_EQ(t.synth.drainIdle(), (std::vector<Command>{{45, 7, 8}}));
}

TEST(CTouchAreaKb, WithoutAPlugInOnlyTheLookChanges)
{
    Touch t;
    t.rig.add(new CTouchAreaKb(CRect(20, 20, 30, 30), &t.rig.recorder, 3, nullptr, 44, 0, 0, false,
                               t.bitmap, 0));
    t.rig.screen.press(25, 25);
    EXPECT_EQ(t.shown(), 1);
    EXPECT_TRUE(t.synth.drainIdle().empty());
}

TEST(CTouchOnOff, AnOffParameterIgnoresPressesUnlessAlwaysActive)
{
    Touch t;
    auto* button = t.rig.add(
        new CTouchOnOff(CRect(20, 20, 30, 30), &t.rig.recorder, 3, &t.synth, 46, 0, 1, t.bitmap));
    t.rig.screen.press(25, 25);
    // Looking at the picture also idles the screen, so the empty queue below is checked after a
    // redraw.
    EXPECT_EQ(t.shown(), 0);
    EXPECT_TRUE(t.synth.drainIdle().empty());

    button->alwaysActive = true;
    t.rig.screen.press(25, 25);
    // Picture 2 is the flash of an accepted press. After 375 ms the picture follows the value
    // again: 0 when off, 1 when on.
    EXPECT_EQ(t.shown(), 2) << "flash";
    EXPECT_EQ(t.synth.drainIdle(), (std::vector<Command>{{46, 0, 1}}));
    t.rig.wait(375);
    EXPECT_EQ(t.shown(), 0);

    button->alwaysActive = false;
    button->setValue(1.0f);
    EXPECT_EQ(t.shown(), 1);
    t.rig.screen.press(25, 25);
    EXPECT_EQ(t.shown(), 2);
    EXPECT_EQ(t.synth.drainIdle(), (std::vector<Command>{{46, 0, 1}}));
}

TEST(CTouchState, TwoPressesBeforeADrainQueueOneCommand)
{
    Touch t;
    auto* state = t.rig.add(
        new CTouchState(CRect(20, 20, 30, 30), &t.rig.recorder, 3, &t.synth, t.bitmap, 47, 2, 3));
    t.rig.screen.press(25, 25);
    // The second press finds the same command still waiting and adds no other.
    t.rig.screen.press(25, 25);
    EXPECT_EQ(t.synth.drainIdle(), (std::vector<Command>{{47, 2, 3}}));
    // The press does not change the picture; only a new value does.
    EXPECT_EQ(t.shown(), 0);
    state->setValue(0.5f);
    EXPECT_EQ(t.shown(), 1);
}

// A pad 102 pixels wide at x = 100.
struct Pad : Touch
{
    // Built after the Touch base, so rig, bitmap and synth are ready for it.
    CTriggerPad* pad =
        rig.add(new CTriggerPad(CRect(100, 20, 202, 30), &rig.recorder, 9, bitmap, &synth));
};

TEST(CTriggerPad, VelocityGrowsFromTheLeftEdgeToTheRightAndReleaseEndsTheNote)
{
    Pad p;
    EXPECT_EQ(p.pad->getMode(), CControlKb::kKindTriggerPad);
    // The figures fit 1.27 per pixel from the left edge, cut to a whole number: 50 pixels give 63
    // and 90 give 114. The left edge is raised to 1, because velocity 0 would end the note, and at
    // 101 pixels 128 is held at 127.
    const struct
    {
        int x, velocity;
    } cases[] = {{150, 63}, {100, 1}, {201, 127}, {190, 114}};
    for (const auto& c : cases)
    {
        p.rig.screen.press(c.x, 25);
        // Moving 30 pixels left must not change the velocity. For x = 100 the release falls at 70,
        // outside the pad, and still has to end the note.
        p.rig.screen.move(c.x - 30, 28);
        p.rig.screen.release(c.x - 30, 28);
        EXPECT_EQ(p.synth.drainNotes(), (std::vector<Played>{{60, c.velocity}, {60, 0}})) << c.x;
    }
    // The commands sent directly carry the pad's tag, 9.
    for (const presstest::Command& c : p.synth.direct)
        EXPECT_EQ(c, (Command{61, 9, 0}));
}

TEST(CTriggerPad, ReleaseControlsEndsOnlyANoteItStarted)
{
    Pad p;
    p.pad->releaseMouse();
    EXPECT_TRUE(p.synth.drainNotes().empty()) << "at rest";
    p.rig.screen.press(150, 25);
    // The first call ends the note; the second call and the later mouse release find none sounding
    // and must not send another end.
    p.pad->releaseMouse();
    p.pad->releaseMouse();
    p.rig.screen.release(150, 25);
    EXPECT_EQ(p.synth.drainNotes(), (std::vector<Played>{{60, 63}, {60, 0}}));
}

TEST(CTriggerPad, APadDestroyedMidPressEndsItsNote)
{
    Pad p;
    p.rig.screen.press(150, 25);
    // Removal destroys the pad while its button is down. Without an end sent at that moment, note
    // 60 would keep sounding.
    p.rig.frame->removeView(p.pad);
    EXPECT_EQ(p.synth.drainNotes(), (std::vector<Played>{{60, 63}, {60, 0}}));
}

TEST(CTriggerPad, ShowsTheLitPictureWhileItsParameterIsOn)
{
    Pad p;
    p.rig.screen.idle();
    // The pad starts at x = 100, so the pixel is taken inside it and not at the point shown()
    // reads.
    EXPECT_EQ(p.rig.screen.pixel(105, 25), pictureColour(0));
    p.pad->setValue(0.5f);
    p.rig.screen.idle();
    EXPECT_EQ(p.rig.screen.pixel(105, 25), pictureColour(1));
}

} // namespace
