/*
 * Drives a test editor through its refresh list, control groups, bitmap cache and window life, and
 * reads the results from what the editor records. A queued tag waits in a list until idle()
 * applies it. A tag too many for the list turns the whole batch into one full refresh. For groups,
 * a parameter's value picks which member frame sits in a container, and updateControlGroups moves
 * the views. Layout callbacks, sizes and settings have to be in place before the open that uses
 * them. Editors belong to their synth, so setEditor(nullptr) is how a test destroys one.
 */
#include "editor/EditorFixture.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/Resources.h"
#include "platform/os/Clock.h"
#include "core/SysGlo_c.h"
#include "shell/Synth.h"
#include "support/AudioThreadWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using edtest::KindSynth;
using edtest::TestEditor;

namespace
{

class EditorTest : public ::testing::Test
{
protected:
    // Declared before the synth, so it is built first and outlives the synth and the editor the
    // synth owns.
    testsupport::FakeHost host;
    KindSynth synth;
    TestEditor* editor = nullptr; // owned by synth

    void SetUp() override
    {
        synth.open();
        // Left closed, so a test can still set buildLayout or the resolution setting before it
        // calls openEditor.
        editor = new TestEditor(&synth);
    }
    TestEditor& openEditor()
    {
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result does not allow. A failed open is therefore reported, but the test runs on.
        EXPECT_TRUE(editor->open(edtest::fakeWindow()));
        return *editor;
    }
    // A parameter of the stand-in with at least four values.
    int rangedParameter()
    {
        const int p = KindSynth::kGroupParameter;
        // A span of 3 makes min to min + 3 settable. The group tests need that to go one step past
        // a list of three members.
        EXPECT_GE(synth.parameterService().getParameterMax(p) -
                      synth.parameterService().getParameterMin(p),
                  3);
        return p;
    }
};

TEST_F(EditorTest, RefreshListUpdatesEachTagOnceAtIdleLastFirst)
{
    editor->queueParameterUpdate(5, false); // no controls yet: ignored
    openEditor();
    // Negative tags are dropped: only 5 and 7 turn up in the updates below.
    editor->queueParameterUpdate(-1, false);
    editor->queueParameterUpdate(5, false);
    editor->queueParameterUpdate(7, false);
    // The repeat neither adds an entry nor moves the first one. The list stays 5, 7 and is applied
    // from its end, giving 7, 5; had the repeat moved 5 to the back, the order would be 5, 7.
    editor->queueParameterUpdate(5, false);
    EXPECT_TRUE(editor->updates.empty());
    editor->idle();
    using U = std::pair<int, bool>;
    EXPECT_EQ(editor->updates, (std::vector<U>{{7, true}, {5, true}}));
    EXPECT_EQ(editor->fullRefreshes, 0);
    editor->updates.clear();
    editor->idle();
    EXPECT_TRUE(editor->updates.empty());
    // Listed again after it was applied.
    editor->queueParameterUpdate(5, false);
    // Applying a tag must also end its listed state, or this second request would pass for a
    // duplicate and be lost.
    editor->idle();
    EXPECT_EQ(editor->updates, (std::vector<U>{{5, true}}));
}

TEST_F(EditorTest, SixtyFiveTagsBecomeOneFullRefresh)
{
    openEditor();
    // Tags 0 to 63 fill the list's 64 places exactly, which is still no overflow. Tag 64 is the
    // first without a place.
    for (int tag = 0; tag < 64; ++tag)
        editor->queueParameterUpdate(tag, false);
    EXPECT_FALSE(editor->isFullRefreshPending());
    EXPECT_EQ(editor->getRefreshCount(), 64);
    editor->queueParameterUpdate(64, false);
    EXPECT_TRUE(editor->isFullRefreshPending());
    editor->idle();
    EXPECT_EQ(editor->fullRefreshes, 1);
    // The full refresh stands in for the 64 listed tags, so none of them is updated singly as
    // well.
    EXPECT_TRUE(editor->updates.empty());
    // Nothing is left over, and every tag can be listed anew.
    editor->idle();
    EXPECT_EQ(editor->fullRefreshes, 1);
    editor->queueParameterUpdate(64, false);
    editor->idle();
    EXPECT_EQ(editor->updates, (std::vector<std::pair<int, bool>>{{64, true}}));
}

TEST_F(EditorTest, ImmediateUpdatesAtOnceOnlyOnTheUserInterfaceSide)
{
    openEditor();
    // The test's own thread counts as the user-interface side here, so the update runs inside the
    // call, recorded with false. Updates applied from idle carry true.
    editor->queueParameterUpdate(9, true);
    using U = std::pair<int, bool>;
    EXPECT_EQ(editor->updates, (std::vector<U>{{9, false}}));
    editor->idle();
    // The immediate update does not take the tag off the list, so idle applies 9 a second time.
    EXPECT_EQ(editor->updates, (std::vector<U>{{9, false}, {9, true}}));

    // A thread without the user-interface lock only lists the tag.
    editor->updates.clear();
    std::thread other([&] { editor->queueParameterUpdate(11, true); });
    // Joined before updates is read, since the vector has no lock of its own.
    other.join();
    EXPECT_TRUE(editor->updates.empty());
    editor->idle();
    EXPECT_EQ(editor->updates, (std::vector<U>{{11, true}}));
}

TEST_F(EditorTest, OtherThreadsLeaveGroupUpdatesAndReleasesToIdle)
{
    const int p = rangedParameter();
    // Set before openEditor, because the open is what builds the layout and with it the group.
    editor->buildLayout = [&](TestEditor& e)
    {
        const int members[] = {2, 3, 4};
        e.addControlGroup(p, TestEditor::kPanel, members);
    };
    openEditor();
    // One above the minimum is index 1 in members, which is tag 3, the view checked below.
    synth.parameterService().setParameterInt(p, synth.parameterService().getParameterMin(p) + 1);
    std::thread other(
        [&]
        {
            // -1 stands for all groups instead of those of one parameter.
            editor->updateControlGroups(-1);
            editor->releaseControls();
        });
    other.join();
    // The other thread only left requests behind: no view has moved and no release has run until
    // idle picks them up.
    EXPECT_EQ(editor->getView(3)->getParentView(), nullptr);
    EXPECT_EQ(editor->releases, 0);
    editor->idle();
    EXPECT_EQ(editor->getView(3)->getParentView(), editor->getView(TestEditor::kPanel));
    EXPECT_EQ(editor->releases, 1);
}

TEST_F(EditorTest, ScaleFontsAndRectangles)
{
    struct Case
    {
        int size;
        bool zoom;
        int v;
        int scaled;
    };
    // Size 1 multiplies by 1.5 and cuts toward zero: 3 gives 4.5 and then 4, -3 gives -4 where
    // rounding down would give -5. Size 2 doubles, size 7 behaves like size 2, and without zoom
    // the value stays as it is.
    const Case cases[] = {{1, true, 3, 4},  {1, true, -3, -4}, {2, true, 3, 6}, {0, true, 3, 3},
                          {1, false, 3, 3}, {2, false, 3, 3},  {7, true, 3, 6}};
    KindSynth scratch;
    for (const Case& c : cases)
    {
        auto* e = new TestEditor(&scratch, -1, c.zoom); // the plug-in owns it
        e->setSizeForTest(c.size);
        EXPECT_EQ(e->scale(c.v), c.scaled)
            << "size " << c.size << " zoom " << c.zoom << " v " << c.v;
        EXPECT_EQ(e->scaleCoordinate(c.v), c.scaled);
    }
    ASSERT_NE(editor->getFont(0), nullptr);
    // The size asked for is multiplied by 0.8, cut to a whole number and held between 4 and 48: 0
    // is raised to 4, 7 gives 5.6 and then 5, 100 gives 80 and is held at 48. Requests that end at
    // the same size share one font object.
    EXPECT_EQ(editor->getFont(0)->getSize(), 4);
    EXPECT_EQ(editor->getFont(5), editor->getFont(0));
    EXPECT_EQ(editor->getFont(6), editor->getFont(5)); // 6 x 0.8 = 4.8
    EXPECT_EQ(editor->getFont(7)->getSize(), 5);
    EXPECT_EQ(editor->getFont(100)->getSize(), 48);
    EXPECT_EQ(editor->getFont(100)->getName(), "Arial");
    const VSTGUI::CRect& r = editor->makeRect(10, 20, 5, 2);
    EXPECT_EQ(r, VSTGUI::CRect(5, 2, 10, 20));
}

TEST_F(EditorTest, KeysGoToThePluginFirst)
{
    synth.open();
    VstKeyCode right{0, 13, 0}; // steps the program: the plug-in takes it
    // The editor is still closed here, so handling a key does not depend on an open window.
    EXPECT_TRUE(editor->onKeyDown(right));
    EXPECT_FALSE(editor->onKeyUp(right)); // releases are not handled, nor does the closed kit
    VstKeyCode plain{'a', 0, 0};
    EXPECT_FALSE(editor->onKeyDown(plain));
    EXPECT_EQ(synth.lifeCycle().hostBusyCount, 0);
}

TEST_F(EditorTest, SwapMainFramesNeedsABackFrame)
{
    openEditor();
    editor->swapMainFrames();
    // Without a back page the swap does nothing at all: the edit page stays and no refresh is
    // asked for.
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainEditFrame()));
    EXPECT_FALSE(editor->isFullRefreshPending());

    // With a lower back page the window takes its size and back.
    synth.setEditor(nullptr);
    // setEditor(nullptr) destroyed the old editor, so the fixture's pointer has to be replaced
    // before its next use. The second argument gives this one a back page.
    editor = new TestEditor(&synth, 24);
    openEditor();
    ASSERT_NE(editor->getMainBackFrame(), nullptr);
    // The back page is built at open but stays out of the kit frame until the first swap.
    EXPECT_FALSE(editor->getMainBackFrame()->isAttached());
    editor->swapMainFrames();
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainBackFrame()));
    EXPECT_FALSE(editor->kitFrame()->isChild(editor->getMainEditFrame()));
    EXPECT_EQ(editor->getHeight(), editor->back()->getHeight());
    ERect* rect = nullptr;
    // The rectangle handed to the host has to follow the swap too, not just the editor's own
    // height.
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->bottom, editor->back()->getHeight());
    EXPECT_TRUE(editor->isFullRefreshPending());
    editor->swapMainFrames();
    EXPECT_TRUE(editor->kitFrame()->isChild(editor->getMainEditFrame()));
    EXPECT_EQ(editor->getHeight(), 680);
}

TEST_F(EditorTest, CloseWhileIdleAppliesRefreshesWaitsAtMost250Ms)
{
    openEditor();
    // No count of sleeps can be -1, so the value would show that the callback never reached
    // close().
    int closeSleeps = -1;
    int updatesAfterClose = 0;
    editor->onUpdate = [&](int)
    {
        // A trap for an update that arrives after close() has taken the controls down.
        if (!editor->areControlsBuilt())
        {
            ++updatesAfterClose;
            return;
        }
        // The host closes the window from inside a callback of the update.
        testsupport::AudioThreadWatch watch; // counts this thread's sleeps
        // This close runs inside the refresh it waits for, and that refresh cannot end before
        // close() returns. Without a limit on the wait it would never come back.
        editor->close();
        closeSleeps = watch.sleeps();
    };
    editor->queueParameterUpdate(1, false);
    editor->queueParameterUpdate(2, false);
    editor->idle();
    // It waited for the refresh it was called from, then gave up: five
    // waits of 50 ms, counted rather than timed.
    EXPECT_EQ(closeSleeps, SynthEditor_c::kRefreshWaitSteps);
    // The list is applied last first, so tag 2 closes the window and tag 1 is the update that is
    // dropped.
    EXPECT_EQ(editor->updates.size(), 1u); // the update after the close did not run
    EXPECT_EQ(updatesAfterClose, 0);
    EXPECT_EQ(editor->kitFrame(), nullptr);
    EXPECT_FALSE(editor->isOpen());
    // It opens again.
    editor->onUpdate = nullptr;
    // The callback had to go first, or the next update would close the reopened window again.
    openEditor();
    EXPECT_NE(editor->getView(TestEditor::kPanel), nullptr);
}

TEST_F(EditorTest, DestroyedWhileOpenClosesFirst)
{
    editor->buildLayout = [](TestEditor& e)
    {
        // Named views nested every way the walk has to undo.
        e.getView(TestEditor::kPanel)->addView(e.getView(2));
        // With the lines around it this makes a chain: the panel holds 2, 2 holds 3 and 3 holds
        // 30.
        e.getView(2)->addView(e.getView(3));
        e.getView(4)->addView(e.getView(TestEditor::kLooseFrame));
        e.addFrame(30, 0, 0, e.loadBitmap(40), "Beyond"); // above the layout's view tags
        e.getView(3)->addView(e.getView(30));
        // A plain view without a tag, so the teardown also meets a child it cannot look up by
        // number.
        e.getView(TestEditor::kPanel)->addView(new VSTGUI::CView(VSTGUI::CRect(0, 0, 4, 4)));
    };
    openEditor();
    editor->idle();
    const int before = SynthEditor_c::getLiveEditorCount();
    synth.setEditor(nullptr);
    EXPECT_EQ(SynthEditor_c::getLiveEditorCount(), before - 1);
    // The synth has already destroyed the editor, so the fixture must not keep its address.
    editor = nullptr;
}

TEST_F(EditorTest, OpenRebuildsAtTheGuiResolutionSetting)
{
    // The layout is rebuilt into the same kit frame at the size-2 art.
    synth.settingsSets().systemSettings()->setInt(0, SysGlo_c::kGuiResolution, 2);
    openEditor();
    VSTGUI::CBitmap* big = editor->loadBitmap(1);
    ASSERT_NE(big, nullptr);
    // Each size step adds 200 to the picture number: 1 + 2 x 200 = 401.
    EXPECT_EQ(big->getResourceId(), 401);
    EXPECT_EQ(editor->getGuiSize(), 2);
    EXPECT_EQ(editor->getWidth(), big->getWidth());
    EXPECT_EQ(editor->kitFrame()->getViewSize().width(), big->getWidth());
    EXPECT_EQ(editor->getMainEditFrame()->getBackground(), big);
    // The panel sits at the scaled place.
    EXPECT_EQ(editor->getView(TestEditor::kPanel)->getViewSize().left, 20);
    synth.settingsSets().systemSettings()->setInt(0, SysGlo_c::kGuiResolution, 0);
}

// Bitmap cache.

TEST_F(EditorTest, BitmapNumbersFollowTheGuiSize)
{
    editor->setSizeForTest(2);
    VSTGUI::CBitmap* b = editor->loadBitmap(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getResourceId(), 401);
    EXPECT_EQ(editor->loadBitmap(201), nullptr); // 601
    // The sign has to be tested before the size offset is added: -1 + 400 = 399 would find a real
    // picture. -401 stays negative even after the offset.
    EXPECT_EQ(editor->loadBitmap(-1), nullptr);  // not the size-2 picture 399
    EXPECT_EQ(editor->loadBitmap(-401), nullptr);

    KindSynth scratch;
    auto* unzoomed = new TestEditor(&scratch, -1, false);
    unzoomed->setSizeForTest(2);
    ASSERT_NE(unzoomed->loadBitmap(1), nullptr);
    // With zoom off the size adds no offset, so number 1 stays 1.
    EXPECT_EQ(unzoomed->loadBitmap(1)->getResourceId(), 1);
    // A number without a resource gives nothing, every time.
    ASSERT_EQ(gui::findResource(5, "PNG"), nullptr);
    EXPECT_EQ(unzoomed->loadBitmap(5), nullptr);
    EXPECT_EQ(unzoomed->loadBitmap(5), nullptr);
}

TEST(BitmapCache, SharedByEditorsUntilTheLastGoes)
{
    testsupport::FakeHost host;
    KindSynth one, two;
    // The cache empties only with the last editor, so one left alive by an earlier test would
    // spoil the checks below.
    ASSERT_EQ(SynthEditor_c::getLiveEditorCount(), 0);
    auto* a = new TestEditor(&one);
    auto* b = new TestEditor(&two);
    VSTGUI::CBitmap* first = a->loadBitmap(15);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b->loadBitmap(15), first);
    first->remember(); // outlives the cache, so a new object cannot reuse its address
    one.setEditor(nullptr);
    EXPECT_EQ(b->loadBitmap(15), first);
    two.setEditor(nullptr);
    EXPECT_EQ(SynthEditor_c::getLiveEditorCount(), 0);
    // The one reference left is the test's own from remember().
    EXPECT_EQ(first->getNbReference(), 1); // the cache let go
    auto* c = new TestEditor(&one);
    VSTGUI::CBitmap* again = c->loadBitmap(15);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->getResourceId(), 15);
    first->forget();
}

// Control groups.

TEST(ControlGroupRow, FirstDefinitionWinsAndTwentyTwoMembersFit)
{
    ControlGroup_c row;
    EXPECT_EQ(row.getParameter(), -1);
    EXPECT_EQ(row.getMemberCount(), 0);
    int tags[30];
    for (int i = 0; i < 30; ++i)
        tags[i] = 100 + i;
    row.set(7, 3, tags);
    // The row is already taken by parameter 7, so this call changes nothing: neither the parameter
    // nor the count.
    row.set(8, 4, std::span<const int>(tags, 2));
    EXPECT_EQ(row.getParameter(), 7);
    EXPECT_EQ(row.getContainerTag(), 3);
    // Of the 30 tags passed in, the first 22 are kept, 100 to 121. An index outside them reads as
    // -1.
    EXPECT_EQ(row.getMemberCount(), 22);
    EXPECT_EQ(row.getMemberTag(21), 121);
    EXPECT_EQ(row.getMemberTag(22), -1);
    EXPECT_EQ(row.getMemberTag(-1), -1);
    ControlGroup_c rows[2];
    rows[0].set(7, 3, tags);
    rows[1].set(9, 3, std::span<const int>(tags, 1)); // the next row starts with 100
    // Filling the neighbouring row must not make this full row look longer, though a valid tag now
    // follows it.
    EXPECT_EQ(rows[0].getMemberCount(), 22);
    row.reset();
    EXPECT_EQ(row.getParameter(), -1);
    EXPECT_EQ(row.getMemberTag(0), -1);
}

TEST_F(EditorTest, GroupValueSelectsTheMemberShown)
{
    const int p = rangedParameter();
    const int min = synth.parameterService().getParameterMin(p);
    editor->buildLayout = [&](TestEditor& e)
    {
        const int members[] = {2, 3, 4};
        e.addControlGroup(p, TestEditor::kPanel, members);
        const int ignored[] = {3};
        e.addControlGroup(0, TestEditor::kPanel, ignored); // keyed by parameter 0: never updated
    };
    openEditor();
    CModulFrameKb* panel = editor->getView(TestEditor::kPanel);
    struct Case
    {
        int value;
        int shown;
    };
    // Past the members the last one shows; below the minimum cannot be set, so
    // the clamp of selectGroupFrame itself is checked below.
    for (const Case& c : {Case{min, 2}, Case{min + 2, 4}, Case{min + 1, 3}, Case{min + 3, 4}})
    {
        // The value less the minimum is the index into members: min + 2 is index 2, tag 4. min + 3
        // would be index 3 and is held at the last member, tag 4 again.
        synth.parameterService().setParameterInt(p, c.value);
        editor->updateControlGroups(p);
        EXPECT_TRUE(panel->isChild(editor->getView(c.shown))) << c.value;
        // Exactly one child: the member shown before has to leave when the new one comes in.
        EXPECT_EQ(panel->getNbViews(), 1) << c.value;
    }
    bool changed = false;
    // selectGroupFrame gets no length, so the list carries -1 as its end mark.
    const int members[] = {2, 3, 4, -1};
    // Index -5 is raised to 0, so tag 2 replaces tag 4 left by the loop.
    editor->selectGroupFrame(panel, members, -5, changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(panel->isChild(editor->getView(2)));
    // Cleared by hand, so that the true from the call before cannot pass for a result of the next
    // one.
    changed = false;
    editor->selectGroupFrame(panel, members, 0, changed);
    EXPECT_FALSE(changed);
    // A member tag without a view shows nothing in the place.
    const int withEmpty[] = {2, 0, -1};
    editor->selectGroupFrame(panel, withEmpty, 1, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(panel->getNbViews(), 0);
    // The first case may find member 2 already in place. The other three, 2 to 4, 4 to 3 and 3 to
    // 4, each change the member.
    EXPECT_GE(editor->groupChanges, 3);
    // Other parameters leave the groups alone.
    editor->groupChanges = 0;
    editor->updateControlGroups(p + 1);
    EXPECT_EQ(editor->groupChanges, 0);
}

TEST_F(EditorTest, ADetachedContainerShowsItsNewMemberOnceAttached)
{
    const int p = rangedParameter();
    const int min = synth.parameterService().getParameterMin(p);
    editor->buildLayout = [&](TestEditor& e)
    {
        const int members[] = {2, 3};
        e.addControlGroup(p, TestEditor::kPanel, members);
    };
    openEditor();
    CModulFrameKb* panel = editor->getView(TestEditor::kPanel);
    synth.parameterService().setParameterInt(p, min);
    editor->updateControlGroups(-1);
    ASSERT_TRUE(panel->isChild(editor->getView(2)));
    // false keeps the panel's reference, so the view survives its removal and can be added again
    // below.
    editor->getMainEditFrame()->removeView(panel, false);
    EXPECT_FALSE(panel->hasAncestor(editor->kitFrame()));
    synth.parameterService().setParameterInt(p, min + 1);
    editor->updateControlGroups(p);
    EXPECT_EQ(panel->getNbViews(), 0); // lost the old one, did not take the new one
    editor->getMainEditFrame()->addView(panel);
    EXPECT_TRUE(panel->hasAncestor(editor->kitFrame()));
    EXPECT_TRUE(panel->hasAncestor(editor->getMainEditFrame()));
    EXPECT_FALSE(panel->hasAncestor(editor->getView(3)));
    // The value has not changed since the last call, yet the member must go in now. The decision
    // has to rest on what the panel holds, not on whether the value moved.
    editor->updateControlGroups(p);
    EXPECT_TRUE(panel->isChild(editor->getView(3)));
    EXPECT_TRUE(editor->getView(3)->isAttached());

    // reattachFrame puts a child back on top.
    auto* extra = new VSTGUI::CView(VSTGUI::CRect(0, 0, 2, 2));
    panel->addView(extra);
    editor->reattachFrame(TestEditor::kPanel, 3);
    // The last child is drawn last and so lies on top; extra held that place until the reattach.
    EXPECT_EQ(panel->getView(panel->getNbViews() - 1), editor->getView(3));
}

// Lets a test set the parent pointer without the parent holding the frame as a child.
class StaleParentFrame : public CModulFrameKb
{
public:
    StaleParentFrame() : CModulFrameKb(0, 0, 4, 4, nullptr, nullptr, "Stale") {}
    void pretendParent(VSTGUI::CView* parent) { parentView = parent; }
};

TEST(ModulFrame, StaleParentIsNotAnAncestorAndNullIsNotAdded)
{
    VSTGUI::CFrame frame(VSTGUI::CRect(0, 0, 40, 40), nullptr, nullptr);
    auto* stale = new StaleParentFrame;
    stale->pretendParent(&frame);
    // The frame does not list this view as its child, so following the parent pointer alone is not
    // enough: hasAncestor must not count such a parent.
    EXPECT_FALSE(stale->hasAncestor(&frame));
    stale->pretendParent(nullptr);
    EXPECT_FALSE(stale->addView(nullptr));
    EXPECT_EQ(stale->getNbViews(), 0);
    EXPECT_STREQ(stale->getName(), "Stale");
    // No container took the view over, so the test gives up its own reference.
    stale->forget();
}

TEST_F(EditorTest, GroupTableHolds256AndFruityClearsAPendingRefresh)
{
    const int p = rangedParameter();
    editor->buildLayout = [&](TestEditor& e)
    {
        const int members[] = {2, 3};
        // One more than the table holds: the 257th group is dropped and the count stays at 256.
        for (int i = 0; i < 257; ++i)
            e.addControlGroup(p, TestEditor::kPanel, members);
    };
    openEditor();
    EXPECT_EQ(editor->getGroupCount(), 256);
    editor->updateControlGroups(-1); // settles the place
    for (int kind : {6, 20})
    {
        synth.setHostKind(kind);
        editor->requestFullRefresh();
        editor->updateControlGroups(-1); // changes nothing
        // For host kind 6 an update that moves no view withdraws the pending full refresh; for
        // kind 20 the request stays.
        EXPECT_EQ(editor->isFullRefreshPending(), kind != 6) << kind;
    }
    synth.setHostKind(6);
    // Picks a value sure to differ from the present one: min + 1 if it is at the minimum,
    // otherwise the minimum. The group then has to swap member 2 and member 3.
    synth.parameterService().setParameterInt(p,
                                             synth.parameterService().getParameterInt(p) ==
                                                     synth.parameterService().getParameterMin(p)
                                                 ? synth.parameterService().getParameterMin(p) + 1
                                                 : synth.parameterService().getParameterMin(p));
    editor->updateControlGroups(p);
    // The loop's last round left a request pending, which kind 6 would have cleared had nothing
    // moved. Still pending means the member change was noticed.
    EXPECT_TRUE(editor->isFullRefreshPending());
}

} // namespace
