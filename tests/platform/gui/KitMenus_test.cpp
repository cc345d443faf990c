// Option menus and level meters on the offscreen back end: the entry list,
// the in-window pop-up with nested submenus driven by synthetic events, what
// a pick, a cancel and a closed window report, and the meter's segments.
#include "KitProbe.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CControlListener.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/gui/CVuMeter.h"
#include "platform/gui/KitClock.h"
#include "platform/gui/OffscreenBackend.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace VSTGUI;
using kitprobe::argb;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

// Keeps the value as it was at the time of the callback, since the menu may change again before
// the test looks.
struct Pick
{
    CControl* menu;
    float value;
};

class RecordingListener : public CControlListener
{
public:
    void valueChanged(CControl* control) override
    {
        picks.push_back({control, control->getValue()});
    }
    std::vector<Pick> picks;
};

VstKeyCode key(int virt)
{
    return VstKeyCode{0, static_cast<unsigned char>(virt), 0};
}

CPoint centre(const CRect& r)
{
    return CPoint(r.left + r.width() / 2, r.top + r.height() / 2);
}

// A window with a menu "A", "B", "-", "Group" (a submenu "x", "y", "z").
struct MenuWindow
{
    RecordingListener listener;
    CFrame* frame = new CFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
    std::unique_ptr<gui::OffscreenBackend> screen = std::make_unique<gui::OffscreenBackend>(*frame);
    COptionMenu* menu = new COptionMenu(CRect(20, 10, 100, 28), &listener, 5);
    // Has no listener of its own, so a pick inside it can be heard of only through the listener of
    // the top menu.
    COptionMenu* sub = new COptionMenu(CRect(20, 10, 100, 28), nullptr, 5);

    MenuWindow()
    {
        // A colour the tests can tell from the pop-up's, so one pixel shows whether the list
        // covers the window there.
        frame->setBackgroundColor(CColor{0, 80, 0, 255});
        menu->addEntry("A");
        menu->addEntry("B");
        menu->addEntry("-");
        for (const char* t : {"x", "y", "z"})
            sub->addEntry(t);
        menu->addEntry(sub, "Group");
        sub->forget(); // the menu holds it
        // Gives the top menu a known entry to keep or change. The submenu gets none and stays at
        // -1 until something in it is picked.
        menu->setCurrent(0);
        frame->addView(menu);
        screen->idle();
    }
    ~MenuWindow()
    {
        if (frame) frame->forget();
    }
    CMenuPopup* popup() const { return menu->getPopup(); }
    void pressAt(CPoint p, CButtonState b = kLButton)
    {
        screen->press(int(p.x), int(p.y), b);
        screen->release(int(p.x), int(p.y), b);
    }
    // Moves with no button held, which is hovering and not dragging.
    void moveTo(CPoint p) { screen->move(int(p.x), int(p.y), 0); }
    // Opens the pop-up with a click on the menu's face.
    void open(CButtonState b = kLButton) { pressAt(CPoint(40, 15), b); }
};

TEST(KitMenus, EntriesCurrentChecksAndValuePickEntryTrunc)
{
    COptionMenu menu(CRect(0, 0, 50, 20), nullptr, 1);
    for (const char* t : {"zero", "-", "two", "three"})
        menu.addEntry(t);
    // Inserted at index 1, which moves the rest down: zero, one, "-", two, three. The separator is
    // now at 2.
    menu.addEntry("one", 1);
    ASSERT_EQ(menu.getNbEntries(), 5);
    EXPECT_STREQ(menu.getEntry(1), "one");
    EXPECT_TRUE(menu.isSeparator(2));
    EXPECT_EQ(menu.getEntry(9), nullptr);

    EXPECT_TRUE(menu.setCurrent(3));
    EXPECT_EQ(menu.getCurrent(), 3);
    // With false the separators are not counted: zero, one and two are 0, 1 and 2, so position 2
    // is the entry with index 3.
    EXPECT_TRUE(menu.setCurrent(2, false)) << "third entry that is no separator";
    EXPECT_EQ(menu.getCurrent(), 3);
    EXPECT_FALSE(menu.setCurrent(5));
    EXPECT_EQ(menu.getCurrent(), 3);

    struct Case
    {
        float value;
        int32_t current;
    };
    // Fractions are cut off, so 1.999 gives 1. The order of the cases matters: 5.0 and -0.5 are
    // out of range and must leave the 4 set just before. Cutting -0.5 to 0 first would wrongly
    // select the first entry.
    for (const Case& c : {Case{0.0f, 0}, Case{1.999f, 1}, Case{4.5f, 4}, Case{5.0f, 4},
                          Case{-0.5f, 4}, Case{3.1f, 3}})
    {
        menu.setValue(c.value);
        EXPECT_EQ(menu.getCurrent(), c.current) << c.value;
    }
    menu.setValue(3.1f);
    EXPECT_FLOAT_EQ(menu.getValue(), 3.1f) << "the value stays as given";

    menu.checkEntry(0, true);
    menu.checkEntry(4, true);
    // Must also clear the marks set on 0 and 4 above, which the loop over all entries verifies.
    EXPECT_TRUE(menu.checkEntryAlone(3));
    for (int32_t i = 0; i < menu.getNbEntries(); ++i)
        EXPECT_EQ(menu.isCheckEntry(i), i == 3) << i;

    EXPECT_TRUE(menu.removeAllEntry());
    EXPECT_EQ(menu.getNbEntries(), 0);
    EXPECT_EQ(menu.getCurrent(), -1);
    // Zero would be a valid index in a filled menu; in an empty one there is nothing to select, so
    // the current entry stays -1.
    menu.setValue(0);
    EXPECT_EQ(menu.getCurrent(), -1);
}

uint32_t virtualNow = 0;
uint32_t virtualClock()
{
    return virtualNow;
}

class Ticks : public CBaseObject
{
public:
    CMessageResult notify(CBaseObject*, const char* message) override
    {
        // Compares the pointers and not the characters, so it counts a message sent with this very
        // constant.
        if (message == kMsgTimer) ++count;
        return kMessageNotified;
    }
    int count = 0;
};

TEST(KitMenus, SubmenuPickSetsTheSubmenuAndCallsTheTopListenerWhileTimersRun)
{
    virtualNow = 1000;
    // MenuWindow leaves the clock alone, so the test installs it before anything is built or
    // started and takes it out at the end.
    gui::useClockForTests(virtualClock);
    MenuWindow w;
    Ticks ticks;
    auto* timer = new CVSTGUITimer(&ticks, 10);
    timer->start();

    w.open();
    ASSERT_TRUE(w.menu->isPopupOpen()) << "the press returned with the pop-up open";
    // The clock moves before each idle call, from 1001 to 1050. The 10 ms timer started at 1000 is
    // due five times, the last at 1050.
    for (int i = 0; i < 50; ++i)
    {
        virtualNow += 1;
        w.screen->idle();
    }
    EXPECT_EQ(ticks.count, 5) << "kit timers keep firing while the pop-up is open";
    EXPECT_TRUE(w.listener.picks.empty());

    // The pop-up is drawn inside the window, below the menu.
    const CRect first = w.popup()->itemRect(0, 0);
    EXPECT_GE(first.top, 28);
    // Looks near the right end of the row, away from the short label. The rectangle is kept in a
    // variable because the same pixel is read again after the pop-up has closed.
    EXPECT_NE(w.screen->pixel(int(first.right - 3), int(first.top + 2)),
              argb(CColor{0, 80, 0, 255}));

    // Hovering the submenu's title opens it beside the list.
    w.moveTo(centre(w.popup()->itemRect(0, 3)));
    // Two levels mean the list and one submenu. itemRect takes the level first and the row second,
    // so (1, 1) below is "y".
    ASSERT_EQ(w.popup()->getLevels(), 2);
    EXPECT_EQ(w.popup()->getMenu(1), w.sub);
    EXPECT_GE(w.popup()->columnRect(1).left, w.popup()->columnRect(0).right - 1);
    w.pressAt(centre(w.popup()->itemRect(1, 1)));

    EXPECT_FALSE(w.menu->isPopupOpen());
    EXPECT_EQ(w.frame->getModalView(), nullptr);
    ASSERT_EQ(w.listener.picks.size(), 1u);
    EXPECT_EQ(w.listener.picks[0].menu, w.sub) << "the listener hears of the menu holding the item";
    EXPECT_FLOAT_EQ(w.listener.picks[0].value, 1.0f);
    EXPECT_EQ(w.sub->getCurrent(), 1);
    EXPECT_EQ(w.menu->getCurrent(), 0) << "the top menu keeps its entry";
    // Starts at a value that is no entry, so the 1 read afterwards must have been written by the
    // call.
    int32_t index = -1;
    EXPECT_EQ(w.menu->getLastItemMenu(index), w.sub);
    EXPECT_EQ(index, 1);

    // The window under the pop-up is drawn again once it is gone.
    w.screen->idle();
    EXPECT_EQ(w.screen->pixel(int(first.right - 3), int(first.top + 2)),
              argb(CColor{0, 80, 0, 255}));

    // The timer reports to ticks, a local object, so it is let go before that object ends.
    timer->forget();
    gui::useClockForTests(nullptr);
}

TEST(KitMenus, TopLevelPickByClickAndByPressDragRelease)
{
    MenuWindow w;
    w.open(kRButton);
    ASSERT_TRUE(w.menu->isPopupOpen()) << "the right button opens the menu too";
    w.pressAt(centre(w.popup()->itemRect(0, 1)));
    ASSERT_EQ(w.listener.picks.size(), 1u);
    EXPECT_EQ(w.listener.picks[0].menu, w.menu);
    EXPECT_EQ(w.menu->getCurrent(), 1);

    // Press on the face, drag onto "A", release there.
    w.screen->press(40, 15, kLButton);
    // The press has to return with the list already open, since the test needs the rectangle of an
    // entry before it can drag there.
    ASSERT_TRUE(w.menu->isPopupOpen());
    const CPoint a = centre(w.popup()->itemRect(0, 0));
    // The button stays down during the move, which makes this a drag that ends in the release on
    // the entry.
    w.screen->move(int(a.x), int(a.y), kLButton);
    w.screen->release(int(a.x), int(a.y), kLButton);
    ASSERT_EQ(w.listener.picks.size(), 2u);
    EXPECT_EQ(w.menu->getCurrent(), 0);

    // Separators and submenu titles pick nothing.
    w.open();
    // Row 2 is the separator and row 3 the title "Group". Each gets a full click and must leave
    // the pop-up open.
    w.pressAt(centre(w.popup()->itemRect(0, 2)));
    w.pressAt(centre(w.popup()->itemRect(0, 3)));
    EXPECT_TRUE(w.menu->isPopupOpen());
    EXPECT_EQ(w.listener.picks.size(), 2u);
}

TEST(KitMenus, EscapePressOutsideMiddleButtonAndClosedWindowCallNothing)
{
    {
        MenuWindow w;
        w.open();
        ASSERT_TRUE(w.menu->isPopupOpen());
        // A result of true means the pop-up took the key itself.
        EXPECT_TRUE(w.screen->keyDown(key(VKEY_ESCAPE)));
        EXPECT_FALSE(w.menu->isPopupOpen());

        w.open();
        w.moveTo(centre(w.popup()->itemRect(0, 3)));
        // Far from both columns. With the submenu open as well, one press outside has to end all
        // levels.
        w.pressAt(CPoint(290, 190));
        EXPECT_FALSE(w.menu->isPopupOpen());

        w.open(kMButton);
        EXPECT_FALSE(w.menu->isPopupOpen()) << "the middle button opens nothing";
        EXPECT_TRUE(w.listener.picks.empty());
        EXPECT_EQ(w.menu->getCurrent(), 0);
        EXPECT_EQ(w.sub->getCurrent(), -1);
    }
    {
        // Closing the window, or emptying the menu, ends an open pop-up silently.
        MenuWindow w;
        w.open();
        w.moveTo(centre(w.popup()->itemRect(0, 3)));
        // The menu held the reference to the submenu, whose column is open at this moment. The
        // test does not use w.sub from here on.
        w.menu->removeAllEntry();
        EXPECT_FALSE(w.menu->isPopupOpen());
        EXPECT_EQ(w.frame->getModalView(), nullptr);

        // Set when the probe view is destroyed, which proves that the frame and its views really
        // went although a pop-up was open.
        bool deleted = false;
        auto* probe = new kitprobe::ProbeView(CRect(0, 0, 1, 1), kRedCColor, &deleted);
        w.menu->addEntry("again");
        w.frame->addView(probe);
        w.open();
        ASSERT_TRUE(w.menu->isPopupOpen());
        w.screen.reset();
        w.frame->forget();
        // Keeps the destructor of MenuWindow from releasing the frame again.
        w.frame = nullptr;
        EXPECT_TRUE(deleted);
        EXPECT_TRUE(w.listener.picks.empty());
    }
}

TEST(KitMenus, VuMeterLightsSegmentsFromItsEdgeAndFallsByTheStep)
{
    const Rgba on{255, 0, 0, 255}, off{0, 0, 255, 255};
    const auto onPng = makePng(40, 40, std::vector<Rgba>(1600, on));
    const auto offPng = makePng(40, 40, std::vector<Rgba>(1600, off));
    PngResources resources({{1, &onPng}, {2, &offPng}});
    auto* onBitmap = new CBitmap(1);
    auto* offBitmap = new CBitmap(2);
    CFrame* frame = new CFrame(CRect(0, 0, 60, 50), nullptr, nullptr);
    gui::OffscreenBackend screen(*frame);
    // Four segments over 40 pixels make 10 pixels each, here from the bottom up and in the next
    // meter from the left.
    auto* vertical = new CVuMeter(CRect(0, 0, 10, 40), onBitmap, offBitmap, 4);
    auto* horizontal = new CVuMeter(CRect(20, 0, 60, 10), onBitmap, offBitmap, 4, kHorizontal);
    // The meters keep references of their own, so the test can give up its two before anything is
    // drawn.
    onBitmap->forget();
    offBitmap->forget();
    frame->addView(vertical);
    frame->addView(horizontal);

    // Half of four segments is two: rows 20 to 39 are lit and row 19 is the first dark one. In the
    // other meter the single lit segment covers columns 20 to 29.
    vertical->setValue(0.5f);
    horizontal->setValue(0.3f); // 1.2 segments: one lit
    screen.idle();
    EXPECT_EQ(screen.pixel(5, 19), argb(CColor{0, 0, 255, 255}));
    EXPECT_EQ(screen.pixel(5, 20), argb(CColor{255, 0, 0, 255}));
    EXPECT_EQ(screen.pixel(29, 5), argb(CColor{255, 0, 0, 255}));
    EXPECT_EQ(screen.pixel(30, 5), argb(CColor{0, 0, 255, 255}));

    vertical->setValue(0.0f);
    EXPECT_FLOAT_EQ(vertical->getValue(), 0.4f) << "a fall is at most one step per update";
    // A step of 0 lifts the limit, so the next update drops straight to nothing. With the old step
    // it would reach only 0.3.
    vertical->setDecreaseStepValue(0);
    vertical->setValue(0.0f);
    EXPECT_EQ(vertical->litSegments(), 0);
    // Far above the range: the count stops at the four segments there are, and the topmost row is
    // lit.
    vertical->setValue(7.0f);
    EXPECT_EQ(vertical->litSegments(), 4);
    screen.idle();
    EXPECT_EQ(screen.pixel(5, 0), argb(CColor{255, 0, 0, 255}));
    frame->forget();
}

} // namespace

// A menu of 40 numbered entries in the middle of a window of 200 x 240.
struct LongMenuWindow
{
    RecordingListener listener;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 240), nullptr, nullptr);
    std::unique_ptr<gui::OffscreenBackend> screen = std::make_unique<gui::OffscreenBackend>(*frame);
    // Leaves 110 pixels above the menu and 112 below, far too little for forty rows on either
    // side, so the list has to scroll.
    COptionMenu* menu = new COptionMenu(CRect(20, 110, 100, 128), &listener, 5);

    LongMenuWindow()
    {
        for (int i = 0; i < 40; ++i)
            menu->addEntry(("Entry " + std::to_string(i)).c_str());
        menu->setCurrent(0);
        frame->addView(menu);
        screen->idle();
    }
    // Releases the frame without a check, so a test using this window must not release it itself.
    ~LongMenuWindow() { frame->forget(); }
    CMenuPopup* popup() const { return menu->getPopup(); }
    void click(CPoint p)
    {
        screen->press(int(p.x), int(p.y));
        screen->release(int(p.x), int(p.y));
    }
};

TEST(KitMenus, TheReleaseOfTheOpeningPressPicksOnlyAfterAMove)
{
    // A window too low for the list on either side: the list lies over the
    // menu and the pointer that opened it.
    RecordingListener listener;
    // The menu covers rows 20 to 38, which leaves 20 pixels above and 42 below for four entries.
    CFrame* frame = new CFrame(CRect(0, 0, 200, 80), nullptr, nullptr);
    gui::OffscreenBackend screen(*frame);
    auto* menu = new COptionMenu(CRect(20, 20, 100, 38), &listener, 5);
    for (const char* t : {"A", "B", "C", "D"})
        menu->addEntry(t);
    menu->setCurrent(0);
    frame->addView(menu);
    screen.idle();

    screen.press(40, 29);
    CMenuPopup* popup = menu->getPopup();
    ASSERT_NE(popup, nullptr);
    // If the list no longer lay under the pointer, the release below would prove nothing, so the
    // test stops here.
    ASSERT_TRUE(popup->columnRect(0).pointInside(CPoint(40, 29))) << "the case this test is about";
    // One pixel each way. Without a tolerance for this, an ordinary click would pick whatever
    // entry happened to open under the pointer.
    screen.move(41, 30); // a tremor, not a move
    screen.release(41, 30);
    EXPECT_TRUE(menu->isPopupOpen()) << "a click leaves the list open";
    EXPECT_TRUE(listener.picks.empty());

    // A second click picks.
    const CPoint c = centre(popup->itemRect(0, 2));
    screen.press(int(c.x), int(c.y));
    screen.release(int(c.x), int(c.y));
    ASSERT_EQ(listener.picks.size(), 1u);
    EXPECT_EQ(menu->getCurrent(), 2);

    // Press, drag onto an entry, release: that entry.
    screen.press(40, 29);
    ASSERT_TRUE(menu->isPopupOpen());
    const CPoint d = centre(menu->getPopup()->itemRect(0, 3));
    // The same sequence as the tremor above, but far enough to count as a drag, so this release
    // picks.
    screen.move(int(d.x), int(d.y));
    screen.release(int(d.x), int(d.y));
    ASSERT_EQ(listener.picks.size(), 2u);
    EXPECT_EQ(menu->getCurrent(), 3);
    frame->forget();
}

TEST(KitMenus, AListTallerThanTheWindowScrollsByArrowRowsAndWheelAndNeverCoversItsMenu)
{
    LongMenuWindow w;
    w.click(CPoint(40, 115));
    CMenuPopup* popup = w.popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->scrolls(0));
    const CRect column = popup->columnRect(0);
    EXPECT_GE(column.top, 0);
    EXPECT_LE(column.bottom, 240);
    EXPECT_FALSE(column.rectOverlap(w.menu->getViewSize())) << "the list lies beside its menu";
    EXPECT_FALSE(popup->itemRect(0, 0).isEmpty());
    // An empty rectangle is how the pop-up says that an entry is scrolled out of view.
    EXPECT_TRUE(popup->itemRect(0, 39).isEmpty());
    // Rows between the two arrow rows, none outside the column.
    EXPECT_GE(popup->itemRect(0, 0).top, popup->arrowRect(0, true).bottom);

    // The down arrow row turns pages until the last entry shows; nothing is picked.
    for (int i = 0; i < 40 && popup->itemRect(0, 39).isEmpty(); ++i)
        w.click(centre(popup->arrowRect(0, false)));
    ASSERT_FALSE(popup->itemRect(0, 39).isEmpty());
    EXPECT_LE(popup->itemRect(0, 39).bottom, popup->arrowRect(0, false).top);
    EXPECT_TRUE(w.listener.picks.empty());
    EXPECT_TRUE(w.menu->isPopupOpen());

    // The wheel brings the first entry back, a row a notch.
    const int32_t before = popup->getFirstShown(0);
    // One notch forward scrolls towards the top, so the index of the first row shown falls by one.
    w.screen->wheel(int(column.left + 10), int(column.top + 60), 1.0f);
    EXPECT_EQ(popup->getFirstShown(0), before - 1);
    // Forty notches are more than the list can scroll, so the position has to stop at 0 and not go
    // below it.
    for (int i = 0; i < 40; ++i)
        w.screen->wheel(int(column.left + 10), int(column.top + 60), 1.0f);
    EXPECT_EQ(popup->getFirstShown(0), 0);
    w.screen->wheel(int(column.left + 10), int(column.top + 60), -3.0f);
    EXPECT_EQ(popup->getFirstShown(0), 3);

    // The row is the index in the menu and not the place on screen: with entry 3 shown first,
    // entry 5 is the third visible row, and 5 is what gets picked.
    w.click(centre(popup->itemRect(0, 5)));
    ASSERT_EQ(w.listener.picks.size(), 1u);
    EXPECT_EQ(w.menu->getCurrent(), 5);

    // Opened again with a late entry current, the list shows it.
    w.menu->setCurrent(37);
    w.click(CPoint(40, 115));
    ASSERT_NE(w.popup(), nullptr);
    // Entry 37 is far below the first page, so the list must have opened already scrolled.
    EXPECT_FALSE(w.popup()->itemRect(0, 37).isEmpty());
}

TEST(KitMenus, RowsGrowWithTheMenusFont)
{
    MenuWindow w;
    struct Case
    {
        CCoord fontSize;
        CCoord least;
    };
    // The bounds follow one and a half times the font size, rounded down, but not below 18: 19
    // gives 28 and 25 gives 37, while 10 gives 18 and not 15.
    for (const Case c : {Case{10, 18}, Case{12, 18}, Case{19, 28}, Case{25, 37}})
    {
        auto* font = new CFontDesc("Arial", c.fontSize);
        w.menu->setFont(font);
        // The menu holds its own reference from setFont on.
        font->forget();
        w.open();
        ASSERT_TRUE(w.menu->isPopupOpen());
        EXPECT_GE(w.popup()->getItemHeight(), c.least) << c.fontSize;
        EXPECT_EQ(w.popup()->itemRect(0, 0).height(), w.popup()->getItemHeight());
        // Rows adjoin without a gap, so no pointer position between two entries belongs to
        // neither.
        EXPECT_EQ(w.popup()->itemRect(0, 1).top, w.popup()->itemRect(0, 0).bottom);
        // The list must be closed before the next round, or the click in open() would go to the
        // old pop-up and not to the menu.
        EXPECT_TRUE(w.screen->keyDown(key(VKEY_ESCAPE)));
    }
}
