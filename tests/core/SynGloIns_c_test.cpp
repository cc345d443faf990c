/*
 * Checks the declared entries of two settings modules, one with a single global set and one with a
 * set per part: defaults, ranges, names and displayed text. Declared builds a module, has it
 * declare its parameters and resets them, so each test starts from defaults. The later tests cover
 * the output list derived from the constructor's counts and the reading of stored choke texts.
 */
#include "core/SynGloIns_c.h"

#include "core/ParaSet_c.h"
#include "core/SynGlo_c.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Holds a module together with the set it declares. The extra constructor arguments go to the
// module unchanged.
template <typename Module> struct Declared
{
    template <typename... Args> explicit Declared(int sets, Args... args) : module(args...)
    {
        // The module sets holder through the reference, so the reset below must come after this
        // call.
        module.declareParameters(holder, sets);
        holder->resetAll();
    }
    std::string shown(int set, int index) const
    {
        std::string out;
        module.formatCurrent(set, index, out);
        return out;
    }
    std::string name(int index) const
    {
        // Zero-filled, so the returned text ends properly whatever length getName writes.
        char buffer[32] = {};
        module.getName(0, index, buffer);
        return buffer;
    }

    ParaSet_c* holder = nullptr;
    Module module;
};

TEST(SynGlo, OneSetWithTheListedDefaults)
{
    Declared<SynGlo_c> s(160, 2);
    // 160 sets were asked for, but this module keeps a single one.
    EXPECT_EQ(s.holder->getSetCount(), 1);
    EXPECT_EQ(s.holder->getParamsPerSet(), 35);
    EXPECT_EQ(s.module.getTypeId(), Part_c::makeTypeCode("SYG0"));
    EXPECT_EQ(s.module.getInt(0, SynGlo_c::kGloTune), 4400);
    // The tuning is stored in tenths, so 4400 reads as 440.0.
    EXPECT_EQ(s.shown(0, SynGlo_c::kGloTune), "440.0");
    EXPECT_EQ(s.shown(0, SynGlo_c::kMidiCcMode), "receive+send");
    EXPECT_EQ(s.shown(0, SynGlo_c::kPitchBendDownAmount), "link");
    EXPECT_EQ(s.module.getInt(0, SynGlo_c::kPitchBendUpAmount), 2);
    EXPECT_EQ(s.shown(0, SynGlo_c::kMasterVol), "0.0");
    EXPECT_EQ(s.holder->getParam(0, SynGlo_c::kMasterVol)->getMin(), -121);
    EXPECT_EQ(s.holder->getParam(0, 12)->getMax(), 2); // "Unused Mono Outs" up to the outputs
    EXPECT_EQ(s.name(13), "Ins Target");
    EXPECT_TRUE(s.module.isOn(0, SynGlo_c::kLockArpToSongPosition));
}

TEST(SynGloIns, RowsPerPartWithTheListedEntries)
{
    // Four sets, then the module's own arguments: the two 160s give the program and bank entries
    // their maximum of 159, and 2 and 0 are the stereo pairs and mono outputs.
    Declared<SynGloIns_c> s(4, 160, 2, 0, 160);
    EXPECT_EQ(s.holder->getSetCount(), 4);
    EXPECT_EQ(s.holder->getParamsPerSet(), 39);
    EXPECT_EQ(s.module.getTypeId(), Part_c::makeTypeCode("SYG1"));
    EXPECT_EQ(s.name(SynGloIns_c::kNoteLo), "Note Lo");
    EXPECT_EQ(s.name(SynGloIns_c::kNoteHi), "Note Lo");
    EXPECT_EQ(s.module.getInt(3, SynGloIns_c::kNoteLo), 0);
    EXPECT_EQ(s.module.getInt(3, SynGloIns_c::kNoteHi), 127);
    EXPECT_EQ(s.shown(0, SynGloIns_c::kTrigger), "C1");
    EXPECT_EQ(s.shown(0, SynGloIns_c::kInsChIdx), "all");
    EXPECT_EQ(s.shown(0, SynGloIns_c::kPitchBendDownAmount), "link");
    EXPECT_EQ(s.shown(0, SynGloIns_c::kChoke), " - ");
    EXPECT_EQ(s.holder->getParam(0, SynGloIns_c::kProgram)->getMax(), 159);
    EXPECT_EQ(s.holder->getParam(0, SynGloIns_c::kBank)->getMax(), 159);
    EXPECT_EQ(s.module.getInt(1, SynGloIns_c::kVeloHi), 127);
    EXPECT_FALSE(s.module.isOn(2, SynGloIns_c::kGloDisplayActive));
    EXPECT_EQ(s.name(SynGloIns_c::kIndicatorAnyMidiReceived),
              "Indicator Any-MIDI-Rece"); // 23 characters
}

TEST(SynGloIns, OutputNamesFollowThePairsAndMonoOutputs)
{
    const struct
    {
        int pairs, mono;
        // The module joins its output names without separators, three characters each. Stereo
        // pairs come first, and mono outputs start their own count at M01.
        const char* names;
        std::vector<std::string> entries;
    } cases[] = {
        {2, 0, "S01S02", {"S01", "S02"}},
        {1, 2, "S01M01M02", {"S01", "M01", "M02"}},
        {12,
         0,
         "S01S02S03S04S05S06S07S08S09S10S11S12",
         {"S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08", "S09", "S10", "S11", "S12"}},
    };
    for (const auto& c : cases)
    {
        Declared<SynGloIns_c> s(2, 160, c.pairs, c.mono, 160);
        EXPECT_EQ(s.module.getOutputNames(), c.names);
        Parameter_c* selection = s.holder->getParam(1, SynGloIns_c::kOutputSelection);
        // The highest selectable value must be the last name's index. Asserting it here keeps the
        // loop below within the list.
        ASSERT_EQ(selection->getMax() + 1, static_cast<int>(c.entries.size()));
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            std::string shown;
            selection->formatValue(static_cast<int>(i), shown);
            EXPECT_EQ(shown, c.entries[i]);
        }
    }
}

TEST(SynGloIns, OlderChokeTextsReadBack)
{
    Declared<SynGloIns_c> s(2, 160, 2, 0, 160);
    const struct
    {
        // Letters pick the first entries in either case, and the digits here land three higher, so
        // 3 gives 6 and 9 gives 12. Characters after the first are ignored, and an unknown one
        // falls back to 0.
        const char* stored;
        int entry;
    } cases[] = {{"X", 1},    {"0", 0},   {"P", 2},    {"N", 3}, {"3", 6},
                 {"7xx", 10}, {"nxt", 3}, {"9  ", 12}, {"?", 0}};
    for (const auto& c : cases)
    {
        // A block of "Version" and entries up to "Choke" as an older program stored it.
        const uint32_t words[] = {Part_c::makeTypeCode("SYG1"), 48, 1, 200, 3, 1, 0, 0, 1, 0, 4, 0};
        // The block takes 12 words of 4 bytes, matching the 48 in its second word.
        std::vector<uint8_t> block(sizeof(words));
        std::memcpy(block.data(), words, sizeof(words));
        // The text goes into the twelfth word, at byte 44. That word is zero beforehand, so texts
        // of up to three characters stay terminated.
        std::memcpy(block.data() + 11 * 4, c.stored, std::strlen(c.stored));
        s.holder->readSet(block.data(), static_cast<int64_t>(block.size()), 1);
        EXPECT_EQ(s.module.getInt(1, SynGloIns_c::kChoke), c.entry) << c.stored;
        // The block was read into set 1, so set 0 must keep its default.
        EXPECT_EQ(s.module.getInt(0, SynGloIns_c::kChoke), 0);
    }
}

} // namespace
