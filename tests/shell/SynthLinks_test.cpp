/*
 * Tests how a change to one parameter reaches others in the editor, and how a touched parameter's
 * value is shown as text for a limited time. A synth without a host stands in for the plug-in, and
 * its recorder collects the refreshes that the tests compare. The first fixture opens that synth
 * and covers link lists, notification, entries sharing a module parameter, and quick parameters.
 * The second builds on it with a display parameter and mapped entries, then moves the countdown on
 * by hand. This works only because the synth holds the user-interface lock for its whole life,
 * which keeps the idle timer out.
 */
#include "shell/Synth.h"

#include "shell/EPAS_c.h"
#include "core/ParaSet_c.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "support/RecordingEditor.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A plug-in object with the product's figures whose editor side records what
// it is asked to do.
class RecordingSynth : public Synth
{
public:
    RecordingSynth()
        : Synth(nullptr, 1, 0, 160, 2559, 1229, 4096, 1, 32, 0, 2, 0, 0, "Veltrana", "KVT9",
                "1.1.1 64 bit", true, true),
          // Held as the dispatcher holds it around each call, so the idle
          // timer ticks no countdown behind the test's back.
          holdsUiLock(getUiLock().lock())
    {
    }
    // Closing comes first so that it still runs under the lock. The lock is released only if the
    // constructor obtained it.
    ~RecordingSynth() override
    {
        close();
        if (holdsUiLock) getUiLock().unlock();
    }
    // Sets isOpen from whether the resources exist, so a failed open shows up in the first test's
    // assertion.
    void open() override
    {
        Synth::open();
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    void outputsChanged() override {}

    // Fills the map entry of parameter l. The display flag decides whether touching it shows text.
    // A partCode of 0 or more names a fixed part, while -1 follows the current part.
    void map(int l, const char* name, bool display, int partCode, Part_c* owner, int index)
    {
        parameterService().parameterMapEntry(l)->set(l, name, display, partCode, 0, owner, index,
                                                     false);
    }
    std::string globalDisplay(int part) const
    {
        std::string text;
        settingsSets().partSettingsSet()->getString(part, SynGloIns_c::kGlobalDisplay, text);
        return text;
    }
    void partSettingsSetText(const char* text)
    {
        settingsSets().partSettingsSet()->setText(0, SynGloIns_c::kGlobalDisplay, text);
    }
    bool displayActive() const
    {
        return settingsSets().partSettingsSet()->isOn(0, SynGloIns_c::kGloDisplayActive);
    }
    // A quick parameter's number is base + part * stride, and a base of -1 means there is none.
    // Only the first single parameter is set; the other places keep their values.
    void setQuick(int baseA, int baseB, int stride, int single0)
    {
        parameterService().quickParameterBase = baseA;
        parameterService().quickParameterBaseB = baseB;
        parameterService().quickParameterStride = stride;
        parameterService().quickSingleParameters[0] = single0;
    }
    void setCurrentPartForTest(int part) { currentPart = part; }

    // Built with the finished Synth base. The references below are shorthands into it, so it has
    // to be declared before them.
    testsupport::RecordingEditor recorder{*this};
    // Not const, unlike the two counters, because tests clear it between steps.
    std::vector<int>& posted = recorder.refreshed;
    const int& fullRefreshes = recorder.fullRefreshes;
    const int& groupUpdates = recorder.groupUpdates;

private:
    bool holdsUiLock;
};

class SynthLinks : public ::testing::Test
{
protected:
    void SetUp() override { synth.open(); }

    // The order matters: the directory exists before the variable points to it, and both are in
    // place before the synth is built. Destruction runs in reverse, so the synth closes while its
    // configuration directory is still there.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", temp.str()};
    RecordingSynth synth;
};

TEST_F(SynthLinks, ListsHoldSixteenLinksAndIgnoreIndicesOutsideTheMap)
{
    ASSERT_TRUE(synth.lifeCycle().isOpen);
    // Seventeen additions for sixteen places: 100 to 115 are kept and 116 is dropped without
    // spilling into the list of parameter 11.
    for (int b = 100; b < 117; ++b)
        synth.editorConnection().addParameterLink(10, b);
    for (int place = 0; place < 16; ++place)
        EXPECT_EQ(synth.editorConnection().getParameterLink(10, place), 100 + place);
    EXPECT_LT(synth.editorConnection().getParameterLink(11, 0), -1); // the 17th went nowhere

    // With 2559 parameters the valid indices are 0 to 2558. Both the list's owner and the link
    // target are checked, and a bad one is ignored.
    synth.editorConnection().addParameterLink(2559, 1);
    synth.editorConnection().addParameterLink(3, 2559);
    synth.editorConnection().addParameterLink(-5, 1);
    EXPECT_LT(synth.editorConnection().getParameterLink(3, 0), -1);
    // Both ends of the range are accepted. Target 0 is a real link, which is why an empty place
    // reads below -1.
    synth.editorConnection().addParameterLink(2558, 0);
    EXPECT_EQ(synth.editorConnection().getParameterLink(2558, 0), 0);

    // The -1 ends the list. Each member is linked to the others in list order, never to itself.
    const int list[] = {5, 6, 7, -1};
    synth.editorConnection().linkParameterList(list);
    const int expected[3][2] = {{6, 7}, {5, 7}, {5, 6}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(synth.editorConnection().getParameterLink(5 + i, 0), expected[i][0]);
        EXPECT_EQ(synth.editorConnection().getParameterLink(5 + i, 1), expected[i][1]);
        EXPECT_LT(synth.editorConnection().getParameterLink(5 + i, 2), -1);
    }
    synth.editorConnection().linkThreeParameters(40, 41, 42);
    for (int l = 40; l <= 42; ++l)
    {
        // Only a filled second place and an empty third are required here; the order of the two
        // links is left open.
        EXPECT_GE(synth.editorConnection().getParameterLink(l, 1), 40);
        EXPECT_LT(synth.editorConnection().getParameterLink(l, 2), -1);
    }
}

TEST_F(SynthLinks, NotificationWalksTheLinks)
{
    synth.editorConnection().linkTwoParameters(1, 2);
    // A -1 is neither posted nor taken as the end of the list, since 3, added after it, is still
    // reached.
    synth.editorConnection().addParameterLink(1, -1);
    synth.editorConnection().addParameterLink(1, 3);
    synth.editorConnection().notifyParameterAndLinks(1, true, true);
    EXPECT_EQ(synth.posted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(synth.fullRefreshes, 1);

    synth.posted.clear();
    // The last argument decides whether links are followed; with false only parameter 1 itself is
    // posted.
    synth.editorConnection().notifyParameterAndLinks(1, true, false);
    EXPECT_EQ(synth.posted, (std::vector<int>{1}));

    // A full list is read to its end and no further.
    for (int b = 0; b < 16; ++b)
        synth.editorConnection().addParameterLink(20, 200 + b);
    // Gives the following list a recognisable entry: reading on past list 20 into it would post
    // 999.
    synth.editorConnection().addParameterLink(21, 999);
    synth.posted.clear();
    synth.editorConnection().notifyParameterAndLinks(20, false, true);
    // The parameter itself and its sixteen links, the last being 200 + 15 = 215.
    ASSERT_EQ(synth.posted.size(), 17u);
    EXPECT_EQ(synth.posted.back(), 215);

    // With the window closed, both calls must post nothing. The full-refresh count stays at the 1
    // left by the first notification.
    synth.recorder.setWindowOpen(false);
    synth.posted.clear();
    synth.editorConnection().notifyParameterAndLinks(1, true, true);
    synth.editorConnection().refreshEditor();
    EXPECT_TRUE(synth.posted.empty());
    EXPECT_EQ(synth.fullRefreshes, 1);
}

// Entries match when owner, part field and parameter index all agree. The link is written into the
// list of the other entry, so 31 points to 30 while 30 gains nothing.
TEST_F(SynthLinks, EntriesOfOneModuleParameterFindEachOther)
{
    Part_c* owner = synth.settingsSets().synthSettings();
    synth.map(30, "Tune A", false, 0, owner, SynGlo_c::kGloTune);
    synth.map(31, "Tune B", false, 0, owner, SynGlo_c::kGloTune);
    synth.map(32, "Tune C", false, -1, owner, SynGlo_c::kGloTune);
    synth.map(33, "Other", false, 0, owner, SynGlo_c::kEditPage);
    synth.editorConnection().findLinkedParameters(owner, 0, SynGlo_c::kGloTune, 30);
    EXPECT_LT(synth.editorConnection().getParameterLink(30, 0), -1);
    EXPECT_EQ(synth.editorConnection().getParameterLink(31, 0), 30);
    EXPECT_LT(synth.editorConnection().getParameterLink(32, 0),
              -1); // part -1 is another part field
    EXPECT_LT(synth.editorConnection().getParameterLink(33, 0), -1);

    synth.editorConnection().notifyModuleParameters(owner, SynGlo_c::kGloTune, 0, false, false);
    EXPECT_EQ(synth.posted, (std::vector<int>{30, 31, 32})); // 32 follows the current part
    synth.posted.clear();
    // Entry 32 has part code -1 and so now stands for part 1; a notification for part 0 no longer
    // includes it.
    synth.setCurrentPartForTest(1);
    synth.editorConnection().notifyModuleParameters(owner, SynGlo_c::kGloTune, 0, false, false);
    EXPECT_EQ(synth.posted, (std::vector<int>{30, 31}));
}

TEST_F(SynthLinks, QuickParameters)
{
    synth.setQuick(1487, -1, 1, 1526);
    // The first base gives 1487 + 0 * 1, and the missing second base posts nothing.
    synth.refreshQuickParameters(0);
    synth.refreshQuickParameter(0);
    synth.refreshQuickParameter(9); // place 3: none
    EXPECT_EQ(synth.posted, (std::vector<int>{1487, 1526}));
    synth.posted.clear();
    synth.setQuick(100, 200, 10, -1);
    // Part 2 with stride 10 gives 100 + 20 and 200 + 20.
    synth.refreshQuickParameters(2);
    EXPECT_EQ(synth.posted, (std::vector<int>{120, 220}));
}

// Adds a display parameter and three kinds of source entry: a named one, one whose name is only
// blanks, and one with its display flag clear.
class ValueDisplay : public SynthLinks
{
protected:
    static constexpr int kDisplay = 1233;
    static constexpr int kBendUp = 5;

    void SetUp() override
    {
        // Runs first so that the synth is open before its settings and map are used.
        SynthLinks::SetUp();
        synth.editorConnection().addDisplayRange(kDisplay, 0, 1, 0, 3);
        synth.map(kDisplay, "Display", false, -1, synth.settingsSets().partSettings(),
                  SynGloIns_c::kGlobalDisplay);
        synth.map(kBendUp, "PB Up", true, 0, synth.settingsSets().synthSettings(),
                  SynGlo_c::kPitchBendUpAmount);
        synth.map(6, "   ", true, 0, synth.settingsSets().synthSettings(),
                  SynGlo_c::kPitchBendUpAmount);
        synth.map(7, "Hidden", false, 0, synth.settingsSets().synthSettings(), SynGlo_c::kGloTune);
    }
    // Calls the countdown directly, so a test knows exactly how many ticks have passed.
    void tick(int n)
    {
        for (int i = 0; i < n; ++i)
            synth.editorConnection().tickDisplayCountdown();
    }
};

TEST_F(ValueDisplay, ShowsNameValueAndUnitFor160Ticks)
{
    EXPECT_FALSE(synth.displayActive());
    synth.editorConnection().touchDisplayRange(kBendUp);
    EXPECT_EQ(synth.globalDisplay(0), "PB Up 2 semitones");
    EXPECT_TRUE(synth.displayActive());
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), 160);
    EXPECT_EQ(synth.posted, (std::vector<int>{kDisplay}));
    EXPECT_EQ(synth.groupUpdates, 1);

    // The text is still active after 159 ticks and goes off on the 160th, leaving the countdown at
    // -1. Showing and hiding cost one group update each, and ticks while idle add none.
    tick(159);
    EXPECT_TRUE(synth.displayActive());
    tick(1);
    EXPECT_FALSE(synth.displayActive());
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), -1);
    EXPECT_EQ(synth.groupUpdates, 2);
    tick(5);
    EXPECT_EQ(synth.groupUpdates, 2);
}

TEST_F(ValueDisplay, EveryIdleFlushIsOneTick)
{
    synth.editorConnection().touchDisplayRange(kBendUp);
    // Counts through the queue flush instead of the direct call, to show that one flush moves the
    // countdown by exactly one.
    for (int i = 0; i < 159; ++i)
        synth.commandQueues().flushIdleQueue();
    EXPECT_TRUE(synth.displayActive());
    synth.commandQueues().flushIdleQueue();
    EXPECT_FALSE(synth.displayActive());
}

TEST_F(ValueDisplay, HoldsWhileTheControlIsHeld)
{
    synth.parameterService().parameterTouched(kBendUp);
    synth.editorConnection().touchDisplayRange(kBendUp);
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), 9999);
    // Far more than the usual 160 ticks, so only the held state can keep the text active.
    tick(1000);
    EXPECT_TRUE(synth.displayActive());
    synth.parameterService().parameterReleased(kBendUp);
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), 160);
    tick(100);
    // A second release without a new touch must not restart the countdown: 160 - 100 leaves 60.
    synth.parameterService().parameterReleased(kBendUp);
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), 60);
    tick(60);
    EXPECT_FALSE(synth.displayActive());
}

TEST_F(ValueDisplay, TheDisplayParameterItselfShortensTheCountdown)
{
    synth.editorConnection().touchDisplayRange(kBendUp);
    synth.posted.clear();
    // Touching the display itself cuts the remaining time from 160 to 3 but leaves the text of the
    // last source in place.
    synth.editorConnection().touchDisplayRange(kDisplay);
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), 3);
    EXPECT_EQ(synth.globalDisplay(0), "PB Up 2 semitones");
    tick(3);
    EXPECT_FALSE(synth.displayActive());
    synth.editorConnection().touchDisplayRange(kDisplay); // idle stays idle
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), -1);
}

TEST_F(ValueDisplay, BlankNamesUnflaggedAndUnmappedParameters)
{
    synth.editorConnection().touchDisplayRange(6);
    // A blank name is left out together with its separating space.
    EXPECT_EQ(synth.globalDisplay(0), "2 semitones");

    // A marker text: if one of the next three touches wrote to the display, it would be replaced.
    synth.partSettingsSetText("kept");
    synth.editorConnection().touchDisplayRange(7);    // display flag clear
    synth.editorConnection().touchDisplayRange(1500); // unmapped
    synth.editorConnection().touchDisplayRange(4096 + 1500);
    EXPECT_EQ(synth.globalDisplay(0), "kept");
    // Still the value set by touching parameter 6; the ignored touches did not cancel it.
    EXPECT_EQ(synth.editorConnection().getDisplayCountdown(), 160);
}

} // namespace
