// The module table of the plug-in object: registration and the moment a row
// is initialised, lookups, the row limit, resets of a part's modules and the
// bus buffer list, the patch routes and the settings rows; and the row index
// table of a registering product.
#include "core/Note_c.h"
#include "core/ParaSet_c.h"
#include "shell/RowIndexTable.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <array>

using testsupport::FakeHost;
using testsupport::FakeModule;
using testsupport::MapSynth;
using testsupport::typeCode;

namespace
{

class SynthModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth.open();
        ASSERT_TRUE(synth.lifeCycle().isOpen);
    }

    // Gives the address of one char as a stand-alone buffer identity. The tests just compare these
    // pointers, so no real buffer is needed, but one must not be read through.
    InBuffer2_c* buffer(int i) { return reinterpret_cast<InBuffer2_c*>(&bufferTokens[i]); }

    FakeHost host;
    MapSynth synth{FakeHost::callback(), 2};
    ModuleTable& table = synth.moduleTable();
    std::array<char, 130> bufferTokens{};
};

} // namespace

TEST_F(SynthModules, RowIsInitialisedWhenItsLastColumnIsFilled)
{
    FakeModule a(typeCode("MEA0")), b, c;
    int row = -1;
    // Registers a row of three columns with order 7 and the first object in column 0. The table
    // already has rows 0 to 4 from opening, so the new one is 5, and nothing is declared until the
    // row is complete.
    ASSERT_TRUE(table.registerModuleRow(&row, &a, 7, 3, ModuleTable::kSetsPerPart, 0));
    EXPECT_EQ(row, 5);
    EXPECT_EQ(table.getModuleRow(row)->tag, typeCode("MEA0"));
    EXPECT_EQ(a.declareCalls, 0);

    EXPECT_TRUE(table.setModuleRowObject(row, 1, &b));
    EXPECT_EQ(a.declareCalls + b.declareCalls, 0);
    // Refused one after the other: a column past the last, 2, a negative column, a null object and
    // a row that does not exist. None of them may count towards completing the row.
    EXPECT_FALSE(table.setModuleRowObject(row, 3, &c));
    EXPECT_FALSE(table.setModuleRowObject(row, -1, &c));
    EXPECT_FALSE(table.setModuleRowObject(row, 2, nullptr));
    EXPECT_FALSE(table.setModuleRowObject(99, 2, &c));

    EXPECT_TRUE(table.setModuleRowObject(row, 2, &c));
    for (FakeModule* m : {&a, &b, &c})
    {
        EXPECT_EQ(m->declareCalls, 1);
        EXPECT_EQ(m->attachCalls, 1);
        EXPECT_EQ(m->synth, &synth);
        EXPECT_EQ(m->declaredSets, 2);              // one per instrument part with program memory
        EXPECT_EQ(m->getParaSet(), a.getParaSet()); // the first object's set is shared
        EXPECT_EQ(m->rate, -1.0f);                  // no usable rate yet
    }
    // The row keeps the set of its first object, and the order given at registration is passed on
    // to that set.
    ASSERT_EQ(table.getModuleRow(row)->sharedSet, a.getParaSet());
    EXPECT_EQ(a.getParaSet()->getOrder(), 7);
}

TEST_F(SynthModules, SetCountsFollowTheKindAndAUsableRateIsHandedOver)
{
    synth.setSampleRate(8000.0f); // not usable
    FakeModule low;
    int row = -1;
    // A row of one column is complete as soon as it is registered, so its module is initialised
    // inside this call.
    table.registerModuleRow(&row, &low, 0, 1, ModuleTable::kSingleSet, 0);
    EXPECT_EQ(low.declaredSets, 1);
    EXPECT_EQ(low.rate, -1.0f); // initialisation hands over only a usable rate

    synth.setSampleRate(48000.0f);
    EXPECT_EQ(low.rate, 48000.0f); // every row object hears of a new rate
    FakeModule effect, single;
    table.registerModuleRow(&row, &effect, 0, 1, ModuleTable::kSetsPerEffectSlot, 2);
    table.registerModuleRow(&row, &single, 0, 1, ModuleTable::kSingleSet, 1);
    EXPECT_EQ(effect.declaredSets, 1); // one effect program slot
    EXPECT_EQ(single.declaredSets, 1);
    EXPECT_EQ(effect.rate, 48000.0f);
    EXPECT_EQ(table.getModuleKindOfParaSet(effect.getParaSet()), ModuleTable::kSetsPerEffectSlot);
    EXPECT_EQ(table.getModuleKindOfParaSet(single.getParaSet()), ModuleTable::kSingleSet);
    int unrelated = 0;
    // The pointer leads to an int, so the lookup may compare addresses but must not read through
    // it. An unknown set answers 0.
    EXPECT_EQ(table.getModuleKindOfParaSet(reinterpret_cast<ParaSet_c*>(&unrelated)), 0);
}

TEST_F(SynthModules, StridedAndColumnWiseRegistrationFillTheRow)
{
    std::array<FakeModule, 3> voices;
    int row = -1;
    // The objects are found by stepping sizeof(FakeModule) bytes from the first one, so they must
    // lie next to each other, as array elements do. All columns are filled in one call and the row
    // is initialised at once.
    ASSERT_TRUE(table.registerModuleRowStrided(&row, &voices[0], sizeof(FakeModule), 3, 3,
                                               ModuleTable::kSetsPerPart));
    for (const FakeModule& m : voices)
        EXPECT_EQ(m.declareCalls, 1);
    EXPECT_EQ(table.findRowOfObject(&voices[2]), row);

    FakeModule first, second;
    int other = -1;
    // Column 0 registers a new row and writes its number to other; the call for column 1 then uses
    // that number to fill the row, which completes it.
    ASSERT_TRUE(table.registerOrSetModuleRow(&other, 0, &first, 4, 2, ModuleTable::kSetsPerPart));
    EXPECT_EQ(first.declareCalls, 0);
    ASSERT_TRUE(table.registerOrSetModuleRow(&other, 1, &second, 4, 2, ModuleTable::kSetsPerPart));
    EXPECT_EQ(first.declareCalls, 1);
    EXPECT_EQ(table.getModuleRowCount(), 7);
}

TEST_F(SynthModules, LookupPrefersColumnZeroOfAnyRow)
{
    FakeModule a, shared, c;
    int early = -1, late = -1;
    table.registerModuleRow(&early, &a, 0, 2, ModuleTable::kSetsPerPart, 0);
    table.setModuleRowObject(early, 1, &shared);
    table.registerModuleRow(&late, &shared, 0, 2, ModuleTable::kSetsPerPart, 0);
    table.setModuleRowObject(late, 1, &c);
    // The object sits in column 1 of the early row and column 0 of the late one. Column 0 wins
    // although the other row comes first; c, found in no column 0, is still located through column
    // 1.
    EXPECT_EQ(table.findRowOfObject(&shared), late);
    EXPECT_EQ(table.findRowOfObject(&c), late);
    EXPECT_EQ(table.findRowOfObject(&a), early);
    FakeModule stranger;
    EXPECT_EQ(table.findRowOfObject(&stranger), -1);
    EXPECT_EQ(table.findRowOfObject(nullptr), -1);
}

TEST_F(SynthModules, RowsBeyondTheLimitAreRefusedAndLeaveTheRowNumber)
{
    Part_c m; // declares no set, so one object may fill every row
    int row = -1;
    while (table.getModuleRowCount() < ModuleTable::kMaxModuleRows)
        ASSERT_TRUE(table.registerModuleRow(&row, &m, 0, 1, ModuleTable::kSingleSet, 0));
    EXPECT_EQ(row, ModuleTable::kMaxModuleRows - 1);
    // A marker value, to show that a refused registration leaves the caller's variable untouched.
    row = 777;
    EXPECT_FALSE(table.registerModuleRow(&row, &m, 0, 1, ModuleTable::kSingleSet, 0));
    EXPECT_EQ(row, 777);
    EXPECT_EQ(table.getModuleRowCount(), ModuleTable::kMaxModuleRows);
    EXPECT_FALSE(table.registerModuleRow(&row, nullptr, 0, 1, 0, 0));
    EXPECT_FALSE(table.registerModuleRow(&row, &m, 0, 0, 0, 0));

    synth.close();
    EXPECT_EQ(table.getModuleRowCount(), 0);
    EXPECT_EQ(table.getModuleRow(0), nullptr);
}

TEST_F(SynthModules, ObjectsOfAPartAreVisitedInColumnOrder)
{
    FakeModule a(typeCode("ENV0"), 0), b(typeCode("ENV0"), 1), c(typeCode("ENV0"), 0);
    int row = -1;
    table.registerModuleRow(&row, &a, 0, 3, ModuleTable::kSetsPerPart, 0);
    table.setModuleRowObject(row, 1, &b);
    table.setModuleRowObject(row, 2, &c);
    std::vector<Part_c*> found;
    // The walk keeps its place in position, which has to start at 0. It returns the objects
    // serving part 0 and passes over b, which serves part 1.
    int position = 0;
    Part_c* object = nullptr;
    while (table.nextRowObjectOfPart(0, &object, row, &position))
        found.push_back(object);
    EXPECT_EQ(found, (std::vector<Part_c*>{&a, &c}));

    a.notifications.clear();
    // The row is named through a, but set 1 selects the object that serves part 1, so b is told
    // and a is not. With two parts the sets are 0 and 1, which is why set 2 below reaches nobody.
    table.notifyObjectsOfSet(ModuleHost::kNotifyChange, 1, &a, 9);
    EXPECT_TRUE(a.notifications.empty());
    ASSERT_EQ(b.notifications.size(), 1u);
    EXPECT_EQ(b.notifications[0].kind, ModuleHost::kNotifyChange);
    EXPECT_EQ(b.notifications[0].parameter, 9);
    table.notifyObjectsOfSet(ModuleHost::kNotifyChange, 2, &a, 9); // no such part
    EXPECT_EQ(b.notifications.size(), 1u);
}

TEST_F(SynthModules, ResettingAPartResetsOnlyItsKindAndNotifiesActiveObjects)
{
    table.resetPartModules(1, ModuleTable::kSetsPerPart);
    EXPECT_TRUE(synth.drainPosted().empty()); // no echo before the first block

    synth.renderOneBlock();
    synth.product.setActive(false);
    // voiceA serves part 1 and voiceB part 0. The row is registered after the first reset, so
    // voiceA ends with one reset where the older modules have two.
    FakeModule voiceA(typeCode("ENV0"), 1), voiceB(typeCode("ENV0"), 0);
    int row = -1;
    table.registerModuleRow(&row, &voiceA, 0, 2, ModuleTable::kSetsPerPart, 0);
    table.setModuleRowObject(row, 1, &voiceB);
    // Both modules are moved to the part being reset, so the product is left out of the
    // notification for being inactive and not for serving another part.
    synth.partSettings.part = 1;
    synth.product.part = 1;
    table.resetPartModules(1, ModuleTable::kSetsPerPart);

    ASSERT_EQ(synth.drainPosted().size(), 1u);
    EXPECT_EQ(synth.posted[0].type, 'Y');
    EXPECT_EQ(synth.posted[0].first, -1);
    EXPECT_EQ(synth.posted[0].second, -1);
    for (FakeModule* m : {&synth.settings, &synth.partSettings, &synth.product, &voiceA})
    {
        EXPECT_EQ(m->resets, m == &voiceA ? 1 : 2) << m->tag;
        ASSERT_FALSE(m->changes.empty());
        EXPECT_EQ(m->changes.back().set, 1);
        EXPECT_EQ(m->changes.back().parameter, -1);
    }
    EXPECT_EQ(voiceB.resets, 0); // only a row's first object resets
    EXPECT_EQ(synth.effect.resets, 0);

    auto blockReplaced = [](const FakeModule& m)
    {
        int n = 0;
        for (const auto& e : m.notifications)
            n += e.kind == ModuleHost::kNotifyBlockReplaced && e.set == 1 && e.parameter == -1;
        return n;
    };
    EXPECT_EQ(blockReplaced(synth.partSettings), 1);
    EXPECT_EQ(blockReplaced(voiceA), 1);
    EXPECT_EQ(blockReplaced(voiceB), 0);        // serves part 0
    EXPECT_EQ(blockReplaced(synth.product), 0); // inactive
    EXPECT_EQ(blockReplaced(synth.settings), 0);
}

TEST_F(SynthModules, BusBuffersAreListedOnceAndHandedToTheRowsObjects)
{
    FakeModule a, b, c;
    int first = -1, second = -1;
    table.registerModuleRow(&first, &a, 0, 2, ModuleTable::kSetsPerPart, 0);
    table.setModuleRowObject(first, 1, &b);
    table.registerModuleRow(&second, &c, 0, 1, ModuleTable::kSetsPerPart, 0);

    // The flag picks the output, true, or the input, false, and the last argument is a column,
    // with -1 for the whole row. Buffer 0 is used again in the next call but is listed once.
    table.connectBufferToRow(first, buffer(0), true, -1);
    table.connectBufferToRow(second, buffer(0), false, 0);
    EXPECT_EQ(table.getBusBufferCount(), 1);
    EXPECT_EQ(a.output, buffer(0));
    EXPECT_EQ(b.output, buffer(0));
    EXPECT_EQ(c.input, buffer(0));

    table.connectBufferToRow(first, buffer(1), false, 1);
    EXPECT_EQ(a.input, nullptr);
    EXPECT_EQ(b.input, buffer(1));
    table.connectBufferToRow(-2, buffer(2), false, -1);
    table.connectBufferToRow(first, nullptr, false, -1);
    EXPECT_EQ(table.getBusBufferCount(), 2);

    // Row -1 lists a buffer without handing it to an object, whereas -2 above was refused. Buffers
    // 0 and 1 are listed already, so counting from 2 fills the list exactly.
    for (int i = 2; i < ModuleTable::kMaxBusBuffers; ++i)
        table.connectBufferToRow(-1, buffer(i), false, -1);
    EXPECT_EQ(table.getBusBufferCount(), ModuleTable::kMaxBusBuffers);
    // With the list full, a new buffer is neither listed nor handed over; one that is already
    // listed can still be connected.
    table.connectBufferToRow(second, buffer(129), true, -1);
    EXPECT_EQ(table.getBusBufferCount(), ModuleTable::kMaxBusBuffers);
    EXPECT_EQ(c.output, nullptr);
    table.connectBufferToRow(second, buffer(5), true, -1); // already listed
    EXPECT_EQ(c.output, buffer(5));
    EXPECT_EQ(table.getBusBuffer(5), buffer(5));
    EXPECT_EQ(table.getBusBuffer(ModuleTable::kMaxBusBuffers), nullptr);
}

TEST_F(SynthModules, PatchRoutesReachTheirRowAtOnceOrWhenTheirConditionHolds)
{
    FakeModule a, b, listener;
    int row = -1, other = -1;
    table.registerModuleRow(&row, &a, 0, 2, ModuleTable::kSetsPerPart, 0);
    table.setModuleRowObject(row, 1, &b);
    table.registerModuleRow(&other, &listener, 0, 1, ModuleTable::kSetsPerPart, 0);

    // A plain route hands its buffers to every column of the row straight away, with no note
    // needed.
    table.addPatchRoute("Plain", row, buffer(0), buffer(1));
    EXPECT_TRUE(a.sideBuffersGiven());
    EXPECT_TRUE(b.sideBuffersGiven());
    EXPECT_FALSE(listener.sideBuffersGiven());

    // The listener takes buffers 2 and 3 while the product's parameter 3 is
    // 5 in the part, and only for its own row (its note's part).
    table.addConditionalPatchRoute("Switched", other, -1, -1, buffer(2), buffer(3), &synth.product,
                                   3, 5);
    listener.setWantsSideBuffers(true);
    auto sideInputAfterNote = [&]
    {
        Note_c note;
        note.setKeyVelocity(60, 100);
        listener.startNote(0, note, 0);
        // The cast keeps both return statements at the same type; a bare nullptr would give the
        // lambda two different return types and it would not compile.
        if (!listener.beginBlock()) return static_cast<InBuffer2_c*>(nullptr);
        InBuffer2_c* input = listener.getSideBuffer(true);
        listener.endBlock();
        return input;
    };
    EXPECT_EQ(sideInputAfterNote(), nullptr);
    synth.product.storeInt(0, 3, 5);
    EXPECT_EQ(sideInputAfterNote(), buffer(2)); // the note start asked the patch bay
    EXPECT_EQ(table.getPatchBay().getCount(AudioPatchBay_c::kConditional), 1);

    // Closing clears the rows; routes that name them reach nothing.
    synth.close();
    table.evaluatePatchRoutes(0);
    table.addPatchRoute("After close", row, buffer(4), buffer(5));
    // The listener still has buffer 2 from before the close: neither the evaluation nor the new
    // route reached it, because the row numbers no longer lead to a row.
    EXPECT_EQ(sideInputAfterNote(), buffer(2));
}

TEST(SynthSettingsRows, OpenRegistersTheSettingsAsRowsZeroAndOneAndReopenKeepsTheirValues)
{
    FakeHost host;
    testsupport::StandInSynth synth(FakeHost::callback());
    synth.open();
    ASSERT_TRUE(synth.lifeCycle().isOpen);
    const ModuleTable& table = synth.moduleTable();
    struct Expected
    {
        int row;
        uint32_t tag;
        Part_c* module;
    };
    for (const Expected& e : {Expected{0, typeCode("SYG0"), synth.settingsSets().synthSettings()},
                              Expected{1, typeCode("SYG1"), synth.settingsSets().partSettings()}})
    {
        const ModuleTable::ModuleRow* row = table.getModuleRow(e.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->tag, e.tag);
        EXPECT_EQ(row->order, 0);
        EXPECT_EQ(row->count, 1);
        ASSERT_NE(row->sharedSet, nullptr);
        EXPECT_EQ(row->sharedSet, e.module->getParaSet());
        EXPECT_EQ(row->sharedSet->getOrder(), 0);
        EXPECT_EQ(table.findRowOfObject(e.module), e.row);
    }
    // Lookups by tag reach the real settings.
    synth.settingsSets().partSettings()->setInt(0, SynGloIns_c::kProgram, 7);
    EXPECT_EQ(synth.programOfCurrentPart(), 7);

    // Kept for comparing addresses after the reopen: the row must get the same set back, and the
    // program number 7 stored in it must survive.
    const ParaSet_c* before = synth.settingsSets().partSettings()->getParaSet();
    synth.close();
    synth.open();
    ASSERT_TRUE(synth.lifeCycle().isOpen);
    EXPECT_EQ(table.getModuleRow(1)->sharedSet, before);
    EXPECT_EQ(synth.programOfCurrentPart(), 7);
}

TEST(RowIndexTable, PlacesStartUnsetAndAnswerSafelyOutsideTheirRange)
{
    RowIndexTable table(3);
    ASSERT_NE(table.at(2), nullptr);
    EXPECT_EQ(table.get(0), -1);
    *table.at(1) = 12;
    EXPECT_EQ(table.get(1), 12);
    EXPECT_EQ(table.at(3), nullptr);
    EXPECT_EQ(table.at(-1), nullptr);
    // Outside the range the answer is 0, unlike the -1 of a place that exists but is unset. After
    // release every place counts as outside, so place 1 answers 0 and no longer 12.
    EXPECT_EQ(table.get(3), 0);
    table.release();
    EXPECT_EQ(table.at(0), nullptr);
    EXPECT_EQ(table.get(1), 0);
}
