/*
 * Checks how a synth writes, reads and finds program files, using real files in a temporary folder
 * and a fake host. A FileSynth stands between the file layer and the program reader: every chunk
 * that passes the header checks lands in its loaded list, so a test can tell a refused file from
 * an accepted one without decoding it. The fixture opens the synth first. Tests then save or load
 * by path and compare the bank and program settings, the recorded chunks and the marker values the
 * host received. Later tests cover the start-up program, snapshots, bank chunks and program names.
 */
#include "shell/Synth.h"

#include "platform/os/FileSystem.h"
#include "services/FileList_c.h"
#include "services/RegistryValues.h"
#include "services/FileMaskList_c.h"
#include "services/File_c.h"
#include "core/ParaSet_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"
#include "support/FakeHost.h"
#include "support/FifoTrap.h"
#include "shell/EPAS_c.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using testsupport::FakeHost;
using Bytes = std::vector<uint8_t>;

// The plug-in object with the product's figures, one instrument and one
// module stored in programs. What the file layer hands the program reader is
// recorded; the reader runs only where a test wants the values back. The
// test's thread holds the user-interface lock, as the dispatcher would, so
// the idle timer stays out.
class FileSynth : public Synth
{
public:
    // Index of the parameter whose automation calls bracket a load or save; open() registers it
    // and markerValues() filters on it.
    static constexpr int kMarker = 1228;
    static constexpr int kValue = 5; // the module's parameter in every program

    explicit FileSynth(audioMasterCallback host)
        : Synth(host, 1, 0, 160, 2559, 1229, 4096, 1, 32, 0, 1, 0, 0, "FileTest", "KVT9",
                "1.1.1 64 bit", true, true),
          module(testsupport::typeCode("TST0")), instrument(2, false)
    {
        // Held for the object's whole life and released in the destructor, so the synth must be
        // destroyed on the thread that built it.
        getUiLock().lock();
        setUniqueID(static_cast<VstInt32>(0x4B565439)); // "KVT9"
    }
    ~FileSynth() override
    {
        // Closing comes first, while module and instrument still exist: they are members and die
        // before the Synth base, whose tables hold their addresses. The lock is given up only
        // after that.
        close();
        getUiLock().unlock();
    }
    // Adds the instrument, module, file masks and marker parameter on top of Synth::open(). The
    // tables keep plain pointers to members of this object, so nothing registered here may be
    // freed by them.
    void open() override
    {
        // A repeated call must not register the module a second time.
        if (lifeCycle().isOpen) return;
        Synth::open();
        Instrument_c** instruments = openTables().instruments();
        // Without an instrument table there is nothing to attach to, and the remaining setup is
        // skipped.
        if (!instruments) return;
        instruments[0] = &instrument;
        int row = -1;
        moduleTable().registerModuleRow(&row, &module, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        programStore().getProgramList(0)->setMasks(FileMaskList_c("fxp"), 160);
        programStore().getBankList(0)->setMasks(FileMaskList_c(""), 160);
        // Both steps are needed: the first names the index used as marker, the second gives that
        // index an entry in the parameter map.
        parameterService().changeMarkerParameter = kMarker;
        parameterService().parameterMapEntry(kMarker)->set(kMarker, "Marker", true, -1, 0, &module,
                                                           7, false);
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    void outputsChanged() override {}
    // Stores a copy of the bytes, since the buffer belongs to the caller, and records a null path
    // as an empty string. With readPrograms off it returns size, which the loader takes as
    // success; a three-byte chunk therefore makes loadProgramFile() return 3. With it on, the real
    // reader decides the result.
    int setInstrumentProgramChunk(int part, const void* data, int size, const char* path) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        loaded.push_back({part, Bytes(bytes, bytes + size), path ? path : ""});
        return readPrograms ? Synth::setInstrumentProgramChunk(part, data, size, path) : size;
    }
    // Copies part 0's current chunk out of the program store; a size of zero or less becomes an
    // empty vector.
    Bytes programChunk()
    {
        const uint8_t* data = nullptr;
        const int size = programStore().getInstrumentProgramChunk(0, &data);
        return size > 0 ? Bytes(data, data + size) : Bytes{};
    }
    int setting(int index) const { return settingsSets().partSettings()->getInt(0, index); }
    void setSetting(int index, int value)
    {
        settingsSets().partSettings()->setInt(0, index, value);
    }
    // Picks the marker's automation values out of the recorded host calls, in the order they were
    // made. Call host.clearCalls() beforehand to see just one operation.
    std::vector<float> markerValues(const FakeHost& host) const
    {
        std::vector<float> values;
        for (const FakeHost::Call& call : host.calls())
            if (call.opcode == audioMasterAutomate && call.index == kMarker)
                values.push_back(call.opt);
        return values;
    }

    struct Loaded
    {
        int part;
        Bytes bytes;
        std::string path;
    };
    testsupport::FakeModule module;
    Instrument_c instrument;
    std::vector<Loaded> loaded;
    // Off by default, so arbitrary bytes such as {9, 9, 9, 9} count as a loadable program. Turn it
    // on before a load that must change module values.
    bool readPrograms = false;
    using Synth::currentBank;
};

// Writes the most significant byte first: 300 is 0x0000012C and becomes 00 00 01 2C. The caller
// must provide four bytes from at onwards.
void putBig(Bytes& b, size_t at, uint32_t w)
{
    b[at] = uint8_t(w >> 24);
    b[at + 1] = uint8_t(w >> 16);
    b[at + 2] = uint8_t(w >> 8);
    b[at + 3] = uint8_t(w);
}

// A program file as the standard layout has it, with a chunk of n bytes.
Bytes programFile(const Bytes& chunk, const char* fxId = "KVT9")
{
    // The header takes 60 bytes and the chunk follows. Whatever is not set below stays zero,
    // including bytes 4 to 7 and the name field from 28 to 55; the save test compares whole files,
    // so the writer has to leave the same bytes at zero.
    Bytes b(60 + chunk.size(), 0);
    std::memcpy(b.data(), "CcnK", 4);
    std::memcpy(b.data() + 8, "FPCh", 4);
    putBig(b, 12, 1);
    std::memcpy(b.data() + 16, fxId, 4);
    putBig(b, 20, 1);
    putBig(b, 24, 1);
    // The loader relies on this length, not on the file's size, to know where the chunk ends.
    putBig(b, 56, static_cast<uint32_t>(chunk.size()));
    std::copy(chunk.begin(), chunk.end(), b.begin() + 60);
    return b;
}

class ProgramFiles : public ::testing::Test
{
protected:
    ProgramFiles() { synth.open(); }

    // Program path form of a file below the temp folder.
    FilePath_c path(const std::string& relative) const
    {
        return FilePath_c(*os::programPath((temp.path() / relative).string()));
    }
    // Creates the parent folders and replaces an existing file, which lets a test reuse one name
    // for several contents. The stream is a temporary, so the file is flushed and closed before
    // the function returns.
    void write(const std::string& relative, const Bytes& bytes) const
    {
        fs::create_directories((temp.path() / relative).parent_path());
        std::ofstream(temp.path() / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A file that cannot be opened reads as an empty vector.
    Bytes read(const std::string& relative) const
    {
        std::ifstream in(temp.path() / relative, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // A library: banks A, B, C with a few program files each.
    void buildLibrary()
    {
        for (const char* bank : {"Lib/A", "Lib/B", "Lib/C"})
            fs::create_directories(temp.path() / bank);
        // The files of bank B are deliberately not written in alphabetical order, so index checks
        // depend on the list's own sorting: one, three, two.
        for (const char* file : {"Lib/B/one.fxp", "Lib/B/two.fxp", "Lib/B/three.fxp",
                                 "Lib/C/alpha.fxp", "Lib/A/x.fxp"})
            write(file, programFile({9, 9, 9, 9}));
    }

    // Declaration order matters. The two environment settings use temp.path(), and both must be in
    // force before synth is built; destruction runs the other way, so the synth is gone before the
    // environment is restored and the folder removed.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    FileSynth synth{FakeHost::callback()};
};

TEST_F(ProgramFiles, SavedFileHasTheStandardHeader)
{
    write("Lib/B/keep.fxp", programFile({1}));
    // Loading keep.fxp first gives the part a program name, which the save then writes into the
    // header.
    ASSERT_GT(synth.loadProgramFile(0, path("Lib/B/keep.fxp")), 0);
    // Drops the marker calls of the load, leaving those of the save alone.
    host.clearCalls();
    synth.saveProgramFile(0, path("Lib/B/saved.fxp"));
    const Bytes file = read("Lib/B/saved.fxp");
    const Bytes chunk = synth.programChunk();
    ASSERT_FALSE(chunk.empty());
    Bytes expected = programFile(chunk);
    // The name field: the program's name as the host sees it, zero-filled.
    std::memcpy(expected.data() + 28, "keep", 4); // program 0 of bank B's list
    // Equality of all bytes covers the header fields, the zero gaps and the length in one check.
    EXPECT_EQ(file, expected);
    // A save raises the marker once and lowers it once; a load sends 1, 1, 0 instead.
    EXPECT_EQ(synth.markerValues(host), (std::vector<float>{1.0f, 0.0f}));
    // The saved file became the part's program, located in its lists.
    EXPECT_EQ(synth.programStore().getPresetLoadPath(0).text(), path("Lib/B/saved.fxp").text());
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 1); // keep, saved
}

TEST_F(ProgramFiles, NothingIsWrittenWithoutProgramOrPath)
{
    synth.saveProgramFile(5, path("a.fxp")); // no such part
    synth.saveProgramFile(0, FilePath_c());
    // path() creates no folders, so this target cannot be opened.
    synth.saveProgramFile(0, path("missing/folder/a.fxp"));
    EXPECT_FALSE(fs::exists(temp.path() / "a.fxp"));
    // None of the three refused saves may even raise the marker, or the host would see a change
    // that never happened.
    EXPECT_TRUE(synth.markerValues(host).empty());
}

TEST_F(ProgramFiles, SavedFileReloadsTheSameParameters)
{
    synth.readPrograms = true;
    synth.module.setInt(0, FileSynth::kValue, 300);
    synth.saveProgramFile(0, path("p.fxp"));
    // Moves the value away from the saved 300, so that reading 300 later can only come from the
    // file.
    synth.module.setInt(0, FileSynth::kValue, 700);
    host.clearCalls();
    EXPECT_GT(synth.loadProgramFile(0, path("p.fxp")), 0);
    EXPECT_EQ(synth.module.getInt(0, FileSynth::kValue), 300);
    // The save does not pass through setInstrumentProgramChunk(); the single entry belongs to the
    // load.
    ASSERT_EQ(synth.loaded.size(), 1u);
    EXPECT_EQ(synth.loaded[0].path, path("p.fxp").text());
    EXPECT_TRUE(synth.programStore().wasProgramFileRead());
    EXPECT_EQ(synth.markerValues(host), (std::vector<float>{1.0f, 1.0f, 0.0f}));
}

TEST_F(ProgramFiles, NoRecordOfTheInstrumentLoadsNothing)
{
    synth.readPrograms = true;
    synth.module.setInt(0, FileSynth::kValue, 300);
    synth.saveProgramFile(0, path("good.fxp"));
    synth.module.setInt(0, FileSynth::kValue, 700);
    // A valid header, then 100,000 bytes that hold no record of this instrument.
    Bytes garbage(100000);
    // A fixed seed gives the same bytes on every run. The unsigned arithmetic wraps at 2^32 by
    // definition, and the top byte of each step is used.
    uint32_t x = 12345;
    for (uint8_t& b : garbage)
        b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    write("garbage.fxp", programFile(garbage));
    // The zero comes from the real reader, not the header check. With readPrograms off, the same
    // file would be recorded and return 100000.
    EXPECT_EQ(synth.loadProgramFile(0, path("garbage.fxp")), 0);
    EXPECT_EQ(synth.module.getInt(0, FileSynth::kValue), 700);
    // The part's program stays what it was: the good file reloads as before.
    EXPECT_GT(synth.loadProgramFile(0, path("good.fxp")), 0);
    EXPECT_EQ(synth.module.getInt(0, FileSynth::kValue), 300);
}

TEST_F(ProgramFiles, AFifoIsNeitherReadNorWritten)
{
    const fs::path fifo = temp.path() / "x.fxp";
    // Opening a FIFO normally blocks until the other end is opened, which would hang the host, so
    // the file type has to be checked before any open. The trap notices an opener on either side.
    testsupport::FifoTrap trap(fifo);
    ASSERT_TRUE(trap.made());
    synth.readPrograms = true;
    EXPECT_EQ(synth.loadProgramFile(0, path("x.fxp")), 0);
    synth.saveProgramFile(0, path("x.fxp"));
    EXPECT_FALSE(trap.caughtAnOpener()) << "a load or save waited on the FIFO";
    EXPECT_TRUE(synth.loaded.empty());
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Each case alters one aspect of a valid file with a three-byte chunk and expects either exactly
// those three bytes at the reader or no call at all.
TEST_F(ProgramFiles, LoaderChecksOnlyTheIdAndAWholeChunk)
{
    struct Case
    {
        const char* what;
        Bytes file;
        bool loads;
    };
    const Bytes chunk{10, 20, 30};
    Bytes foreignMagic = programFile(chunk);
    std::memcpy(foreignMagic.data(), "XXXX", 4);
    std::memcpy(foreignMagic.data() + 8, "YYYY", 4);
    putBig(foreignMagic, 12, 77); // version and count are not looked at either
    putBig(foreignMagic, 24, 5);
    Bytes sizeZero = programFile(chunk);
    putBig(sizeZero, 56, 0);
    Bytes sizeNegative = programFile(chunk);
    // As a signed 32-bit number this is negative, so a test against the upper limit alone would
    // let it pass.
    putBig(sizeNegative, 56, 0x80000000u);
    Bytes sizeHuge = programFile(chunk);
    // Adding the 60 header bytes to this size overflows a signed 32-bit sum; the bounds check must
    // not be fooled by the wrapped result.
    putBig(sizeHuge, 56, 0x7FFFFFFFu);
    Bytes sizePastEnd = programFile(chunk);
    // Needs 60 + 4 = 64 bytes, but the file has 63.
    putBig(sizePastEnd, 56, 4);
    Bytes trailing = programFile(chunk);
    // The file now has 64 bytes while the size field still says 3; the extra byte must not reach
    // the reader.
    trailing.push_back(99);
    Bytes short59 = programFile({1});
    // One byte short of a full header, which cuts into the size field itself.
    short59.resize(59);
    const Case cases[] = {
        {"standard", programFile(chunk), true},
        {"identifier in the other byte order", programFile(chunk, "9TVK"), true},
        {"foreign magic words", foreignMagic, true},
        {"bytes after the chunk", trailing, true},
        {"one character off", programFile(chunk, "KVT8"), false},
        {"59 bytes", short59, false},
        {"size 0", sizeZero, false},
        {"size 2^31", sizeNegative, false},
        {"size 2^31 - 1", sizeHuge, false},
        {"size past the end", sizePastEnd, false},
        {"empty file", Bytes{}, false},
    };
    for (const Case& c : cases)
    {
        write("case.fxp", c.file);
        // Both records are emptied for each case, because the checks below count from zero.
        synth.loaded.clear();
        host.clearCalls();
        const int result = synth.loadProgramFile(0, path("case.fxp"));
        EXPECT_EQ(result > 0, c.loads) << c.what;
        EXPECT_EQ(result, c.loads ? 3 : 0) << c.what;
        ASSERT_EQ(synth.loaded.size(), c.loads ? 1u : 0u) << c.what;
        if (c.loads)
        {
            EXPECT_EQ(synth.loaded[0].bytes, chunk) << c.what;
        }
        // The marker sequence is the same for accepted and refused files, so a failed load still
        // ends with the marker lowered.
        EXPECT_EQ(synth.markerValues(host), (std::vector<float>{1.0f, 1.0f, 0.0f})) << c.what;
    }
    EXPECT_EQ(synth.loadProgramFile(0, path("absent.fxp")), 0);
    EXPECT_EQ(synth.loadProgramFile(0, FilePath_c()), 0);
}

TEST_F(ProgramFiles, FxIdIsReadLittleEndianAndMatchedBothWays)
{
    // The bytes are 4B 56 54 39; read with the lowest byte first they give 0x3954564B, and the
    // reverse order gives 0x4B565439. Both forms are accepted.
    write("id.fxp", programFile({1}, "KVT9"));
    synth.loadProgramFile(0, path("id.fxp"));
    EXPECT_EQ(synth.programStore().getLastFxIdRead(),
              0x3954564B); // the bytes "KVT9" read little-endian
    struct Case
    {
        const char* text;
        uint32_t id;
        bool accepted;
    };
    // The text may list several identifiers of four characters. KVT9 is found after ABCD and one
    // separator, be it a space, a comma or the letter E, and a trailing space does no harm. Text
    // shorter than four characters matches nothing, not even an id built from its own letters.
    const Case cases[] = {
        {"KVT9", 0x4B565439, true},      {"KVT9", 0x3954564B, true},
        {"KVT9", 0x4B565438, false},     {"ABCD KVT9", 0x4B565439, true},
        {"ABCD,KVT9", 0x3954564B, true}, {"ABCDEKVT9", 0x4B565439, true},
        {"ABC", 0x00414243, false},      {"", 0, false},
        {"KVT9 ", 0x4B565439, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(synth.programStore().isAcceptedFxId(c.text, static_cast<int32_t>(c.id)),
                  c.accepted)
            << c.text << " " << std::hex << c.id;
}

TEST_F(ProgramFiles, LoadingLocatesTheFileInItsBankAndProgramLists)
{
    buildLibrary();
    ASSERT_GT(synth.loadProgramFile(0, path("Lib/B/two.fxp")), 0);
    // Banks A, B, C; programs of B sorted: one, three, two.
    EXPECT_EQ(synth.setting(SynGloIns_c::kBank), 1);
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 2);
    EXPECT_EQ(synth.programStore().getPresetLoadPath(0).text(), path("Lib/B/two.fxp").text());
    char name[64] = {};
    // Name indexes count from 0 within the bank just located, so 1 is the second sorted file.
    ASSERT_TRUE(synth.getProgramNameIndexed(0, 1, name));
    EXPECT_STREQ(name, "three");

    // Saving into another bank moves both settings there. The program list has to be read again
    // after the write, or new.fxp would not be found at index 1.
    synth.saveProgramFile(0, path("Lib/C/new.fxp"));
    EXPECT_EQ(synth.setting(SynGloIns_c::kBank), 2);
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 1); // alpha, new
}

TEST_F(ProgramFiles, PathOutsideTheBanksFallsBackToTheFirst)
{
    buildLibrary();
    // Starts from values other than 0, so the fall-back is visible.
    synth.setSetting(SynGloIns_c::kBank, 2);
    synth.setSetting(SynGloIns_c::kProgram, 2);
    // Folder Z is not among the banks of Lib: bank A, and no program there.
    synth.programStore().locateProgramInLists(0, path("Lib/Z/ghost.fxp"));
    EXPECT_EQ(synth.setting(SynGloIns_c::kBank), 0);
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 0);
    char name[64] = {};
    synth.getProgramNameIndexed(0, 0, name);
    EXPECT_STREQ(name, "x"); // the list now shows bank A
}

TEST_F(ProgramFiles, BanksAndProgramsAreSelectedForTheCurrentPartOnly)
{
    buildLibrary();
    synth.loadProgramFile(0, path("Lib/B/two.fxp"));
    synth.loaded.clear();

    // A refused selection returns false and loads nothing. With three banks and three programs in
    // bank B, valid indexes run from 0 to 2.
    EXPECT_FALSE(synth.selectProgram(1, 0)); // not the current part
    EXPECT_FALSE(synth.selectProgram(0, 3)); // bank B holds three
    EXPECT_FALSE(synth.selectProgram(0, -1));
    EXPECT_FALSE(synth.selectBank(0, 3));
    EXPECT_TRUE(synth.loaded.empty());

    EXPECT_TRUE(synth.selectProgram(0, 0));
    ASSERT_EQ(synth.loaded.size(), 1u);
    EXPECT_EQ(synth.loaded[0].path, path("Lib/B/one.fxp").text());
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 0);
    EXPECT_EQ(synth.getProgram(), 0);

    // Choosing a bank also loads its first program, so alpha.fxp arrives as a second record and
    // the program setting returns to 0.
    EXPECT_TRUE(synth.selectBank(0, 2));
    ASSERT_EQ(synth.loaded.size(), 2u);
    EXPECT_EQ(synth.loaded[1].path, path("Lib/C/alpha.fxp").text());
    EXPECT_EQ(synth.setting(SynGloIns_c::kBank), 2);
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 0);
    EXPECT_EQ(synth.currentBank, 2);
}

TEST_F(ProgramFiles, HostNamesComeFromTheProgramList)
{
    buildLibrary();
    write("Lib/B/a name far longer than twenty-three characters.fxp", programFile({1}));
    synth.loadProgramFile(0, path("Lib/B/one.fxp"));
    // Bank B now holds four files.
    char name[64];
    const auto nameAt = [&](int index)
    {
        std::memset(name, 'x', sizeof(name));
        const VstIntPtr answer = synth.dispatcher(effGetProgramNameIndexed, index, 0, name, 0.0f);
        return std::make_pair(answer, std::string(name));
    };
    // The name is cut to 23 characters, the last of them the space after "than", which leaves room
    // for the closing zero in a 24-byte field.
    EXPECT_EQ(nameAt(0), std::make_pair(VstIntPtr{1}, std::string("a name far longer than ")));
    EXPECT_EQ(nameAt(1), std::make_pair(VstIntPtr{1}, std::string("one")));
    // The synth is built with 160 programs. An index below that but beyond the files still answers
    // 1 with a placeholder name; 160 and -1 answer 0.
    EXPECT_EQ(nameAt(159), std::make_pair(VstIntPtr{1}, std::string("unknown")));
    EXPECT_EQ(nameAt(160).first, 0);
    EXPECT_EQ(nameAt(-1).first, 0);
}

} // namespace

namespace
{

TEST_F(ProgramFiles, NamesWithThreeFilesInTheFolder)
{
    buildLibrary();
    synth.loadProgramFile(0, path("Lib/B/one.fxp"));
    char name[64];
    struct Case
    {
        int index;
        VstIntPtr answer;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, "one"}, {2, 1, "two"}, {3, 1, "unknown"}, {159, 1, "unknown"}, {160, 0, ""}};
    for (const Case& c : cases)
    {
        // Clearing the buffer keeps a name from the previous case out of the comparison, which
        // matters for index 160, where no name is expected.
        std::memset(name, 0, sizeof(name));
        EXPECT_EQ(synth.dispatcher(effGetProgramNameIndexed, c.index, 0, name, 0.0f), c.answer)
            << c.index;
        EXPECT_STREQ(name, c.name) << c.index;
    }
}

TEST_F(ProgramFiles, StartupProgramLoadsUntilStateIsEstablished)
{
    write("Lib/B/start.fxp", programFile({4, 4}));
    // With nothing stored, the state stays unestablished, so a later call can still pick up a
    // start-up program.
    synth.resume(); // no start-up program stored yet
    EXPECT_FALSE(synth.lifeCycle().stateEstablished);
    EXPECT_TRUE(synth.loaded.empty());

    // The key begins with the product name given to the FileSynth constructor.
    ASSERT_TRUE(writeRegistryString("FileTest_VPP", path("Lib/B/start.fxp").text()));
    char name[64] = {};
    synth.getProgramNameIndexed(0, 0, name); // a host asking for names loads it too
    EXPECT_TRUE(synth.lifeCycle().stateEstablished);
    ASSERT_EQ(synth.loaded.size(), 1u);
    EXPECT_EQ(synth.loaded[0].bytes, (Bytes{4, 4}));
    EXPECT_STREQ(name, "start");
    // Once the state is established, resuming must not load the start-up program again, as that
    // would overwrite the user's sound.
    synth.resume();
    synth.resume();
    EXPECT_EQ(synth.loaded.size(), 1u);
}

TEST_F(ProgramFiles, StartupResumeRetriesAFailedLoad)
{
    ASSERT_TRUE(writeRegistryString("FileTest_VPP", path("Lib/B/later.fxp").text()));
    // The stored path points to a file that does not exist yet. The failure leaves
    // stateEstablished false, and that makes the next resume() try again.
    synth.resume();
    EXPECT_FALSE(synth.lifeCycle().stateEstablished);
    write("Lib/B/later.fxp", programFile({5}));
    synth.resume();
    EXPECT_TRUE(synth.lifeCycle().stateEstablished);
    // Only the second attempt got as far as handing over a chunk.
    EXPECT_EQ(synth.loaded.size(), 1u);
}

// The last constructor argument is false here and true in FileSynth. With it off,
// loadStartupProgram() marks the state as established without needing a file, a host or a prior
// open().
TEST(ProgramFilesStartup, DisabledStartupProgramEstablishesAtOnce)
{
    struct NoStartup : public Synth
    {
        NoStartup()
            : Synth(nullptr, 1, 0, 160, 2559, 1229, 4096, 1, 32, 0, 1, 0, 0, "NoStart", "KVT9",
                    "1.0", true, false)
        {
        }
        void outputsChanged() override {}
    } synth;
    synth.programStore().loadStartupProgram();
    EXPECT_TRUE(synth.lifeCycle().stateEstablished);
}

TEST_F(ProgramFiles, StoredPathsRebaseOntoTheLibrary)
{
    FilePath_c moved("D:\\Old\\Lib\\B\\x.fxp");
    synth.programStore().rebaseOnLibraryFolder(moved); // no library known
    EXPECT_EQ(moved.text(), "D:\\Old\\Lib\\B\\x.fxp");
    // The last two parts of the path, bank folder and file name, are kept and put below the
    // library folder: B\x.fxp under E:\New gives E:\New\B\x.fxp.
    synth.settingsSets().systemSettings()->setString(0, SysGlo_c::kDefaultLibraryPath, "E:\\New");
    synth.programStore().rebaseOnLibraryFolder(moved);
    EXPECT_EQ(moved.text(), "E:\\New\\B\\x.fxp");
}

} // namespace

namespace
{

TEST_F(ProgramFiles, RevertReturnsToTheSnapshotProgram)
{
    buildLibrary();
    synth.loadProgramFile(0, path("Lib/B/two.fxp"));
    // The snapshot is taken while bank B's two.fxp is the part's program.
    synth.programStore().beginSnapshot(0);
    synth.programStore().revertToSnapshot(0); // no program file read since the snapshot began
    EXPECT_EQ(synth.loaded.size(), 1u);

    ASSERT_TRUE(synth.selectBank(0, 2));
    EXPECT_EQ(synth.setting(SynGloIns_c::kBank), 2);
    // The count goes from 2 to 4: reverting first loads two.fxp again, which restores the bank and
    // program settings, then applies the snapshot's bytes, which carry no path.
    synth.programStore().revertToSnapshot(0);
    EXPECT_EQ(synth.setting(SynGloIns_c::kBank), 1);
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 2);
    ASSERT_EQ(synth.loaded.size(), 4u);
    EXPECT_EQ(synth.loaded[2].path, path("Lib/B/two.fxp").text()); // the list is bank B's again
    EXPECT_EQ(synth.loaded[3].path, "");                           // then the snapshot's own bytes

    // Without a snapshot a revert does nothing, so the fifth record is the load of alpha.fxp
    // alone.
    synth.clearSnapshot(0);
    synth.loadProgramFile(0, path("Lib/C/alpha.fxp"));
    synth.programStore().revertToSnapshot(0);
    EXPECT_EQ(synth.loaded.size(), 5u);
}

TEST_F(ProgramFiles, BankLoadLooksProgramsUpBelowTheLibrary)
{
    buildLibrary();
    const FilePath_c stored("D:\\Old\\Library\\B\\two.fxp");
    // Sets only the path text; the file need not exist, and the path is then stored in the bank
    // chunk.
    synth.programStore().setPresetLoadPath(0, stored);
    void* data = nullptr;
    const VstInt32 size = synth.dispatcher(effGetChunk, 0, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    // Copied because the pointer refers to memory held by the plug-in, which may change before the
    // chunk is handed back.
    const Bytes bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    // Set after the chunk was taken, so the old path is matched against the new library while
    // loading: B\two.fxp is found as bank 1, program 2.
    synth.settingsSets().systemSettings()->setString(0, SysGlo_c::kDefaultLibraryPath,
                                                     path("Lib").text());
    synth.dispatcher(effSetChunk, 0, size, const_cast<uint8_t*>(bank.data()), 0.0f);
    EXPECT_EQ(synth.setting(SynGloIns_c::kBank), 1);
    EXPECT_EQ(synth.setting(SynGloIns_c::kProgram), 2);
    EXPECT_EQ(synth.programStore().getPresetLoadPath(0).text(),
              stored.text()); // the setting keeps its text
}

} // namespace

// A module whose parameter 1 holds the program's name.
class NamedModule : public testsupport::FakeModule
{
public:
    NamedModule() : FakeModule(testsupport::typeCode("TNM0")) {}
    // Declares a number at index 0 and a text at index 1. A set that is already declared is left
    // alone, so its values are not reset; a new one gets its rows before finishDeclaration() and
    // its defaults after it.
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, 2);
        if (paraSet_->isDeclared()) return;
        Parameter_c* row = paraSet_->getRow(0);
        row[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
        row[1].defineText("Name", false, false);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
};

class NamedSynth : public FileSynth
{
public:
    using FileSynth::FileSynth;
    void open() override
    {
        if (lifeCycle().isOpen) return;
        // Calls Synth::open() and bypasses FileSynth::open(), so the numeric fake module is not
        // registered and named becomes the first module.
        Synth::open();
        int row = -1;
        moduleTable().registerModuleRow(&row, &named, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    NamedModule named;
};

TEST(ProgramName, TheHostNamesTheProgramThroughTheFirstModulesText)
{
    FakeHost host;
    NamedSynth synth(FakeHost::callback());
    synth.open();
    // An array rather than a literal, because the host interface takes the name as a non-const
    // char pointer.
    char name[] = "Glass Choir";
    synth.setProgramName(name);
    std::string stored;
    synth.named.getString(0, 1, stored);
    EXPECT_EQ(stored, "Glass Choir");

    // A number in that place keeps its value.
    FileSynth plain(FakeHost::callback());
    plain.open();
    // FakeModule has a number at index 1, so setProgramName() must check the parameter's type
    // before it writes.
    const int before = plain.module.getInt(0, 1);
    plain.setProgramName(name);
    EXPECT_EQ(plain.module.getInt(0, 1), before);
}
