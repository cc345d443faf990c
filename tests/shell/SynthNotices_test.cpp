// Notices the plug-in object hands its modules and itself: a module's change
// and the change a coupling makes reach every module of its row (kind 1); a
// tempo change reaches the modules of the rows that follow the tempo; the
// idle commands 29 and 76 set a parameter and run the reactions.
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "support/RecordingEditor.h"
#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using testsupport::FakeHost;
using testsupport::FakeModule;

namespace
{

// Differs from FakeModule in one answer: true here marks the module as one that wants tempo
// notices.
class TempoModule : public FakeModule
{
public:
    using FakeModule::FakeModule;
    bool dependsOnTempo() const override { return true; }
};

// Rows: three plain modules, then three that follow the tempo (the last of
// them never activated).
class RowSynth : public testsupport::StandInSynth
{
public:
    explicit RowSynth(audioMasterCallback host) : StandInSynth(host) {}
    void open() override
    {
        // The rows must be registered once, so a synth that is already open returns here. The
        // tempo test calls resume() without open(), and its rows can come only from this override.
        if (lifeCycle().isOpen) return;
        StandInSynth::open();
        // Each registration writes the new row's number into this variable. The second one
        // overwrites the first, so the plain modules must be placed before the tempo row is
        // registered.
        int row = -1;
        moduleTable().registerModuleRow(&row, &plain[0], 2, 3, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        // Registration gives the row its object 0 only; the row has three places, so objects 1 and
        // 2 are put in by hand.
        moduleTable().setModuleRowObject(row, 1, &plain[1]);
        moduleTable().setModuleRowObject(row, 2, &plain[2]);
        moduleTable().registerModuleRow(&row, &tempo[0], 3, 3, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        moduleTable().setModuleRowObject(row, 1, &tempo[1]);
        moduleTable().setModuleRowObject(row, 2, &tempo[2]);
    }
    FakeModule plain[3];
    TempoModule tempo[3];
};

// Counts the events that match in both kind and parameter, so a test can demand exactly one notice
// and catch a duplicate as well as a missing one.
int count(const FakeModule& m, int kind, int parameter)
{
    return static_cast<int>(std::count_if(m.notifications.begin(), m.notifications.end(),
                                          [&](const FakeModule::Event& e)
                                          { return e.kind == kind && e.parameter == parameter; }));
}

} // namespace

TEST(SynthNotices, AChangeAndItsCoupledChangeReachEveryModuleOfTheRow)
{
    FakeHost host;
    RowSynth synth(FakeHost::callback());
    synth.open();
    FakeModule& lfo = synth.plain[0];
    // Parameter 2 follows parameter 1 while it is above its minimum, as an
    // LFO's note value follows its frequency in Hz.
    lfo.setCoupling(0, 1, 2, false);
    // 500 is the value the coupling has to move away from. Storing it may leave notices behind, so
    // the lists are emptied before the change under test.
    lfo.storeInt(0, 2, 500);
    for (FakeModule& m : synth.plain)
        m.notifications.clear();

    // One write must give two notices per module, one for parameter 1 and one for the coupled
    // parameter 2, also in plain[1] and plain[2], whose own values nobody touched.
    lfo.setInt(0, 1, 300);
    EXPECT_NE(lfo.getInt(0, 2), 500) << "the coupling moved parameter 2";
    for (const FakeModule& m : synth.plain)
    {
        EXPECT_EQ(count(m, ModuleHost::kNotifyChange, 1), 1);
        EXPECT_EQ(count(m, ModuleHost::kNotifyChange, 2), 1);
    }
    for (const FakeModule& m : synth.tempo)
        EXPECT_TRUE(m.notifications.empty());
}

TEST(SynthNotices, ATempoChangeReachesTheActiveModulesOfTempoRowsOnce)
{
    FakeHost host;
    RowSynth synth(FakeHost::callback());
    synth.resume();
    // Must follow resume(), as the module is put into its row there; the row then holds two active
    // modules and one inactive one.
    synth.tempo[2].setActive(false);
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    // The first block at 120 gives the synth a tempo to compare with. Whatever it notifies is
    // cleared below, so that only later changes count.
    host.timeInfo.flags = kVstTempoValid;
    host.timeInfo.tempo = 120.0;
    synth.processReplacing(nullptr, outputs, 64);
    for (FakeModule& m : synth.plain)
        m.notifications.clear();
    for (FakeModule& m : synth.tempo)
        m.notifications.clear();

    // The first 90 is a change from 120 and gives one notice; the second 90 is no change and must
    // give none. A notice per block would make the count 2.
    for (double bpm : {90.0, 90.0})
    {
        host.timeInfo.tempo = bpm;
        synth.processReplacing(nullptr, outputs, 64);
    }
    // notifyChange is notification kind 5.
    EXPECT_EQ(count(synth.tempo[0], 5, -1), 1);
    EXPECT_EQ(count(synth.tempo[1], 5, -1), 1);
    EXPECT_EQ(count(synth.tempo[2], 5, -1), 0);
    for (const FakeModule& m : synth.plain)
        EXPECT_TRUE(m.notifications.empty());
}

namespace
{

class IdleSynth : public testsupport::MapSynth
{
public:
    using MapSynth::MapSynth;
    struct Reaction
    {
        int part;
        Part_c* owner;
        int parameter;
        // Lets EXPECT_EQ compare whole vectors of reactions, including their order.
        bool operator==(const Reaction&) const = default;
    };
    std::vector<Reaction> reactions;
    testsupport::RecordingEditor recorder{*this};
    // Refers into recorder, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    std::vector<int>& refreshed = recorder.refreshed;
    // Only records the call and does not pass it on to the base class, so the list shows exactly
    // what the commands set off.
    void onParameterChanged(int part, Part_c* owner, int parameterIndex) override
    {
        reactions.push_back({part, owner, parameterIndex});
    }
};

} // namespace

TEST(SynthNotices, IdleCommandsSetAParameterAndRunTheReactions)
{
    FakeHost host;
    IdleSynth synth(FakeHost::callback());
    synth.open();
    synth.editorConnection().linkTwoParameters(IdleSynth::kPlain, IdleSynth::kLongText);
    // Opening and linking may cause reactions of their own; they are dropped so that the list
    // below holds the two commands only.
    synth.reactions.clear();

    synth.commandQueues().postIdleCommand(29, IdleSynth::kPlain, 700, nullptr, nullptr,
                                          CommandQueues::kPushAppend);
    synth.commandQueues().postIdleCommand(76, 0, 3, &synth.longText, nullptr,
                                          CommandQueues::kPushAppend);
    // Posting only queues the commands. They run here, in the order they were appended, which is
    // the order the expected reactions have.
    synth.commandQueues().flushIdleQueue();

    EXPECT_EQ(synth.product.getInt(0, IdleSynth::kPlain), 700);
    using Reaction = IdleSynth::Reaction;
    EXPECT_EQ(synth.reactions, (std::vector<Reaction>{{0, &synth.product, IdleSynth::kPlain},
                                                      {0, &synth.longText, 3}}));
    EXPECT_EQ(synth.refreshed, (std::vector<int>{IdleSynth::kPlain, IdleSynth::kLongText}));
}
