/*
 * Checks the map that binds MIDI controllers to plug-in parameters. In Learn mode a touched
 * parameter becomes the target and the next usable controller message takes it; later messages
 * find the binding through nextMatch(), and two conversions translate between controller and
 * parameter values. The table lives in a parameter set and is stored as one registry value, which
 * is a file under a temporary directory here. Setting the mode is what triggers storing, clearing,
 * loading and the editor page, so many tests steer the map through setMode() alone.
 */
#include "instrument/ECS3_c.h"

#include "services/RegistryValues.h"
#include "core/ParaSet_c.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/StandInSynth.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using testsupport::ScriptedPresenter;

// The owner: records the module commands and the assignment-page hook.
class OwnerSynth : public testsupport::StandInSynth
{
public:
    OwnerSynth() : StandInSynth(nullptr) {}
    void learnHook() override { ++learnHooks; }
    bool moduleCommand(Part_c* module, int set, int command, const char* name) override
    {
        commands.push_back({module, set, command, name});
        // Lets a test change the map in the middle of the command, as a loaded preset would.
        if (onModuleCommand) onModuleCommand(command);
        return true;
    }
    struct Command
    {
        Part_c* module;
        int set;
        int command;
        std::string name;
    };
    std::vector<Command> commands;
    int learnHooks = 0;
    std::function<void(int)> onModuleCommand;
};

// Moved by hand, so turning speeds do not depend on how fast the test runs. It is not reset
// between tests; only differences count.
uint32_t gNowMs = 0;
uint32_t testClock()
{
    return gNowMs;
}

// A map as the plug-in object builds it, on a store of its own.
class LearnMap : public ::testing::Test
{
protected:
    LearnMap() { declare(map, holder); }

    // Also used for the second maps that read back a stored value. The set has to be declared
    // before entries or settings can be used.
    static void declare(ECS3_c& m, ParaSet_c*& set)
    {
        m.declareGlobalParameters(set);
        m.setClock(&testClock);
    }
    fs::path storedValue() const
    {
        return temp.path() / "cfg" / "Korbeth" / "registry" / "OwnerECS2";
    }
    // Goes through the map and not the set, so the side effects of a mode change run. Tests write
    // to holder directly when they want to avoid them.
    void setMode(int mode) { map.setInt(0, ECS3_c::kMode, mode); }
    int mode() const { return map.getInt(0, ECS3_c::kMode); }
    // Learns (part, parameter) on a plain controller.
    void learn(int part, int parameter, int channel, int controller)
    {
        map.paramTouched(part, parameter);
        map.learnController(channel, controller, 0);
    }
    // Reads through getEntry(), so the upper controller limit arrives decoded and not in its
    // stored form.
    ECS3_c::Entry entry(int i) const
    {
        ECS3_c::Entry e;
        EXPECT_TRUE(map.getEntry(i, e));
        return e;
    }
    int activeCount() const
    {
        int n = 0;
        for (int i = 0; i < ECS3_c::kEntries; ++i)
            n += entry(i).mode == 1;
        return n;
    }
    // The first match of a controller: entry, part, parameter, kind, speed.
    struct Match
    {
        int entry = -1, part = -1, parameter = -1, kind = -1;
        float speed = -1.0f;
    };
    Match match(int channel, int controller, int value)
    {
        // The fresh entry of -1 starts the search at the top of the table. It is put back when
        // nothing matches, so callers can test entry alone.
        Match m;
        if (!map.nextMatch(channel, controller, value, m.entry, m.part, m.parameter, m.kind,
                           m.speed))
            m.entry = -1;
        return m;
    }

    // The order of these members matters. The environment overrides need the directory's path, and
    // both must stand before the map is built, so that nothing reaches the user's real settings.
    // Destruction runs backwards, with the directory going last.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    ScriptedPresenter presenter;
    OwnerSynth owner;
    ECS3_c map{&owner.moduleHost(), "Owner"};
    ParaSet_c* holder = nullptr;
};

TEST_F(LearnMap, DeclaresItsSetAndStartsClear)
{
    ASSERT_NE(holder, nullptr);
    // 7 values come first, then 128 entries of 11: 7 + 11 * 128 = 1415. Field f of entry i is
    // therefore at 7 + 11 * i + f.
    EXPECT_EQ(holder->getParamsPerSet(), 1415);
    EXPECT_EQ(map.getTypeId(), Part_c::makeTypeCode("ECS2"));
    EXPECT_EQ(map.getValueName(), "OwnerECS2");
    EXPECT_EQ(map.getInt(0, ECS3_c::kVersion), 202);
    std::string shown;
    map.formatCurrent(0, ECS3_c::kMode, shown);
    EXPECT_EQ(shown, "Off      ");
    const ECS3_c::Entry e = entry(127);
    EXPECT_EQ(e.mode, 0);
    EXPECT_EQ(e.parameter, -1);
    EXPECT_EQ(e.lowCc, 0);
    // Because 127 is stored as 127 - 127 = 0, a set full of zeros already means the full
    // controller range.
    EXPECT_EQ(e.highCc, 127); // stored complemented as 0
    EXPECT_EQ(map.getInt(0, 7 + 11 * 127 + ECS3_c::kMaxCc), 0);
    EXPECT_FLOAT_EQ(e.highParam, 1.0f);
    EXPECT_FALSE(map.isLearning());
}

TEST_F(LearnMap, DefaultRangeMapsBothWaysThroughTheMiddle)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 7);
    EXPECT_FLOAT_EQ(map.controllerToParam(0, 0), 0.0f);
    // 0..127 has 128 values and so no exact middle. 64 is pinned to 0.5, and each side is scaled
    // on its own: 64 steps below, 63 above.
    EXPECT_FLOAT_EQ(map.controllerToParam(0, 64), 0.5f);
    EXPECT_FLOAT_EQ(map.controllerToParam(0, 127), 1.0f);
    EXPECT_EQ(map.paramToController(0, 0.0f), 0);
    EXPECT_EQ(map.paramToController(0, 0.5f), 64);
    EXPECT_EQ(map.paramToController(0, 1.0f), 127);
}

TEST_F(LearnMap, RangesAndCurvesShapeTheMapping)
{
    struct Case
    {
        const char* what;
        int lowCc, highCc, curve;
        float lowParam, highParam;
        int cc;
        float expected;
    };
    // An odd count is mapped in a straight line, 4 of 0..10 giving 0.4. An even count is split at
    // its upper middle: for 10..13 that is 12, so 11 gives 0.5 * 1/2 = 0.25 and 13 gives 1. Values
    // beyond the range stop at the nearer end, so 127 in the range 100..20 counts as 100. A range
    // of one value answers the middle for any input.
    const Case cases[] = {
        {"reversed, low end", 100, 20, 0, 0.0f, 1.0f, 100, 0.0f},
        {"reversed, high end", 100, 20, 0, 0.0f, 1.0f, 20, 1.0f},
        {"reversed, beyond the range", 100, 20, 0, 0.0f, 1.0f, 127, 0.0f},
        {"parameter range", 0, 127, 0, 0.2f, 0.8f, 64, 0.5f},
        {"inverted parameter range", 0, 127, 0, 0.8f, 0.2f, 127, 0.2f},
        {"odd count of values", 0, 10, 0, 0.0f, 1.0f, 4, 0.4f},
        {"even count below the centre", 10, 13, 0, 0.0f, 1.0f, 11, 0.25f},
        {"even count above the centre", 10, 13, 0, 0.0f, 1.0f, 13, 1.0f},
        {"single value", 30, 30, 0, 0.0f, 1.0f, 90, 0.5f},
        {"convex curve", 0, 10, 3, 0.0f, 1.0f, 5, 0.2679420f},   // 0.5^1.9
        {"concave curve", 0, 10, -3, 0.0f, 1.0f, 5, 0.7320580f}, // 1 - 0.5^1.9
    };
    for (const Case& c : cases)
    {
        ECS3_c::Entry e;
        e.mode = 1;
        e.lowCc = c.lowCc;
        e.highCc = c.highCc;
        e.curve = c.curve;
        e.lowParam = c.lowParam;
        e.highParam = c.highParam;
        map.setEntry(3, e);
        EXPECT_NEAR(map.controllerToParam(3, c.cc), c.expected, 1e-5f) << c.what;
    }
}

TEST_F(LearnMap, FeedbackStaysInsideTheControllerRange)
{
    ECS3_c::Entry e;
    e.mode = 1;
    e.lowParam = 0.2f;
    e.highParam = 0.6f;
    e.lowCc = 100;
    e.highCc = 20;
    map.setEntry(0, e);
    // The sweep also covers parameter values outside 0.2..0.6, which must stop at the ends of the
    // range even though the controller limits are reversed.
    for (float p = 0.0f; p <= 1.0f; p += 0.01f)
    {
        const int v = map.paramToController(0, p);
        EXPECT_GE(v, 20) << p;
        EXPECT_LE(v, 100) << p;
    }
    e.lowCc = 0;
    e.highCc = 127;
    map.setEntry(0, e);
    EXPECT_EQ(map.paramToController(0, 0.0f), 0);   // below "Min Par"
    EXPECT_EQ(map.paramToController(0, 0.4f), 64);  // the middle of the range
    EXPECT_EQ(map.paramToController(0, 0.9f), 127); // above "Max Par"
}

TEST_F(LearnMap, DecoderFollowsNrpnNumbersAndDataEntry)
{
    struct Step
    {
        int cc, value, number, kind;
    };
    // 99 sets the upper seven bits of the number and 98 the lower seven: 1 * 128 + 2 = 130. Once a
    // number is selected, 96 and 97 apply to it and their data byte is ignored. In the third
    // sequence the plain controller 7 replaces the number, so 98 with 5 gives 5, and 99 with 2
    // then gives 2 * 128 + 5 = 261.
    const std::vector<Step> sequences[] = {
        // Before any NRPN the data byte of an increment names the controller.
        {{96, 7, 7, ECS3_c::kKindIncrement}, {97, 9, 9, ECS3_c::kKindDecrement}},
        {{99, 1, 128, 0}, {98, 2, 130, 0}, {96, 55, 130, 2}, {97, 0, 130, 3}},
        // A plain controller after an NRPN becomes the number increments apply to.
        {{99, 1, 128, 0}, {7, 100, 7, 1}, {96, 3, 7, 2}, {98, 5, 5, 0}, {99, 2, 261, 0}},
        // Out-of-range bytes are clamped first.
        {{200, 0, 127, 1}, {99, 300, 127 * 128 + 127, 0}},
    };
    for (const auto& sequence : sequences)
    {
        // Clearing also resets the selected number. Otherwise the 130 left by the second sequence
        // would keep its lower bits, and the third would start at 130 instead of 128.
        map.clearAll();
        for (const Step& s : sequence)
        {
            int kind = -1;
            EXPECT_EQ(map.decodeController(s.cc, s.value, kind), s.number)
                << s.cc << " " << s.value;
            EXPECT_EQ(kind, s.kind) << s.cc << " " << s.value;
        }
    }
}

TEST_F(LearnMap, NrpnLearnCompletesOnItsDataIncrement)
{
    setMode(ECS3_c::kModeLearn);
    map.paramTouched(0, 5);
    map.learnController(2, 99, 1);
    map.learnController(2, 98, 2);
    EXPECT_EQ(activeCount(), 0); // a number alone only selects
    // The increment completes the binding under the selected number 130; its data byte 40 plays no
    // part.
    map.learnController(2, 96, 40);
    ASSERT_EQ(activeCount(), 1);
    EXPECT_EQ(entry(0).controller, 130);
    EXPECT_EQ(entry(0).channel, 2);
    EXPECT_EQ(entry(0).parameter, 5);

    // The number is not sent again: matching uses the one selected while learning.
    const Match up = match(2, 96, 1);
    EXPECT_EQ(up.entry, 0);
    EXPECT_EQ(up.kind, ECS3_c::kKindIncrement);
    EXPECT_EQ(up.parameter, 5);
    EXPECT_EQ(match(2, 97, 1).kind, ECS3_c::kKindDecrement);
    EXPECT_EQ(match(3, 96, 1).entry, -1); // another channel
}

TEST_F(LearnMap, IncrementBeforeAnyNrpnAddressesItsDataByte)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 7);
    // A plain controller was learned, but no NRPN number was ever selected, so the data byte still
    // names the controller. That is why 7 matches here and 8 does not.
    const Match m = match(0, 96, 7);
    EXPECT_EQ(m.entry, 0);
    EXPECT_EQ(m.kind, ECS3_c::kKindIncrement);
    EXPECT_EQ(match(0, 96, 8).entry, -1);
}

TEST_F(LearnMap, IncrementSpeedFollowsTheTurningRate)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 7);
    learn(0, 6, 0, 8);
    // The clock moves before each match, so the gap also lies between the last turn of one call
    // and the first turn of the next.
    const auto speedsEvery = [&](uint32_t ms, std::vector<int> numbers)
    {
        std::vector<float> speeds;
        for (int number : numbers)
        {
            gNowMs += ms;
            speeds.push_back(match(0, 96, number).speed);
        }
        return speeds;
    };
    // The first turn has nothing to compare with.
    EXPECT_EQ(speedsEvery(20, {7, 7, 7}), (std::vector<float>{0.0f, 1.0f, 1.0f}));
    // At 600 ms between turns the knob counts as slow, even though the controller stays the same.
    EXPECT_EQ(speedsEvery(600, {7, 7}), (std::vector<float>{0.0f, 0.0f}));
    // Each turn follows one of the other controller, so there is no rate to measure despite the
    // short gaps.
    EXPECT_EQ(speedsEvery(20, {8, 7, 8, 7}), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    // The first 8 follows a 7 and has no speed, so only the second one is looked at. 100 ms falls
    // between the fast and the slow limit.
    const float between = speedsEvery(100, {8, 8}).back();
    EXPECT_GT(between, 0.0f);
    EXPECT_LT(between, 1.0f);
    EXPECT_EQ(match(0, 7, 100).speed, 0.0f); // absolute controllers have none
}

TEST_F(LearnMap, LearningOneParameterTwiceReusesItsEntry)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 10);
    learn(0, 6, 1, 11);
    ECS3_c::Entry e = entry(0);
    e.lowCc = 20; // a range set in the editor survives the new controller
    map.setEntry(0, e);
    // The parameter is already bound in entry 0, so only the channel and controller are replaced
    // there. No third entry appears, and controller 10 stops matching.
    learn(0, 5, 3, 12);
    ASSERT_EQ(activeCount(), 2);
    EXPECT_EQ(entry(0).controller, 12);
    EXPECT_EQ(entry(0).channel, 3);
    EXPECT_EQ(entry(0).lowCc, 20);
    EXPECT_EQ(entry(1).parameter, 6);
    EXPECT_EQ(match(0, 10, 0).entry, -1);
}

TEST_F(LearnMap, LearningNeedsATargetAndTheLearnMode)
{
    map.paramTouched(0, 5); // not learning: no target
    setMode(ECS3_c::kModeLearn);
    EXPECT_FALSE(map.waitsToLearn());
    map.learnController(0, 7, 0);
    EXPECT_EQ(activeCount(), 0);
    map.paramTouched(0, 5);
    EXPECT_TRUE(map.waitsToLearn());
    // Channels run from 0 to 15. A refused message must not use up the target, which the valid one
    // below still finds.
    map.learnController(16, 7, 0); // no such channel
    map.learnController(0, -1, 0);
    EXPECT_EQ(activeCount(), 0);
    map.learnController(0, 7, 0);
    EXPECT_FALSE(map.waitsToLearn());
    map.learnController(0, 8, 0); // the target was used up
    EXPECT_EQ(activeCount(), 1);
    EXPECT_EQ(entry(0).controller, 7);
}

TEST_F(LearnMap, AFullTableTakesNoMore)
{
    setMode(ECS3_c::kModeLearn);
    // Fills the table with a different parameter in each entry; assign() answers the index it
    // used.
    for (int i = 0; i < ECS3_c::kEntries; ++i)
        EXPECT_EQ(map.assign(0, i, 0, i, true), i);
    // Parameter 999 has no entry and none is free. The answer is kEntries, one past the last
    // index, so a caller must check it before using it.
    EXPECT_EQ(map.assign(0, 1, 0, 999, true), ECS3_c::kEntries);
    EXPECT_EQ(map.assign(0, 1, 0, 5, true), 5); // an existing binding still moves
    EXPECT_EQ(activeCount(), ECS3_c::kEntries);
}

TEST_F(LearnMap, ClearModeDeletesTouchedParameters)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 10);
    // With false, assign() adds a binding beside the existing one; with true it would have moved
    // entry 0.
    map.assign(0, 11, 0, 5, false); // a second binding of parameter 5
    learn(0, 6, 0, 12);
    ASSERT_EQ(activeCount(), 3);
    setMode(ECS3_c::kModeClear);
    EXPECT_TRUE(map.isLearning());
    // Both bindings of parameter 5 go at once, and the one of parameter 6 moves up from entry 2 to
    // entry 0.
    map.paramTouched(0, 5);
    ASSERT_EQ(activeCount(), 1);
    EXPECT_EQ(entry(0).parameter, 6);
    setMode(ECS3_c::kModeOff);
    map.clearParam(0, 6); // only while learning or clearing
    EXPECT_EQ(activeCount(), 1);
}

TEST_F(LearnMap, SortingOrdersActiveEntries)
{
    struct Case
    {
        int type;
        std::vector<ECS3_c::Entry> entries; // mode, controller, parameter, ..., channel
        // A pointer to a member lets one loop compare whichever column the sort type orders.
        int ECS3_c::Entry::*column;
        std::vector<int> expected; // the first five entries after sorting
    };
    const auto active = [](int channel, int controller, int parameter)
    {
        ECS3_c::Entry e;
        e.mode = 1;
        e.channel = channel;
        e.controller = controller;
        e.parameter = parameter;
        return e;
    };
    // Free entries must stay behind the active ones. Their parameter is -1 and their controller 0,
    // so a plain sort of the column would put them in front.
    const Case cases[] = {
        {0,
         {active(0, 9, 1), active(0, 5, 2), active(0, 3, 3), active(0, 4, 4)},
         &ECS3_c::Entry::controller,
         {3, 4, 5, 9, 0}},
        {1,
         {active(2, 7, 1), active(0, 7, 2), active(1, 7, 3)},
         &ECS3_c::Entry::channel,
         {0, 1, 2, 0, 0}},
        {2,
         {active(0, 1, 40), active(0, 2, 39), active(0, 3, 38), active(0, 4, 37)},
         &ECS3_c::Entry::parameter,
         {37, 38, 39, 40, -1}},
    };
    for (const Case& c : cases)
    {
        map.clearAll();
        for (size_t i = 0; i < c.entries.size(); ++i)
            map.setEntry(static_cast<int>(i), c.entries[i]);
        map.sortEntries(c.type);
        std::vector<int> got;
        for (int i = 0; i < 5; ++i)
            got.push_back(entry(i).*c.column);
        EXPECT_EQ(got, c.expected) << "sort type " << c.type;
    }
    // The table still holds the last case, 37 to 40. Deleting entry 1 removes 38 and closes the
    // gap, so 39 moves there.
    map.deleteEntry(1);
    EXPECT_EQ(entry(1).parameter, 39);
    EXPECT_EQ(activeCount(), 3);
    EXPECT_EQ(entry(127).mode, 0);
}

TEST_F(LearnMap, ClearAllAsksAndNoChangesOnlyTheMode)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 10);
    presenter.answer(os::MessageAnswer::No);
    // The question is asked inside the mode change, so the answer has to be queued before it.
    setMode(ECS3_c::kModeClearAll);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Clear ECS");
    EXPECT_EQ(presenter.shown[0].text, "Do you want to clear all Controller Assigments ?");
    EXPECT_EQ(activeCount(), 1);
    EXPECT_EQ(mode(), ECS3_c::kModeOff);
    EXPECT_FALSE(map.isLearning());
    // Ending Learn through a refused clearing does not store the table, unlike switching to Off.
    EXPECT_FALSE(fs::exists(storedValue()));

    presenter.answer(os::MessageAnswer::Yes);
    setMode(ECS3_c::kModeClearAll);
    EXPECT_EQ(activeCount(), 0);
    EXPECT_EQ(mode(), ECS3_c::kModeOff);
    EXPECT_TRUE(fs::exists(storedValue()));
}

TEST_F(LearnMap, StoreIsWrittenWhenLearningEnds)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 10);
    EXPECT_FALSE(fs::exists(storedValue())); // learning itself writes nothing
    setMode(ECS3_c::kModeOff);
    ASSERT_TRUE(fs::exists(storedValue()));

    // With the value removed, a file that appears again proves a new write.
    fs::remove(storedValue());
    setMode(ECS3_c::kModeOff); // Off to Off
    EXPECT_FALSE(fs::exists(storedValue()));

    // Clear counts as learning, so leaving it for Edit stores the table. Edit itself calls the
    // owner's hook once and falls back to Off.
    setMode(ECS3_c::kModeClear);
    setMode(ECS3_c::kModeEdit);
    EXPECT_TRUE(fs::exists(storedValue()));
    EXPECT_EQ(owner.learnHooks, 1);
    EXPECT_EQ(mode(), ECS3_c::kModeOff);
    EXPECT_FALSE(map.isLearning());
}

TEST_F(LearnMap, LoadAndSaveRunTheModuleCommandAndStore)
{
    // Save and Load act like buttons: the command runs, the table is stored and the mode returns
    // to Off. Save sends command 1, Load command 0.
    setMode(ECS3_c::kModeSave);
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0].module, &map);
    EXPECT_EQ(owner.commands[0].command, 1);
    EXPECT_EQ(owner.commands[0].name, "ECS");
    EXPECT_TRUE(fs::exists(storedValue()));
    EXPECT_EQ(mode(), ECS3_c::kModeOff);

    fs::remove(storedValue());
    // A loaded module file brings its own entries (and mode) along.
    owner.onModuleCommand = [&](int)
    {
        ECS3_c::Entry e;
        e.mode = 1;
        e.controller = 33;
        map.setEntry(0, e);
        // Written to the set directly, the way loaded data arrives, so no mode change runs.
        // onParamChanged() then makes the map take over the new contents.
        holder->setInt(0, ECS3_c::kMode, ECS3_c::kModeLearn);
        map.onParamChanged(0, -1);
    };
    setMode(ECS3_c::kModeLoad);
    EXPECT_EQ(owner.commands.back().command, 0);
    // The Learn mode that came with the data must not survive the load.
    EXPECT_EQ(mode(), ECS3_c::kModeOff);
    EXPECT_FALSE(map.isLearning());
    ASSERT_TRUE(fs::exists(storedValue()));

    // A second map with the same owner name shares the registry value. Reading it back shows that
    // the store was written after the new entries arrived, not before.
    ECS3_c other(&owner.moduleHost(), "Owner");
    ParaSet_c* otherSet = nullptr;
    declare(other, otherSet);
    EXPECT_TRUE(other.loadSettings());
    ECS3_c::Entry e;
    other.getEntry(0, e);
    EXPECT_EQ(e.controller, 33);
}

TEST_F(LearnMap, ReloadRestoresEntriesWithModeOff)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 4, 10);
    setMode(ECS3_c::kModeOff);
    // A block stored while learning still comes back Off.
    holder->setInt(0, ECS3_c::kMode, ECS3_c::kModeLearn);
    // The map itself is Off here; only the set says Learn, and saveSettings() stores what the set
    // holds.
    map.saveSettings();

    ECS3_c other(&owner.moduleHost(), "Owner");
    ParaSet_c* otherSet = nullptr;
    declare(other, otherSet);
    EXPECT_FALSE(other.isLoaded());
    ASSERT_TRUE(other.loadSettings());
    EXPECT_EQ(other.getInt(0, ECS3_c::kMode), ECS3_c::kModeOff);
    EXPECT_FALSE(other.isLearning());
    ECS3_c::Entry e;
    other.getEntry(0, e);
    EXPECT_EQ(e.mode, 1);
    EXPECT_EQ(e.controller, 10);
    EXPECT_EQ(e.channel, 4);
    EXPECT_EQ(e.parameter, 5);

    // A missing value leaves the table as it was.
    fs::remove(storedValue());
    // Entry 1 differs from what was stored, so a load that touched the table would be noticed.
    other.setEntry(1, e);
    EXPECT_TRUE(other.loadSettings()); // loaded once before
    other.getEntry(1, e);
    EXPECT_EQ(e.mode, 1);
}

TEST_F(LearnMap, OldBlocksAreUpgradedAndForeignPartsDropped)
{
    // A block of version 2.00 whose free entries carry parameter 0, and an
    // entry of a part this plug-in does not have (the owner has one part).
    ECS3_c::Entry e;
    e.mode = 1;
    e.controller = 20;
    e.part = 3;
    e.parameter = 8;
    map.setEntry(0, e);
    e.controller = 21;
    e.part = 0;
    map.setEntry(1, e);
    // Set after the entries and directly in the set, so that saveSettings() writes a block that
    // looks old.
    holder->setInt(0, ECS3_c::kVersion, 200);
    for (int i = 2; i < ECS3_c::kEntries; ++i)
        holder->setInt(0, 7 + 11 * i + ECS3_c::kEditIdx, 0);
    map.saveSettings();

    ECS3_c other(&owner.moduleHost(), "Owner");
    ParaSet_c* otherSet = nullptr;
    declare(other, otherSet);
    ASSERT_TRUE(other.loadSettings());
    EXPECT_EQ(other.getInt(0, ECS3_c::kVersion), 202);
    ECS3_c::Entry got;
    // Dropping the entry of part 3 moves the one of controller 21 from index 1 to 0.
    other.getEntry(0, got);
    EXPECT_EQ(got.controller, 21);
    EXPECT_EQ(got.parameter, 8);
    // Entry 1 was vacated by that move, and the rest were stored with parameter 0. All must now
    // read as free, with -1, or they would seem to belong to parameter 0.
    for (int i = 1; i < ECS3_c::kEntries; ++i)
    {
        other.getEntry(i, got);
        ASSERT_EQ(got.mode, 0) << i;
        ASSERT_EQ(got.parameter, -1) << i;
    }
}

TEST_F(LearnMap, ShortAndDamagedBlocksLoadWhatTheyHold)
{
    setMode(ECS3_c::kModeLearn);
    learn(0, 5, 0, 10);
    learn(0, 6, 0, 11);
    std::vector<uint8_t> block(static_cast<size_t>(holder->sizeOfSet(0)));
    holder->writeSet(block.data(), 0);
    // Cut inside the second entry: the first arrives, the rest keep their values.
    block.resize(static_cast<size_t>(holder->sizeOfRange(0, 0, 7 + 11 + 4, 1)));
    // The cut at 7 + 11 + 4 = 22 lies behind the first entry, which ends at 18, and before the end
    // of the second at 29. The value is written past the map, since saveSettings() would store a
    // whole block.
    ASSERT_TRUE(writeRegistryBlob("OwnerECS2", block));

    ECS3_c other(&owner.moduleHost(), "Owner");
    ParaSet_c* otherSet = nullptr;
    declare(other, otherSet);
    ASSERT_TRUE(other.loadSettings());
    ECS3_c::Entry got;
    other.getEntry(0, got);
    EXPECT_EQ(got.controller, 10);
    other.getEntry(1, got);
    // The second entry arrived only in part and must not become an active binding.
    EXPECT_EQ(got.mode, 0);

    // One block is far too short and the other is filled with 0xFF. The result of the load is left
    // open; what counts is that the mode ends as Off.
    for (const std::vector<uint8_t>& junk :
         {std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>(40000, 0xFF)})
    {
        ASSERT_TRUE(writeRegistryBlob("OwnerECS2", junk));
        other.loadSettings();
        EXPECT_EQ(other.getInt(0, ECS3_c::kMode), ECS3_c::kModeOff);
    }
}

// Without declareGlobalParameters() the map has no set to work on. Queries must answer false, 0 or
// kEntries, and the last calls must simply return.
TEST(LearnMapWithoutSet, AnswersNothing)
{
    testsupport::StandInSynth owner(nullptr);
    ECS3_c map(&owner.moduleHost(), "Owner");
    int a = 0, b = 0, c = 0, d = 0, kind = 0;
    float speed = 0.0f;
    int position = -1;
    EXPECT_FALSE(map.nextMatch(0, 7, 0, position, a, b, kind, speed));
    EXPECT_EQ(map.controllerToParam(0, 64), 0.0f);
    EXPECT_EQ(map.assign(0, 7, 0, 5, true), ECS3_c::kEntries);
    EXPECT_FALSE(map.findByParam(0, 5, 0, a, b, c));
    EXPECT_FALSE(map.getEntryTarget(0, a, b, c, d));
    EXPECT_FALSE(map.loadSettings());
    map.saveSettings();
    map.sortEntries(0);
    map.clearAll();
}

} // namespace
