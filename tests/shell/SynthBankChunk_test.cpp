// The bank form of the state chunk: its records and their order, the round
// trip of settings, tuning and programs, the part re-selection after a load,
// and how malformed or hostile records stop the reading.
#include "core/NoteFreqTable_c.h"
#include "core/ParaSet_c.h"
#include "support/ChunkFixture.h"
#include "support/FakeHost.h"
#include "support/ScriptedPresenter.h"

#include <gtest/gtest.h>

#include <utility>

using testsupport::Bytes;
using testsupport::ChunkSynth;
using testsupport::FakeHost;
using testsupport::FakeModule;
using testsupport::operator+;
using testsupport::record;
using testsupport::recordsOf;
using testsupport::ScriptedPresenter;
using testsupport::TableModule;
using testsupport::typeCode;

namespace
{

// Opens a synth with three parts and moves its whole state through the host's chunk calls, where
// false selects the bank form. The host and the presenter are declared before the synth, so they
// are built first and destroyed after it.
class BankChunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth.open();
        ASSERT_TRUE(synth.lifeCycle().isOpen);
        synth.programStore().setCompressPrograms(true);
    }

    Bytes hostBank() { return synth.hostChunk(false); }
    VstIntPtr setHostBank(Bytes bytes) { return synth.setHostChunk(false, std::move(bytes)); }

    // Reads go through the frequency table while writes go through the parameter set, so a round
    // trip also shows that the table follows the loaded parameters.
    float tuningEntry(int n) { return synth.settingsSets().tuningTable()->entry(n); }
    void setTuningEntry(int n, float hz)
    {
        ParaSet_c* tuning = synth.settingsSets().tuningSet();
        tuning->getParam(0, NoteFreqTable_c::kFrequencies)->setArrayValue(n, hz);
    }

    FakeHost host;
    ScriptedPresenter presenter;
    ChunkSynth synth{FakeHost::callback(), 3};
};

struct Expected
{
    uint32_t tag;
    int32_t order;
};

} // namespace

TEST_F(BankChunk, RecordsComeInOrderAndTheBankRoundTripsByteForByte)
{
    // Every part gets its own values, so a record loaded into the wrong part changes a result.
    synth.settings.storeInt(0, 16, 42);
    for (int part = 0; part < 3; ++part)
    {
        synth.partSettings.storeInt(part, 4, part);
        synth.product.storeInt(part, 3, 30 + part);
    }
    setTuningEntry(69, 445.0f);
    const Bytes saved = hostBank();
    ASSERT_FALSE(saved.empty());
    std::vector<std::pair<uint32_t, int32_t>> headers;
    // Sum of the record sizes, compared below with the length of the chunk to show that there are
    // no gaps or trailing bytes.
    int64_t covered = 0;
    for (const auto& r : recordsOf(saved.data(), static_cast<int64_t>(saved.size())))
    {
        headers.push_back({r.tag, r.order});
        covered += r.size;
    }
    const uint32_t syg1 = typeCode("SYG1"), prog = typeCode("PROG");
    // The order is the global settings, one settings record per part, the tuning, then one program
    // per part. The second number restarts at 0 for each tag and is the part for the records that
    // exist per part.
    EXPECT_EQ(headers, (std::vector<std::pair<uint32_t, int32_t>>{{typeCode("SYG0"), 0},
                                                                  {syg1, 0},
                                                                  {syg1, 1},
                                                                  {syg1, 2},
                                                                  {typeCode("TUN0"), 0},
                                                                  {prog, 0},
                                                                  {prog, 1},
                                                                  {prog, 2}}));
    EXPECT_EQ(covered, static_cast<int64_t>(saved.size())); // records follow each other directly

    // Everything saved is overwritten with other values first; otherwise the checks after the load
    // would pass even if nothing had been read.
    synth.settings.storeInt(0, 16, 1);
    for (int part = 0; part < 3; ++part)
    {
        synth.partSettings.storeInt(part, 4, 9);
        synth.product.storeInt(part, 3, 9);
    }
    setTuningEntry(69, 430.0f);
    // A load that is accepted returns the number of bytes it was given.
    EXPECT_EQ(setHostBank(saved), static_cast<VstIntPtr>(saved.size()));
    EXPECT_EQ(synth.settings.getInt(0, 16), 42);
    for (int part = 0; part < 3; ++part)
    {
        EXPECT_EQ(synth.partSettings.getInt(part, 4), part);
        EXPECT_EQ(synth.product.getInt(part, 3), 30 + part);
    }
    EXPECT_EQ(tuningEntry(69), 445.0f);
    EXPECT_TRUE(synth.lifeCycle().stateEstablished);
    EXPECT_FALSE(synth.renderDriver().outputsAreConfigured());
    // Saving again must give identical bytes, which also covers the fields that are not checked
    // one by one above.
    EXPECT_EQ(hostBank(), saved);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(BankChunk, TheStoredEditInsSelectsItsPartClampedToThePartsThatExist)
{
    // The programs are 10, 11 and 12, so the program number alone tells which part was selected.
    for (int part = 0; part < 3; ++part)
        synth.partSettings.storeInt(part, 1, 10 + part); // "Program"
    for (int stored : {1, 7})
    {
        SCOPED_TRACE(stored);
        synth.setCurrentPart(0);
        synth.settings.storeInt(0, 1, stored);
        const Bytes saved = hostBank();
        // Goes back to part 0 so that the selection seen afterwards must come from the load.
        synth.setCurrentPart(0);
        setHostBank(saved);
        // With parts 0 to 2, a stored 1 stays 1, while a stored 7 becomes 2 and gives program 12.
        const int expected = std::min(stored, 2);
        EXPECT_EQ(synth.getCurrentPart(), expected);
        EXPECT_EQ(synth.getProgram(), 10 + expected);
    }
}

// Runs damaged banks through one synth and checks how far each was read. Three outcomes are told
// apart: a refused bank changes nothing, a bank that stops early keeps what was read before the
// stop, and an unknown record also shows a box and suppresses the part re-selection.
TEST_F(BankChunk, MalformedBanksStopWhereTheyStandAndCutOnesAreRefused)
{
    const uint32_t syg1 = typeCode("SYG1");
    // Sets element 5 of part 1 to 55; the next record does the same for part 2 with 66. Finding or
    // missing these two values shows which records were read.
    const Bytes first = record(syg1, 1, {100, 0, 0, 0, 0, 55});
    const Bytes later = record(syg1, 2, {100, 0, 0, 0, 0, 66});
    struct Case
    {
        const char* what;
        Bytes bytes;
        // Whether the record for part 2 was reached; the one for part 1 is read in every bank that
        // is not refused.
        bool laterRead;
        // Whether the load went on to select the part stored in "Edit Ins".
        bool reselected;
        const char* box;      // null: none
        bool refused = false; // nothing read, nothing reset
    };
    // Every bank is read over defaults; these carry "Edit Ins" = part 1 first.
    const Bytes editIns = record(typeCode("SYG0"), 0, {100, 1});
    // The sizes in the box texts include a 12-byte record header, so a record without elements has
    // size 12 and one with a single element has 16. Where record gets a last argument, it replaces
    // the size written in the header: 0 and 2 are too small to hold even the header and end the
    // reading quietly, while 4096 points past the end of the bank and has the whole bank refused.
    const Case cases[] = {
        {"learn and MIDI maps are skipped",
         editIns + record(typeCode("ECS1"), 0, {1, 2}) + first + record(typeCode("MID1"), 0, {}) +
             later,
         true, true, nullptr},
        {"an unknown record shows the box and ends the load",
         editIns + first + record(typeCode("ZZZ9"), 0, {}) + later, false, false,
         "format mismatch ZZZ9 Order 0 Size 12"},
        {"an unknown last record still skips the re-selection",
         editIns + first + later + record(typeCode("ZZZ8"), 4, {1}), true, false,
         "format mismatch ZZZ8 Order 4 Size 16"},
        {"three bytes are no bank", Bytes{1, 2, 3}, false, false, nullptr, true},
        {"size 0", editIns + first + record(syg1, 2, {100, 0, 0, 0, 0, 66}, 0), false, true,
         nullptr},
        {"size 2", editIns + first + record(syg1, 2, {100, 0, 0, 0, 0, 66}, 2), false, true,
         nullptr},
        {"a bank cut inside its last record",
         editIns + first + record(syg1, 2, {100, 0, 0, 0, 0, 66}, 4096), false, false, nullptr,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        presenter.shown.clear();
        // The synth is shared by all cases, so the part and both marker values are put back before
        // each load.
        synth.setCurrentPart(0);
        synth.partSettings.storeInt(1, 5, 0);
        synth.partSettings.storeInt(2, 5, 0);
        synth.partSettings.storeInt(1, 6, 7); // reset by any load
        // The full size is returned even when the reading stopped early; 0 is left for refused
        // banks.
        EXPECT_EQ(setHostBank(c.bytes), c.refused ? 0 : static_cast<VstIntPtr>(c.bytes.size()));
        EXPECT_EQ(synth.partSettings.getInt(1, 6), c.refused ? 7 : 0);
        const bool firstRead = !c.refused;
        EXPECT_EQ(synth.partSettings.getInt(1, 5), firstRead ? 55 : 0);
        EXPECT_EQ(synth.partSettings.getInt(2, 5), c.laterRead ? 66 : 0);
        // Part 1 comes from the "Edit Ins" record; 0 is the part set before the load.
        EXPECT_EQ(synth.getCurrentPart(), c.reselected ? 1 : 0);
        if (c.box)
        {
            ASSERT_EQ(presenter.shown.size(), 1u);
            EXPECT_EQ(presenter.shown[0].caption, "Bank Load Error");
            EXPECT_EQ(presenter.shown[0].text, c.box);
        }
        else
        {
            EXPECT_TRUE(presenter.shown.empty());
        }
    }
}

TEST_F(BankChunk, ProgramsOfEveryLengthTravelInTheBankAndComeBack)
{
    // 16440 elements: a program too long to compress but short enough to be
    // taken for compressed bytes; 17000: longer than any compressed program.
    for (int elements : {16440, 17000})
    {
        SCOPED_TRACE(elements);
        // A separate synth with two parts, because the extra table row would make the fixture's
        // programs longer as well.
        ChunkSynth big{FakeHost::callback(), 2};
        big.open();
        big.programStore().setCompressPrograms(true);
        TableModule table(elements);
        int r = -1;
        ASSERT_TRUE(
            big.moduleTable().registerModuleRow(&r, &table, 9, 1, ModuleTable::kSetsPerPart, 0));
        // Part 0 stores 5 at place 100 and part 1 stores 6 at place 101, so mixing up the parts or
        // shifting the array is noticed.
        for (int part = 0; part < 2; ++part)
            table.getParam(part, 0)->setArrayValue(100 + part, 5.0f + part);
        const Bytes saved = big.hostChunk(false);
        ASSERT_FALSE(saved.empty());
        for (int part = 0; part < 2; ++part)
            table.getParam(part, 0)->setArrayValue(100 + part, 0.0f);
        EXPECT_EQ(big.setHostChunk(false, saved), static_cast<VstIntPtr>(saved.size()));
        for (int part = 0; part < 2; ++part)
            EXPECT_EQ(table.getParam(part, 0)->getArrayData()[100 + part], 5.0f + part);
        // The reloaded state has to produce the same bytes, whichever way each program was stored.
        EXPECT_EQ(big.hostChunk(false), saved);
    }
    EXPECT_TRUE(presenter.shown.empty());
}

// A module row with a single set is not tied to a part, so its record carries the row's own number
// 8 as its order instead of a part.
TEST_F(BankChunk, ARowOfKindSingleTravelsAsAGlobalRecord)
{
    FakeModule global(typeCode("GLB0"));
    int row = -1;
    synth.moduleTable().registerModuleRow(&row, &global, 8, 1, ModuleTable::kSingleSet,
                                          ModuleTable::kStoredInPrograms);
    global.storeInt(0, 2, 77);
    const Bytes saved = hostBank();
    bool listed = false;
    for (const auto& r : recordsOf(saved.data(), static_cast<int64_t>(saved.size())))
        listed = listed || (r.tag == typeCode("GLB0") && r.order == 8);
    EXPECT_TRUE(listed);
    // Cleared before loading, so that 77 can come back from the record alone.
    global.storeInt(0, 2, 0);
    setHostBank(saved);
    EXPECT_EQ(global.getInt(0, 2), 77);
}

namespace
{

// Enough of the longest float arrays to reach the bank buffer's size.
class HugeModule : public Part_c
{
public:
    static constexpr int kElements = 32767;
    // One array takes 4 * 32767 = 131068 bytes. The division rounds down and the added 1 lifts the
    // total above the buffer size, whatever that size is.
    static constexpr int kArrays = ProgramStore::kBankBufferBytes / (4 * kElements) + 1;
    uint32_t getTypeId() const override { return makeTypeCode("HUG0"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, kArrays);
        // The declaration is filled in once; a set that is already declared is left as it is.
        if (paraSet_->isDeclared()) return;
        for (int i = 0; i < kArrays; ++i)
            paraSet_->getRow(0)[i].defineFloatArray("Table", kElements);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
};

} // namespace

TEST(BankChunkLimit, ABankThatWouldNotFitItsBufferIsNotWritten)
{
    FakeHost host;
    ChunkSynth synth{FakeHost::callback()};
    synth.open();
    HugeModule huge;
    int row = -1;
    ASSERT_TRUE(
        synth.moduleTable().registerModuleRow(&row, &huge, 9, 1, ModuleTable::kSetsPerPart, 0));
    void* data = nullptr;
    // The refusal reaches the host as a chunk size of 0, not as a shortened bank.
    EXPECT_EQ(synth.dispatcher(effGetChunk, 0, 0, &data, 0.0f), 0);
}
