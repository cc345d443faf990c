// The first-generation arpeggiator model: its parameters and step-data text,
// the mode change that silences the part, the module's own display bytes,
// resets of a Mod-Only set and the preset commands.
#include "ArpTestInstrument.h"
#include "instrument/StepSeq_c.h"
#include "support/ScriptedPresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Overrides the posting hook so that a request to silence a part ends up in a list and goes no
// further. The base version is not called, so a test can compare exactly which part indices were
// posted and how often.
class RecordingModel : public StepSeq_c
{
public:
    using StepSeq_c::StepSeq_c;
    std::vector<int> allNotesOffPosts;

protected:
    void postAllNotesOff(int part) override { allNotesOffPosts.push_back(part); }
};

// 258 bytes: the display bytes, then note + 1 and velocity + 1 per step.
std::string stepData(int shownStep, int length, int (*note)(int), int (*velocity)(int))
{
    // The size works out as 2 display bytes plus 2 bytes for each of 128 steps, 258 in all.
    std::string text(StepSeq_c::kStepDataBytes, '\0');
    // Values are stored plus one, so 0 becomes byte 1 and no zero byte appears inside the text.
    // That matters because the tests pass it to setText through c_str(), where a zero byte would
    // end it early.
    text[0] = static_cast<char>(shownStep + 1);
    text[1] = static_cast<char>(length + 1);
    for (int i = 0; i < StepSeq_c::kMaxSteps; ++i)
    {
        text[static_cast<size_t>(2 + 2 * i)] = static_cast<char>(note(i) + 1);
        // A velocity of 128 is stored as 129, which does not fit a signed char, so whoever reads
        // these bytes back has to treat them as unsigned.
        text[static_cast<size_t>(3 + 2 * i)] = static_cast<char>(velocity(i) + 1);
    }
    return text;
}

// Attaches a recording model at place 0 of a real test instrument and declares its parameters
// before each test. Tests drive it through set() and read the step data back through text(), the
// same two routes a preset or an editor value would take.
struct ArpModel : ::testing::Test
{
    // Declared ahead of the model, so it is destroyed after it; the model is given its address in
    // SetUp.
    ArpTestInstrument instrument{false};
    RecordingModel model{100};
    ParaSet_c* params = nullptr;

    void SetUp() override
    {
        // The last argument is the step limit. It becomes the maximum of the Length parameter, 32
        // here, although the step data still carries 128 steps.
        model.attach(0, &instrument, 32);
        model.setSynth(moduleHostOf(ArpTestInstrument::standInSynth()));
        // Fills in params through the reference; until then the pointer is null and must not be
        // used.
        model.declareParameters(params, 1);
        model.activate();
    }
    void set(int param, int value) { model.setInt(0, param, value); }
    std::string text()
    {
        std::string s;
        model.getString(0, StepSeq_c::kStepData, s);
        return s;
    }
};

TEST_F(ArpModel, DeclaresItsParametersAndTheDefaultStepData)
{
    EXPECT_EQ(model.getTypeId(), Part_c::makeTypeCode("SEQ1"));
    struct Declared
    {
        int index;
        const char* name;
        int min, max, value;
    };
    // The indices run from 9 straight to 11, so parameter 10 is not covered by this table.
    const Declared declared[] = {
        {0, "Version", 200, 9900, 200}, {1, "On/Off", 0, 1, 1},          {2, "Op.Mode", 0, 10, 0},
        {3, "Resolution", 1, 18, 13},   {4, "Length", 2, 32, 16},        {5, "Octaves", 1, 4, 1},
        {6, "Swing", 0, 100, 0},        {7, "Played Veloc", 0, 100, 50}, {8, "FixNote", 0, 127, 60},
        {9, "FixVelo", 0, 127, 100},    {11, "Note Length", 0, 100, 50}, {12, "File IO", 0, 4, 0},
        {13, "On/Off", 0, 1, 1},
    };
    for (const Declared& d : declared)
    {
        char name[64];
        model.getName(0, d.index, name);
        EXPECT_STREQ(name, d.name) << d.index;
        const Parameter_c* p = params->getParam(0, d.index);
        EXPECT_EQ(p->getMin(), d.min) << d.name;
        EXPECT_EQ(p->getMax(), d.max) << d.name;
        EXPECT_EQ(p->getValue(), d.value) << d.name;
    }
    char entry[320];
    model.getText(0, StepSeq_c::kOpMode, entry);
    EXPECT_STREQ(entry, "Off     "); // one 8-character cell

    // With step 0 shown and length 16, the text begins with bytes 1 and 17, followed by 61 and 101
    // for each step.
    const std::string defaults = stepData(
        0, 16, [](int) { return 60; }, [](int) { return 100; });
    EXPECT_EQ(text(), defaults);
    EXPECT_EQ(StepSeq_c::defaultStepData(100), defaults);
    // Step 127 lies far beyond the default length of 16, which shows that the defaults fill the
    // whole table and not just the steps that play.
    EXPECT_EQ(model.getStep(127).note, 60);
    EXPECT_EQ(model.getStep(127).velocity, 100);
}

TEST_F(ArpModel, StepDataOfTheRightLengthSetsEveryStep)
{
    // The values reach past the MIDI range on purpose: step 127 gets note 157, stored as byte 158.
    // It must come back as 157, so the bytes are read unsigned and are not clamped to 127.
    const std::string steps = stepData(
        0, 16, [](int i) { return 30 + i; }, [](int i) { return i % 3 == 0 ? 128 : i; });
    model.setText(0, StepSeq_c::kStepData, steps.c_str());
    for (int i = 0; i < StepSeq_c::kMaxSteps; ++i)
    {
        ASSERT_EQ(model.getStep(i).note, 30 + i) << i;
        ASSERT_EQ(model.getStep(i).velocity, i % 3 == 0 ? 128 : i) << i;
    }
    // Another length is ignored.
    for (const size_t length : {257u, 259u, 7u})
    {
        // Each byte would decode to 47, so accepting such a text would change step 5, which holds
        // note 35 and velocity 5. The lengths are one short of 258, one over it and far too short.
        std::string other(length, '\x30');
        model.setText(0, StepSeq_c::kStepData, other.c_str());
        ASSERT_EQ(model.getStep(5).note, 35) << length;
        ASSERT_EQ(model.getStep(5).velocity, 5) << length;
    }
}

TEST_F(ArpModel, LengthIsShownInTheStepDataWithoutTouchingTheSteps)
{
    const std::string steps = stepData(
        0, 16, [](int) { return 48; }, [](int) { return 90; });
    model.setText(0, StepSeq_c::kStepData, steps.c_str());
    set(StepSeq_c::kLength, 24);
    EXPECT_EQ(model.getLength(), 24);
    const std::string shown = text();
    EXPECT_EQ(static_cast<uint8_t>(shown[1]), 25);
    // The first two bytes are display bytes and are left out; the comparison covers the 256 step
    // bytes, which a length change must not rewrite.
    EXPECT_EQ(shown.substr(2), steps.substr(2));
    set(StepSeq_c::kLength, 200); // clamped to the step limit
    EXPECT_EQ(model.getLength(), 32);
    EXPECT_EQ(model.getStep(0).velocity, 90);
}

TEST_F(ArpModel, ModeChangesFromStraightNotesToAPatternSilenceThePart)
{
    struct Change
    {
        int from, to;
        bool posts;
    };
    // A post is expected when the part leaves Off or Mod-Only for a note pattern. Moves between
    // patterns, back out of a pattern, or between Off and Mod-Only post nothing.
    const Change changes[] = {
        {StepSeq_c::kOff, StepSeq_c::kUp, true},
        {StepSeq_c::kUp, StepSeq_c::kDown, false},
        {StepSeq_c::kDown, StepSeq_c::kOff, false},
        {StepSeq_c::kModOnly, StepSeq_c::kChord, true},
        {StepSeq_c::kChord, StepSeq_c::kModOnly, false},
        {StepSeq_c::kOff, StepSeq_c::kModOnly, false},
    };
    for (const Change& c : changes)
    {
        set(StepSeq_c::kOpMode, c.from);
        // Cleared after the starting mode is set, so that a post caused by getting there is not
        // counted for the change under test.
        model.allNotesOffPosts.clear();
        set(StepSeq_c::kOpMode, c.to);
        EXPECT_EQ(model.getMode(), c.to);
        EXPECT_EQ(model.allNotesOffPosts,
                  c.posts ? std::vector<int>{instrument.getPartIndex()} : std::vector<int>{})
            << c.from << " -> " << c.to;
        // Whether or not it posts, a mode change rewinds the sequence: no position yet, and step 0
        // as the current one.
        EXPECT_EQ(model.getPosition(), -1);
        EXPECT_EQ(model.getCurrentStep(), 0);
    }
}

TEST_F(ArpModel, OnlyPlaceZeroPostsAndAnUnattachedModelIgnoresChanges)
{
    RecordingModel other(100);
    ParaSet_c* otherParams = nullptr;
    // Place 1 still accepts the mode change; it merely leaves the silencing to the model at place
    // 0.
    other.attach(1, &instrument, 32);
    other.setSynth(moduleHostOf(ArpTestInstrument::standInSynth()));
    other.declareParameters(otherParams, 1);
    other.setInt(0, StepSeq_c::kOpMode, StepSeq_c::kUp);
    EXPECT_EQ(other.getMode(), StepSeq_c::kUp);
    EXPECT_TRUE(other.allNotesOffPosts.empty());

    RecordingModel loose(100);
    ParaSet_c* looseParams = nullptr;
    loose.attach(0, nullptr, 500); // no instrument: not attached
    EXPECT_EQ(loose.getPlace(), -1);
    loose.setSynth(moduleHostOf(ArpTestInstrument::standInSynth()));
    loose.declareParameters(looseParams, 1);
    loose.setInt(0, StepSeq_c::kOpMode, StepSeq_c::kUp);
    EXPECT_EQ(loose.getMode(), StepSeq_c::kOff);
    EXPECT_TRUE(loose.allNotesOffPosts.empty());

    RecordingModel wide(100);
    // The step limit is held within 2 to 128, so 500 becomes 128 and the second attach with 1
    // becomes 2.
    wide.attach(0, &instrument, 500);
    EXPECT_EQ(wide.getStepLimit(), 128);
    wide.attach(0, &instrument, 1);
    EXPECT_EQ(wide.getStepLimit(), 2);
}

TEST_F(ArpModel, ResettingAModOnlySetKeepsTheModeWithQuietSteps)
{
    set(StepSeq_c::kOpMode, StepSeq_c::kModOnly);
    set(StepSeq_c::kSwing, 40);
    // The reset puts swing back to 0 but spares the mode, and because that mode is Mod-Only the
    // steps get velocity 60 where other modes get 100.
    model.resetParamSets(0, 1);
    EXPECT_EQ(model.getInt(0, StepSeq_c::kOpMode), StepSeq_c::kModOnly);
    EXPECT_EQ(model.getInt(0, StepSeq_c::kSwing), 0);
    EXPECT_EQ(text(), StepSeq_c::defaultStepData(60));
    for (int i = 0; i < StepSeq_c::kMaxSteps; ++i)
        ASSERT_EQ(model.getStep(i).velocity, 60) << i;

    // Any other mode resets to the default velocity.
    set(StepSeq_c::kOpMode, StepSeq_c::kUp);
    model.resetParamSets(0, 1);
    EXPECT_EQ(model.getInt(0, StepSeq_c::kOpMode), StepSeq_c::kUp);
    EXPECT_EQ(text(), StepSeq_c::defaultStepData(100));
    EXPECT_EQ(model.getStep(3).velocity, 100);
}

TEST_F(ArpModel, PresetCommandsGoToTheSynthWithoutAQuestion)
{
    testsupport::ScriptedPresenter presenter;
    // The command list belongs to a synth shared through a static function, so entries left by
    // another test have to be cleared first.
    auto& commands = ArpTestInstrument::commandSynth().commands;
    commands.clear();
    set(StepSeq_c::kFileIo, StepSeq_c::kFileIoInit);
    set(StepSeq_c::kFileIo, 1);
    EXPECT_TRUE(presenter.shown.empty());
    using Command = ArpTestInstrument::CommandSynth::Command;
    // The order follows the two settings: the init value yields command 4, then value 1 yields
    // command 1.
    EXPECT_EQ(commands, (std::vector<Command>{{4, "Arpeggiator"}, {1, "Arpeggiator"}}));
}

} // namespace
