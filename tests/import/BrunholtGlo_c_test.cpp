// The Brunholt patch globals as a parameter model: every index of the block
// is declared, a written block reads back, texts stored under older names
// find their entries, and values of the older layout move to their current
// places when the whole set changed.
#include "import/BrunholtGlo_c.h"
#include "import/ImportRig.h"

#include <gtest/gtest.h>

using B = BrunholtGlo_c;
using importrig::Patch;

TEST(BrunholtGlo, DeclaresEveryIndexWithItsRangeLimits)
{
    Patch p;
    // A type of 0 would mark an index that was never declared, so a gap anywhere below kParamCount
    // fails with its number.
    for (int i = 0; i < B::kParamCount; ++i)
        EXPECT_NE(p.set->getParam(0, i)->getType(), 0) << i;
    // This points into the set that p owns, so p has to outlive the checks below, which read the
    // values still at their defaults.
    const Parameter_c* row = p.set->getRow(0);
    EXPECT_EQ(row[B::kMainVol].getMin(), -151);
    EXPECT_EQ(row[B::kFirstGenVolume].getMin(), -211);
    // Only the first generator may be the audio input.
    EXPECT_EQ(row[B::kFirstGenType].getMax(), 3);
    EXPECT_EQ(row[B::kFirstGenType + B::kGenStride].getMax(), 2);
    EXPECT_EQ(row[B::kVar0Route + B::kVarStride].getMin(), 1);
    // Entry 13 is the one the stored text "All " maps to in the older-names test, and it also
    // counts as the infinite end.
    EXPECT_EQ(row[B::kVoices].getValue(), 13);
    EXPECT_TRUE(row[B::kVoices].isAtInfiniteEnd());
    EXPECT_EQ(row[B::kEff1Type].getValue(), 1);
    EXPECT_EQ(row[B::kFirstModSource].getValue(), -1);
}

TEST(BrunholtGlo, AWrittenBlockReadsBack)
{
    // Offset 23 is the last of the 24 modulation slots and offset 3 the last of the four
    // per-generator spreads, so a block that shifts or stops early shows up at the far ends.
    Patch source;
    source.num(B::kMainVol, -151)
        .num(B::kFirstModAmount + 23, -9999)
        .num(B::kFirstModDest + 23, 46)
        .num(B::kFirstSpread + 3, 4321)
        .text(B::kPrgName, "Warm Strings")
        .text(B::kFirstGenType + 2 * B::kGenStride, " Noise        ");
    Patch target;
    const importrig::Bytes block = source.bytes();
    // The byte count returned must equal the block size; a smaller one would mean the reader
    // stopped before the end.
    EXPECT_EQ(target.set->readSet(block.data(), static_cast<int64_t>(block.size()), 0),
              static_cast<int64_t>(block.size()));
    for (int i = 0; i < B::kParamCount; ++i)
        EXPECT_EQ(target.set->getInt(0, i), source.set->getInt(0, i)) << i;
    // The name is free text, so it is compared as a string besides the integer comparison above.
    std::string name;
    target.set->getString(0, B::kPrgName, name);
    EXPECT_EQ(name, "Warm Strings");
}

TEST(BrunholtGlo, TextsStoredUnderOlderNamesFindTheirEntries)
{
    // The blanks inside and around the stored texts are part of the test data; trimming them would
    // test a different lookup.
    const struct
    {
        int index;
        const char* stored;
        int entry;
    } cases[] = {
        {B::kFirstGenType, "Mr.Noise", 2},
        {B::kFirstGenType + B::kGenStride, "ANALOG", 0},
        {B::kFirstGenType, "Audio Input", 3},
        {B::kFirstModSource, "Aftertouch(mono)", 3},
        {B::kFirstModSource + 1, "Modulation Wheel", 5},
        {B::kFirstModDest, "Amplitude Osc 1 ", 0},
        {B::kFirstModDest + 1, "EnvF1  Decay    ", 36},
        {B::kFirstModDest + 2, "Main Pitch      ", 46},
        {B::kVar0Type, " Tovan3         ", 1},
        {B::kVar0Type, " Scream         ", 2},
        {B::kEff0Type, "XXXXXXXXXXXXXX", 2},
        {B::kEff0Type, " StDelay      ", 7},
        {B::kFirstEnvType + 3, "5 Stage", 1},
        {B::kVoices, "All ", 13},
        {B::kEff1Type, "Vocoder", 1}, // no such entry: the default
    };
    for (const auto& c : cases)
    {
        // A fresh pair for each case keeps an entry found earlier from passing for this one.
        Patch source;
        source.text(c.index, c.stored);
        Patch target;
        const importrig::Bytes block = source.bytes();
        target.set->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
        EXPECT_EQ(target.set->getInt(0, c.index), c.entry) << c.stored;
    }
}

TEST(BrunholtGlo, ValuesOfTheOlderLayoutMoveToTheirCurrentPlaces)
{
    struct Case
    {
        int index;
        int stored;
        // Pairs of index and value after the move; they list the older place too, so its reset is
        // checked along with the new value.
        std::vector<std::pair<int, int>> expected;
    };
    // A balance of 40 arrives negated as -40 and leaves 0 behind. A route of 1 is carried over and
    // leaves 2, while a stored 2 stays and gives route 0. A spread of 2500 reaches the first and
    // the last generator and leaves 5001.
    const Case cases[] = {
        {B::kOldVarBalance, 40, {{B::kOldVarBalance, 0}, {B::kVarBalance, -40}}},
        {B::kOldFx0Route, 1, {{B::kFirstFxRoute, 1}, {B::kOldFx0Route, 2}}},
        {B::kOldFx0Route, 2, {{B::kFirstFxRoute, 0}, {B::kOldFx0Route, 2}}},
        {B::kOldSpread,
         2500,
         {{B::kFirstSpread, 2500}, {B::kFirstSpread + 3, 2500}, {B::kOldSpread, 5001}}},
    };
    for (const Case& c : cases)
        for (int changed : {-1, c.index})
        {
            Patch p;
            p.num(c.index, c.stored);
            p.module.onParamChanged(0, changed);
            for (const auto& [index, value] : c.expected)
                EXPECT_EQ(p.set->getInt(0, index), value) << c.index << " -> " << index;
        }
    // Another index leaves the older places alone.
    Patch p;
    // With the spread's index reported instead, the 40 must stay where it was stored.
    p.num(B::kOldVarBalance, 40);
    p.module.onParamChanged(0, B::kOldSpread);
    EXPECT_EQ(p.set->getInt(0, B::kOldVarBalance), 40);
}
