/*
 * Exercises the modulation depth display through simulated mouse and keyboard input: its number
 * formats, drag curve, reset gestures and right-click entry box. DepthRig puts one display in a
 * frame with a recorder as its listener. A gesture writes begin, set and end lines to the
 * recorder's log, and echo() feeds the set values back into the display as an editor's refresh
 * would. show() sets a starting value, draws it and empties the log, so it belongs before any
 * gesture whose reports are counted.
 */
#include "editor/CModDepthDisp.h"

#include "ControlRig.h"
#include "platform/gui/ModalBoxes.h"
#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace VSTGUI;
using controlrig::Rig;

namespace
{

constexpr int32_t kTag = 7;

struct DepthRig : Rig
{
    // Centre line at y = 110.
    CModDepthDisp* disp = add(
        new CModDepthDisp(CRect(50, 100, 150, 120), &recorder, kTag, &testsupport::quietSynth()));

    // Ties slot 0, the one read by getValueAt(0), to the parameter that appears in the log as "set
    // 7".
    DepthRig() { disp->setParaIndex(kTag, 0); }

    // Hands every reported value back the way the editor's refresh does.
    void echo()
    {
        // Begin and end lines don't match the pattern and are skipped. The log isn't emptied here,
        // so older values are replayed too and the newest, coming last, decides.
        for (const std::string& line : recorder.log)
        {
            int para = 0;
            float v = 0;
            if (std::sscanf(line.c_str(), "set %d %f", &para, &v) == 2) disp->setValue(v);
        }
    }
    void show(float v)
    {
        disp->setValue(v);
        screen.idle(); // draws, so the shown value counts as drawn
        recorder.take();
    }
    // Each gesture starts after the double-click time of the one before.
    void controlClick()
    {
        wait(600);
        screen.press(100, 110, kLButton | kControl);
        screen.release(100, 110, kLButton | kControl);
        echo();
    }
    void doubleClick()
    {
        wait(600);
        screen.press(100, 110);
        screen.release(100, 110);
        // Moves the clock a single tick between the clicks, far inside the double-click time. The
        // wait afterwards keeps the next press from joining this pair.
        ++controlrig::virtualNow;
        screen.press(100, 110);
        screen.release(100, 110);
        wait(600);
        echo();
    }
    // Value after a left drag from the centre line to y.
    float dragTo(int y, CButtonState extra = 0)
    {
        wait(600);
        screen.press(100, 110, kLButton | extra);
        screen.move(100, y, kLButton | extra);
        screen.release(100, y, kLButton | extra);
        echo();
        return disp->getValueAt(0);
    }
    // Counts the reported values only, leaving out the begin and end lines around them.
    int sets() const
    {
        return int(std::count_if(recorder.log.begin(), recorder.log.end(),
                                 [](const std::string& l) { return l.rfind("set ", 0) == 0; }));
    }
};

} // namespace

TEST(ModDepthDisp, ShowsPlainNumbersOrSemitonesAndCents)
{
    struct Case
    {
        // With a range the depth is (2v - 1) * range semitones: 0.25 at 48 gives -24. The full
        // travel is 96 semitones or 9600 cents, so 1 / 9600 is one cent. The sign must survive
        // even when the semitone part is 0, as in "-0:01".
        float v;
        int range;
        const char* text;
    } cases[] = {
        {0.5f, 0, "0.0000"},
        {0.0f, 0, "-1.0000"},
        {1.0f, 0, "1.0000"},
        {0.5f, 48, "0:00"},
        {1.0f, 48, "48:00"},
        {0.25f, 48, "-24:00"},
        {0.5f - 1.0f / 9600.0f, 48, "-0:01"},
        {0.5f + 1.0f / 9600.0f, 48, "0:01"},
        {0.0f, 12, "-12:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CModDepthDisp::depthText(c.v, c.range), c.text) << c.v << " range " << c.range;
}

TEST(ModDepthDisp, DragsAccelerateAwayFromTheCentreLine)
{
    DepthRig rig;
    EXPECT_EQ(rig.disp->getMode(), CModDepthDisp::kKindModDepth);
    rig.show(0.3f);
    // 20 pixels are worth 0.005 but 40 pixels 0.0125, more than twice as much, which shows the
    // acceleration.
    EXPECT_NEAR(rig.dragTo(70), 0.3f + 0.0125f, 1e-5f) << "40 pixels up, linear";
    rig.show(0.3f);
    EXPECT_NEAR(rig.dragTo(130), 0.3f - 0.005f, 1e-5f) << "20 pixels down, slope 1";
    rig.show(0.3f);
    // 50 pixels count as 10 with Shift, and 10 * 0.00025 is 0.0025.
    EXPECT_NEAR(rig.dragTo(60, kShift), 0.3f + 0.0025f, 1e-5f) << "Shift: a fifth of the distance";

    rig.disp->setDepthRange(48);
    rig.show(0.3f);
    EXPECT_NEAR(rig.dragTo(70), 0.3f + 50.0f / 9600.0f, 1e-5f) << "40 pixels up are 50 cents";
    rig.show(0.3f);
    EXPECT_NEAR(rig.dragTo(150, kShift), 0.3f - 10.0f / 9600.0f, 1e-5f) << "Shift: a quarter";
    rig.show(0.3f);
    // 130 pixels down give 130 * 16 - 1470 = 610 cents. Subtracting 1470 joins this steepest part
    // to the slower ones before it.
    EXPECT_NEAR(rig.dragTo(240), 0.3f - (130 * 16 - 1470) / 9600.0f, 1e-5f)
        << "16 cents a pixel past 120";
}

TEST(ModDepthDisp, ControlClickAndDoubleClickToggleAgainstTheSavedValue)
{
    DepthRig rig;
    rig.disp->setDefaultValue(0.5f, 0);
    rig.show(0.3f);
    rig.controlClick();
    EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), 0.5f);
    rig.controlClick();
    EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), 0.3f) << "the second Control-click restores";

    // This click saves 0.3 again. The drag that follows has to discard it, otherwise the next
    // Control-click would bring back 0.3 and not the default.
    rig.controlClick();
    rig.dragTo(100);
    rig.show(rig.disp->getValueAt(0));
    rig.controlClick();
    EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), 0.5f) << "after a drag the default again";

    rig.show(0.8f);
    rig.doubleClick();
    EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), 0.5f) << "double click sets zero depth";
    rig.doubleClick();
    EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), 0.8f) << "a second restores";

    rig.doubleClick();
    rig.show(0.6f); // a value from outside clears the saved one
    rig.doubleClick();
    // Had the saved 0.8 survived the outside change, this double click would have restored it.
    EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), 0.5f);
}

TEST(ModDepthDisp, RightClickBoxAppliesItsAnswerOnceAfterSet)
{
    DepthRig rig;
    rig.disp->setRightClick(true);
    struct Case
    {
        const char* text;
        // 50, 250 and -3 are expected as depths 0.5, 0.25 and -0.3, stored as (depth + 1) / 2. The
        // text "inf" must end at zero depth, 0.5, and not as an infinite value.
        float value;
    } cases[] = {{"50", 0.75f}, {"250", 0.625f}, {"-3", 0.35f}, {"inf", 0.5f}};
    for (const Case& c : cases)
    {
        // 0.1 differs from all the expected results, so a box that changed nothing would fail.
        rig.show(0.1f);
        rig.wait(600);
        rig.screen.press(100, 110, kRButton);
        rig.screen.release(100, 110, kRButton);
        auto* box = dynamic_cast<CTextEntryBox*>(rig.frame->getModalView());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(rig.sets(), 0) << "nothing changes at the press";
        EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), 0.1f);
        // Empties the log before typing, so that the front and back checked below belong to this
        // one answer.
        rig.recorder.take();
        for (const char* p = c.text; *p; ++p)
            rig.screen.keyDown(VstKeyCode{*p, 0, 0});
        const CRect set = box->getButtonRect(0);
        rig.screen.press(int(set.left + 2), int(set.top + 2));
        rig.screen.release(int(set.left + 2), int(set.top + 2));
        EXPECT_EQ(rig.sets(), 1) << c.text;
        // There is no echo() here: the display must have taken the value over by itself.
        EXPECT_FLOAT_EQ(rig.disp->getValueAt(0), c.value) << c.text;
        EXPECT_EQ(rig.recorder.log.front(), "begin 7");
        EXPECT_EQ(rig.recorder.log.back(), "end 7");
    }

    // The box outliving its control answers into nothing.
    rig.show(0.1f);
    rig.screen.press(100, 110, kRButton);
    rig.screen.release(100, 110, kRButton);
    auto* box = dynamic_cast<CTextEntryBox*>(rig.frame->getModalView());
    ASSERT_NE(box, nullptr);
    // The display is released while its box is still open. From here on rig.disp must not be used,
    // so only the box and the recorder are touched.
    rig.frame->removeView(rig.disp, true);
    rig.recorder.take();
    const CRect closeBox = box->getCloseBoxRect();
    rig.screen.press(int(closeBox.left + 1), int(closeBox.top + 1));
    rig.screen.release(int(closeBox.left + 1), int(closeBox.top + 1));
    EXPECT_EQ(rig.sets(), 0);
}
