// Program memories and the program form of the state chunk: which rows a
// program holds, the round trip through the host's chunk calls with the
// compressor, how each block is matched, skipped or refused, hostile sizes,
// expansion failures and programs too long for the compressor's length.
#include "shell/ChunkPacker.h"
#include "shell/MemC_c.h"
#include "core/ParaSetMCFACT_c.h"
#include "support/ChunkFixture.h"
#include "support/FakeHost.h"
#include "support/ScriptedPresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using testsupport::Bytes;
using testsupport::ChunkSynth;
using testsupport::FakeHost;
using testsupport::FakeModule;
using testsupport::MapSynth;
using testsupport::operator+;
using testsupport::record;
using testsupport::recordsOf;
using testsupport::ScriptedPresenter;
using testsupport::TableModule;
using testsupport::typeCode;

namespace
{

// The synth has one part and four module rows that matter here: the fixture's two and the two
// added in SetUp(). ACT0 counts while it is active, STG3 must never appear in a program.
class ProgramChunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth.open();
        ASSERT_TRUE(synth.lifeCycle().isOpen);
        // Rows after the fixture's: one stored while active, one never stored.
        synth.moduleTable().registerModuleRow(&row, &whileActive, 5, 1, ModuleTable::kSetsPerPart,
                                              ModuleTable::kStoredWhileActive);
        synth.moduleTable().registerModuleRow(&row, &editorState, 6, 1, ModuleTable::kSetsPerPart,
                                              ModuleTable::kNeverInPrograms);
    }

    Bytes hostProgram() { return synth.hostChunk(true); }
    VstIntPtr setHostProgram(Bytes bytes) { return synth.setHostChunk(true, std::move(bytes)); }

    // Loads raw program bytes as the part's program, uncompressed.
    void load(const Bytes& bytes)
    {
        // Goes to the store directly and so skips the expansion of the host's path. Tests can
        // write block bytes by hand and give any size they like.
        synth.programStore().restorePartProgram(0, ProgramStore::kInstrumentProgram, bytes.data(),
                                                static_cast<int>(bytes.size()));
    }

    std::vector<ScriptedPresenter::Shown> boxesShown()
    {
        // Message boxes are only queued during a load. The queue has to be run before the
        // presenter can have seen them.
        synth.commandQueues().flushIdleQueue();
        return presenter.shown;
    }

    FakeHost host;
    ScriptedPresenter presenter;
    ChunkSynth synth{FakeHost::callback()};
    FakeModule whileActive{typeCode("ACT0")};
    FakeModule editorState{typeCode("STG3")};
    int row = -1;
};

std::vector<uint32_t> tagsOf(const MemC_c* memory)
{
    std::vector<uint32_t> tags;
    // A part without a stored program gives an empty list and not a crash, so the comparison fails
    // with a readable message.
    if (!memory) return tags;
    for (const auto& r : recordsOf(memory->getData(), memory->getSize()))
        tags.push_back(r.tag);
    return tags;
}

} // namespace

TEST_F(ProgramChunk, AProgramHoldsTheMemberRowsFromRowTwoInTableOrder)
{
    Part_c noParameters; // a stored row with nothing to store
    synth.moduleTable().registerModuleRow(&row, &noParameters, 7, 1, ModuleTable::kSetsPerPart,
                                          ModuleTable::kStoredInPrograms);
    synth.programStore().storeInstrumentProgram(0);
    const MemC_c* memory =
        synth.programStore().getProgramMemory(0, ProgramStore::kInstrumentProgram);
    // The row without parameters leaves no block, not even an empty one, and STG3 is missing
    // because its row is never stored.
    EXPECT_EQ(tagsOf(memory),
              (std::vector<uint32_t>{typeCode("TST0"), typeCode("TST1"), typeCode("ACT0")}));
    ASSERT_NE(memory, nullptr);
    // A block is a header of 12 bytes and 4 bytes per column. With 24 columns that is 108, and 324
    // for the three blocks.
    EXPECT_EQ(memory->getSize(), 3 * (12 + 4 * FakeModule::kColumns)); // exactly the blocks

    whileActive.setActive(false);
    synth.programStore().storeInstrumentProgram(5); // clamped into the parts
    EXPECT_EQ(tagsOf(synth.programStore().getProgramMemory(0, ProgramStore::kInstrumentProgram)),
              (std::vector<uint32_t>{typeCode("TST0"), typeCode("TST1")}));

    // An effect its slot has left still passes its activation test, but is off.
    whileActive.setActive(true);
    whileActive.stopAndWait();
    synth.programStore().storeInstrumentProgram(0);
    EXPECT_EQ(tagsOf(synth.programStore().getProgramMemory(0, ProgramStore::kInstrumentProgram)),
              (std::vector<uint32_t>{typeCode("TST0"), typeCode("TST1")}));
    // Turns the stopped module on again; its block has to come back without a new registration.
    whileActive.requestReset();
    synth.programStore().storeInstrumentProgram(0);
    EXPECT_EQ(tagsOf(synth.programStore().getProgramMemory(0, ProgramStore::kInstrumentProgram)),
              (std::vector<uint32_t>{typeCode("TST0"), typeCode("TST1"), typeCode("ACT0")}));
}

TEST_F(ProgramChunk, TheHostsProgramRoundTripsCompressedAndRestoresEveryValue)
{
    synth.programStore().setCompressPrograms(true);
    synth.parameterService().undoRecording = true;
    for (int i = 1; i < FakeModule::kColumns; ++i)
    {
        // The two rows get different patterns, 10 to 230 and 999 down to 977, so values restored
        // into the wrong module would be noticed.
        synth.product.storeInt(0, i, 10 * i);
        synth.longText.storeInt(0, i, 1000 - i);
    }
    const Bytes saved = hostProgram();
    ASSERT_GE(saved.size(), 2u);
    // The chunk starts with its expanded length, low byte first: 324 is stored as 0x44, 0x01.
    const int expanded = saved[0] | saved[1] << 8;
    EXPECT_EQ(expanded, 3 * (12 + 4 * FakeModule::kColumns));
    EXPECT_LT(saved.size(), static_cast<size_t>(expanded));

    for (int i = 1; i < FakeModule::kColumns; ++i)
    {
        // Overwrites everything with 7, so that the values found after the load can only come from
        // the chunk.
        synth.product.storeInt(0, i, 7);
        synth.longText.storeInt(0, i, 7);
    }
    synth.openTables().getInstrument(0)->setMidiActive(true);
    // Gives the history something to undo; otherwise its being empty after the load would prove
    // nothing.
    synth.parameterService().getParamHistory().recordValue(MapSynth::kPlain, &synth.product, 5,
                                                           0.5f);
    ASSERT_TRUE(synth.parameterService().getParamHistory().canUndo());
    EXPECT_EQ(setHostProgram(saved), static_cast<VstIntPtr>(saved.size()));
    for (int i = 1; i < FakeModule::kColumns; ++i)
    {
        EXPECT_EQ(synth.product.getInt(0, i), 10 * i) << i;
        EXPECT_EQ(synth.longText.getInt(0, i), 1000 - i) << i;
    }
    // Saving again right after the load must give the same bytes, which also covers the columns
    // not compared one by one.
    EXPECT_EQ(hostProgram(), saved);
    EXPECT_FALSE(synth.parameterService()
                     .getParamHistory()
                     .canUndo()); // a loaded program clears the history
    EXPECT_TRUE(synth.openTables().getInstrument(0)->isMidiActive());
    EXPECT_EQ(synth.initialisedAfterProgram, std::vector<int>{0});
    EXPECT_TRUE(boxesShown().empty());
}

TEST_F(ProgramChunk, BlocksAreMatchedByTagOrUpgradedTagAndOrderAndSkippedBySize)
{
    const uint32_t tst0 = typeCode("TST0"), tst1 = typeCode("TST1");
    struct Case
    {
        const char* what;
        Bytes bytes;
        // The values in a record start at parameter 0, so {100, 11} puts 11 into parameter 1. A
        // module without a block in the data is reset, which is why 0 is expected and not the 999
        // stored before.
        int product;  // parameter 1 of the product after the load
        int longText; // parameter 1 of the second row
        // Blocks handed to the hooks. An obsolete tag arrives there too, but unlike an unknown one
        // it raises no box and the load goes on.
        size_t extras;
        size_t boxes = 0;
    };
    // The complement of order 3, which is -4, marks the block as scrambled; its size field then
    // has to be scrambled too.
    int32_t scrambledOrder = ~int32_t{3};
    const Case cases[] = {
        {"plain blocks", record(tst0, 2, {100, 11}) + record(tst1, 3, {100, 22}), 11, 22, 0},
        {"an old tag loads into its new module", record(typeCode("OLD0"), 2, {100, 12}), 12, 0, 0},
        {"a block the product reads is skipped by its size",
         record(typeCode("XTR0"), 0, {5, 5}) + record(tst1, 3, {100, 23}), 0, 23, 1},
        {"a known tag with another order goes to the hooks and stops the load",
         record(tst0, 9, {100, 13}) + record(tst1, 3, {100, 23}), 0, 0, 1, 1},
        {"a block read short is skipped by its size",
         record(tst0, 2, {100, 14, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  3,
                          3,   3,  3, 3, 3, 3, 3, 3, 3, 3, 3, 77, 77}) +
             record(tst1, 3, {100, 24}),
         14, 24, 0},
        {"a block of size 0 ends the load",
         record(tst0, 2, {100, 15}) + record(tst1, 3, {}, 0) + record(tst1, 3, {100, 25}), 15, 0,
         0},
        {"an obsolete tag is skipped silently",
         record(typeCode("GOI2"), 0, {1, 2, 3}) + record(tst1, 3, {100, 26}), 0, 26, 1},
        {"a scrambled block loads",
         [&]
         {
             Bytes b = record(tst1, scrambledOrder, {100, 27});
             // 20 is the true size, 12 for the header and 4 for each of the two values. The loop
             // writes the scrambled form over bytes 4 to 7, low byte first.
             const uint32_t s = ParaSetMCFACT_c::scrambleSize(20);
             for (int i = 0; i < 4; ++i)
                 b[4 + i] = static_cast<uint8_t>(s >> (8 * i));
             return b;
         }(),
         0, 27, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 999 appears in no case, so a module that the load left untouched is told apart from one
        // that was reset to 0.
        synth.product.storeInt(0, 1, 999);
        synth.longText.storeInt(0, 1, 999);
        synth.extraRecords.clear();
        presenter.shown.clear();
        load(c.bytes);
        EXPECT_EQ(synth.product.getInt(0, 1), c.product);
        EXPECT_EQ(synth.longText.getInt(0, 1), c.longText);
        EXPECT_EQ(synth.extraRecords.size(), c.extras);
        EXPECT_EQ(boxesShown().size(), c.boxes);
    }
}

TEST_F(ProgramChunk, AHookMayReadMoreThanTheBlocksSize)
{
    // The extra block is a bare header of 12 bytes and the TST0 block after it has 12 + 2 * 4 =
    // 20. The load goes on where the hook stopped reading, at TST1, so the product keeps its
    // default.
    synth.extraConsumes = 12 + 20; // the extra block and the one after it
    load(record(typeCode("XTR0"), 0, {}) + record(typeCode("TST0"), 2, {100, 31}) +
         record(typeCode("TST1"), 3, {100, 32}));
    EXPECT_EQ(synth.product.getInt(0, 1), 0);
    EXPECT_EQ(synth.longText.getInt(0, 1), 32);
}

TEST_F(ProgramChunk, AnUnknownBlockAfterThreeGoodOnesKeepsThemAndPostsTheBoxOnce)
{
    // The load stops at ZZZ9. ZZZ8 therefore raises no second box, and the last TST1 block with 44
    // is not read, so 42 stays.
    load(record(typeCode("TST0"), 2, {100, 41}) + record(typeCode("TST1"), 3, {100, 42}) +
         record(typeCode("ACT0"), 5, {100, 43}) + record(typeCode("ZZZ9"), 7, {1}) +
         record(typeCode("ZZZ8"), 1, {}) + record(typeCode("TST1"), 3, {100, 44}));
    EXPECT_EQ(synth.product.getInt(0, 1), 41);
    EXPECT_EQ(synth.longText.getInt(0, 1), 42);
    EXPECT_EQ(whileActive.getInt(0, 1), 43);
    EXPECT_TRUE(presenter.shown.empty()); // shown later on the user-interface side
    const auto shown = boxesShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Korbeth Load Error");
    EXPECT_EQ(shown[0].text, "format mismatch ZZZ9 (ZZZ9) Order 7");
}

TEST_F(ProgramChunk, HostileSizesEndTheLoadWithoutABox)
{
    const Bytes good = record(typeCode("TST0"), 2, {100, 51});
    // 1, 2, 3 and 11 are smaller than the header of 12 bytes, 4096 reaches past the end of the
    // data, and -12 would lead backwards.
    for (int64_t size : {1, 2, 3, 11, 4096, -12})
    {
        SCOPED_TRACE(size);
        // Set anew for each size: the expected 0 then shows that the module was reset although its
        // block was refused. The good block before it is still loaded.
        synth.longText.storeInt(0, 1, 999);
        load(good + record(typeCode("TST1"), 3, {100, 52}, size));
        EXPECT_EQ(synth.product.getInt(0, 1), 51);
        EXPECT_EQ(synth.longText.getInt(0, 1), 0); // reset, not read
    }
    EXPECT_TRUE(boxesShown().empty());
}

TEST_F(ProgramChunk, AChunkThatDoesNotExpandChangesNothingAndThreeZeroBytesResetTheDefaults)
{
    synth.programStore().setCompressPrograms(true);
    synth.product.storeInt(0, 1, 61);
    // The first two bytes announce 5 expanded bytes, but the data ends inside the first token. The
    // expansion fails before any module is reset, so 61 survives.
    const Bytes broken = {0x05, 0x00, 0xFF}; // a pattern token without its operands
    EXPECT_EQ(setHostProgram(broken), 0);
    EXPECT_EQ(synth.product.getInt(0, 1), 61);
    EXPECT_TRUE(synth.openTables().getInstrument(0)->isMidiActive());

    ChunkPacker packer;
    const uint8_t zeros[3] = {};
    const uint8_t* packed = zeros;
    int32_t length = 3;
    // Replaces both arguments: packed then points to the compressed bytes and length is their
    // number, which is also what the host call must return.
    packer.compress(packed, length);
    EXPECT_EQ(setHostProgram(Bytes(packed, packed + length)), length);
    // Three bytes are too short for a block header, so no module finds its data and all go back to
    // their defaults: 0 here, 100 for parameter 0.
    EXPECT_EQ(synth.product.getInt(0, 1), 0);
    EXPECT_EQ(synth.product.getInt(0, 0), 100); // every member set at its defaults

    // Missing data and a length of 0 give -1, and a part that does not exist gives 0. When
    // reading, the missing part gives -1 and a missing result pointer -2.
    EXPECT_EQ(synth.setInstrumentProgramChunk(0, nullptr, 4, nullptr), -1);
    EXPECT_EQ(synth.setInstrumentProgramChunk(0, zeros, 0, nullptr), -1);
    EXPECT_EQ(synth.setInstrumentProgramChunk(1, zeros, 3, nullptr), 0);
    const uint8_t* data = nullptr;
    EXPECT_EQ(synth.programStore().getInstrumentProgramChunk(1, &data), -1);
    EXPECT_EQ(synth.programStore().getInstrumentProgramChunk(0, nullptr), -2);
}

TEST_F(ProgramChunk, ProgramsBeyondTheCompressorsLengthRoundTripToo)
{
    synth.programStore().setCompressPrograms(true);
    whileActive.setActive(false);
    // Blocks of 12 + 4 + 4n bytes next to the fixture's two rows of 108:
    // compressible, in the range a compressed program could have, and beyond.
    for (int elements : {16000, 16440, 17000})
    {
        SCOPED_TRACE(elements);
        ChunkSynth big{FakeHost::callback()};
        big.open();
        big.programStore().setCompressPrograms(true);
        TableModule table(elements);
        int r = -1;
        ASSERT_TRUE(
            big.moduleTable().registerModuleRow(&r, &table, 9, 1, ModuleTable::kSetsPerPart, 0));
        // Every 97th element is set and the rest stay at their default, so the table is mostly
        // uniform. Element 291 is checked after the load.
        for (int i = 0; i < elements; i += 97)
            table.getParam(0, 0)->setArrayValue(i, static_cast<float>(i));
        big.product.storeInt(0, 1, 71);

        const uint8_t* data = nullptr;
        const int size = big.programStore().getInstrumentProgramChunk(0, &data);
        ASSERT_GT(size, 0);
        // Copied at once, because data points to memory the test does not own and the calls below
        // work on the same store.
        const Bytes saved(data, data + size);
        table.getParaSet()->resetAll();
        big.product.storeInt(0, 1, 0);
        EXPECT_EQ(big.setInstrumentProgramChunk(0, saved.data(), size, nullptr), size);
        EXPECT_EQ(big.product.getInt(0, 1), 71);
        EXPECT_EQ(table.getParam(0, 0)->getArrayData()[97 * 3], 97.0f * 3);
        data = nullptr;
        ASSERT_EQ(big.programStore().getInstrumentProgramChunk(0, &data), size);
        EXPECT_EQ(Bytes(data, data + size), saved);
        big.commandQueues().flushIdleQueue();
    }
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(ProgramChunk, TheSnapshotRestoresTheProgramItTook)
{
    synth.programStore().setCompressPrograms(true);
    // The snapshot notes where the program came from: parameter 18 of the part settings is the
    // bank, parameter 1 the program number.
    synth.partSettings.storeInt(0, 18, 3);
    synth.partSettings.storeInt(0, 1, 5);
    synth.product.storeInt(0, 2, 81);
    synth.programStore().beginSnapshot(0);
    EXPECT_TRUE(synth.programStore().isSnapshotTaken());
    EXPECT_EQ(synth.programStore().getSnapshotBank(), 3);
    EXPECT_EQ(synth.programStore().getSnapshotProgram(), 5);
    synth.product.storeInt(0, 2, 82);
    synth.programStore().restoreSnapshot();
    EXPECT_EQ(synth.product.getInt(0, 2), 81);
    synth.clearSnapshot(0);
    // After clearing, the program number is -1 and no longer the 5 that was noted.
    EXPECT_FALSE(synth.programStore().isSnapshotTaken());
    EXPECT_EQ(synth.programStore().getSnapshotProgram(), -1);
}

TEST_F(ProgramChunk, SettingTheHostsProgramClearsNotesOnOfTheCurrentPart)
{
    // Set before the chunk is taken, so the 0 at the end comes from the act of loading and not
    // from a 0 saved in the data.
    synth.partSettings.storeInt(0, 6, 1);
    const Bytes saved = hostProgram();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(setHostProgram(saved), static_cast<VstIntPtr>(saved.size()));
    EXPECT_EQ(synth.partSettings.getInt(0, 6), 0);
}
