// The product's program files and learned controllers, through the plug-in
// as a host drives it: the program and bank listings the product configures,
// a host program change choosing a file of the list, and a learned
// controller moving its parameter with its value echoed to MIDI out, and the
// arrow keys stepping through a bank's files.
#include "product/Veltrana_c.h"

#include "editor/VeltranaEditor_c.h"
#include "instrument/ECS3_c.h"
#include "platform/os/FileSystem.h"
#include "services/FileList_c.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/ScriptedPresenter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using testsupport::FakeHost;

class VeltranaPrograms : public ::testing::Test
{
protected:
    VeltranaPrograms()
    {
        plugin.open();
        plugin.setSampleRate(44100.0f);
        plugin.setBlockSize(kFrames);
        plugin.resume();
    }
    ~VeltranaPrograms() override { plugin.close(); }

    FilePath_c path(const std::string& relative) const
    {
        return FilePath_c(*os::programPath((temp.path() / relative).string()));
    }
    void touch(const std::string& relative) const
    {
        fs::create_directories((temp.path() / relative).parent_path());
        std::ofstream(temp.path() / relative) << "x";
    }
    std::string name(int index)
    {
        char text[kVstMaxProgNameLen] = {};
        plugin.getProgramNameIndexed(0, index, text);
        return text;
    }
    void render()
    {
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        plugin.processReplacing(nullptr, outputs, kFrames);
    }
    void controller(int channel, int number, int value)
    {
        testsupport::MidiMessage message(0xB0 | channel, number, value);
        plugin.processEvents(message.events());
        render();
    }

    static constexpr int kFrames = 256;
    static constexpr int kTarget = 2; // oscillator 1 "Cent", stored in programs

    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    testsupport::ScriptedPresenter presenter;
    Veltrana_c plugin{FakeHost::callback()};
    // The test's thread plays the host's user-interface thread and holds the
    // user-interface lock throughout, as the dispatcher holds it around each
    // call, so the idle timer's flush never runs beside a direct call.
    testsupport::UiLockHeld held{plugin};
};

} // namespace

TEST_F(VeltranaPrograms, ProgramFilesAndBankFoldersAreListed)
{
    for (const char* file : {"Lib/A/a.fxp", "Lib/B/x.fxp", "Lib/B/y.FXP", "Lib/B/z.fxp.bak",
                             "Lib/B/notes.txt", "Lib/C.set/c.fxp"})
        touch(file);
    plugin.saveProgramFile(0, path("Lib/B/s.fxp"));
    EXPECT_EQ(plugin.programStore().getBankList(0)->count(), 3);
    EXPECT_EQ(plugin.programOfCurrentPart(), 0);
    EXPECT_EQ(plugin.programStore().getProgramList(0)->count(), 3);
    EXPECT_EQ((std::vector<std::string>{name(0), name(1), name(2), name(3)}),
              (std::vector<std::string>{"s", "x", "y", "unknown"}));

    // The folder with a dot in its name is a bank like the others; its
    // first file is no program, which the person is told.
    ASSERT_TRUE(plugin.selectBank(0, 2));
    EXPECT_EQ(name(0), "c");
    EXPECT_EQ(plugin.programStore().getPresetLoadPath(0).text(), path("Lib/C.set/c.fxp").text());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Korbeth Load Error");
}

TEST_F(VeltranaPrograms, AHostProgramChangeSelectsAFileOfTheList)
{
    fs::create_directories(temp.path() / "Lib/B");
    plugin.setParameter(kTarget, 0.25f);
    plugin.saveProgramFile(0, path("Lib/B/one.fxp"));
    plugin.setParameter(kTarget, 0.75f);
    plugin.saveProgramFile(0, path("Lib/B/two.fxp"));
    ASSERT_EQ(plugin.programOfCurrentPart(), 1);

    plugin.setProgram(0);
    plugin.fxIdle();
    EXPECT_EQ(plugin.programOfCurrentPart(), 0);
    EXPECT_EQ(plugin.programStore().getPresetLoadPath(0).text(), path("Lib/B/one.fxp").text());
    EXPECT_NEAR(plugin.getParameter(kTarget), 0.25f, 0.01f) << "the file's program is loaded";
    EXPECT_EQ(plugin.programOfCurrentPart(), 0);

    // The next one through a program step.
    plugin.stepProgram(0, true);
    EXPECT_EQ(plugin.programOfCurrentPart(), 1);
    EXPECT_NEAR(plugin.getParameter(kTarget), 0.75f, 0.01f);
}

TEST_F(VeltranaPrograms, ALearnedControllerMovesItsParameterAndEchoesIt)
{
    ECS3_c& map = *plugin.settingsSets().midiLearnMap();
    map.setInt(0, ECS3_c::kMode, ECS3_c::kModeLearn);
    plugin.parameterService().parameterTouched(kTarget);
    controller(3, 7, 90);
    map.setInt(0, ECS3_c::kMode, ECS3_c::kModeOff);

    const struct
    {
        int value;
        float expected;
    } cases[] = {{127, 1.0f}, {0, 0.0f}, {64, 0.5f}};
    for (const auto& c : cases)
    {
        controller(3, 7, c.value);
        EXPECT_NEAR(plugin.getParameter(kTarget), c.expected, 0.02f) << c.value;
    }
    controller(4, 7, 127); // another channel
    EXPECT_NEAR(plugin.getParameter(kTarget), 0.5f, 0.02f);

    // With sending on, a change from elsewhere goes out on the learned controller.
    plugin.midiInput().setMidiCcMode(1);
    plugin.setParameter(kTarget, 1.0f);
    render();
    const auto sent = host.sentMidi();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ((std::vector<int>{sent[0].bytes[0], sent[0].bytes[1], sent[0].bytes[2]}),
              (std::vector<int>{0xB3, 7, 127}));
}

TEST_F(VeltranaPrograms, ArrowKeysInTheEditorStepThroughABankOfThreeFiles)
{
    fs::create_directories(temp.path() / "Lib/B");
    const float values[] = {0.2f, 0.5f, 0.8f};
    const char* files[] = {"Lib/B/a.fxp", "Lib/B/b.fxp", "Lib/B/c.fxp"};
    for (int i = 0; i < 3; ++i)
    {
        plugin.setParameter(kTarget, values[i]);
        plugin.saveProgramFile(0, path(files[i]));
    }
    ASSERT_EQ(plugin.programStore().getProgramList(0)->count(), 3);
    ASSERT_EQ(plugin.programOfCurrentPart(), 2);

    // The host forwards the key (index: character, value: virtual key, opt: modifiers)
    // to the editor, which the plug-in library creates with the plug-in.
    new VeltranaEditor_c(&plugin); // the plug-in owns it
    AEffect* effect = plugin.getAeffect();
    const auto key = [&](int virtualKey)
    { return effect->dispatcher(effect, effEditKeyDown, 0, virtualKey, nullptr, 0.0f); };
    const struct
    {
        int virtualKey;
        int program; // afterwards
    } steps[] = {{VKEY_LEFT, 1}, {VKEY_LEFT, 0}, {VKEY_LEFT, 0}, {VKEY_RIGHT, 1}};
    for (const auto& s : steps)
    {
        EXPECT_EQ(key(s.virtualKey), 1);
        EXPECT_EQ(plugin.programOfCurrentPart(), s.program);
        EXPECT_NEAR(plugin.getParameter(kTarget), values[s.program], 0.01f)
            << "the file's program is loaded";
    }
    EXPECT_EQ(plugin.programStore().getPresetLoadPath(0).text(), path("Lib/B/b.fxp").text());
}
