// Waveform and filter-shape editing on the built product object: the curve
// editors' commands, ranges and patterns of the processing actions, one undo
// step per edit, the save dialogs, the load pages with blend names, cancel
// and browsing, and oscillator copies between instances.
#include "engine/ShapeFile.h"
#include "instrument/LevelArray_c.h"
#include "platform/os/FileSystem.h"
#include "product/Veltrana_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/SynthEditorLink.h"
#include "core/SysGlo_c.h"
#include "support/FakeHost.h"
#include "support/RecordingEditor.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

namespace fs = std::filesystem;

// Exercises curve editing on a plug-in that the fixture has opened and started in a temporary
// folder. A test puts the editor state in place with editor(), triggers an action by command(),
// choose() or a write through tmp(), and reads the result back as state values, curve levels,
// parameter text or files. Writing through tmp() runs the set's reaction, while writing through
// its ParaSet_c does not; several tests depend on that difference. The fixture holds the
// user-interface lock through each test body. The tags here are the lists that choose() picks
// from.
constexpr int kIdxLoadedGenTag = 1340;
constexpr int kIdxLoadedFilTag = 1351;
constexpr int kIdxBlendGenTag = 1346;

// Records the editor's refresh list; its window stays closed until a test
// opens one.
class CurvePlugin : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    // Closed before this part goes, as the product closes in its own
    // destructor: the idle timer may call the overrides until then.
    ~CurvePlugin() override { close(); }
    // Declared before `refreshed`, which is a reference into it and is initialized in member
    // order.
    testsupport::RecordingEditor recorder{*this, false};
    std::vector<int>& refreshed = recorder.refreshed;
};

// An editor that counts the zoom fits its sliders are handed, its refresh
// requests going to the same list.
class ZoomCountingEditor : public SynthEditorLink
{
public:
    // Keeps a reference to the caller's list, so that list must outlive this editor.
    explicit ZoomCountingEditor(std::vector<int>& refreshed) : refreshed(refreshed) {}
    void queueParameterUpdate(int tag, bool) override { refreshed.push_back(tag); }
    void requestFullRefresh() override {}
    void updateControlGroups(int) override {}
    void releaseControls() override {}
    int getGuiSize() const override { return 0; }
    void swapMainFrames() override {}
    void requestGuiSize(int) override {}
    void onCurrentPartChanged() override {}
    // Ignores the zoom values; the tests ask just how often a fit happened.
    void setRangeSliderZoom(int, float, float) override { ++zoomFits; }
    int zoomFits = 0;
    std::vector<int>& refreshed;
};

std::string fileBytes(const fs::path& file)
{
    // Binary mode keeps the byte count exact. A file that cannot be opened yields an empty string,
    // which then fails the caller's comparison.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed before the function returns and the
    // file can be read at once.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A wave with partial `loud` at 0 dB and partial `other` at `db`.
std::string waveBlock(int loud, int other, float db)
{
    // 257 entries give indices 0 to 256, and the tests use partials 1 to 256. The returned text
    // has the form a wave parameter's getString gives, so the two can be compared directly.
    LevelArray_c wave(257, true);
    wave.setLevel(loud, 0.0f);
    wave.setLevel(other, db);
    return wave.toString();
}

// Starts the plug-in for each test and ends it afterwards, with helpers that address a curve by
// oscillator and target: target 0 or 1 is one of the two waves, -1 is the filter shape.
class CurveEditing : public ::testing::Test
{
protected:
    CurveEditing()
    {
        plugin.open();
        plugin.setSampleRate(44100.0f);
        plugin.setBlockSize(256);
        plugin.resume();
        fs::create_directories(temp.path() / "Lib");
        // The shape folders are looked for beside Lib, not inside it: the save dialogs are
        // expected to open in Waveforms and Filtershapes directly under the temporary folder.
        plugin.settingsSets().systemSettings()->setPath(
            0, SysGlo_c::kDefaultLibraryPath,
            FilePath_c(*os::programPath((temp.path() / "Lib").string())));
        // Editor edits arrive under the user-interface lock, as the
        // dispatcher's calls do; elsewhere they wait for the idle flush.
        locked = plugin.getUiLock().lock();
    }
    ~CurveEditing() override
    {
        // Given back just when the constructor obtained it, and before close(). CurvePlugin's
        // destructor calls close() again, so a second close has to be harmless.
        if (locked) plugin.getUiLock().unlock();
        plugin.close();
    }
    bool locked = false;

    bool command(int code, int a = 0, int b = 0)
    {
        return plugin.handleEditorCommand(code, a, b, nullptr);
    }
    // setInt on this object also runs the action behind the value, such as normalizing when
    // kWaveProcessing is written.
    VeltranaTmp_c& tmp() { return plugin.editorState(); }
    int state(int index) { return tmp().getInt(0, index); }
    // Without the set's reaction, as the open editor leaves them.
    void editor(int page, int osc = 0, int shown = 0)
    {
        ParaSet_c* set = tmp().getParaSet();
        set->setInt(0, VeltranaTmp_c::kEditorOffFilGen, page);
        set->setInt(0, VeltranaTmp_c::kOscFilSelect, osc);
        set->setInt(0, VeltranaTmp_c::kShowWaveform, shown);
    }
    Parameter_c& param(int osc, int index)
    {
        return plugin.waveObject(osc)->getParaSet()->getRow(0)[index];
    }
    std::string text(int osc, int index)
    {
        std::string out;
        param(osc, index).getString(out);
        return out;
    }
    LevelArray_c levels(int osc, int target)
    {
        // Row 0 holds the filter shape at index 1 and the waves at 2 and 3. Target -1 therefore
        // reads 241 points from index 1, and target 1 reads 257 points from index 3. Array size
        // and index must change together.
        LevelArray_c array(target < 0 ? 241 : 257, target >= 0);
        array.loadFromParam(param(osc, target < 0 ? 1 : 2 + target));
        return array;
    }
    // Writes straight into the parameter, past the editing commands; the array must have the size
    // levels() uses for the same target.
    void setLevels(int osc, int target, const LevelArray_c& array)
    {
        array.storeToParam(param(osc, target < 0 ? 1 : 2 + target));
    }
    // Undo (26) and redo (27) as the editor's buttons post them.
    void history(int code)
    {
        // Posting just queues the command; the flush below runs it, so the undo or redo is
        // complete when this returns.
        plugin.commandQueues().postIdleCommand(code, 0, 0, nullptr, nullptr,
                                               CommandQueues::kPushAppend);
        plugin.commandQueues().flushIdleQueue();
    }
    // Chooses entry `index` of the list the editor shows, as its list does.
    void choose(int tag, int index)
    {
        // The list position is passed as a normalized value on a scale of 0 to 159: entry 0 is 0.0
        // and entry 1 is 1/159, about 0.0063.
        plugin.parameterService().setParameterInternal(tag, static_cast<float>(index) / 159.0f,
                                                       true);
    }
    fs::path folder(const char* name)
    {
        fs::create_directories(temp.path() / name);
        return temp.path() / name;
    }

    // Member order matters. The folder comes first because the environment strings use its path,
    // and the plug-in last, so that it is built after the environment is set and destroyed before
    // it is restored.
    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    testsupport::ScriptedPresenter presenter;
    FakeHost host;
    CurvePlugin plugin{FakeHost::callback()};
};

TEST_F(CurveEditing, ToolRangeAndSliderCommandsWriteTheSet)
{
    // Command 143 packs the range as start * 1024 + end. 5 * 1024 + 200 is 5320, which splits into
    // 5 and remainder 200, so the end must stay below 1024. The first argument picks the wave (0)
    // or the filter (-1).
    EXPECT_TRUE(command(143, 0, 5 * 1024 + 200));
    EXPECT_EQ(state(VeltranaTmp_c::kEditToolGenStart), 5);
    EXPECT_EQ(state(VeltranaTmp_c::kEditToolGenEnd), 200);
    command(143, -1, 70 * 1024 + 150);
    EXPECT_EQ(state(VeltranaTmp_c::kEditToolFilStart), 70);
    EXPECT_EQ(state(VeltranaTmp_c::kEditToolFilEnd), 150);

    // The slider position and the tool switch go in without the set's
    // reaction, which would fit the zoom again.
    tmp().setInt(0, VeltranaTmp_c::kEditToolOn, 1);
    // Shares the plug-in's own list, so refreshes from before and after the link is swapped end up
    // in one sequence.
    ZoomCountingEditor zooms(plugin.refreshed);
    plugin.editorConnection().setEditorLink(&zooms);
    editor(VeltranaTmp_c::kProfileEditPage);
    // The same command 142 moves the wave slider or the filter slider, depending on which edit
    // page is open.
    command(142, 40);
    EXPECT_EQ(state(VeltranaTmp_c::kOscEditSliderPos), 40);
    editor(VeltranaTmp_c::kFilterEditPage);
    command(142, 30);
    EXPECT_EQ(state(VeltranaTmp_c::kFilEditSliderPos), 30);
    command(144);
    EXPECT_FALSE(tmp().isOn(0, VeltranaTmp_c::kEditToolOn));
    EXPECT_EQ(zooms.zoomFits, 0);
    // The set's own reaction does fit it.
    tmp().onParamChanged(0, VeltranaTmp_c::kOscEditZoom);
    EXPECT_EQ(zooms.zoomFits, 1);
    // The editor is a local that dies before the fixture's plug-in, so the link must be cleared
    // first.
    plugin.editorConnection().setEditorLink(nullptr);
    // Compared exactly: an extra, missing or reordered refresh fails the test.
    EXPECT_EQ(plugin.refreshed, (std::vector<int>{1302, 1305, 1298, 1299}));
}

TEST_F(CurveEditing, CommandTogglesTheCurveEditors)
{
    editor(VeltranaTmp_c::kNoEditPage, 0, VeltranaTmp_c::kShowMix);
    // The third argument picks the wave editor (page 0) or the filter editor (page -1), and -2
    // means closed. From the mix view the first call shows wave 0 and opens its page; repeating
    // the call for an open page closes it.
    command(145, 0, 0);
    EXPECT_EQ(state(VeltranaTmp_c::kShowWaveform), 0);
    EXPECT_EQ(state(VeltranaTmp_c::kEditorOffFilGen), 0);
    command(145, 0, 0);
    EXPECT_EQ(state(VeltranaTmp_c::kEditorOffFilGen), -2);
    command(145, 0, 1);
    EXPECT_EQ(state(VeltranaTmp_c::kEditorOffFilGen), -1);
    command(145, 0, 1);
    EXPECT_EQ(state(VeltranaTmp_c::kEditorOffFilGen), -2);
}

TEST_F(CurveEditing, NormalizeCoversTheToolRangeOrTheWholeWave)
{
    LevelArray_c wave(257, true);
    wave.setLevel(1, 0.0f);
    wave.setLevel(200, 6.0f);
    editor(VeltranaTmp_c::kProfileEditPage, 2, 0);
    setLevels(2, 0, wave);
    // The loudest partial, 200 at 6 dB, goes to 0 dB, and the same shift of -6 dB takes partial 1
    // from 0 to -6.
    tmp().setInt(0, VeltranaTmp_c::kWaveProcessing, WaveROMVeltrana_c::kMenuNormalize);
    EXPECT_NEAR(levels(2, 0).getLevel(200), 0.0f, 0.01f);
    EXPECT_NEAR(levels(2, 0).getLevel(1), -6.0f, 0.01f);

    setLevels(2, 0, wave);
    // Limits the tool to partials 1 to 10. The loudest there is already at 0 dB, so nothing moves,
    // and partial 200 outside the range keeps its 6 dB.
    command(143, 0, 1 * 1024 + 10);
    tmp().setInt(0, VeltranaTmp_c::kEditToolOn, 1);
    tmp().setInt(0, VeltranaTmp_c::kWaveProcessing, WaveROMVeltrana_c::kMenuNormalize);
    EXPECT_NEAR(levels(2, 0).getLevel(1), 0.0f, 0.01f);
    EXPECT_NEAR(levels(2, 0).getLevel(200), 6.0f, 0.01f);
}

TEST_F(CurveEditing, PatternFollowsTheToolStartAndTheFilterOrigin)
{
    ParaSet_c* set = tmp().getParaSet();
    set->setInt(0, VeltranaTmp_c::kOscEditMode, EditPattern_c::kPattern);
    set->setInt(0, VeltranaTmp_c::kFilEditMode, EditPattern_c::kPattern);
    set->setInt(0, 89, 1); // the on runs are selected
    set->setInt(0, 91, 2); // on
    set->setInt(0, 92, 3); // off
    set->setInt(0, VeltranaTmp_c::kEditToolOn, 1);
    set->setInt(0, VeltranaTmp_c::kEditToolGenStart, 5);
    set->setInt(0, VeltranaTmp_c::kEditToolFilStart, 64);
    struct Case
    {
        int start; // "H 1", "H 2", "EdT"
        int target;
        int phase;
    };
    // For the wave, a tool start of 5 expects phase 4, one less because partials count from 1, and
    // "H 1" expects 0. For the filter, a tool start of 64 also expects phase 4, and "H 2" expects
    // 60.
    for (const Case c : {Case{2, 0, 4}, Case{2, -1, 4}, Case{0, 0, 0}, Case{1, -1, 60}})
    {
        set->setInt(0, 90, c.start);
        EditPattern_c expected;
        expected.setPattern(2, 3, true, c.phase);
        const EditPattern_c built = plugin.editPattern(c.target);
        EXPECT_EQ(built.mode(), EditPattern_c::kPattern);
        // The selected positions are compared instead of the phase numbers, so two phases that
        // select the same positions count as equal.
        EXPECT_EQ(built.bits(), expected.bits()) << c.start << " " << c.target;
    }
    // Leaves the pattern values in place: the mode alone decides which kind of pattern is built.
    set->setInt(0, VeltranaTmp_c::kOscEditMode, EditPattern_c::kOdd);
    EXPECT_EQ(plugin.editPattern(0).mode(), EditPattern_c::kOdd);
}

TEST_F(CurveEditing, PatternStartAtTheToolFallsBackWhenTheToolGoesOff)
{
    // "EdT" starts the pattern at the edit tool; with the tool switched off
    // the start returns to "H 1" and the open editor redraws both start
    // controls.
    ParaSet_c* set = tmp().getParaSet();
    set->setInt(0, 90, 2);
    ZoomCountingEditor open(plugin.refreshed);
    plugin.editorConnection().setEditorLink(&open);
    plugin.editorConnection().setEditorOpen(true);
    plugin.parameterService().setParameterInternal(1298, 0.0f, false); // "Edit Tool On/Off"
    // The fallback is checked after the idle queue has run, here and in the closed case below.
    plugin.commandQueues().flushIdleQueue();
    EXPECT_EQ(state(90), 0);
    // Other controls may be refreshed as well, so the list has to contain these two tags but need
    // not equal them.
    EXPECT_THAT(plugin.refreshed, ::testing::IsSupersetOf({1448, 1454}));

    // With the editor closed the value still falls back, silently.
    plugin.editorConnection().setEditorOpen(false);
    // Without this, the tags recorded while the editor was open would still be in the list.
    plugin.refreshed.clear();
    set->setInt(0, 90, 2);
    plugin.parameterService().setParameterInternal(1298, 0.0f, false); // "Edit Tool On/Off"
    plugin.commandQueues().flushIdleQueue();
    EXPECT_EQ(state(90), 0);
    EXPECT_THAT(plugin.refreshed, ::testing::Not(::testing::Contains(1454)));
    plugin.editorConnection().setEditorLink(nullptr);
}

TEST_F(CurveEditing, EveryEditIsOneUndoStep)
{
    LevelArray_c wave(257, true);
    // Levels fall from -3.3 dB at partial 1 to -79.8 dB at partial 256.
    for (int k = 1; k <= 256; ++k)
    {
        wave.setLevel(k, -3.0f - 0.3f * static_cast<float>(k));
        wave.setValue(k, 0.25f);
    }
    LevelArray_c curve(241, false);
    for (int i = 0; i <= 240; ++i)
        curve.setLevel(i, -1.0f - 0.2f * static_cast<float>(i % 50));
    setLevels(0, 1, wave);
    setLevels(0, -1, curve);
    // Fills the copy buffers from oscillator 0. Both arrays are then rebuilt with other levels, so
    // that the paste entries have something to change.
    plugin.processWave(0, 1, WaveROMVeltrana_c::kMenuCopy);
    plugin.processFilter(0, WaveROMVeltrana_c::kMenuCopy);
    // The new wave lies between -3 and -6 dB and the new curve between -2 and -5.2 dB. Neither
    // reaches 0 dB, which leaves normalizing something to do.
    for (int k = 1; k <= 256; ++k)
        wave.setLevel(k, -0.5f * static_cast<float>(k % 7) - 3.0f);
    for (int i = 0; i <= 240; ++i)
        curve.setLevel(i, -0.4f * static_cast<float>(i % 9) - 2.0f);

    struct Edit
    {
        // Printed on failure, since the loop would otherwise not show which edit broke.
        const char* name;
        // Decides which text is watched: below zero the filter shape at index 1, otherwise the
        // wave at index 2.
        int target;
        std::function<void()> run;
    };
    // Returns a callable with its own copies of `this` and the action number, so it stays valid
    // once stored in the table.
    auto onWave = [this](int x) { return [this, x] { plugin.processWave(1, 0, x); }; };
    auto onFilter = [this](int x) { return [this, x] { plugin.processFilter(1, x); }; };
    const Edit edits[] = {
        {"paste", 0, onWave(1)},
        {"init", 0, onWave(2)},
        {"normalize", 0, onWave(3)},
        {"swap", 0, onWave(4)},
        {"random", 0, onWave(5)},
        {"phases", 0, onWave(6)},
        {"filter paste", -1, onFilter(1)},
        {"filter init", -1, onFilter(2)},
        {"filter normalize", -1, onFilter(3)},
        {"left right", -1, onFilter(4)},
        {"top bottom", -1, onFilter(5)},
        {"smoothen", -1, onFilter(6)},
        {"filter shift", -1, [this] { command(150, 7); }},
        {"octave", 0, [this] { command(151, 1); }},
    };
    // The two commands at the end of the table name no oscillator, so the selection made here has
    // to match the oscillator 1 used by the other entries.
    editor(VeltranaTmp_c::kProfileEditPage, 1, 0);
    for (const Edit& e : edits)
    {
        // Both curves are put back for each entry, so no edit depends on what the one before it
        // left.
        setLevels(1, 0, wave);
        setLevels(1, -1, curve);
        const int index = e.target < 0 ? 1 : 2;
        const std::string before = text(1, index);
        e.run();
        const std::string after = text(1, index);
        // An edit that changed nothing would make the undo check below pass without proving
        // anything.
        ASSERT_TRUE(after != before) << e.name;
        // A single undo has to bring back the whole text; an edit recorded in two steps would be
        // only half undone here.
        history(26);
        EXPECT_TRUE(text(1, index) == before) << e.name;
        history(27);
        EXPECT_TRUE(text(1, index) == after) << e.name;
    }
}

TEST_F(CurveEditing, SaveDialogsStartInTheShapeFolders)
{
    const fs::path waveFile = folder("Waveforms") / "mine.vkg";
    const fs::path curveFile = folder("Filtershapes") / "mine.vkf";
    // Answers are used in order. Two are queued for three dialogs, so the third finds none and
    // counts as cancelled, though its request is still recorded.
    presenter.choose(waveFile.string());
    presenter.choose(curveFile.string());
    plugin.processWave(0, 0, WaveROMVeltrana_c::kMenuSave);
    plugin.processFilter(0, WaveROMVeltrana_c::kMenuSave);
    plugin.processWave(0, 0, WaveROMVeltrana_c::kMenuSave); // cancelled
    // Stops the test here if a request is absent, because the checks below index into the list.
    ASSERT_EQ(presenter.fileRequests.size(), 3u);
    EXPECT_EQ(presenter.fileRequests[0].title, "Save Waveform (A+B)");
    EXPECT_EQ(presenter.fileRequests[0].filterName, "Waveform format");
    EXPECT_EQ(presenter.fileRequests[0].masks, std::vector<std::string>{"*.vkg"});
    EXPECT_EQ(presenter.fileRequests[0].choice, os::FileChoice::Save);
    EXPECT_EQ(fs::path(presenter.fileRequests[0].initialFolder), temp.path() / "Waveforms");
    EXPECT_EQ(presenter.fileRequests[1].title, "Save filter shape");
    EXPECT_EQ(presenter.fileRequests[1].filterName, "Filter shape format");
    EXPECT_EQ(fs::path(presenter.fileRequests[1].initialFolder), temp.path() / "Filtershapes");
    EXPECT_EQ(fileBytes(waveFile).size(), ShapeFile::kWaveFileBytes);
    EXPECT_EQ(fileBytes(curveFile).size(), ShapeFile::kCurveFileBytes);
}

TEST_F(CurveEditing, BlendLoadNamesItsHalfAndRefusesShortFiles)
{
    // The halves are loud at different partials, so the source's text shows which half was read.
    const std::string a = waveBlock(1, 3, -6.0f), b = waveBlock(2, 5, -12.0f);
    const fs::path waves = folder("Waveforms");
    writeFile(waves / "Bell-Organ.vkg", ShapeFile::makeWaveFile(a, b, 30));
    writeFile(waves / "Broken - Thing.vkg", ShapeFile::makeWaveFile(b, a, 30).substr(0, 700));

    command(47, 0);
    EXPECT_EQ(state(VeltranaTmp_c::kGuiEditPage), 7);
    // The cut file is listed like the intact one; it is refused when read, not when the folder is
    // scanned.
    ASSERT_EQ(plugin.waveformFiles().count(), 2);
    std::string name;
    // Value 97 picks the half: 0 takes wave a and the name part before the hyphen, 1 takes wave b
    // and the part after it.
    tmp().setInt(0, 97, 0);
    choose(kIdxBlendGenTag, 0);
    tmp().getString(0, 93, name);
    EXPECT_EQ(name, "Bell");
    EXPECT_TRUE(plugin.waveBlendSource().toString() == a);
    tmp().setInt(0, 97, 1);
    choose(kIdxBlendGenTag, 0);
    tmp().getString(0, 93, name);
    EXPECT_EQ(name, "Organ");
    EXPECT_TRUE(plugin.waveBlendSource().toString() == b);

    // Entry 1 is the cut file. The load fails and leaves both the name and the source of the
    // previous choice.
    choose(kIdxBlendGenTag, 1);
    tmp().getString(0, 93, name);
    EXPECT_EQ(name, "Organ");
    EXPECT_TRUE(plugin.waveBlendSource().toString() == b);
    EXPECT_FALSE(plugin.readBlendFile(
        FilePath_c(*os::programPath((waves / "Broken - Thing.vkg").string())), 0));

    // The blend moves the shown wave toward the source.
    editor(VeltranaTmp_c::kProfileEditPage, 0, 0);
    // At 1000 the shown wave nearly equals the source, wave b: partial 2 at 0 dB and partial 5 at
    // -12 dB, within half a decibel.
    tmp().setInt(0, VeltranaTmp_c::kWaveBlendAmount, 1000);
    EXPECT_NEAR(levels(0, 0).getLevel(2), 0.0f, 0.5f);
    EXPECT_NEAR(levels(0, 0).getLevel(5), -12.0f, 0.5f);
    // Takes the blend back: partial 1 is at full level again and partial 2, the loudest of the
    // source, is gone.
    command(154, 0);
    EXPECT_NEAR(levels(0, 0).getLevel(1), 0.0f, 0.01f);
    EXPECT_LT(levels(0, 0).getLevel(2), -90.0f);
}

TEST_F(CurveEditing, LoadPageLoadsBothAndCancelRestoresTheBlock)
{
    const std::string a = waveBlock(1, 3, -6.0f), b = waveBlock(2, 5, -12.0f);
    writeFile(folder("Waveforms") / "Both.vkg", ShapeFile::makeWaveFile(a, b, 30));
    WaveROMVeltrana_c* wave = plugin.waveObject(1);
    // The block is saved as raw bytes, so the comparison after the cancel covers everything the
    // chunk holds and not just the three values checked in between.
    std::vector<uint8_t> before(static_cast<size_t>(wave->getChunkSize(0)));
    wave->writeChunk(before.data(), 0);

    // With the mix shown, the load page fills both waves of the oscillator and takes the mix of 30
    // from the file.
    editor(VeltranaTmp_c::kNoEditPage, 0, VeltranaTmp_c::kShowMix);
    command(46, 0, 1);
    EXPECT_EQ(state(VeltranaTmp_c::kGuiEditPage), 5);
    EXPECT_EQ(state(96), 2);
    choose(kIdxLoadedGenTag, 0);
    EXPECT_EQ(text(1, 2), a);
    EXPECT_EQ(text(1, 3), b);
    EXPECT_EQ(wave->getInt(0, WaveROMVeltrana_c::kParamWaveMix), 30);

    // Cancelling closes the page and must undo a load that has already been applied.
    command(55, 0, 1340);
    EXPECT_EQ(state(VeltranaTmp_c::kGuiEditPage), 0);
    std::vector<uint8_t> after(before.size());
    wave->writeChunk(after.data(), 0);
    EXPECT_EQ(after, before);
}

TEST_F(CurveEditing, BrowsingStepsThroughTheListAndKeepsItsEnds)
{
    const fs::path curves = folder("Filtershapes");
    for (int i = 0; i < 3; ++i)
    {
        LevelArray_c curve(241, false);
        // Index 100 is 0, -10 or -20 dB, so this one level tells which of the three files is
        // loaded.
        curve.setLevel(100, -10.0f * static_cast<float>(i));
        writeFile(curves / ("c" + std::to_string(i) + ".vkf"),
                  ShapeFile::makeCurveFile(curve.toString()));
    }
    command(46, -1, 2);
    EXPECT_EQ(state(VeltranaTmp_c::kGuiEditPage), 6);
    choose(kIdxLoadedFilTag, 0);
    // Flag 109 is on when there is an entry before the current one and 110 when there is one after
    // it; at entry 0 just 110 is on.
    EXPECT_FALSE(tmp().isOn(0, 109));
    EXPECT_TRUE(tmp().isOn(0, 110));
    command(44, 0, 2);
    command(44, 0, 2);
    EXPECT_EQ(state(102), 2);
    EXPECT_NEAR(levels(2, -1).getLevel(100), -20.0f, 0.01f);
    EXPECT_TRUE(tmp().isOn(0, 109));
    EXPECT_FALSE(tmp().isOn(0, 110));
    // A step past the last entry stays at 2 and does not wrap; the second step back below likewise
    // ends at entry 0.
    command(44, 0, 2);
    EXPECT_EQ(state(102), 2);
    command(45, 0, 2);
    command(45, 0, 2);
    EXPECT_EQ(state(102), 0);
    EXPECT_NEAR(levels(2, -1).getLevel(100), 0.0f, 0.01f);
    EXPECT_FALSE(tmp().isOn(0, 109));

    // A waveform load on another oscillator clears the filter's flags.
    writeFile(folder("Waveforms") / "w.vkg",
              ShapeFile::makeWaveFile(waveBlock(1, 2, -3.0f), waveBlock(1, 2, -3.0f), 50));
    command(46, 0, 3);
    choose(kIdxLoadedGenTag, 0);
    EXPECT_FALSE(tmp().isOn(0, 110));
    EXPECT_FALSE(tmp().isOn(0, 107));
    EXPECT_FALSE(tmp().isOn(0, 108));
}

TEST_F(CurveEditing, FilterPasteIgnoresTheEditMode)
{
    LevelArray_c curve(241, false);
    // A ramp from 0 to -24 dB gives each point its own level, so a point that was skipped or
    // shifted would show.
    for (int i = 0; i <= 240; ++i)
        curve.setLevel(i, -0.1f * static_cast<float>(i));
    setLevels(0, -1, curve);
    editor(VeltranaTmp_c::kFilterEditPage, 0);
    tmp().setInt(0, VeltranaTmp_c::kFilterProcessing, WaveROMVeltrana_c::kMenuCopy);
    // Set after the copy. If the paste followed this mode, some points would keep their old level
    // and the loop below would fail.
    tmp().getParaSet()->setInt(0, VeltranaTmp_c::kFilEditMode, EditPattern_c::kSingle);
    editor(VeltranaTmp_c::kFilterEditPage, 3);
    tmp().setInt(0, VeltranaTmp_c::kFilterProcessing, WaveROMVeltrana_c::kMenuPaste);
    const LevelArray_c pasted = levels(3, -1);
    for (int i = 0; i <= 240; ++i)
        ASSERT_NEAR(pasted.getLevel(i), curve.getLevel(i), 0.01f) << i;
}

TEST_F(CurveEditing, OscillatorCopiesReachAnotherInstance)
{
    CurvePlugin other{FakeHost::callback()};
    other.open();
    other.setSampleRate(44100.0f);
    other.resume();
    ParaSet_c* source = plugin.voice(0).generator().getParaSet();
    // Generator values come in groups of four, one per oscillator. p runs from 6 to 74 and is
    // oscillator 1's entry, so the pasted value for oscillator 2 is found at p + 1.
    for (int p = 6; p <= 76; p += 4)
        source->setNormalized(0, p, 0.25f);
    setLevels(1, 0, LevelArray_c(257, true));
    LevelArray_c b(257, true);
    b.setLevel(7, -1.0f);
    setLevels(1, 1, b);
    plugin.waveObject(1)->setInt(0, WaveROMVeltrana_c::kParamWaveMix, 80);
    // The second argument is the action: 2 copies, 3 pastes and 4 initializes, as used here and
    // below.
    plugin.oscillatorCopyPaste(1, 2);

    // Pasted by the other object into a different oscillator, so the values must come from the
    // shared copy and not from its own oscillator 2.
    other.oscillatorCopyPaste(2, 3);
    ParaSet_c* target = other.voice(0).generator().getParaSet();
    for (int p = 6; p <= 76; p += 4)
        EXPECT_EQ(target->getNormalized(0, p + 1), source->getNormalized(0, p)) << p;
    std::string textA, textB;
    other.waveObject(2)->getParaSet()->getRow(0)[2].getString(textA);
    other.waveObject(2)->getParaSet()->getRow(0)[3].getString(textB);
    EXPECT_EQ(textA, text(1, 2));
    EXPECT_EQ(textB, b.toString());
    EXPECT_EQ(other.waveObject(2)->getInt(0, WaveROMVeltrana_c::kParamWaveMix), 80);

    other.oscillatorCopyPaste(2, 4);
    // The pasted mix of 80 is back at 50, which shows that action 4 replaced it.
    EXPECT_EQ(other.waveObject(2)->getInt(0, WaveROMVeltrana_c::kParamWaveMix), 50);
    other.close();
}

} // namespace
