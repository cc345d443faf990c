/*
 * Drives the synth's editor commands and its reactions to changed parameters, and checks what they
 * set off. Most tests use a synth whose program, bank and file operations are overridden to record
 * their arguments, so no file is touched and a test can choose whether a load succeeds. A change
 * is written to its parameter set first and then announced through onParameterChanged; some
 * effects follow at once, others wait in the idle or audio queue until the test flushes it. The
 * tests for notes and for solo use a different synth with real parts.
 */
#include "shell/Synth.h"

#include "instrument/ECS3_c.h"
#include "core/ConstantBlocks.h"
#include "core/Note_c.h"
#include "services/FilePath_c.h"
#include "shell/EPAS_c.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"
#include "support/RenderDriverProbe.h"
#include "support/FakeHost.h"
#include "support/PartsSynth.h"
#include "support/RecordingEditor.h"
#include "support/ScriptedPresenter.h"
#include "support/StandInLearnAnswers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Arguments of one recorded call: the part, then the direction, program or bank entry.
struct Call
{
    int a, b;
    bool operator==(const Call& o) const { return a == o.a && b == o.b; }
};

// Four parts; the places the commands and reactions reach are recorded.
class CommandSynth : public Synth
{
public:
    // Takes the user-interface lock for the whole life of the object and remembers whether that
    // succeeded, so that the destructor releases only a lock it holds.
    CommandSynth()
        : Synth(nullptr, 4, 0, 8, 256, 50, 64, 4, 4, 0, 1, 0, 0, "Veltrana", "KVT9", "1.1.1 64 bit",
                true, true),
          uiLocked(getUiLock().lock())
    {
    }
    ~CommandSynth() override
    {
        // Closing happens here, before the unlock and while this class's overrides and members
        // still exist; in the base destructor, virtual calls would no longer reach them.
        close();
        if (uiLocked) getUiLock().unlock();
    }
    void open() override
    {
        Synth::open();
        // Missing instruments are replaced once the tables have opened, and this has to come
        // before hasResources decides whether the synth counts as open.
        if (openTables().instruments()) openTables().standInForMissingInstruments();
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    void outputsChanged() override {}

    // Stores the value before announcing it, because the reaction reads the parameter set and is
    // told just the place, not the value.
    void change(Part_c* owner, int part, int index, int value)
    {
        owner->setInt(part, index, value);
        onParameterChanged(part, owner, index);
    }
    void changePath(int part, int index, const std::string& text)
    {
        settingsSets().partSettings()->setPath(part, index, FilePath_c(text));
        onParameterChanged(part, settingsSets().partSettings(), index);
    }
    void setPart(int part) { currentPart = part; }
    // Makes an entry of the product's parameter map point at one parameter of one part, so that a
    // command can name it by number.
    void map(int l, Part_c* owner, int part, int index)
    {
        parameterService().parameterMapEntry(l)->set(l, "Mapped", false, part, 0, owner, index,
                                                     false);
    }
    void setRemembered(int l) { settingsSets().setRememberedLearnParameter(l); }
    int busyCount() const { return lifeCycle().hostBusyCount; }
    void notInitialising() { lifeCycle().initialising = 0; }
    void pretendRendered()
    {
        RenderDriverProbe::setRenderedSamples(renderDriver(), kConstantBlockFrames);
    } // echoes wait for a first block

    void stepProgram(int part, bool up) override
    {
        steps.push_back({part, up ? 1 : -1});
        // Samples the busy count from inside the command; after the command returns it would be
        // too late to see it raised.
        busyDuringStep = lifeCycle().hostBusyCount;
    }
    bool selectProgram(int part, int program) override
    {
        programs.push_back({part, program});
        return true;
    }
    bool selectBank(int part, int entry) override
    {
        banks.push_back({part, entry});
        return true;
    }
    int loadProgramFile(int part, const FilePath_c& path) override
    {
        // The path is noted before the result is returned, so failed loads are listed too.
        loads.push_back(path.text());
        (void)part;
        return loadResult;
    }
    void saveProgramFile(int part, const FilePath_c& path) override
    {
        saves.push_back(path.text());
        (void)part;
    }

    std::vector<Call> steps, programs, banks;
    std::vector<std::string> loads, saves;
    int busyDuringStep = 0;
    int learnedValuesSent = 0;
    // The learned-value echo walks the map's entries from the first.
    struct EchoCount : testsupport::StandInLearnAnswers
    {
        // Binds to the counter declared above it, which is therefore built earlier and destroyed
        // later than this object.
        explicit EchoCount(int& sent, Synth& synth) : StandInLearnAnswers(synth), sent(sent) {}
        bool mapEntryTarget(int entry, int*, int*, int*, int*) override
        {
            // Entry 0 is asked for once per walk, so this counts echoes and not the values in
            // them. The answer false means that no entry has a target.
            if (entry == 0) ++sent;
            return false;
        }
        int& sent;
    } echoes{learnedValuesSent, *this};
    // 0 makes a program load fail and 1 makes it succeed.
    int loadResult = 0;
    testsupport::RecordingEditor recorder{*this, false};

private:
    bool uiLocked;
};

class SynthCommands : public ::testing::Test
{
protected:
    void SetUp() override { synth.open(); }
    CommandSynth synth;
};

// Each case sends one command and compares the steps it causes. For code 5 the low byte of the
// value decides: 11 and 12 step back, 13 and 14 step forward, and 10 and 15 are not handled. An
// empty step list with handled true stands for a command that is accepted without stepping a
// program.
TEST_F(SynthCommands, CodesStepProgramsAndReportWhetherHandled)
{
    struct Case
    {
        int code, part, value;
        bool handled;
        std::vector<Call> steps;
    };
    const Case cases[] = {
        {5, 2, 12, true, {{0, -1}}}, // previous program, always for part 0
        {5, 2, 11, true, {{0, -1}}}, {5, 2, 13, true, {{0, 1}}},
        {5, 2, 14, true, {{0, 1}}},  {5, 2, 15, false, {}},
        {5, 2, 10, false, {}},       {5, 2, 12 + 256, true, {{0, -1}}}, // only the low byte counts
        {15, 3, 0, true, {{3, 1}}},  {16, 3, 0, true, {{3, -1}}},
        {15, -1, 0, true, {{1, 1}}}, // -1: the current part
        {51, 0, 0, true, {}},        {91, 0, 0, true, {}},
        {62, 0, 0, true, {}},        {7, 0, 0, false, {}},
        {200, 0, 0, false, {}},
    };
    // Part 1 is neither the first part nor one named by the cases, so the step for part -1 can be
    // recognised as the current part's.
    synth.setPart(1);
    for (const Case& c : cases)
    {
        synth.steps.clear();
        EXPECT_EQ(synth.handleEditorCommand(c.code, c.part, c.value, nullptr), c.handled)
            << "code " << c.code << " value " << c.value;
        EXPECT_EQ(synth.steps, c.steps) << "code " << c.code << " value " << c.value;
    }
    // The host-busy count covers the whole call and nothing else.
    EXPECT_EQ(synth.busyDuringStep, 1);
    EXPECT_EQ(synth.busyCount(), 0);
}

TEST(SynthCommandsNotes, PlayedNotesAreClampedAndStartInTheFirstPartAtTheNextBlock)
{
    testsupport::FakeHost host;
    testsupport::PartsSynth synth(testsupport::FakeHost::callback(), 2);
    synth.setSystem(SysGlo_c::kPadVelocity, 1);
    Note_c note;
    note.key = 200;
    note.velocity = 300;
    EXPECT_TRUE(synth.handleEditorCommand(61, 1, 0, &note));
    // The same note object is refilled after the first command, yet both notes start with their
    // own keys below, so the command has to take the values during the call.
    note.key = -5;
    note.velocity = 100;
    EXPECT_TRUE(synth.handleEditorCommand(61, 1, 0, &note));
    EXPECT_TRUE(synth.handleEditorCommand(61, 1, 0, nullptr)); // no note: nothing to play
    synth.render();
    // The commands named part 1, but both notes must start in part 0.
    EXPECT_EQ(synth.voicesOfPart(1), 0);
    ASSERT_EQ(synth.voicesOfPart(0), 2);
    // 127, which the instrument folds an octave down into its key range
    // (200 unclamped would fold to 116).
    EXPECT_EQ(synth.voice(0).starts[0].key, 115);
    EXPECT_EQ(synth.voice(0).starts[0].velocity, 127);
    EXPECT_EQ(synth.voice(1).starts[0].key, 0);
    // Key -5 was raised to 0, while velocity 100 is within range and passes unchanged.
    EXPECT_EQ(synth.voice(1).starts[0].velocity, 100);
}

TEST_F(SynthCommands, TheLearnClearNeedsARememberedParameter)
{
    ECS3_c* map = synth.settingsSets().midiLearnMap();
    ASSERT_NE(map, nullptr);
    synth.setPart(2);
    // Parameter 17 is assigned twice, for part 2 and for part 1, so that the clear can be seen to
    // act on the current part alone.
    map->assign(0, 7, 2, 17, false);
    map->assign(0, 8, 1, 17, false);
    map->setInt(0, ECS3_c::kMode, ECS3_c::kModeClear); // the map clears only in its clear modes
    int channel = 0, controller = 0, entry = 0;
    EXPECT_TRUE(synth.handleEditorCommand(62, 0, 0, nullptr));
    EXPECT_TRUE(map->findByParam(2, 17, 0, channel, controller, entry)); // nothing remembered
    synth.setRemembered(17);
    EXPECT_TRUE(synth.handleEditorCommand(62, 0, 0, nullptr));
    EXPECT_FALSE(map->findByParam(2, 17, 0, channel, controller, entry));
    EXPECT_TRUE(map->findByParam(1, 17, 0, channel, controller, entry)); // other parts keep theirs
}

TEST_F(SynthCommands, GlobalTuneGivesThePitchOffsetOfItsFrequency)
{
    SynGlo_c* settings = synth.settingsSets().synthSettings();
    EXPECT_EQ(synth.settingsSets().globalTuningOffset(), 0.0f);
    // The setting is in tenths of a hertz: 4662 is 466.2 Hz, a ratio of 1.0595 to 440 Hz, and its
    // logarithm to base 16 is about 0.020861.
    for (const int tenthsHz : {4662, 4153, 4400})
    {
        synth.change(settings, 0, SynGlo_c::kGloTune, tenthsHz);
        // The offset is in units of four octaves: 16^offset is the frequency ratio.
        EXPECT_NEAR(std::pow(16.0, synth.settingsSets().globalTuningOffset()), tenthsHz / 4400.0,
                    1e-6)
            << tenthsHz;
    }
    synth.change(settings, 0, SynGlo_c::kGloTune, 4662);
    EXPECT_NEAR(synth.settingsSets().globalTuningOffset(), 0.020861, 1e-5);
    synth.change(settings, 0, SynGlo_c::kGloTune, 4400);
    // Compared exactly, because the neutral 440 Hz must leave no rounding remainder in the pitch.
    EXPECT_EQ(synth.settingsSets().globalTuningOffset(), 0.0f);

    // A whole-set change of any set recomputes it.
    settings->setInt(0, SynGlo_c::kGloTune, 4662);
    synth.onParameterChanged(0, synth.settingsSets().partSettings(), -1);
    EXPECT_NEAR(synth.settingsSets().globalTuningOffset(), 0.020861, 1e-5);
}

// The echo follows the change from off to on, not the value itself. Posted commands run when the
// audio queue is flushed, so the count is read after each flush.
TEST_F(SynthCommands, ControllerEchoIsPostedOnceWhenSendingIsSwitchedOn)
{
    SynGlo_c* settings = synth.settingsSets().synthSettings();
    synth.pretendRendered();
    synth.change(settings, 0, SynGlo_c::kMidiCcMode, 1);
    synth.change(settings, 0, SynGlo_c::kMidiCcMode, 1); // no rise: nothing more
    synth.commandQueues().flushAudioQueue();
    EXPECT_EQ(synth.learnedValuesSent, 1);

    // Switching off sends nothing, but it has to happen here so that the next switch to 1 is a
    // rise again.
    synth.change(settings, 0, SynGlo_c::kMidiCcMode, 0);
    synth.commandQueues().flushAudioQueue();
    EXPECT_EQ(synth.learnedValuesSent, 1);

    settings->setInt(0, SynGlo_c::kMidiCcMode, 1); // a bank load: index -1
    // Index -1 names no single parameter, so the reaction must find the rise by comparing with the
    // mode it saw before.
    synth.onParameterChanged(0, settings, -1);
    synth.commandQueues().flushAudioQueue();
    EXPECT_EQ(synth.learnedValuesSent, 2);
}

// A countdown of -1 means that no resize is pending. The three steps go from no editor, to an
// editor already at the chosen size, to one at another size, and just the last starts the count.
TEST_F(SynthCommands, GuiResolutionStartsTheResizeCountdownOnlyForADifferentOpenEditor)
{
    SysGlo_c* system = synth.settingsSets().systemSettings();
    synth.change(system, 0, SysGlo_c::kGuiResolution, 2);
    EXPECT_EQ(synth.commandQueues().getEditorSizeCountdown(), -1); // no editor

    synth.recorder.setWindowOpen(true);
    // The size the open editor reports, against which the new setting is compared.
    synth.recorder.guiSize = 2;
    synth.change(system, 0, SysGlo_c::kGuiResolution, 2);
    EXPECT_EQ(synth.commandQueues().getEditorSizeCountdown(), -1); // already at that size

    synth.change(system, 0, SysGlo_c::kGuiResolution, 1);
    EXPECT_EQ(synth.commandQueues().getEditorSizeCountdown(), CommandQueues::kEditorSizeCountdown);
    EXPECT_EQ(CommandQueues::kEditorSizeCountdown, 20);
}

// Program, bank and part changes are made for different parts, then checked before and after the
// idle queue runs, so that a command run too early or for the wrong part shows.
TEST_F(SynthCommands, PartSelectionsAreDeferredToTheIdleQueue)
{
    synth.notInitialising();
    SynGloIns_c* parts = synth.settingsSets().partSettings();
    SynGlo_c* settings = synth.settingsSets().synthSettings();

    synth.setPart(2);
    synth.change(parts, 2, SynGloIns_c::kProgram, 5);
    synth.change(parts, 1, SynGloIns_c::kBank, 3);
    synth.change(settings, 0, SynGlo_c::kEditIns, 3);
    EXPECT_EQ(synth.getProgram(), 5); // the current part's program, at once
    EXPECT_TRUE(synth.programs.empty());
    EXPECT_TRUE(synth.banks.empty());
    EXPECT_EQ(synth.getCurrentPart(), 2);

    // The program and bank commands carry their own part, and the part switch to 3 is carried out
    // in the same flush.
    synth.commandQueues().flushIdleQueue();
    EXPECT_EQ(synth.programs, (std::vector<Call>{{2, 5}}));
    EXPECT_EQ(synth.banks, (std::vector<Call>{{1, 3}}));
    EXPECT_EQ(synth.getCurrentPart(), 3);

    // Inside a user-interface call the part changes at once.
    {
        // Raises the host-busy count until the closing brace, which is how the reaction recognises
        // a call from the user interface.
        LifeCycle::HostBusyScope busy(synth.lifeCycle());
        synth.change(settings, 0, SynGlo_c::kEditIns, 1);
    }
    EXPECT_EQ(synth.getCurrentPart(), 1);
}

TEST_F(SynthCommands, FailedPresetLoadShowsTheShortenedPathAndSaveFailuresStayQuiet)
{
    testsupport::ScriptedPresenter presenter;
    // 20 characters of folders, 29 times a and 8 for the file name make 57; three more give 60,
    // which is over the limit of 48 that the box shows.
    const std::string longPath = "C:\\Presets\\Veltrana\\" + std::string(29, 'a') + "\\Pad.vkp";
    ASSERT_EQ(longPath.size(), 57u);
    const std::string sixty = longPath + "bbb";

    // loadResult is still 0, so this load fails and brings up the box.
    synth.changePath(0, SynGloIns_c::kPresetLoadPath, sixty);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Korbeth Load Error");
    // The first 16 characters, three dots and the last 29 add up to 48 again.
    EXPECT_EQ(presenter.shown[0].text, "Could not load this preset!\n" + sixty.substr(0, 16) +
                                           "..." + sixty.substr(sixty.size() - 29));
    std::string kept;
    synth.settingsSets().partSettings()->getString(0, SynGloIns_c::kPresetLoadPath, kept);
    // Shortening affects the message alone; the parameter keeps the full path.
    EXPECT_EQ(kept, sixty);

    // 48 characters are shown whole; a successful load and an empty path show nothing.
    const std::string short48 = sixty.substr(0, 48);
    synth.changePath(0, SynGloIns_c::kPresetLoadPath, short48);
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[1].text, "Could not load this preset!\n" + short48);
    synth.loadResult = 1;
    synth.changePath(0, SynGloIns_c::kPresetLoadPath, "C:\\a.vkp");
    synth.changePath(0, SynGloIns_c::kPresetLoadPath, "");
    // Three loads for four changes: the empty path never reaches loadProgramFile.
    EXPECT_EQ(synth.loads.size(), 3u);
    EXPECT_EQ(presenter.shown.size(), 2u);

    synth.changePath(1, SynGloIns_c::kPresetSavePath, "C:\\b.vkp");
    EXPECT_EQ(synth.saves, (std::vector<std::string>{"C:\\b.vkp"}));
    EXPECT_EQ(presenter.shown.size(), 2u);
}

TEST_F(SynthCommands, ALoadPathCommandTakesAParametersPathForTheCurrentPart)
{
    SynGloIns_c* parts = synth.settingsSets().partSettings();
    parts->setPath(0, SynGloIns_c::kPresetSavePath, FilePath_c("C:\\Banks\\Lead.vkp"));
    // Map entry 5 leads to the save path of part 0, which differs from the target in both part and
    // parameter.
    synth.map(5, parts, 0, SynGloIns_c::kPresetSavePath);
    synth.setPart(1);
    synth.loadResult = 1;
    // For this code the second argument is the number of a mapped parameter, not a part; the
    // target is the current part, 1.
    EXPECT_TRUE(synth.handleEditorCommand(13, 5, 0, nullptr));
    std::string text;
    parts->getString(1, SynGloIns_c::kPresetLoadPath, text);
    EXPECT_EQ(text, "C:\\Banks\\Lead.vkp");
    EXPECT_EQ(synth.loads, (std::vector<std::string>{"C:\\Banks\\Lead.vkp"})); // the reaction ran
}

TEST(SynthCommandsSolo, SoloAndMuteReactionsCoverEveryPart)
{
    testsupport::FakeHost host;
    testsupport::PartsSynth synth(testsupport::FakeHost::callback(), 3);
    SynGloIns_c* parts = synth.settingsSets().partSettings();
    // As in the other synth's change, the value is stored first and the reaction runs afterwards.
    auto change = [&](int part, int index, int value)
    {
        synth.setPart(part, index, value);
        synth.onParameterChanged(part, parts, index);
    };
    auto mutes = [&]
    {
        return std::vector<int>{synth.part(0, SynGloIns_c::kMute),
                                synth.part(1, SynGloIns_c::kMute),
                                synth.part(2, SynGloIns_c::kMute)};
    };
    // Part 0 is muted by hand before the solo, so that bringing back the earlier mutes gives a
    // different result from clearing them all.
    change(0, SynGloIns_c::kMute, 1);
    EXPECT_EQ(mutes(), (std::vector<int>{1, 0, 0}));
    change(2, SynGloIns_c::kSolo, 1); // the last part soloed: the others fall silent
    EXPECT_EQ(mutes(), (std::vector<int>{1, 1, 0}));
    change(2, SynGloIns_c::kSolo, 0); // the mutes from before the solo come back
    EXPECT_EQ(mutes(), (std::vector<int>{1, 0, 0}));
}

} // namespace
