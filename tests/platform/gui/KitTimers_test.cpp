// Kit timers and the double click, on a virtual clock that the frame's idle
// pass reads.
#include "KitProbe.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/gui/KitClock.h"
#include "platform/gui/OffscreenBackend.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using kitprobe::ProbeView;

namespace
{

// Tests kit timers and double-click detection without real waiting, by moving a millisecond
// counter by hand. The fixture makes virtualClock the kit's clock, a test raises virtualNow, and a
// frame's idle call then lets due timers notify their owners. Moving the counter alone fires
// nothing. Ticks are recorded as offsets from the start value of 1000.
uint32_t virtualNow = 0;
uint32_t virtualClock()
{
    return virtualNow;
}

class KitTimers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is shared by the tests, so it starts afresh here. TickCounter and runUntil
        // subtract the same 1000, so the three must change together.
        virtualNow = 1000;
        gui::useClockForTests(virtualClock);
    }
    void TearDown() override
    {
        gui::useClockForTests(nullptr);
        frame->forget();
    }
    CFrame* frame = new CFrame(CRect(0, 0, 50, 50), nullptr, nullptr);
};

class TickCounter : public CBaseObject
{
public:
    CMessageResult notify(CBaseObject* sender, const char* message) override
    {
        // Compares the pointer, not the text, so the sender has to pass the kMsgTimer constant
        // itself.
        if (message == kMsgTimer) fired.push_back(virtualNow - 1000);
        lastSender = sender;
        return kMessageNotified;
    }
    std::vector<uint32_t> fired; // ms after the start
    CBaseObject* lastSender = nullptr;
};

// Idles the frame every millisecond up to ms after the start.
void runUntil(CFrame* frame, uint32_t ms)
{
    // The clock steps before the idle, so the last pass runs at exactly ms. A later call goes on
    // from where the previous one stopped.
    while (virtualNow - 1000 < ms)
    {
        ++virtualNow;
        frame->idle();
    }
}

TEST_F(KitTimers, TimerFiresEveryPeriodUntilStoppedAndTakesANewPeriod)
{
    TickCounter owner;
    auto* timer = new CVSTGUITimer(&owner, 375);
    timer->start();
    runUntil(frame, 800);
    EXPECT_EQ(owner.fired, (std::vector<uint32_t>{375, 750}));
    EXPECT_EQ(owner.lastSender, timer);

    owner.fired.clear();
    timer->setFireTime(200); // at 800: next at 1000, then every 200
    runUntil(frame, 1250);
    // The new period counts from the change: 800 + 200 = 1000. The old schedule would have ticked
    // at 1125.
    EXPECT_EQ(owner.fired, (std::vector<uint32_t>{1000, 1200}));

    timer->stop();
    runUntil(frame, 2000);
    // The two ticks are those from before the stop. A running timer would have added 1400, 1600
    // and so on.
    EXPECT_EQ(owner.fired.size(), 2u);
    timer->forget();
}

TEST_F(KitTimers, LateIdleFiresOnceAndATimerMayDeleteItselfWhenItFires)
{
    struct SelfDeleting : CBaseObject
    {
        CVSTGUITimer* timer = nullptr;
        int fired = 0;
        CMessageResult notify(CBaseObject*, const char*) override
        {
            ++fired;
            // Gives up the owner's reference while the timer's own call is still on the stack.
            timer->forget();
            timer = nullptr;
            return kMessageNotified;
        }
    } owner;
    owner.timer = new CVSTGUITimer(&owner, 10);
    owner.timer->start();
    TickCounter counter;
    auto* steady = new CVSTGUITimer(&counter, 100);
    steady->start();

    virtualNow += 1000; // the host did not idle for a second
    frame->idle();
    frame->idle();
    EXPECT_EQ(owner.fired, 1);
    EXPECT_EQ(owner.timer, nullptr);
    // Ten periods of 100 ms have passed, yet one tick at 1000 is expected, and the second idle at
    // the same time adds none.
    EXPECT_EQ(counter.fired, (std::vector<uint32_t>{1000}));
    steady->forget();
}

TEST_F(KitTimers, TimersOfAViewOnAnotherFrameWaitForThatFrame)
{
    CFrame* other = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    struct ViewTicks : ProbeView
    {
        using ProbeView::ProbeView;
        int ticks = 0;
        CMessageResult notify(CBaseObject*, const char* message) override
        {
            if (message == kMsgTimer) ++ticks;
            return kMessageNotified;
        }
    };
    auto* ticking = new ViewTicks(CRect(0, 0, 5, 5));
    other->addView(ticking);
    CVSTGUITimer timer(ticking, 50);
    timer.start();
    virtualNow += 60;
    // The timer is already 10 ms overdue here, so the zero comes from idling the wrong frame.
    frame->idle();
    EXPECT_EQ(ticking->ticks, 0);
    other->idle();
    EXPECT_EQ(ticking->ticks, 1);
    timer.stop();
    other->forget();
}

TEST_F(KitTimers, DoubleClickNeedsASecondPressWithin500MsAnd4Pixels)
{
    auto* view = new ProbeView(CRect(0, 0, 50, 50));
    frame->addView(view);
    struct Case
    {
        uint32_t afterMs;
        int dx, dy;
        bool doubleClick;
    };
    // Pairs just inside and outside the limits. The first is 4 pixels off on both axes, so the
    // distance is judged per axis, not along the diagonal.
    const Case cases[] = {
        {499, 4, 4, true},  {499, -4, 0, true},  {500, 0, 0, false},
        {100, 5, 0, false}, {100, 0, -5, false}, {0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        virtualNow += 10000; // no earlier press counts
        frame->mouseDown(CPoint(20, 20), kLButton);
        EXPECT_EQ(view->lastButtons & kDoubleClick, 0);
        frame->mouseUp(CPoint(20, 20), kLButton);
        virtualNow += c.afterMs;
        frame->mouseDown(CPoint(20 + c.dx, 20 + c.dy), kLButton);
        frame->mouseUp(CPoint(20 + c.dx, 20 + c.dy), kLButton);
        EXPECT_EQ((view->lastButtons & kDoubleClick) != 0, c.doubleClick)
            << c.afterMs << " ms, " << c.dx << "," << c.dy;
    }
    // A third quick press starts a new pair; a right press is no double click.
    frame->mouseDown(CPoint(20, 20), kLButton);
    EXPECT_EQ(view->lastButtons & kDoubleClick, 0);
    frame->mouseUp(CPoint(20, 20), kLButton);
    frame->mouseDown(CPoint(20, 20), kRButton);
    EXPECT_EQ(view->lastButtons & kDoubleClick, 0);
}

} // namespace
