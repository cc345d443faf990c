// The sound-identity tools and the batch export, run as the editor's
// commands run them on the plug-in: program files written into bank
// folders, then collected, stamped, cleaned of unknown ids, shown on the
// information page and exported.
#include "product/Veltrana_c.h"

#include "platform/os/FileSystem.h"
#include "shell/ChunkPacker.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Drives the tools through handleEditorCommand, with the presenter supplying the answers to their
// questions. The fixture writes small bank folders with chosen identity texts, runs one command,
// and checks the files, the database, the message boxes and the information lines. Files are
// checked by loading them back or by comparing bytes, and loading also changes which program and
// folder the next command works on. Saves made while preparing a test switch stamping off, and the
// tests check that the tools leave it switched on.
constexpr int kSoundIdCommand = 60;
constexpr int kExportCommand = 127;
constexpr int kSoundInfoCommand = 160;
// The information lines are consecutive texts of the editor state, so line n is found at this
// index plus n.
constexpr int kFirstInfoLine = VeltranaTmp_c::kFirstSoundInfo;

// Reads the bytes unchanged for exact comparison; a missing file gives an empty string.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pads to a column of 36 but does not cut a longer text: "My Lead" gets 29 spaces.
std::string pad36(std::string text)
{
    text.resize(std::max<size_t>(text.size(), 36), ' ');
    return text;
}

class SoundIdTools : public ::testing::Test
{
protected:
    SoundIdTools()
    {
        // Must come before the plug-in is made, because its constructor reads the database from
        // this folder.
        os::usePluginFolder(temp.str(), true);
        plugin = std::make_unique<Veltrana_c>(testsupport::FakeHost::callback());
        // The test's thread plays the host's user-interface thread and holds
        // the lock throughout, so the idle timer's flush never runs beside a
        // direct call.
        held = std::make_unique<testsupport::UiLockHeld>(*plugin);
        plugin->open();
        plugin->setSampleRate(44100.0f);
        plugin->setBlockSize(256);
    }
    ~SoundIdTools() override
    {
        // Closing happens under the lock. The lock holder refers to the plug-in, so it goes first;
        // the plug-in then writes its database, and only afterwards may the folder setting change.
        plugin->close();
        held.reset();
        plugin.reset();
        os::usePluginFolder(std::string(), true);
    }

    FilePath_c path(const std::string& relative) const
    {
        return FilePath_c(*os::programPath((temp.path() / relative).string()));
    }
    std::string text(Part_c& set, int index)
    {
        std::string out;
        set.getString(0, index, out);
        return out;
    }
    std::string soundId() { return text(plugin->globalSet(), VeltranaGlo_c::kSoundId); }
    std::string bankId() { return text(plugin->globalSet(), VeltranaGlo_c::kSoundBankId); }
    std::string infoLine(int line) { return text(plugin->editorState(), kFirstInfoLine + line); }
    // Writes the current program, with these identity texts, unstamped.
    void writeProgram(const std::string& relative, const std::string& ids, const std::string& sets)
    {
        fs::create_directories((temp.path() / relative).parent_path());
        // The texts go into the live program, so after this call the plug-in itself holds them as
        // well as the file.
        ParaSet_c* values = plugin->globalSet().getParaSet();
        values->setString(0, VeltranaGlo_c::kSoundId, ids);
        values->setString(0, VeltranaGlo_c::kSoundBankId, sets);
        // With stamping on, the save would append a new identity and the file would not hold the
        // given texts.
        plugin->setSoundIdStamping(false);
        plugin->saveProgramFile(0, path(relative));
        plugin->setSoundIdStamping(true);
    }
    void load(const std::string& relative)
    {
        // The assertion ends this function, not the calling test, so a failed load is reported
        // while the test goes on.
        ASSERT_GT(plugin->loadProgramFile(0, path(relative)), 0);
    }
    // The identity texts a program file holds, read back by loading it.
    std::pair<std::string, std::string> idsOf(const std::string& relative)
    {
        // Replaces the current program, so a caller that needs the earlier one must load it again.
        load(relative);
        return {soundId(), bankId()};
    }
    void command(int code, int value) { plugin->handleEditorCommand(code, 0, value, nullptr); }

    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (temp.path() / "data").string()};
    testsupport::FakeHost host;
    testsupport::ScriptedPresenter presenter;
    std::unique_ptr<Veltrana_c> plugin;
    std::unique_ptr<testsupport::UiLockHeld> held;
};

TEST_F(SoundIdTools, RemovingUnknownIdsKeepsKnownOnesAndTheLastAndSavesBack)
{
    // The one code the database knows; the other codes in this test are unknown to it.
    plugin->soundIds().add("AAAA", "Known", "0", 2);
    struct Case
    {
        const char* history;
        const char* kept;
    };
    // BBBB is removed, while CCCC stays although it is unknown, because it is the program's own,
    // newest identity. DDDD is both first and last, so nothing is removed.
    const Case cases[] = {{"AAAA;BBBB;CCCC", "AAAA;CCCC"}, {"DDDD", "DDDD"}};
    for (const Case& c : cases)
    {
        writeProgram("Lib/Bank/p.fxp", c.history, "0");
        // The answer is queued first because the question is asked and answered inside the
        // command.
        presenter.answer(os::MessageAnswer::Yes);
        command(kSoundIdCommand, 2558);
        ASSERT_FALSE(presenter.shown.empty());
        EXPECT_EQ(presenter.shown.back().caption, "Removing unknown Sound Id");
        EXPECT_EQ(presenter.shown.back().text, "Remove all unknown SId's from this sound ?");
        EXPECT_EQ(soundId(), c.kept);
        EXPECT_EQ(infoLine(0).substr(0, 4),
                  std::string(c.kept).substr(std::string(c.kept).size() - 4));
        // Spoils the value in memory, so the check that follows can succeed only with what the
        // file holds.
        plugin->globalSet().getParaSet()->setString(0, VeltranaGlo_c::kSoundId, "x");
        EXPECT_EQ(idsOf("Lib/Bank/p.fxp"), std::make_pair(std::string(c.kept), std::string("0")))
            << "saved back unstamped";
    }

    // After No only the page is refilled.
    writeProgram("Lib/Bank/p.fxp", "AAAA;BBBB", "0");
    const std::string before = fileText(temp.path() / "Lib/Bank/p.fxp");
    plugin->editorState().getParaSet()->setString(0, kFirstInfoLine + 3, "stale");
    presenter.answer(os::MessageAnswer::No);
    command(kSoundIdCommand, 2558);
    EXPECT_EQ(soundId(), "AAAA;BBBB");
    EXPECT_TRUE(fileText(temp.path() / "Lib/Bank/p.fxp") == before);
    EXPECT_EQ(infoLine(0).substr(0, 4), "BBBB");
    EXPECT_EQ(infoLine(3), "");
    // The tool saves without a stamp, yet the switch has to be on again afterwards.
    EXPECT_TRUE(plugin->soundIdStamping());
}

TEST_F(SoundIdTools, TheInformationPageListsTheHistoryNewestFirst)
{
    writeProgram("Lib/Bank/My Lead.fxp", "0000000000012345;2333022132012345", "0");
    command(kSoundInfoCommand, 0);
    EXPECT_EQ(plugin->editorState().getInt(0, VeltranaTmp_c::kGuiEditPage), 9);
    // The newest identity belongs to the program itself, so its name comes from the file and its
    // set from the bank text; it needs no database record. The older one is looked up and not
    // found.
    EXPECT_EQ(infoLine(0), pad36("2333022132012345") + pad36("My Lead") + "FACTORY OR UNKNOWN");
    EXPECT_EQ(infoLine(1), pad36("0000000000012345") +
                               "Sound Id not in database - No additional info available");
    // Lines beyond the history are emptied, so a longer history shown earlier leaves nothing
    // behind.
    for (int line = 2; line < 25; ++line)
        EXPECT_EQ(infoLine(line), "") << line;

    // A known id shows its record; a load with the page open refills it.
    plugin->soundIds().add("0000000000012345", "Origin", "0", 3);
    // There are fewer sets than codes here. The last set, 4, goes with the last code.
    writeProgram("Lib/Bank/Other.fxp", "0000000000012345;1111111111111111;2222222222222222", "0;4");
    // No command is given: the page opened above is still open, and the load itself refills it.
    load("Lib/Bank/Other.fxp");
    EXPECT_EQ(infoLine(0), pad36("2222222222222222") + pad36("Other") + "SOUND SET 4");
    EXPECT_EQ(infoLine(1).substr(0, 16), "1111111111111111");
    EXPECT_EQ(infoLine(2), pad36("0000000000012345") + pad36("Origin") + "SOUND SET 3");
}

TEST_F(SoundIdTools, SettingABanksSoundSetSavesOnlyTheProgramsThatDiffer)
{
    // The last set of each file is compared with the wanted 3. "0" becomes "0;3" and "5" becomes
    // "5;3", while "1;3" already ends in 3 and its file must stay the same byte for byte.
    writeProgram("Lib/Bank/a.fxp", "1111111111111111", "0");
    writeProgram("Lib/Bank/b.fxp", "2222222222222222", "1;3");
    writeProgram("Lib/Bank/c.fxp", "3333333333333333", "5");
    const std::string untouched = fileText(temp.path() / "Lib/Bank/b.fxp");
    plugin->editorState().setInt(0, VeltranaTmp_c::kSoundIdValueToSet, 3);
    presenter.answer(os::MessageAnswer::Yes);
    command(kSoundIdCommand, 2556);

    // One question and one closing box; the closing box needs no queued answer.
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[0].caption, "Setting Sound Set Id");
    EXPECT_EQ(presenter.shown[0].text,
              "Set all presets in this bank folder to Id=3 \"SOUND SET 3\"");
    EXPECT_EQ(presenter.shown[1].text, "Setting Id has finished !");
    EXPECT_EQ(presenter.shown[1].kind, os::MessageKind::Error);
    EXPECT_TRUE(fileText(temp.path() / "Lib/Bank/b.fxp") == untouched);
    // The identity keeps its single code although the set text grew, so the tool's save added no
    // stamp.
    EXPECT_EQ(idsOf("Lib/Bank/a.fxp"),
              std::make_pair(std::string("1111111111111111"), std::string("0;3")));
    EXPECT_EQ(idsOf("Lib/Bank/c.fxp"),
              std::make_pair(std::string("3333333333333333"), std::string("5;3")));

    // Nothing to change: still the finished box.
    presenter.shown.clear();
    // Both changed files now end in 3 like the third, so this run finds no program that differs.
    presenter.answer(os::MessageAnswer::Yes);
    command(kSoundIdCommand, 2556);
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[1].text, "Setting Id has finished !");
    EXPECT_TRUE(plugin->soundIdStamping());
}

TEST_F(SoundIdTools, CollectingWalksEveryBankFolder)
{
    // Each program contributes its last code, with the code before it as the previous one and its
    // last set. Without an earlier code the previous one is "0", and an empty set text counts as
    // set 0.
    writeProgram("Lib/A/first.fxp", "1111111111111111", "2");
    writeProgram("Lib/A/second.fxp", "1111111111111111;2222222222222222", "0;1");
    // The dots are an ordinary entry between two semicolons, so they become the previous code;
    // 3333333333333333 gets no record.
    writeProgram("Lib/B/third.fxp", "3333333333333333;...;4444444444444444", "");
    command(kSoundIdCommand, 2555);

    struct Case
    {
        const char* id;
        const char* name;
        const char* previous;
        int set;
    };
    const Case cases[] = {{"1111111111111111", "first", "0", 2},
                          {"2222222222222222", "second", "1111111111111111", 1},
                          {"4444444444444444", "third", "...", 0}};
    EXPECT_EQ(plugin->soundIds().count(), 3);
    for (const Case& c : cases)
    {
        std::string name, previous;
        // Starts at a value no case expects, so an unset output would show.
        int set = -5;
        ASSERT_TRUE(plugin->soundIds().find(c.id, &name, &previous, &set)) << c.id;
        EXPECT_EQ(name + "|" + previous, std::string(c.name) + "|" + c.previous);
        EXPECT_EQ(set, c.set) << c.id;
    }
}

// The stored program of a file with a record nobody takes put first.
void addForeignRecord(const fs::path& file)
{
    std::string bytes = fileText(file);
    // The first 60 bytes are the file's header, and the packed program follows them.
    ASSERT_GT(bytes.size(), 60u);
    ChunkPacker packer;
    const auto* packed = reinterpret_cast<const uint8_t*>(bytes.data() + 60);
    // The packer takes the pointer and the length by reference; after expand both describe the
    // unpacked program.
    int32_t length = static_cast<int32_t>(bytes.size() - 60);
    ASSERT_TRUE(packer.expand(packed, length));
    // A record of 20 bytes: a tag, the record's full length and a zero, four bytes each with the
    // low byte first, then eight filler bytes.
    Bytes raw(20, 0x5A);
    const uint32_t tag = Part_c::makeTypeCode("BRH1");
    for (int i = 0; i < 4; ++i)
    {
        raw[static_cast<size_t>(i)] = static_cast<uint8_t>(tag >> (8 * i));
        raw[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(20 >> (8 * i));
        raw[static_cast<size_t>(8 + i)] = 0;
    }
    // The program follows the foreign record unchanged. It is copied here before the packer is
    // used again.
    raw.insert(raw.end(), packed, packed + length);
    const uint8_t* again = raw.data();
    int32_t size = static_cast<int32_t>(raw.size());
    packer.compress(again, size);
    // The header is kept except for its last four bytes, the size of the packed data, stored high
    // byte first: 0x1234 becomes 00 00 12 34.
    std::string out = bytes.substr(0, 60);
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(56 + i)] =
            static_cast<char>(static_cast<uint32_t>(size) >> (24 - 8 * i));
    out.append(reinterpret_cast<const char*>(again), static_cast<size_t>(size));
    std::ofstream(file, std::ios::binary) << out;
}

TEST_F(SoundIdTools, ExportConvertsTheFolderFromTheCurrentFileOn)
{
    for (const char* name : {"a", "b", "c", "d"})
        writeProgram(std::string("Lib/Pads/") + name + ".fxp",
                     std::string(16, name[0] == 'a' ? '1' : '2'), "0");
    const fs::path root = temp.path() / "Veltrana" / "Export" / "Pads_C";
    struct Case
    {
        const char* start;
        const char* broken;  // made corrupt first
        const char* foreign; // given a record nobody takes
        std::vector<std::string> written;
    };
    // Files before the starting one are skipped, so "a" is not exported. The damaging case stands
    // last because its changes to c and d stay on disk; there both are passed over and b alone is
    // written.
    const std::vector<Case> cases = {
        {"b", nullptr, nullptr, {"b.fxp", "c.fxp", "d.fxp"}},
        {"d", nullptr, nullptr, {"d.fxp"}},
        {"b", "c", "d", {"b.fxp"}},
    };
    for (const Case& c : cases)
    {
        // Clears the previous case's output, so the listing shows what this export wrote.
        fs::remove_all(temp.path() / "Veltrana");
        if (c.broken)
            std::ofstream(temp.path() / "Lib/Pads" / (std::string(c.broken) + ".fxp"))
                << "CcnK broken";
        if (c.foreign)
            addForeignRecord(temp.path() / "Lib/Pads" / (std::string(c.foreign) + ".fxp"));
        load(std::string("Lib/Pads/") + c.start + ".fxp");
        // Drops boxes from the preparation, so the count below belongs to the export.
        presenter.shown.clear();
        command(kExportCommand, 0);
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(root))
            written.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before the
        // comparison.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written) << c.start;
        // The broken file brings up a box, while the file with the foreign record is left out
        // without one.
        EXPECT_EQ(presenter.shown.size(), c.broken ? 1u : 0u) << "a load error box per broken file";
    }
    // An exported program is the file's, unstamped.
    EXPECT_EQ(fileText(root / "b.fxp").substr(60),
              fileText(temp.path() / "Lib/Pads/b.fxp").substr(60));
    // The label names the last file reached, even though d was not written in the last case.
    EXPECT_EQ(plugin->importSoundLabel(), "Pads_C/d");
}

} // namespace
