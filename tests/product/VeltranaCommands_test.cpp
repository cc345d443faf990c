// The product's editor commands through a scripted presenter and a
// recording editor double: learn-row deletion, the matrix page, closing
// pages, the information page, the level check with its question, volume
// change, save and step, program stepping that closes the curve editor,
// the learn page, the learn rows' display, module-preset folders and the
// library folder.
#include "instrument/ECS3_c.h"
#include "instrument/StepSeq2_c.h"
#include "platform/os/FileSystem.h"
#include "product/Veltrana_c.h"
#include "shell/ModuleManager_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"
#include "support/RenderDriverProbe.h"
#include "support/FakeHost.h"
#include "support/RecordingEditor.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

namespace fs = std::filesystem;

// Runs editor commands on a plug-in whose editor is replaced by a recorder, so refreshes and
// notifications can be counted without a window. The fixture holds the user-interface lock for the
// whole test, which keeps the timer's idle work out; tests that select a program therefore call
// the idle work themselves. Message boxes and file requests go to the scripted presenter.
// Settings, programs and even the file manager live in a temporary folder, so the tests can
// compare parameters, pages and file bytes before and after a command.
class CommandPlugin : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    // Closed before this part goes, as the product closes in its own
    // destructor: the idle timer may call the overrides until then.
    ~CommandPlugin() override { close(); }
    // Puts a peak straight into the render driver, so the level check can be tested without
    // rendering sound.
    void setMeasuredPeak(float peak) { RenderDriverProbe::setHeldPeak(renderDriver(), peak); }
    bool meterArmed() const { return renderDriver().isPeakMeterArmed(); }
    testsupport::RecordingEditor recorder{*this, true,
                                          testsupport::RecordingEditor::FullRefresh::listed};
    // Refers into the recorder and therefore has to be declared after it.
    std::vector<int>& refreshed = recorder.refreshed;
    const int& notifications = recorder.releases;
};

// Reads the bytes unchanged for comparison; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Commands : public ::testing::Test
{
protected:
    // Remembers whether the lock was obtained, so the destructor does not release one it does not
    // hold.
    bool held = false;
    // The test calls the product as a host's dispatcher does, holding the
    // user-interface lock, so the timer's idle flush never runs halfway
    // beside a command or an effIdle of the test's own.
    Commands()
    {
        // Taken before open, which starts the idle timer.
        held = plugin.getUiLock().lock();
        plugin.open();
        plugin.setSampleRate(44100.0f);
        plugin.setBlockSize(256);
        plugin.resume();
    }
    // The lock is released while the plug-in still exists. The plug-in's own destructor then calls
    // close a second time.
    ~Commands() override
    {
        plugin.close();
        if (held) plugin.getUiLock().unlock();
    }

    bool command(int code, int a = 0, int b = 0)
    {
        return plugin.handleEditorCommand(code, a, b, nullptr);
    }
    int editPage() { return plugin.editorState().getInt(0, VeltranaTmp_c::kGuiEditPage); }
    FilePath_c path(const std::string& relative) const
    {
        return FilePath_c(*os::programPath((temp.path() / relative).string()));
    }
    std::string display(int tag)
    {
        // Zero-filled, so the text ends properly even if nothing is written into it.
        char text[64] = {};
        plugin.getParameterDisplay(tag, text);
        return text;
    }
    // Two programs in a bank folder, the first one loaded.
    void twoPrograms()
    {
        // The bank folder has to exist before the programs are saved into it.
        fs::create_directories(temp.path() / "Lib/B");
        plugin.saveProgramFile(0, path("Lib/B/one.fxp"));
        plugin.saveProgramFile(0, path("Lib/B/two.fxp"));
        plugin.setProgram(0);
        // The program change is followed by idle work called by hand, because the lock keeps the
        // timer from doing it. The assertion below confirms that the first program is selected.
        plugin.fxIdle();
        ASSERT_EQ(plugin.programOfCurrentPart(), 0);
    }

    testsupport::TempDir temp;
    // Both the user's and the machine's settings folders are redirected, so real settings cannot
    // influence a test.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    testsupport::ScriptedPresenter presenter;
    FakeHost host;
    // Declared last: it is built after the environment, presenter and host are in place and
    // destroyed before them.
    CommandPlugin plugin{FakeHost::callback()};
};

} // namespace

TEST_F(Commands, DeletingALearnRowMovesTheLaterRowsUp)
{
    ECS3_c& map = *plugin.settingsSets().midiLearnMap();
    // Reads the first value of a row; rows follow one another kEntryParams apart.
    auto cc = [&map](int row)
    { return map.getInt(0, ECS3_c::kFirstEntryParam + ECS3_c::kEntryParams * row); };
    for (int row = 0; row < 4; ++row)
        map.setInt(0, ECS3_c::kFirstEntryParam + ECS3_c::kEntryParams * row, 10 + row);
    // With a first argument of 1 the command is accepted but changes nothing; with 0 it deletes
    // row 2, and the 13 of row 3 moves up into its place.
    EXPECT_TRUE(command(12, 1, 2));
    EXPECT_EQ((std::vector<int>{cc(0), cc(1), cc(2), cc(3)}), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_TRUE(command(12, 0, 2));
    EXPECT_EQ((std::vector<int>{cc(0), cc(1), cc(2)}), (std::vector<int>{10, 11, 13}));
}

TEST_F(Commands, PagesAndTheMatrixSelectorFollowTheirCommands)
{
    // Forgets the refreshes recorded while the plug-in was opened, so the first entry below comes
    // from the command.
    plugin.refreshed.clear();
    EXPECT_TRUE(command(155, 1));
    EXPECT_EQ(plugin.editorState().getInt(0, 118), 1);
    ASSERT_FALSE(plugin.refreshed.empty());
    EXPECT_EQ(plugin.refreshed[0], 1251);

    // Closing the curve-editor page from its button closes the editor too.
    plugin.parameterService().setParameterInternal(VeltranaTmp_c::kEditorOffFilGenTag, 1.0f, true);
    // Confirms that the editor is open before it is closed: 0 stands here for an open curve editor
    // and -2 for a closed one.
    ASSERT_EQ(plugin.parameterService().getParameterInt(VeltranaTmp_c::kEditorOffFilGenTag), 0);
    plugin.editorState().setInt(0, VeltranaTmp_c::kGuiEditPage, 4);
    EXPECT_TRUE(command(55, 0, 1306));
    EXPECT_EQ(plugin.parameterService().getParameterInt(VeltranaTmp_c::kEditorOffFilGenTag), -2);
    EXPECT_EQ(editPage(), 0);

    // The command works as a switch: the first call opens page 9, the second returns to page 0.
    EXPECT_TRUE(command(160));
    EXPECT_EQ(editPage(), 9);
    EXPECT_TRUE(command(160));
    EXPECT_EQ(editPage(), 0);

    for (int code : {25, 60, 126, 127})
        EXPECT_TRUE(command(code)) << code;
    // The framework's commands, and answers for numbers nobody knows.
    EXPECT_TRUE(command(91));
    // The return value tells the caller whether the number was recognised, so an unknown one has
    // to give false.
    for (int code : {1, 2, 3, 200})
        EXPECT_FALSE(command(code)) << code;
}

TEST_F(Commands, APendingEditorNotificationGoesOutAfterTheNextCommand)
{
    command(126);
    EXPECT_EQ(plugin.notifications, 0);
    // The request alone sends nothing. It goes out with the next command, even one that is not
    // recognised, and is then used up, so the command after that does not send it again.
    plugin.requestEditorNotification();
    command(200);
    EXPECT_EQ(plugin.notifications, 1);
    command(126);
    EXPECT_EQ(plugin.notifications, 1);
}

TEST_F(Commands, ClosingTheProgramPageListsItsFolderAgain)
{
    twoPrograms();
    // A program arrives in the bank folder while the page is open.
    fs::copy_file(temp.path() / "Lib/B/one.fxp", temp.path() / "Lib/B/a new one.fxp");
    auto name = [&](int index)
    {
        char text[64] = {};
        plugin.getProgramNameIndexed(0, index, text);
        return std::string(text);
    };
    // Makes sure the list is still the old one. The copied file sorts first, so it would already
    // stand at index 0 if the folder had been read again.
    ASSERT_NE(name(0), "a new one");
    // Page 7 is put up directly; the command then closes it with the tag of its button, and the
    // closing reads the folder again.
    plugin.editorState().setInt(0, VeltranaTmp_c::kGuiEditPage, 7);
    EXPECT_TRUE(command(55, 0, 1336));
    EXPECT_EQ(editPage(), 0);
    EXPECT_EQ(name(0), "a new one");
    EXPECT_EQ(name(1), "one");
    EXPECT_EQ(name(2), "two");
}

TEST_F(Commands, TheLevelCheckAdjustsTheVolumeSavesAndStepsOnYes)
{
    twoPrograms();
    const fs::path file = temp.path() / "Lib/B/one.fxp";
    const auto before = fileBytes(file);
    // The starting volume, against which the change to 0.0 at the end is measured.
    ASSERT_EQ(display(1222), "-6.0");

    // The command has two halves: the first call arms the peak meter, the second reads it, disarms
    // it and asks.
    EXPECT_TRUE(command(49));
    EXPECT_TRUE(plugin.meterArmed());
    // Turns -9 dB into a linear peak of about 0.355, which the question shows again as -9.0 dB.
    plugin.setMeasuredPeak(std::pow(10.0f, -9.0f / 20.0f));
    // Queued before the second call, which asks its question while it runs.
    presenter.answer(os::MessageAnswer::Yes);
    EXPECT_TRUE(command(49));
    EXPECT_FALSE(plugin.meterArmed());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Adjust Volume and Save to Disk");
    EXPECT_EQ(presenter.shown[0].text, "Adjust Poly from -9.0 dB ?");
    // The step to the next program comes after the save, so the new volume lands in the first
    // program's file and not in the second's.
    EXPECT_EQ(plugin.programOfCurrentPart(), 1) << "the next program is selected";
    EXPECT_NE(fileBytes(file), before) << "the program file is rewritten";

    // The rewritten file holds the raised volume.
    plugin.setProgram(0);
    // Selecting the first program again loads it from disk, so the volume shown next is the one in
    // the file.
    plugin.fxIdle();
    EXPECT_EQ(display(1222), "0.0");
}

// The three cases end without a change for different reasons: the user declines, the peak is zero,
// or the peak is not a number. For the last two a Yes is queued, yet the single box is the message
// and no question is asked.
TEST_F(Commands, TheLevelCheckChangesNothingOnNoOnSilenceOrWithoutAFile)
{
    twoPrograms();
    const fs::path file = temp.path() / "Lib/B/one.fxp";
    const auto before = fileBytes(file);
    const struct
    {
        float peak;
        bool answer;
        const char* shown;
    } cases[] = {
        {0.5f, false, "Adjust Mono from -6.0 dB ?"},
        {0.0f, true, "No signal measured"},
        {NAN, true, "No signal measured"},
    };
    for (const auto& c : cases)
    {
        presenter.shown.clear();
        // The first call arms the meter. The peak is set after it and read by the second call.
        command(48);
        plugin.setMeasuredPeak(c.peak);
        presenter.answer(c.answer ? os::MessageAnswer::Yes : os::MessageAnswer::No);
        command(48);
        ASSERT_EQ(presenter.shown.size(), 1u) << c.shown;
        EXPECT_EQ(presenter.shown[0].text, c.shown);
        EXPECT_EQ(display(1222), "-6.0") << c.shown;
        EXPECT_EQ(plugin.programOfCurrentPart(), 0) << c.shown;
        EXPECT_EQ(fileBytes(file), before) << c.shown;
    }

    // Without a file to save to, the volume changes but nothing steps away.
    plugin.settingsSets().partSettings()->setPath(0, SynGloIns_c::kPresetLoadPath, FilePath_c());
    presenter.shown.clear();
    command(48);
    plugin.setMeasuredPeak(std::pow(10.0f, -9.0f / 20.0f));
    presenter.answer(os::MessageAnswer::Yes);
    command(48);
    // The question comes first, then the refusal to save. The volume was already changed between
    // the two and stays at 0.0, but the program is kept selected because its new volume is not on
    // disk.
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[1].text, "No program file to save to");
    EXPECT_EQ(display(1222), "0.0");
    EXPECT_EQ(plugin.programOfCurrentPart(), 0);
    EXPECT_EQ(fileBytes(file), before);
}

TEST_F(Commands, LearnRowsShowTheirLearnedParametersValue)
{
    // Row 0 learned host parameter 2 ("Cent" of oscillator 1).
    plugin.settingsSets().midiLearnMap()->setInt(0, ECS3_c::kFirstEntryParam + 1, 2);
    // Host parameter 1628 mirrors the learned number of row 0, which confirms that the learn map
    // took the entry.
    ASSERT_EQ(plugin.parameterService().getParameterInt(1628), 2);
    std::string shown, expected;
    plugin.parameterService().getParameterDisplayString(1630, 0.75f, shown);
    // The expected text comes from the parameter's own owner, so the test does not depend on how
    // that parameter words its value.
    const ParameterService::MappedParameter cent = plugin.parameterService().mapGlobalParameter(2);
    cent.owner->formatValue(cent.part, cent.index, 0.75f, expected);
    EXPECT_EQ(shown, expected);
    // Rules out that both texts are merely the placeholder for a row without a value.
    EXPECT_NE(shown, "-");
    plugin.parameterService().getParameterDisplayString(100, 0.75f, shown);
    EXPECT_EQ(shown, "-");
}

TEST_F(Commands, SteppingClosesTheCurveEditorAsOneUndoStep)
{
    plugin.parameterService().setParameterInternal(VeltranaTmp_c::kEditorOffFilGenTag, 0.5f, true);
    // Drops the steps recorded so far, the opening included, so that what remains comes from
    // stepping alone.
    plugin.parameterService().getParamHistory().clear();
    plugin.stepProgram(0, true); // no program list: nothing to step to
    EXPECT_EQ(plugin.parameterService().getParameterInt(VeltranaTmp_c::kEditorOffFilGenTag), -2);
    ASSERT_TRUE(plugin.parameterService().getParamHistory().canUndo());
    // After one undo nothing may be left, which proves that closing the editor was recorded as a
    // single step.
    plugin.parameterService().getParamHistory().undo();
    EXPECT_FALSE(plugin.parameterService().getParamHistory().canUndo());
}

TEST_F(Commands, TheLearnMapsEditEntryOpensTheLearnPage)
{
    ECS3_c& map = *plugin.settingsSets().midiLearnMap();
    // Writing the mode value is enough: the plug-in reacts to the change of the map and opens the
    // page without an editor command.
    map.setInt(0, ECS3_c::kMode, ECS3_c::kModeEdit);
    EXPECT_EQ(editPage(), 2);
    EXPECT_TRUE(plugin.editorState().isOn(0, VeltranaTmp_c::kEcsEditorVisible));
}

TEST_F(Commands, ModulePresetsOfTheArpeggiatorAndTheLearnMapStartInTheirFolders)
{
    const fs::path library = temp.path() / "Lib";
    fs::create_directories(library);
    plugin.settingsSets().systemSettings()->setPath(0, SysGlo_c::kDefaultLibraryPath,
                                                    FilePath_c(*os::programPath(library.string())));
    // The folders lie beside the library, not inside it: for temp/Lib the arpeggiator gets
    // temp/Modules/Arpeggiator. The third name only begins like a known one and must not get a
    // folder made from it.
    const struct
    {
        const char* name;
        std::string folder; // below the library's parent; empty: none given
    } cases[] = {{"Arpeggiator", "Modules/Arpeggiator"},
                 {"ECS", "Modules/ECS MIDI Learn"},
                 {"Arpeggiator2", ""}};
    for (const auto& c : cases)
    {
        presenter.fileRequests.clear();
        // The same sequencer is passed for all three names, so the folder can depend on the name
        // alone.
        plugin.moduleCommand(plugin.instrument().getSequencer(0), 0, ModuleManager_c::kLoad,
                             c.name);
        ASSERT_EQ(presenter.fileRequests.size(), 1u) << c.name;
        if (c.folder.empty())
            EXPECT_NE(presenter.fileRequests[0].initialFolder,
                      (temp.path() / "Modules/Arpeggiator2").string());
        else
            EXPECT_EQ(presenter.fileRequests[0].initialFolder, (temp.path() / c.folder).string())
                << c.name;
    }
}

TEST_F(Commands, TheLibraryFolderIsShownInTheFileManager)
{
    // A stand-in file manager that writes down what it was asked to open.
    const fs::path bin = temp.path() / "bin";
    const fs::path log = temp.path() / "open.log";
    fs::create_directories(bin);
    std::ofstream(bin / "dbus-send") << "#!/bin/sh\nexit 1\n";
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << log.string() << ".part'\n/bin/mv '"
        << log.string() << ".part' '" << log.string() << "'\n";
    fs::permissions(bin / "dbus-send", fs::perms::owner_all);
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Replaces the whole search path, so the machine's real tools cannot be started.
    const testsupport::ScopedEnv pathVariable("PATH", bin.string());
    // The space in the name checks that the path survives as one argument.
    const fs::path library = temp.path() / "My Library";
    fs::create_directories(library);
    plugin.settingsSets().systemSettings()->setPath(0, SysGlo_c::kDefaultLibraryPath,
                                                    FilePath_c(*os::programPath(library.string())));

    EXPECT_TRUE(command(58));
    // The file manager runs as a process of its own: its log appears whole, once.
    EXPECT_TRUE(testsupport::waitFor([&] { return fs::exists(log); }));
    std::ifstream in(log);
    std::string opened;
    std::getline(in, opened);
    // Opening through xdg-open cannot select an entry, so it is given the parent folder of the
    // library.
    EXPECT_EQ(opened, temp.path().string()) << "the library's folder, with the library selected";
}
