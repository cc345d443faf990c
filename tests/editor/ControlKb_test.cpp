// The maker's control base: its records of sub-values and the one mouse
// protocol, driven through an offscreen frame on the kit's virtual clock.
#include "ControlRig.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using controlrig::Rig;
using Log = std::vector<std::string>;

namespace
{

// Maps the x of a point to a value (100 pixels the whole range), as a
// subclass does, and counts its hooks.
class Probe : public CControlKb
{
public:
    using CControlKb::CControlKb;
    // Leaves the result unclamped: with the left edge at 100, x = 160 gives 0.6 and x = 250 gives
    // 1.5, so limiting to 0..1 is left to the base class.
    float valueAt(const CPoint& point, bool) override { return float(point.x - size.left) / 100; }
    void onDoubleClick() override { ++doubleClicks; }
    // Counts the call and then forwards it, because the base handler is what closes the edit and
    // stops the tracking.
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override
    {
        ++ups;
        return CControlKb::onMouseUp(where, buttons);
    }
    int doubleClicks = 0;
    int ups = 0;
};

// At (100, 100), 100 x 40: the upper half is y < 120.
const CRect kPlace(100, 100, 200, 140);

TEST(ControlKb, RecordsClampTheirIndexAndBindParametersOneByOne)
{
    Rig rig;
    // Tag 7 goes to the first record only; the other two of the three records start unbound, at
    // index -1.
    auto* multi = rig.add(new Probe(kPlace, &rig.recorder, 7, 3));
    EXPECT_EQ(multi->getMode(), 18);
    EXPECT_EQ(multi->getTag(), 7);
    EXPECT_EQ(multi->getParaIndex(1), -1);
    multi->setParaIndex(11, -1); // reaches record 0
    EXPECT_EQ(multi->getTag(), 11);
    multi->setFirstParaIndex(7);
    multi->setParaIndex(30, 1);
    multi->setParaIndex(30, 99); // reaches the last record
    EXPECT_EQ(multi->getParaIndex(2), 30);
    EXPECT_EQ(multi->getParaIndex(-5), 7);

    // Records 1 and 2 are both bound to 30 here. The new value goes to record 1 alone, clamped
    // from 1.7 to 1.0, while setValueByPara below writes to both.
    multi->setNewValueByPara(30, 1.7f);
    EXPECT_EQ(multi->getNewValue(1), 1.0f);
    EXPECT_EQ(multi->getNewValue(2), 0.0f) << "only the first record bound to the parameter";
    multi->setValueByPara(30, 0.4f);
    EXPECT_EQ(multi->getValueAt(1), 0.4f);
    EXPECT_EQ(multi->getValueAt(2), 0.4f);
    multi->setDefaultValue(3.0f, 2);
    multi->setValueAt(0.25f, 0);
    int32_t para = 0;
    float v = 0;
    // Each call hands out one unreported record, in record order, and marks it as reported. Three
    // records changed above, so three calls succeed and the fourth returns false.
    ASSERT_TRUE(multi->getChangedValue(para, v));
    EXPECT_EQ(para, 7);
    EXPECT_EQ(v, 0.25f);
    ASSERT_TRUE(multi->getChangedValue(para, v));
    EXPECT_EQ(para, 30);
    ASSERT_TRUE(multi->getChangedValue(para, v));
    EXPECT_FALSE(multi->getChangedValue(para, v));

    // A copy keeps the values in records of its own.
    CControlKb* copy = multi->newCopy();
    copy->setValueAt(0.9f, 2);
    EXPECT_EQ(multi->getValueAt(2), 0.4f);
    EXPECT_EQ(copy->getParaIndex(1), 30);
    EXPECT_EQ(copy->getMode(), 18);
    // The copy was never added to the frame, so the test itself has to drop its reference.
    copy->forget();

    // With a single record the control starts in mode 0, where the three-record one above started
    // in mode 18.
    auto* single = rig.add(new Probe(kPlace, &rig.recorder, 8, 1));
    EXPECT_EQ(single->getMode(), 0);
    EXPECT_EQ(single->getMin(), 0.0f);
    EXPECT_TRUE(single->isTypeOf("CControlKb") && single->isTypeOf("CView"));
}

TEST(ControlKb, AnInvertedControlShowsAndReportsMirroredValues)
{
    Rig rig;
    auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
    control->setInverted(true);
    // Draws the control once so its dirty flag is clear; otherwise the check after setValue could
    // not tell a new change from the first drawing.
    rig.screen.idle();
    // 1.3 is clamped to 1 and then mirrored to 0, which equals the value already shown. The 0.2
    // further down mirrors to 0.8 and does need a redraw.
    control->setValue(1.3f);
    EXPECT_EQ(control->getNewValue(0), 0.0f);
    EXPECT_FALSE(control->isDirty()) << "0 was drawn already";
    control->setValue(0.2f);
    EXPECT_TRUE(control->isDirty());

    rig.screen.press(100, 110);
    // Drops whatever the press logged, so that the next check sees the move alone.
    rig.recorder.take();
    // x = 125 maps to 0.25, which an inverted control reports as 1 - 0.25 = 0.75.
    rig.screen.move(125, 110);
    EXPECT_EQ(rig.recorder.take(), (Log{"set 5 0.7500"}));
    rig.screen.release(125, 110);
    EXPECT_EQ(rig.recorder.take(), (Log{"end 5", "released"}));
}

TEST(ControlKb, APressDragsFromThePressPointInsideOneEdit)
{
    Rig rig;
    auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
    control->setValue(0.3f);
    EXPECT_EQ(rig.screen.press(130, 110), kMouseEventHandled);
    EXPECT_TRUE(control->isTracking());
    EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "begin 5"}))
        << "the press point gives the shown value: nothing to report";
    rig.screen.move(160, 110);
    // Only y changes, so the value stays 0.6 and no second report is expected.
    rig.screen.move(160, 130);
    rig.screen.move(250, 130, kLButton | kShift); // clamped to 1
    EXPECT_EQ(rig.recorder.take(), (Log{"set 5 0.6000", "set 5 1.0000"}));
    rig.screen.release(250, 130);
    EXPECT_EQ(rig.recorder.take(), (Log{"end 5", "released"}));
    EXPECT_FALSE(control->isTracking());
    EXPECT_FALSE(rig.recorder.hoverPoints.empty());
}

struct WheelCase
{
    // Handed to setMode. Of the modes tried, 0 and 15 swallow the wheel, while 2 and 4 step.
    int32_t kind;
    bool inverted;
    // Only the sign counts: -2 still gives a single step down, and inversion swaps the direction.
    float distance;
    Log expected;
};

TEST(ControlKb, TheWheelStepsInsideOneEditExceptOnKindsThatSwallowIt)
{
    const WheelCase cases[] = {
        {0, false, 1.0f, {}},
        {15, false, -1.0f, {}},
        {2, false, 1.0f, {"begin 5", "step up", "end 5"}},
        {2, false, -2.0f, {"begin 5", "step down", "end 5"}},
        {4, true, 1.0f, {"begin 5", "step down", "end 5"}},
    };
    for (const WheelCase& c : cases)
    {
        Rig rig;
        auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
        control->setMode(c.kind);
        control->setInverted(c.inverted);
        // The wheel counts as handled even in the modes that swallow it, although the log then
        // stays empty.
        EXPECT_TRUE(rig.screen.wheel(150, 120, c.distance)) << c.kind;
        EXPECT_EQ(rig.recorder.take(), c.expected) << c.kind;
    }
    Rig rig;
    auto* off = rig.add(new Probe(kPlace, &rig.recorder, 5));
    off->setMode(2);
    off->setMouseEnabled(false);
    // Calls the handler directly instead of going through the screen, so the refusal comes from
    // the control itself.
    EXPECT_FALSE(off->onWheel(CPoint(150, 120), 1.0f, 0));
    EXPECT_TRUE(rig.recorder.take().empty());
}

struct AltCase
{
    // Chooses the direction by half: 105 lies above the middle at 120 and steps up, 135 lies below
    // it and steps down, unless the control is inverted.
    int y;
    bool inverted;
    const char* step;
};

TEST(ControlKb, AltClickStepsAtOnceAndEvery200MsUntilTheRelease)
{
    const AltCase cases[] = {
        {105, false, "step up"}, {135, false, "step down"}, {105, true, "step down"}};
    for (const AltCase& c : cases)
    {
        Rig rig;
        auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
        control->setInverted(c.inverted);
        rig.screen.press(150, c.y, kLButton | kAlt);
        EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "begin 5", c.step}));
        // One millisecond short of the repeat interval, so the single wait after the move lands
        // exactly on 200 ms. The 400 ms that follow hold two more repeats.
        rig.wait(199);
        rig.screen.move(190, c.y + 1, kLButton | kAlt);
        EXPECT_TRUE(rig.recorder.take().empty()) << "a move changes nothing meanwhile";
        rig.wait(1);
        EXPECT_EQ(rig.recorder.take(), (Log{c.step}));
        rig.wait(400);
        EXPECT_EQ(rig.recorder.take(), (Log{c.step, c.step}));
        rig.screen.release(190, c.y, kLButton | kAlt);
        EXPECT_EQ(rig.recorder.take(), (Log{"end 5", "released"}));
        rig.wait(1000);
        EXPECT_TRUE(rig.recorder.take().empty()) << "the repeat ends with the release";
    }
}

TEST(ControlKb, ControlClickReportsTheDefaultInOneEdit)
{
    Rig rig;
    auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
    control->setValue(0.9f);
    // The return code tells the frame to send no move or release for this press, so the whole
    // edit, including the released notice, has to be logged by the press itself.
    EXPECT_EQ(rig.screen.press(150, 110, kLButton | kControl),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(rig.recorder.take(),
              (Log{"touched left", "begin 5", "set 5 0.5000", "end 5", "released"}));
    EXPECT_FALSE(control->isTracking());

    // The default is reported as it was set, 0.25, and is not mirrored to 0.75 on an inverted
    // control.
    control->setDefaultValue(0.25f, 0);
    control->setInverted(true);
    rig.screen.press(150, 110, kLButton | kControl);
    EXPECT_EQ(rig.recorder.take(),
              (Log{"touched left", "begin 5", "set 5 0.2500", "end 5", "released"}));
}

TEST(ControlKb, DoubleClickDetectionHoldsASingleClickBack)
{
    Rig rig;
    auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
    control->setDoubleClick(true);
    control->setValue(0.5f);

    // A single click changes nothing and still ends its edit.
    rig.screen.press(150, 110);
    rig.screen.release(150, 110);
    EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "begin 5", "end 5", "released"}));
    // Lets the double-click time run out, so the next press counts as a new first click and not as
    // the second of a pair.
    rig.wait(600);
    EXPECT_TRUE(rig.recorder.take().empty());
    EXPECT_EQ(control->doubleClicks, 0);

    // Held past the double-click time, then moved: a drag from the press point.
    rig.screen.press(150, 110);
    // The held press takes effect at x = 150, which equals the current 0.5 and adds no report.
    // Only the move to x = 170 reports, as 0.7.
    rig.wait(501);
    rig.screen.move(170, 110);
    rig.screen.release(170, 110);
    EXPECT_EQ(rig.recorder.take(),
              (Log{"touched left", "begin 5", "set 5 0.7000", "end 5", "released"}));
    rig.wait(600);

    // A move before the wait ends replays the press first.
    rig.screen.press(150, 110);
    rig.wait(100);
    rig.screen.move(160, 110);
    // The previous drag left the value at 0.7. The replayed press at x = 150 adds no 0.5 entry of
    // its own; one report carries the final 0.6.
    EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "begin 5", "set 5 0.6000"}));
    rig.screen.release(160, 110);
    rig.recorder.take();
    rig.wait(600);

    // A second press within the double-click time.
    rig.screen.press(150, 110);
    rig.screen.release(150, 110);
    rig.wait(200);
    // Clears the log of the first click, so the next check covers the second press alone.
    rig.recorder.take();
    // A press one pixel away still counts as the second click. The hook changes no record, so the
    // recorder logs a plain "value", inside an edit that this press opens and closes itself.
    EXPECT_EQ(rig.screen.press(151, 110), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(control->doubleClicks, 1);
    EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "begin 5", "value", "end 5", "released"}));
}

TEST(ControlKb, APressTellsWhichButtonAndTheRightClickHookIsOptIn)
{
    struct RightProbe : Probe
    {
        using Probe::Probe;
        // Counts calls only and changes no record, which is why the opted-in press logs "value"
        // and no "set" entry.
        void onRightClick() override { ++rightClicks; }
        int rightClicks = 0;
    };
    Rig rig;
    auto* control = rig.add(new RightProbe(kPlace, &rig.recorder, 5));
    // A right press closes its edit at once, without a release, whether or not the hook is
    // enabled.
    rig.screen.press(150, 110, kRButton);
    EXPECT_EQ(rig.recorder.take(), (Log{"touched right", "begin 5", "end 5", "released"}));
    EXPECT_EQ(control->rightClicks, 0);
    control->setRightClick(true);
    rig.screen.press(150, 110, kRButton);
    EXPECT_EQ(control->rightClicks, 1);
    EXPECT_EQ(rig.recorder.take(), (Log{"touched right", "begin 5", "value", "end 5", "released"}));
    rig.screen.press(150, 110, kLButton);
    EXPECT_EQ(rig.recorder.take().front(), "touched left");

    // Without a listener a press is not taken.
    auto* deaf = rig.add(new Probe(CRect(300, 300, 320, 320), nullptr, 6));
    // The null listener makes the control decline the press, so it starts no tracking.
    EXPECT_EQ(rig.screen.press(310, 310), kMouseEventNotHandled);
    EXPECT_FALSE(deaf->isTracking());
}

TEST(ControlKb, ReleasingTheMouseEndsADragAsAReleaseDoes)
{
    Rig rig;
    auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
    rig.screen.press(120, 110);
    rig.screen.move(140, 110);
    rig.recorder.take();
    // Goes through the virtual onMouseUp, as the count of one shows, so a subclass override sees
    // this ending as well.
    control->releaseMouse();
    EXPECT_EQ(control->ups, 1);
    EXPECT_FALSE(control->isTracking());
    EXPECT_EQ(rig.recorder.take(), (Log{"end 5", "released"}));
    rig.screen.move(150, 110);
    rig.screen.release(150, 110);
    EXPECT_TRUE(rig.recorder.take().empty()) << "the late release finds no open action";
}

TEST(ControlKb, EnteringReportsTheHoverPointAndTextsFollowTheFirstParameter)
{
    Rig rig;
    auto* control = rig.add(new Probe(kPlace, &rig.recorder, 5));
    // Moves with no button held, which makes this a hover and not a drag.
    rig.screen.move(150, 120, 0);
    EXPECT_TRUE(control->isHovered());
    ASSERT_FALSE(rig.recorder.hoverPoints.empty());
    EXPECT_EQ(rig.recorder.hoverPoints.front().x, 150);
    EXPECT_EQ(rig.recorder.hoverPoints.front().y, 120);
    rig.screen.move(10, 10, 0);
    EXPECT_FALSE(control->isHovered());

    // Clears the dirty flag left from entering and leaving, so the checks below react to
    // setParaText alone.
    rig.screen.idle();
    control->setParaText(5, "ignored");
    EXPECT_FALSE(control->isDirty()) << "neither text mode nor following texts";
    control->followsParaText = true;
    // The control is bound to parameter 5, so a text for 6 must not cause a redraw even while
    // texts are followed.
    control->setParaText(6, "other parameter");
    EXPECT_FALSE(control->isDirty());
    control->setParaText(5, "taken");
    EXPECT_TRUE(control->isDirty());
}

TEST(ControlKb, TextModeHandsPressesToTheCustomHookWithoutAnEdit)
{
    // Edits right of x = 150 only.
    struct TextProbe : Probe
    {
        using Probe::Probe;
        // The result decides the report: true makes the control notify its listener, false keeps
        // it silent. The count rises either way.
        bool onCustomMouse(const CPoint& point, CButtonState) override
        {
            ++calls;
            return point.x > 150;
        }
        int calls = 0;
    };
    Rig rig;
    auto* control = rig.add(new TextProbe(kPlace, &rig.recorder, 5));
    control->textMode = true;
    // Without customDrag a press is complete in itself, so "released" follows immediately and
    // neither "begin" nor "end" appears.
    rig.screen.press(160, 110);
    EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "value", "released"}));
    rig.screen.press(120, 110);
    EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "released"}));
    EXPECT_EQ(control->calls, 2);

    // With customDrag the press stays open and each move calls the hook too. The move to 120
    // returns false and logs nothing, while 170 logs one "value".
    control->customDrag = true;
    EXPECT_EQ(rig.screen.press(160, 110), kMouseEventHandled);
    EXPECT_EQ(rig.recorder.take(), (Log{"touched left", "value"}));
    rig.screen.move(120, 110);
    rig.screen.move(170, 110);
    EXPECT_EQ(rig.recorder.take(), (Log{"value"}));
    rig.screen.release(170, 110);
    EXPECT_EQ(rig.recorder.take(), (Log{"released"}));
    // Two single presses, then one press and two moves with customDrag, make five; the release
    // does not call the hook.
    EXPECT_EQ(control->calls, 5);

    control->setMode(19);
    rig.screen.wheel(150, 110, 1.0f);
    EXPECT_EQ(rig.recorder.take(), (Log{"begin 5", "step up", "end 5"})) << "the wheel still steps";
}

} // namespace
