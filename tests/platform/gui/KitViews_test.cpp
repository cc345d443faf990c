// The kit's view tree: ownership, containers, drawing order, event routing
// and the frame's idle redraw, seen through the offscreen back end.
#include "KitProbe.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/CViewContainer.h"
#include "platform/gui/OffscreenBackend.h"
#include "platform/gui/VSTGUIEditorInterface.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using kitprobe::argb;
using kitprobe::ProbeView;

namespace
{

// Builds small view trees in a 100 x 80 frame, sends them pointer, key and idle calls through the
// offscreen back end, and checks what comes out. Evidence comes from the probe views' event lists
// and draw counts, from pixels of the frame's image, and from the calls this editor logs. Its key
// answer is true for 'e' alone, so tests can tell a handled key from a declined one. Rectangles
// and mouse points are relative to the parent container, while the screen's pixel and pointer
// calls use frame coordinates.
class RecordingEditor : public VSTGUIEditorInterface
{
public:
    void beginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }
    bool onWindowKey(VstKeyCode& key, bool down) override
    {
        log.push_back((down ? "keydown " : "keyup ") + std::to_string(key.character));
        return key.character == 'e';
    }
    std::vector<std::string> log;
};

// The editor is declared before the frame that gets its address, and the screen after the frame it
// refers to. The destructor body runs before members are destroyed, so the frame is given up while
// both still exist.
struct Window
{
    RecordingEditor editor;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 80), nullptr, &editor);
    gui::OffscreenBackend screen{*frame};
    ~Window() { frame->forget(); }
};

TEST(KitViews, ReferencesCountFromOneAndRemovalKeepsOrReleases)
{
    bool keptDeleted = false, releasedDeleted = false, allDeleted = false;
    auto* container = new CViewContainer(CRect(0, 0, 50, 50), nullptr);
    auto* kept = new ProbeView(CRect(0, 0, 10, 10), kRedCColor, &keptDeleted);
    auto* released = new ProbeView(CRect(0, 0, 10, 10), kRedCColor, &releasedDeleted);
    EXPECT_EQ(kept->getNbReference(), 1);
    // The container takes over the creator's reference, so the test does not forget a view after
    // adding it.
    container->addView(kept);
    container->addView(released);
    EXPECT_FALSE(container->addView(kept)) << "a child is held once";
    EXPECT_FALSE(container->addView(nullptr));

    // With false the reference goes back to the caller, so kept stays alive and can be added again
    // below. With true the container drops it, which deletes released.
    EXPECT_TRUE(container->removeView(kept, false));
    EXPECT_FALSE(keptDeleted);
    EXPECT_FALSE(container->isChild(kept));
    EXPECT_TRUE(container->removeView(released, true));
    EXPECT_TRUE(releasedDeleted);

    kept->remember(); // two references now
    container->addView(kept);
    // Takes the count of kept from two to one. The forget below drops the last one and deletes it.
    container->removeAll(true);
    EXPECT_FALSE(keptDeleted) << "one reference is left";
    EXPECT_EQ(container->getNbViews(), 0);
    kept->forget();
    EXPECT_TRUE(keptDeleted);

    auto* last = new ProbeView(CRect(0, 0, 10, 10), kRedCColor, &allDeleted);
    container->addView(last);
    container->forget(); // a container releases its children with itself
    EXPECT_TRUE(allDeleted);
}

TEST(KitViews, IsChildSeesDirectChildrenOnly)
{
    Window w;
    auto* panel = new CViewContainer(CRect(10, 10, 60, 60), w.frame);
    auto* inner = new ProbeView(CRect(0, 0, 5, 5));
    panel->addView(inner);
    w.frame->addView(panel);
    EXPECT_TRUE(w.frame->isChild(panel));
    EXPECT_FALSE(w.frame->isChild(inner));
    EXPECT_TRUE(panel->isChild(inner));
    EXPECT_TRUE(inner->isAttached());
    // Passing false keeps the panel and its child alive for the next check, and leaves the panel's
    // reference for the test to forget.
    w.frame->removeView(panel, false);
    EXPECT_FALSE(inner->isAttached()) << "taken out with its container";
    panel->forget();
}

TEST(KitViews, ContainerDrawsBackgroundThenChildrenLastOnTop)
{
    Window w;
    auto* panel = new CViewContainer(CRect(20, 10, 80, 70), w.frame);
    panel->setBackgroundColor(kBlueCColor);
    auto* below = new ProbeView(CRect(0, 0, 30, 30), kRedCColor);
    auto* above = new ProbeView(CRect(20, 20, 40, 40), kGreenCColor);
    panel->addView(below);
    panel->addView(above);
    w.frame->addView(panel);
    w.screen.idle();

    EXPECT_EQ(w.screen.pixel(5, 5), argb(kBlackCColor)) << "outside the panel";
    // The sums are the panel's origin (20, 10) plus a point inside the panel.
    EXPECT_EQ(w.screen.pixel(20 + 50, 10 + 50), argb(kBlueCColor)) << "panel background";
    EXPECT_EQ(w.screen.pixel(20 + 5, 10 + 5), argb(kRedCColor)) << "child rectangles are relative";
    // Point (25, 25) lies in both children, red up to 30 and green from 20, so its colour shows
    // the drawing order.
    EXPECT_EQ(w.screen.pixel(20 + 25, 10 + 25), argb(kGreenCColor)) << "the later child on top";
    EXPECT_EQ(w.screen.pixel(20 + 39, 10 + 39), argb(kGreenCColor));
    // The green child spans 20 to 40: 39 is its last pixel and 40 already shows the panel.
    EXPECT_EQ(w.screen.pixel(20 + 40, 10 + 40), argb(kBlueCColor)) << "right and bottom outside";
}

TEST(KitViews, IdleRedrawsDirtyViewsOnlyAndUncoversRemovedOnes)
{
    Window w;
    auto* a = new ProbeView(CRect(0, 0, 10, 10), kRedCColor);
    auto* b = new ProbeView(CRect(50, 50, 60, 60), kGreenCColor);
    w.frame->addView(a);
    w.frame->addView(b);
    w.screen.idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    // Taking the region also empties it, so the next take reports just what later idles drew.
    w.screen.takeUpdatedRegion();

    w.screen.idle();
    EXPECT_EQ(a->draws + b->draws, 2) << "nothing dirty, nothing drawn";
    EXPECT_TRUE(w.screen.takeUpdatedRegion().isEmpty());

    b->color = kWhiteCColor;
    // Writing the colour field does not mark the view, so without this call the idle would leave
    // the old pixels.
    b->setDirty();
    w.screen.idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    EXPECT_EQ(w.screen.takeUpdatedRegion(), CRect(50, 50, 60, 60));
    EXPECT_EQ(w.screen.pixel(55, 55), argb(kWhiteCColor));

    // True deletes b as well, so from here only the pixels can be checked, not its counters.
    w.frame->removeView(b, true);
    w.screen.idle();
    EXPECT_EQ(w.screen.pixel(55, 55), argb(kBlackCColor)) << "the frame shows what lay below";
}

TEST(KitViews, PressGoesToTopmostChildWithMovesAndReleaseAtRelativePoints)
{
    Window w;
    auto* panel = new CViewContainer(CRect(10, 20, 90, 80), w.frame);
    auto* below = new ProbeView(CRect(0, 0, 40, 40));
    auto* top = new ProbeView(CRect(10, 10, 50, 50));
    panel->addView(below);
    panel->addView(top);
    w.frame->addView(panel);

    // Less the panel's origin (10, 20) this is (15, 15), which both children cover, so the later
    // one must get it.
    EXPECT_EQ(w.screen.press(25, 35), kMouseEventHandled);
    w.screen.move(40, 45);
    // Relative to the panel this is 95 - 10 = 85 and 5 - 20 = -15. The exit is held back until the
    // button is released.
    w.screen.move(95, 5); // outside the view and the window: still its drag
    w.screen.release(96, 6);
    // Points are in the panel's coordinates, as the view's rectangle is.
    const std::vector<std::string> expected = {"enter",        "down 15,15", "moved 30,25",
                                               "moved 85,-15", "up 86,-14",  "exit"};
    EXPECT_EQ(top->events, expected);
    EXPECT_TRUE(below->events.empty());
}

TEST(KitViews, DeclinedMovesAndUnhandledPressesGetNoMovesOrRelease)
{
    Window w;
    auto* view = new ProbeView(CRect(0, 0, 50, 50));
    w.frame->addView(view);
    // Makes the view hovered beforehand, so that its enter does not show up between the press and
    // the exit.
    w.screen.move(6, 6, 0); // hovering already
    for (CMouseEventResult answer :
         {kMouseDownEventHandledButDontNeedMovedOrUpEvents, kMouseEventNotHandled})
    {
        view->events.clear();
        view->downAnswer = answer;
        w.screen.press(5, 5);
        w.screen.move(60, 60); // leaves the view: the hover exit shows
        w.screen.release(60, 60);
        const std::vector<std::string> expected = {"down 5,5", "exit"};
        EXPECT_EQ(view->events, expected) << answer;
        // Brings the pointer back inside for the next pass, whose clear drops the enter this logs.
        w.screen.move(6, 6, 0);
    }
}

TEST(KitViews, MouseDisabledViewsLetEventsThroughAndHoverFollowsThePointer)
{
    Window w;
    auto* below = new ProbeView(CRect(0, 0, 50, 50));
    auto* label = new ProbeView(CRect(0, 0, 50, 50));
    label->setMouseEnabled(false);
    w.frame->addView(below);
    // Added last and with the same rectangle, the label would get each event if its mouse were
    // enabled.
    w.frame->addView(label);

    w.screen.move(10, 10, 0);
    w.screen.move(12, 10, 0);
    // Leaving gives an exit and no move. The wheel call after it names a point inside the view and
    // reaches it without another enter.
    w.screen.move(70, 10, 0);
    EXPECT_TRUE(w.screen.wheel(5, 5, 2.0f));
    const std::vector<std::string> expected = {"enter", "moved 10,10", "moved 12,10", "exit",
                                               "wheel 2"};
    EXPECT_EQ(below->events, expected);
    EXPECT_TRUE(label->events.empty());
    EXPECT_FALSE(w.screen.wheel(70, 10, 1.0f)) << "no view there";
}

TEST(KitViews, ControlGesturesAndWindowKeysReachTheEditor)
{
    Window w;
    auto* control = new ProbeView(CRect(0, 0, 10, 10), kRedCColor, nullptr, 42);
    w.frame->addView(control);
    control->beginEdit();
    control->endEdit();
    VstKeyCode e{'e', 0, 0};
    VstKeyCode x{'x', 0, 0};
    EXPECT_TRUE(w.screen.keyDown(e));
    EXPECT_FALSE(w.screen.keyUp(x));
    // The control's tag serves as the edit index, and keys are logged as character codes: 'e' is
    // 101 and 'x' is 120. The declined key is logged too.
    const std::vector<std::string> expected = {"begin 42", "end 42", "keydown 101", "keyup 120"};
    EXPECT_EQ(w.editor.log, expected);

    // Without an editor the focus view takes the keys.
    CFrame* bare = new CFrame(CRect(0, 0, 20, 20), nullptr, nullptr);
    auto* focus = new ProbeView(CRect(0, 0, 10, 10));
    bare->addView(focus);
    // With neither an editor nor a focus view nobody takes the key. Once the probe has the focus,
    // its answer of 1 makes the same call true.
    EXPECT_FALSE(bare->keyDown(x));
    bare->setFocusView(focus);
    EXPECT_TRUE(bare->keyDown(x));
    EXPECT_EQ(focus->events.back(), "key 120");
    bare->removeView(focus);
    EXPECT_EQ(bare->getFocusView(), nullptr) << "a removed view loses the focus";
    bare->forget();
}

TEST(KitViews, DumpListsTheTreeWithRelativeAndAbsoluteRectangles)
{
    Window w;
    auto* panel = new CViewContainer(CRect(10, 20, 90, 80), w.frame);
    panel->addView(new ProbeView(CRect(5, 6, 15, 16), kRedCColor, nullptr, 7));
    w.frame->addView(panel);
    auto* loose = new CViewContainer(CRect(0, 0, 5, 5), w.frame);
    // Each level indents by two spaces. The probe's absolute rectangle adds the panel's origin: 5
    // + 10 = 15 and 6 + 20 = 26.
    const std::string expected =
        "CFrame rel=(0,0,100,80) abs=(0,0,100,80) attached\n"
        "  CViewContainer rel=(10,20,90,80) abs=(10,20,90,80) attached\n"
        "    kitprobe::ProbeView tag=7 rel=(5,6,15,16) abs=(15,26,25,36) attached\n";
    EXPECT_EQ(w.screen.dump(), expected);
    // Being given a frame at construction does not attach a container; it was never added to one.
    EXPECT_EQ(gui::dumpViewTree(*loose), "CViewContainer rel=(0,0,5,5) abs=(0,0,5,5) detached\n");
    loose->forget();
}

} // namespace
