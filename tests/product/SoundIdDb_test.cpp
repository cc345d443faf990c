// The sound-identity database as the plug-in object keeps it: the file read
// at construction, written back at destruction beside other instances, and
// the identity stamped into saved program files.
#include "product/SoundIdDb.h"
#include "product/Veltrana_c.h"

#include "platform/os/FileSystem.h"
#include "core/ParaSet_c.h"
#include "core/SynGloIns_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Checks the identity database from two sides: as a SoundIdDb given a folder directly, and as a
// part of Veltrana_c, whose construction reads the file and whose destruction writes it. The
// fixture points the process at a temporary plug-in folder, so a test can prepare the file as raw
// bytes, let objects live and die, and compare the bytes left behind. Later tests check the digits
// of the stamp, and a second fixture keeps a plug-in open to follow the identity texts through
// memory chunks and saved program files.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folder as well, which the product does not do for itself. The stream is a
// temporary, so the file is flushed and closed before the next statement can read it.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A final line feed adds no empty entry, so the size equals the number of records: "a\nb\n" gives
// two.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The plug-in's folder is a fresh temporary folder for each test.
class SoundIds : public ::testing::Test
{
protected:
    // Runs before a derived fixture builds its plug-in member, whose constructor already reads
    // from this folder. The flag says whether the folder counts as writable.
    SoundIds() { os::usePluginFolder(temp.str(), true); }
    // Members of a derived fixture are destroyed before this runs, so its plug-in has written its
    // file while the temporary folder was still in force.
    ~SoundIds() override { os::usePluginFolder(std::string(), true); }

    fs::path folder() const { return temp.path() / "Veltrana"; }
    fs::path file() const { return folder() / "SoundIdDb.txt"; }
    FilePath_c programPath(const fs::path& native) const
    {
        return FilePath_c(*os::programPath(native.string()));
    }
    // A database of the plug-in's folder, loaded.
    std::unique_ptr<SoundIdDb> database() const
    {
        // Setting the folder reads the file. Destroying the object writes it back, so a test that
        // wants to see the result must end the pointer's scope first.
        auto db = std::make_unique<SoundIdDb>();
        db->setFolder(programPath(folder()));
        return db;
    }

    testsupport::TempDir temp;
    // Declared after temp because it uses its path. It keeps the fallback data folder inside the
    // temporary folder instead of the user's home.
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (temp.path() / "data").string()};
};

TEST_F(SoundIds, ReadingSkipsWhatIsNotARecordAndKeepsDuplicates)
{
    // Runs of commas count as one separator and a record needs four fields. "X,,Y,2" therefore has
    // three fields and is dropped, while ",,B2,,x,0,5,more" yields B2, x, 0, 5 and ignores the
    // rest. Six lines qualify: A1, a1, B2, C, D and E.
    writeFile(file(), "A1,Bank Lead,0,3\n"
                      "a1,Other,0,4\n"
                      "X,,Y,2\n"
                      "T,three,fields\n"
                      ",,B2,,x,0,5,more\n"
                      "C,n,0,abc\n"
                      "D,n,0, -7\r\n"
                      "\n"
                      "E,after an empty line,0,1\n");
    const auto db = database();
    ASSERT_EQ(db->count(), 6);
    struct Case
    {
        const char* id;
        const char* name;
        const char* previous;
        int set;
    };
    // The codes are looked up in a different case than some are stored in. "a1" must give the
    // first of the two duplicates, with set 3 and not 4; the text "abc" reads as set 0, and " -7"
    // before a carriage return as -7.
    const Case cases[] = {{"a1", "Bank Lead", "0", 3},
                          {"B2", "x", "0", 5},
                          {"c", "n", "0", 0},
                          {"D", "n", "0", -7},
                          {"e", "after an empty line", "0", 1}};
    for (const Case& c : cases)
    {
        std::string name, previous;
        // 99 is none of the expected sets, so an output that find leaves unwritten would show.
        int set = 99;
        ASSERT_TRUE(db->find(c.id, &name, &previous, &set)) << c.id;
        EXPECT_EQ(name, c.name) << c.id;
        EXPECT_EQ(previous, c.previous) << c.id;
        EXPECT_EQ(set, c.set) << c.id;
    }
    // A failed search clears the outputs instead of leaving the old values, and a null pointer
    // marks an output the caller does not want.
    std::string name = "old";
    int set = 5;
    EXPECT_FALSE(db->find("X", &name, nullptr, &set));
    EXPECT_EQ(name, "");
    EXPECT_EQ(set, 0);

    db->add("a1", "New", "9", 9);
    EXPECT_EQ(db->count(), 6) << "a known code changes nothing";
    db->find("A1", &name, nullptr, &set);
    EXPECT_EQ(name, "Bank Lead");
}

TEST_F(SoundIds, DestructionAppendsNewRecordsAndWritesLineFeeds)
{
    // The two codes differ only in case, so this also shows that writing back does not merge
    // duplicates that were read from the file.
    const std::string lf = "A1,Bank Lead,0,3\na1,Other,0,4\n";
    struct Case
    {
        const char* label;
        std::string input;
    };
    const Case cases[] = {{"LF", lf}, {"CR LF", "A1,Bank Lead,0,3\r\na1,Other,0,4\r\n"}};
    for (const Case& c : cases)
    {
        writeFile(file(), c.input);
        // The object is neither opened nor changed: construction and destruction alone rewrite the
        // file, turning CR LF into LF.
        delete new Veltrana_c(nullptr);
        EXPECT_EQ(fileText(file()), lf) << c.label << ": unchanged records, LF endings";

        auto* plugin = new Veltrana_c(nullptr);
        plugin->soundIds().add("1234567890123456", "My Lead", "0", 0);
        delete plugin;
        EXPECT_EQ(fileText(file()), lf + "1234567890123456,My Lead,0,0\n") << c.label;

        const auto reloaded = database();
        ASSERT_EQ(reloaded->count(), 3) << c.label;
        // Index 2 is the added record, since the two from the file keep their places in front of
        // it.
        const SoundIdRecord& last = reloaded->record(2);
        EXPECT_EQ(last.soundId + "|" + last.programName + "|" + last.previousId,
                  "1234567890123456|My Lead|0");
        EXPECT_EQ(last.soundSet, 0);
    }
}

TEST_F(SoundIds, TextsAreCleanedSoEveryRecordSurvivesAWriteAndARead)
{
    // The empty file brings its folder into being, without which nothing would be written when the
    // block ends.
    writeFile(file(), "");
    {
        const auto db = database();
        db->add("C3", "Bass, Deep", "", 2);
        // The carriage return and the line feed each become a space, which gives the two spaces
        // expected below, and the comma in the previous code becomes a semicolon.
        db->add("L1", "Two\r\nLines", "P,1", 1);
        db->add("", "no code", "0", 0);
        // The line may take 319 bytes with its line feed. "N1," needs 3, ",0,12345" needs 8 and
        // the line feed 1, so 307 of the 400 letters remain.
        db->add("N1", std::string(400, 'n'), "0", 12345);
        // The last character takes two bytes, and the whole line would need 3 + 310 + 2 + 4 + 1 =
        // 320. Dropping one byte would split the character, so both go.
        db->add("U1", std::string(310, 'u') + "\xC3\xA9", "0", 4);
        // A code is refused when it cannot fit, not shortened, because a cut code would be a
        // different identity. The empty code above is refused too, which leaves four records.
        db->add(std::string(320, 'k'), "too long a code", "0", 0);
        EXPECT_EQ(db->count(), 4);
        std::string previous;
        // The texts are cleaned when they are added, so the comma is already replaced in memory
        // before anything is written.
        EXPECT_TRUE(db->find("l1", nullptr, &previous, nullptr));
        EXPECT_EQ(previous, "P;1");
        EXPECT_TRUE(db->find("Bass,", nullptr, nullptr, nullptr) == false);
    }
    const std::vector<std::string> written = lines(fileText(file()));
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0], "C3,Bass; Deep,-,2");
    EXPECT_EQ(written[1], "L1,Two  Lines,P;1,1");
    for (const std::string& line : written)
        EXPECT_LE(line.size() + 1, 319u) << "one read takes the whole line";
    EXPECT_EQ(written[2].size() + 1, 319u) << "the name is cut to fit";
    EXPECT_EQ(written[3], "U1," + std::string(310, 'u') + ",0,4") << "cut between characters";

    const auto reloaded = database();
    ASSERT_EQ(reloaded->count(), 4);
    EXPECT_EQ(SoundIdDb::lineOf(reloaded->record(2)), written[2] + "\n");
}

TEST_F(SoundIds, AFullDatabaseKeepsNoMoreRecords)
{
    writeFile(file(), "");
    {
        const auto db = database();
        // ID0 to ID1998 make 1999 records, so ID1999 is the first that finds no room. The refused
        // record must not push out an earlier one.
        for (int i = 0; i <= SoundIdDb::kMaxRecords; ++i)
            db->add("ID" + std::to_string(i), "p", "0", 0);
        EXPECT_EQ(db->count(), 1999);
        EXPECT_FALSE(db->find("ID1999", nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(lines(fileText(file())).size(), 1999u);
}

TEST_F(SoundIds, TwoInstancesKeepEachOthersRecordsInEitherOrder)
{
    for (const bool firstClosesFirst : {true, false})
    {
        writeFile(file(), "OLD,Kept,0,1\n");
        // Both instances read the file while it holds only OLD, so neither knows the other's
        // additions. The one closing last has to take in what the first one wrote.
        auto* first = new Veltrana_c(nullptr);
        auto* second = new Veltrana_c(nullptr);
        first->soundIds().add("F1", "First", "OLD", 0);
        second->soundIds().add("S1", "Second", "OLD", 0);
        // Equal to F1 apart from case. Whichever instance closes first decides which copy the file
        // gets, and the other copy is left out, so the count is three in both orders.
        second->soundIds().add("f1", "Second's copy", "OLD", 0);
        delete (firstClosesFirst ? first : second);
        delete (firstClosesFirst ? second : first);

        const auto db = database();
        std::string name;
        ASSERT_TRUE(db->find("F1", &name, nullptr, nullptr)) << firstClosesFirst;
        EXPECT_TRUE(db->find("S1", nullptr, nullptr, nullptr)) << firstClosesFirst;
        EXPECT_TRUE(db->find("OLD", nullptr, nullptr, nullptr)) << firstClosesFirst;
        EXPECT_EQ(db->count(), 3) << "a code already in the file is not written again";
        EXPECT_EQ(db->record(0).soundId, "OLD") << "the file's records come first";
    }
}

TEST_F(SoundIds, WithoutAFileAnEmptyOneAppearsOnlyWhereTheFolderIs)
{
    delete new Veltrana_c(nullptr);
    EXPECT_FALSE(fs::exists(folder())) << "the folder is never created";

    fs::create_directories(folder());
    delete new Veltrana_c(nullptr);
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(fileText(file()), "");
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"SoundIdDb.txt"}) << "no lock or temporary file";
}

TEST_F(SoundIds, AnUnwritablePluginFolderUsesTheDataFolder)
{
    writeFile(file(), "A1,Installed,0,3\n");
    // Same folder as the fixture set, now reported as not writable. The installed file is prepared
    // beforehand by the test itself.
    os::usePluginFolder(temp.str(), false);
    const fs::path dataFile = temp.path() / "data" / "Korbeth" / "Veltrana" / "SoundIdDb.txt";

    auto* plugin = new Veltrana_c(nullptr);
    EXPECT_TRUE(plugin->soundIds().find("A1", nullptr, nullptr, nullptr)) << "read where installed";
    delete plugin;
    EXPECT_FALSE(fs::exists(dataFile.parent_path())) << "no data folder, nothing written";

    // With the data folder present but still without a file, the next instance reads the installed
    // records and writes them together with its own, so the data file is complete by itself.
    fs::create_directories(dataFile.parent_path());
    plugin = new Veltrana_c(nullptr);
    plugin->soundIds().add("B2", "Mine", "A1", 0);
    delete plugin;
    EXPECT_EQ(fileText(dataFile), "A1,Installed,0,3\nB2,Mine,A1,0\n");
    EXPECT_EQ(fileText(file()), "A1,Installed,0,3\n") << "the installed file stays";
}

TEST(SoundSetName, NamesTheCatalogueEntries)
{
    EXPECT_STREQ(Veltrana_c::soundSetName(0), "FACTORY OR UNKNOWN");
    EXPECT_STREQ(Veltrana_c::soundSetName(3), "SOUND SET 3");
    // 6 is the last numbered set; the values just outside the range, 7 and -1, get the fallback
    // text.
    EXPECT_STREQ(Veltrana_c::soundSetName(6), "SOUND SET 6");
    EXPECT_STREQ(Veltrana_c::soundSetName(7), "Unknown");
    EXPECT_STREQ(Veltrana_c::soundSetName(-1), "Unknown");
}

TEST(SoundIdStamp, CountsSecondsBeyond2038AndScalesTheDraw)
{
    struct Case
    {
        int64_t seconds;
        const char* stamp;
    };
    // The second time lies above 2147483647, the largest 32-bit signed value. Read as UTC the
    // times are 22:13:20 in 2023 and 23:06:40 in 2039, seen in the stamps as a leading 23 and 39
    // and the endings 221320 and 230640.
    const Case cases[] = {{1700000000, ";23330221320"}, {2200000000LL, ";39277230640"}};
    for (const Case& c : cases)
    {
        // Even an empty history gets the leading semicolon. Eleven digits of time and five of the
        // draw make a 16-digit identity.
        std::string history;
        VeltranaGlo_c::makeSoundId(history, c.seconds, 0);
        EXPECT_EQ(history, std::string(c.stamp) + "00000") << c.seconds;
    }
    EXPECT_EQ(VeltranaGlo_c::fiveDigitRandom(1), 3);
    // The draw 0 to 32767 is stretched to 0 to 99999 and the fraction dropped: 16384 * 99999 /
    // 32767 is about 50001.03.
    EXPECT_EQ(VeltranaGlo_c::fiveDigitRandom(16384), 50001);
    EXPECT_EQ(VeltranaGlo_c::fiveDigitRandom(32767), 99999);
}

// The plug-in open, with its program saved into and loaded from files.
class IdentityStamping : public SoundIds
{
protected:
    // The members exist by now, so the lock is already held when open starts the timer.
    IdentityStamping()
    {
        plugin.open();
        plugin.setSampleRate(44100.0f);
        plugin.setBlockSize(256);
    }
    ~IdentityStamping() override { plugin.close(); }

    std::string glo(int index)
    {
        std::string text;
        plugin.globalSet().getString(0, index, text);
        return text;
    }
    void setGlo(int index, const std::string& text)
    {
        plugin.globalSet().getParaSet()->setString(0, index, text);
    }

    // The environment, host and presenter come before the plug-in, so they are in place when it is
    // built and outlive it.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::FakeHost host;
    testsupport::ScriptedPresenter presenter;
    Veltrana_c plugin{testsupport::FakeHost::callback()};
    // Open starts the idle timer: the test's direct calls take turns with
    // its flush, as a host's dispatcher calls do.
    testsupport::UiLockHeld held{plugin};
};

TEST_F(IdentityStamping, ALoadedProgramWithoutIdentityGetsTheDefaultOne)
{
    struct Case
    {
        const char* soundId;
        const char* bankId;
    };
    const Case cases[] = {{"", ""}, {"1111111111111111", "4"}};
    for (const Case& c : cases)
    {
        setGlo(VeltranaGlo_c::kSoundId, c.soundId);
        setGlo(VeltranaGlo_c::kSoundBankId, c.bankId);
        void* data = nullptr;
        const VstInt32 size = plugin.getChunk(&data, true);
        ASSERT_GT(size, 0);
        // The chunk pointer refers to memory of the plug-in, so the bytes are copied before
        // further calls can replace them.
        const std::vector<uint8_t> program(static_cast<uint8_t*>(data),
                                           static_cast<uint8_t*>(data) + size);
        // A value that neither case expects, so a load that left the identity alone would fail.
        setGlo(VeltranaGlo_c::kSoundId, "changed");
        ASSERT_GT(plugin.setChunk(const_cast<uint8_t*>(program.data()), size, true), 0);
        if (*c.soundId)
        {
            EXPECT_EQ(glo(VeltranaGlo_c::kSoundId), c.soundId);
            EXPECT_EQ(glo(VeltranaGlo_c::kSoundBankId), c.bankId);
            continue;
        }
        const std::string id = glo(VeltranaGlo_c::kSoundId);
        ASSERT_EQ(id.size(), 16u) << id;
        // The time and draw digits give way to eleven zeros followed by the program's checksum, so
        // the same program content gets the same default identity.
        EXPECT_EQ(id, "00000000000" + plugin.programChecksumText());
        EXPECT_EQ(glo(VeltranaGlo_c::kSoundBankId), "0");
    }
}

TEST_F(IdentityStamping, ASavedProgramFileCarriesANewIdentity)
{
    setGlo(VeltranaGlo_c::kSoundId, "0000000000012345");
    setGlo(VeltranaGlo_c::kSoundBankId, "3");
    const fs::path saved = temp.path() / "Saved.fxp";
    plugin.settingsSets().partSettings()->setPath(0, SynGloIns_c::kPresetSavePath,
                                                  programPath(saved));
    // The save is started through the parameter route: the path is stored first, then the change
    // handler is called and finds it there.
    plugin.onParameterChanged(0, plugin.settingsSets().partSettings(),
                              SynGloIns_c::kPresetSavePath);
    ASSERT_TRUE(fs::exists(saved));

    setGlo(VeltranaGlo_c::kSoundId, "x");
    setGlo(VeltranaGlo_c::kSoundBankId, "x");
    ASSERT_GT(plugin.loadProgramFile(0, programPath(saved)), 0);
    const std::string id = glo(VeltranaGlo_c::kSoundId);
    // The old 16 digits, a semicolon and 16 new digits make 33. The bank text grows by one entry
    // as well, so both histories stay in step.
    ASSERT_EQ(id.size(), 33u) << id;
    EXPECT_EQ(id.substr(0, 17), "0000000000012345;");
    EXPECT_EQ(id.substr(17).find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_EQ(glo(VeltranaGlo_c::kSoundBankId), "3;0");

    // Without stamping the product saves what the framework saves. (A save
    // makes its file the current one, which the next program holds.)
    plugin.setSoundIdStamping(false);
    const FilePath_c plain = programPath(temp.path() / "Plain.fxp");
    plugin.saveProgramFile(0, plain);
    // The qualified call bypasses the product's override. The save before it already made this
    // file the current one, so both compared files come from the same state.
    plugin.Synth::saveProgramFile(0, plain);
    const std::string framework = fileText(temp.path() / "Plain.fxp");
    plugin.saveProgramFile(0, plain);
    EXPECT_EQ(glo(VeltranaGlo_c::kSoundId), id);
    ASSERT_FALSE(framework.empty());
    EXPECT_TRUE(fileText(temp.path() / "Plain.fxp") == framework);
}

} // namespace
