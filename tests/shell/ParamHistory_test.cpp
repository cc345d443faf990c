// The undo history through the plug-in object: merging of consecutive
// changes, steps opened by touching a control, redo dropped by a new change,
// the ring's capacity, exclusions, text steps, and undo and redo as idle
// commands.
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::FakeHost;
using testsupport::FakeModule;
using testsupport::MapSynth;
using testsupport::typeCode;

namespace
{

// A module with one text column (the shape of a profile kept as text).
class TextModule : public Part_c
{
public:
    uint32_t getTypeId() const override { return typeCode("TXT0"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, 2);
        if (paraSet_->isDeclared()) return;
        Parameter_c* row = paraSet_->getRow(0);
        row[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
        row[1].defineText("Profile", false, false, "flat");
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
};

class HistorySynth : public MapSynth
{
public:
    static constexpr int kText = 90;
    static constexpr int kOther = MapSynth::kBeyondHost; // product parameter 6

    HistorySynth() : MapSynth(FakeHost::callback()) { parameterService().undoRecording = true; }

    void open() override
    {
        if (lifeCycle().isOpen) return;
        MapSynth::open();
        int row = -1;
        moduleTable().registerModuleRow(&row, &text, 5, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        entry(kText, "Profile", -1, &text, 1);
    }

    void post(int type)
    {
        commandQueues().postIdleCommand(type, 0, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    }
    void flush() { commandQueues().flushIdleQueue(); }

    TextModule text;

protected:
    int partOfObject(const Part_c* object) const override
    {
        return object == &text ? 0 : MapSynth::partOfObject(object);
    }
};

class ParamHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth.open();
        ASSERT_TRUE(synth.lifeCycle().isOpen);
    }

    float plain() const { return synth.product.getNormalized(0, MapSynth::kPlain); }
    float other() const { return synth.product.getNormalized(0, 6); }
    void setPlain(float v)
    {
        synth.parameterService().setParameterInternal(MapSynth::kPlain, v, true);
    }
    void setOther(float v)
    {
        synth.parameterService().setParameterInternal(HistorySynth::kOther, v, true);
    }
    std::string profile() const
    {
        std::string t;
        synth.text.getString(0, 1, t);
        return t;
    }

    ParamHistory& history() { return synth.parameterService().getParamHistory(); }

    FakeHost host;
    HistorySynth synth;
};

} // namespace

TEST_F(ParamHistoryTest, ARunOfOneParameterIsOneStep)
{
    setPlain(0.1f);
    setPlain(0.2f);
    setPlain(0.3f);
    history().undo();
    EXPECT_FLOAT_EQ(plain(), 0.0f);
    EXPECT_FALSE(history().canUndo());
    history().redo();
    EXPECT_FLOAT_EQ(plain(), 0.3f);
    EXPECT_FALSE(history().canRedo());
}

TEST_F(ParamHistoryTest, TouchingAControlAgainOpensANewStep)
{
    setPlain(0.1f);
    synth.parameterService().parameterTouched(MapSynth::kPlain);
    setPlain(0.2f);
    history().undo();
    EXPECT_FLOAT_EQ(plain(), 0.1f);
    history().undo();
    EXPECT_FLOAT_EQ(plain(), 0.0f);
    EXPECT_FALSE(history().canUndo());
    // Redo walks forward again, and replaying records nothing.
    history().redo();
    history().redo();
    EXPECT_FLOAT_EQ(plain(), 0.2f);
    EXPECT_FALSE(history().canRedo());
    history().undo();
    EXPECT_FLOAT_EQ(plain(), 0.1f);
}

TEST_F(ParamHistoryTest, AChangeAfterAnUndoDropsTheUndoneSteps)
{
    setPlain(0.5f);
    setOther(0.7f);
    history().undo();
    EXPECT_FLOAT_EQ(other(), 0.0f);
    synth.parameterService().setParameterInternal(MapSynth::kFar, 0.9f, true);
    EXPECT_FALSE(history().canRedo());
    history().redo();
    EXPECT_FLOAT_EQ(other(), 0.0f);
    history().undo();
    EXPECT_FLOAT_EQ(synth.product.getNormalized(0, 11), 0.0f);
    history().undo();
    EXPECT_FLOAT_EQ(plain(), 0.0f);
    EXPECT_FALSE(history().canUndo());
}

TEST_F(ParamHistoryTest, TheRingKeepsTheNewest128Steps)
{
    // 130 alternating changes: every one opens a step.
    for (int i = 1; i <= 130; ++i)
        (i % 2 ? setPlain(i / 1000.0f) : setOther(i / 1000.0f));
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_TRUE(history().canUndo()) << i;
        history().undo();
    }
    // Back to the values after the second change; the first two are gone.
    EXPECT_FLOAT_EQ(plain(), 0.001f);
    EXPECT_FLOAT_EQ(other(), 0.002f);
    EXPECT_FALSE(history().canUndo());
    history().undo();
    EXPECT_FLOAT_EQ(plain(), 0.001f);
    EXPECT_FLOAT_EQ(other(), 0.002f);
    // The whole way forward again.
    for (int i = 0; i < 128; ++i)
        history().redo();
    EXPECT_FLOAT_EQ(plain(), 0.129f);
    EXPECT_FLOAT_EQ(other(), 0.130f);
}

TEST_F(ParamHistoryTest, NothingIsRecordedOrReplayedWhenThereIsNothingToDo)
{
    // Empty: both directions do nothing (and read no place before the ring).
    history().undo();
    history().redo();
    EXPECT_FLOAT_EQ(plain(), 0.0f);

    // Excluded parameters and changes without recording leave no step.
    ASSERT_EQ(history().exclude(MapSynth::kPlain), 0);
    setPlain(0.4f);
    synth.parameterService().setParameterInternal(HistorySynth::kOther, 0.6f, false);
    EXPECT_FALSE(history().canUndo());

    // Cleared (a program was set): the earlier steps are unreachable.
    setOther(0.8f);
    history().clear();
    EXPECT_FALSE(history().canUndo());
    history().undo();
    EXPECT_FLOAT_EQ(other(), 0.8f);

    // A history without owner or places never records.
    ParamHistory none(nullptr, 128), empty(&synth, 0);
    for (ParamHistory* h : {&none, &empty})
    {
        h->recordValue(MapSynth::kPlain, &synth.product, MapSynth::kPlain, 0.9f);
        EXPECT_FALSE(h->canUndo());
        h->undo();
    }
    EXPECT_FLOAT_EQ(plain(), 0.4f);
}

TEST_F(ParamHistoryTest, TheExclusionListHolds128Parameters)
{
    for (int i = 0; i < ParamHistory::kMaxExcluded; ++i)
        EXPECT_EQ(history().exclude(1000 + i), i);
    EXPECT_EQ(history().exclude(MapSynth::kPlain), -1);
    EXPECT_FALSE(history().isExcluded(MapSynth::kPlain));
    EXPECT_TRUE(history().isExcluded(1127));
}

TEST_F(ParamHistoryTest, TextStepsRestoreTheirTexts)
{
    synth.parameterService().setParameterFromValue(HistorySynth::kText, "first");
    synth.parameterService().setParameterFromValue(HistorySynth::kText, "second");
    ASSERT_EQ(profile(), "second");
    history().undo();
    EXPECT_EQ(profile(), "flat");
    history().redo();
    EXPECT_EQ(profile(), "second");

    // A recorded edit of the text through the module itself (a profile
    // edit): recorded first, then applied.
    history().markChanged();
    history().recordText(HistorySynth::kText, &synth.text, 1, "third");
    synth.text.setString(0, 1, "third");
    history().undo();
    EXPECT_EQ(profile(), "second");
}

TEST_F(ParamHistoryTest, IdleCommandsUndoAndRedo)
{
    setPlain(0.25f);
    synth.post(26);
    synth.flush();
    EXPECT_FLOAT_EQ(plain(), 0.0f);
    synth.post(27);
    synth.flush();
    EXPECT_FLOAT_EQ(plain(), 0.25f);
}
