// The Brunholt source modules read their stored records: every parameter
// block below is laid out by hand as a Brunholt sound stores it (tag, size,
// order, then one word per parameter, enumerations as their cell text), read
// into the module's own set, and each value comes back.
#include "import/AdvLFO_c.h"
#include "import/Env5s_c.h"
#include "import/EnvADSFR_c.h"
#include "import/EnvDAD_c.h"
#include "import/LFOSimp_c.h"
#include "import/OscAnalog3_c.h"
#include "import/OscNoiseWPB_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// One stored parameter: a number, or the text of an enumeration cell.
struct Stored
{
    // When text is given this number is not written to the record. It is what the set must work
    // out from the text: {2, "Brown"} stores the letters and expects getInt to return 2.
    int value;                  // the value the set holds after reading
    const char* text = nullptr; // stored as text when given
};

// Builds a record as 32-bit words and turns it into bytes only at the end. The header takes three
// words, and the parameters follow in the order they are added, so callers must add them in index
// order.
class Block
{
public:
    // The size word starts as 0 because the length isn't known until every parameter is in;
    // bytes() fills it in.
    Block(uint32_t tag, int order) { words_ = {tag, 0, static_cast<uint32_t>(order)}; }
    void add(const Stored& s)
    {
        if (s.text == nullptr)
        {
            // A negative number keeps its two's complement bits, so -99 is stored as 0xFFFFFF9D.
            words_.push_back(static_cast<uint32_t>(s.value));
            return;
        }
        const size_t length = std::strlen(s.text);
        // Rounds down to a multiple of four and adds four, which leaves at least one zero after
        // the text. "A" takes 4 bytes, "Brown" takes 8, and "Sine", whose length is already a
        // multiple of four, also takes 8.
        const size_t slot = (length & ~size_t{3}) + 4;
        // The slot's size in bytes goes in front of the text, so an enumeration takes one word
        // plus its slot, against a single word for a number.
        words_.push_back(static_cast<uint32_t>(slot));
        std::vector<char> bytes(slot, 0);
        std::memcpy(bytes.data(), s.text, length);
        for (size_t k = 0; k < slot; k += 4)
        {
            // The characters are loaded in the host's byte order and later written by putWord, so
            // the text comes out in reading order only where the two orders agree.
            uint32_t w;
            std::memcpy(&w, &bytes[k], 4);
            words_.push_back(w);
        }
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(words_.size() * 4);
        for (size_t i = 0; i < words_.size(); ++i)
            ParaSet_c::putWord(&out[4 * i], words_[i]);
        // Overwrites the second word with the length of the whole record, header included. The
        // GCN1 case has 3 header words, 2 numbers, a slot size and 2 words of text: 8 words, so 32
        // bytes.
        ParaSet_c::putWord(&out[4], static_cast<uint32_t>(out.size()));
        return out;
    }

private:
    std::vector<uint32_t> words_;
};

// One module's row in the table. It holds a factory instead of a module, so each test and each cut
// length starts from a fresh instance with its defaults in place.
struct RecordCase
{
    const char* tag;
    std::function<std::unique_ptr<Part_c>()> make;
    std::vector<Stored> stored; // every index in order; undeclared ones hold 0
    // These indices still take up a word in the record. Dropping that word would shift every later
    // parameter by one place.
    std::vector<int> undeclared;
};

// Hides the concrete module type behind Part_c, so that a single table can hold all the modules.
template <class M> std::function<std::unique_ptr<Part_c>()> maker()
{
    return [] { return std::make_unique<M>(); };
}

// Packs four characters with the first in the highest byte: "GCN1" gives 0x47434E31. The uint8_t
// casts keep a character with its top bit set from sign-extending over the other bytes. The string
// must have at least four characters.
uint32_t tagOf(const char* t)
{
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
           (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// Values away from every default, so a parameter left unread shows.
const RecordCase kCases[] = {
    {"GCN1", maker<OscNoiseWPB_c>(), {{250}, {0}, {2, "Brown"}}, {}},
    {"GO02",
     maker<OscAnalog3_c>(),
     {{300}, {0}, {25}, {40}, {1, "A"}, {-2}, {11}, {0}, {-99}, {0}, {150}, {3}, {1234}, {1}, {77}},
     {9}},
    {"ME07",
     maker<Env5s_c>(),
     {{210},  {500}, {10},     {1500}, {20}, {2500}, {30},  {3500}, {40},  {4500}, {50},
      {-100}, {100}, {0, "1"}, {1},    {1},  {0},    {200}, {300},  {400}, {9600}},
     {}},
    {"ME03",
     maker<EnvADSFR_c>(),
     {{220},
      {250},
      {350},
      {500},
      {-1000},
      {450},
      {50},
      {-50},
      {0},
      {0},
      {15},
      {185},
      {100},
      {120},
      {1},
      {0},
      {9600},
      {-9600},
      {50}},
     {}},
    {"ME06", maker<EnvDAD_c>(), {{230}, {1000}, {2000}, {3000}, {-100}, {100}}, {}},
    {"ML02",
     maker<LFOSimp_c>(),
     {{240}, {0}, {5, "Sam&Ho"}, {3200}, {1}, {26, "15/16"}, {96}, {1}, {1}, {1}, {4}},
     {}},
    {"ML01",
     maker<AdvLFO_c>(),
     {{260},
      {0},
      {0, "Sine"},
      {1},
      {1},
      {-12, "16/1*"},
      {10000},
      {5000},
      {1},
      {0},
      {96},
      {99},
      {-100}},
     {9}},
};

// The holder comes from the caller by reference, so the pointer variable handed to
// declareParameters is still alive after the module has been returned.
std::unique_ptr<Part_c> declared(const RecordCase& c, ParaSet_c*& holder)
{
    auto m = c.make();
    m->declareParameters(holder, 1);
    return m;
}

TEST(SourceModuleRecords, EachModuleReadsItsStoredRecord)
{
    for (const RecordCase& c : kCases)
    {
        SCOPED_TRACE(c.tag);
        ParaSet_c* holder = nullptr;
        auto m = declared(c, holder);
        ASSERT_NE(m->getParaSet(), nullptr);
        EXPECT_EQ(m->getTypeId(), tagOf(c.tag));
        EXPECT_EQ(m->getParaSet()->getTypeCode(), tagOf(c.tag));
        // This has to be an ASSERT: the loops below index the row by the table's length, so a
        // mismatch would read the wrong parameters or run past the row. A failure here also ends
        // the test for the remaining cases.
        ASSERT_EQ(m->getParaSet()->getParamsPerSet(), static_cast<int>(c.stored.size()));

        Block block(tagOf(c.tag), 0);
        for (const Stored& s : c.stored)
            block.add(s);
        const std::vector<uint8_t> bytes = block.bytes();
        // The return value must equal the full length, which shows that the reader stepped over
        // every parameter, text slots and undeclared words included.
        EXPECT_EQ(m->getParaSet()->readSet(bytes.data(), static_cast<int64_t>(bytes.size()), 0),
                  static_cast<int64_t>(bytes.size()));
        for (size_t i = 0; i < c.stored.size(); ++i)
        {
            const bool undeclared = std::find(c.undeclared.begin(), c.undeclared.end(),
                                              static_cast<int>(i)) != c.undeclared.end();
            EXPECT_EQ(m->getParaSet()->getRow(0)[i].getType() == ParaInfo::kUndeclared, undeclared)
                << i;
            if (!undeclared)
            {
                EXPECT_EQ(m->getInt(0, static_cast<int>(i)), c.stored[i].value) << "index " << i;
            }
        }

        // The module stores exactly such a record, and a second instance reads
        // it back unchanged.
        std::vector<uint8_t> again(static_cast<size_t>(m->getParaSet()->sizeOfSet(0)));
        m->getParaSet()->writeSet(again.data(), 0);
        // Compares every byte, so the size word, the slot sizes and the zero padding after each
        // text must match the hand-built record too.
        EXPECT_EQ(again, bytes);
        ParaSet_c* otherHolder = nullptr;
        auto other = declared(c, otherHolder);
        other->getParaSet()->readSet(again.data(), static_cast<int64_t>(again.size()), 0);
        for (size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(other->getInt(0, static_cast<int>(i)), m->getInt(0, static_cast<int>(i)))
                << i;
    }
}

TEST(SourceModuleRecords, CutRecordsStopInsideTheBlockAndLeaveDefaultsBehind)
{
    for (const RecordCase& c : kCases)
    {
        SCOPED_TRACE(c.tag);
        Block block(tagOf(c.tag), 0);
        for (const Stored& s : c.stored)
            block.add(s);
        const std::vector<uint8_t> full = block.bytes();
        // A step of 3 against 4-byte words puts cuts inside words as well as between them. The
        // length is a multiple of four, so the last cut falls within or just before the final word
        // and the last parameter is never complete.
        for (size_t keep = 0; keep < full.size(); keep += 3)
        {
            ParaSet_c* holder = nullptr;
            auto m = declared(c, holder);
            // A copy of exactly `keep` bytes: any read past it is caught by the sanitizer tree.
            std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(keep));
            m->getParaSet()->readSet(cut.data(), static_cast<int64_t>(cut.size()), 0);
            const Parameter_c* row = m->getParaSet()->getRow(0);
            const Parameter_c& last = row[c.stored.size() - 1];
            // A partly present value must not be taken. For GCN1 the longest cut keeps 30 of 32
            // bytes, which includes all five letters of "Brown", and the parameter must still hold
            // its default.
            EXPECT_EQ(last.getValue(), last.getDefault()) << keep;
        }
    }
}

// The type codes the importer matches records against, the parameter counts
// its mappings index into, and the texts an enumeration stores.
TEST(SourceModuleRecords, DeclarationsKeepTheStoredNamesAndRanges)
{
    ParaSet_c* holder = nullptr;
    AdvLFO_c lfo;
    lfo.declareParameters(holder, 1);
    const Parameter_c* r = lfo.getParaSet()->getRow(0);
    EXPECT_TRUE(r[AdvLFO_c::kDecay].isAtInfiniteEnd()) << "the default decay is infinite";
    EXPECT_EQ(r[AdvLFO_c::kNoteValue].getValue(), 7);
    // One extra char leaves room for the terminating zero after the longest text.
    char text[Parameter_c::kMaxTextLength + 1];
    lfo.getText(0, AdvLFO_c::kNoteValue, text);
    EXPECT_STREQ(text, " 1/4 ") << "its list starts with \" Off \"";
    lfo.getText(0, AdvLFO_c::kWaveform, text);
    EXPECT_STREQ(text, "Triang");

    ParaSet_c* dadHolder = nullptr;
    EnvDAD_c dad;
    dad.declareParameters(dadHolder, 1);
    EXPECT_TRUE(dad.getParaSet()->getRow(0)[EnvDAD_c::kDecayTime].isAtInfiniteEnd());
    char name[ParaSet_c::kNameChars + 1];
    dad.getName(0, EnvDAD_c::kDelayTime, name);
    EXPECT_STREQ(name, "D Time");
    dad.getName(0, EnvDAD_c::kDecayTime, name);
    // Delay and decay share the same displayed name, so a parameter can't be identified by name
    // alone; the index has to be used.
    EXPECT_STREQ(name, "D Time");

    ParaSet_c* simpleHolder = nullptr;
    LFOSimp_c simple;
    simple.declareParameters(simpleHolder, 1);
    simple.getText(0, LFOSimp_c::kNoteValue, text);
    EXPECT_STREQ(text, "Off  ") << "its list starts with \"Off  \"";
    // The same pair of number and text that the ML02 case stores, here reached from the number
    // instead of from the text.
    simple.setInt(0, LFOSimp_c::kNoteValue, 26);
    simple.getText(0, LFOSimp_c::kNoteValue, text);
    EXPECT_STREQ(text, "15/16");
}

TEST(SourceModuleRecords, SwitchingSyncOffClearsTheNoteValueAndSpringsBack)
{
    // Works through Part_c with the indices passed in, since the two LFOs may place sync and note
    // value at different positions.
    auto check = [](Part_c& m, int sync, int note)
    {
        ParaSet_c* holder = nullptr;
        m.declareParameters(holder, 1);
        m.setInt(0, note, 10);
        m.setBool(0, sync, false);
        // Sync reads as on again right after being set to false, so switching it off acts as a
        // one-time command whose lasting effect is the cleared note value.
        EXPECT_TRUE(m.isOn(0, sync));
        EXPECT_EQ(m.getInt(0, note), LFOSimp_c::kNoteOff);
        // Switching it on keeps the note value.
        m.setInt(0, note, 10);
        m.setBool(0, sync, true);
        EXPECT_EQ(m.getInt(0, note), 10);
    };
    LFOSimp_c simple;
    check(simple, LFOSimp_c::kSync, LFOSimp_c::kNoteValue);
    AdvLFO_c withDelay;
    check(withDelay, AdvLFO_c::kSync, AdvLFO_c::kNoteValue);
}

TEST(SourceModuleRecords, TheLfoWithDelayPassesItsValuesToItsInnerModules)
{
    AdvLFO_c lfo;
    ParaSet_c* holder = nullptr;
    lfo.declareParameters(holder, 1);
    // Without sets of their own the inner modules take nothing, and nothing breaks.
    lfo.setInt(0, AdvLFO_c::kWaveform, LFOSimp_c::kSquare);
    // Declaring the outer module's parameters doesn't declare those of the inner ones, which is
    // why the test does so itself below.
    EXPECT_EQ(lfo.innerLfo().getParaSet(), nullptr);

    ParaSet_c* lfoHolder = nullptr;
    ParaSet_c* envHolder = nullptr;
    lfo.innerLfo().declareParameters(lfoHolder, 1);
    lfo.innerEnvelope().declareParameters(envHolder, 1);
    lfo.setInt(0, AdvLFO_c::kWaveform, LFOSimp_c::kSawtooth);
    lfo.setInt(0, AdvLFO_c::kFrequencyHz, 1600);
    lfo.setInt(0, AdvLFO_c::kNoteValue, 12);
    lfo.setInt(0, AdvLFO_c::kSymmetry, 25);
    lfo.setInt(0, AdvLFO_c::kDelay, 1500);
    lfo.setInt(0, AdvLFO_c::kAttack, 2500);
    // 10001 selects the infinite end of the decay range, which the check on the inner envelope
    // below relies on.
    lfo.setInt(0, AdvLFO_c::kDecay, 10001);
    EXPECT_EQ(lfo.innerLfo().getInt(0, LFOSimp_c::kWaveform), LFOSimp_c::kSawtooth);
    EXPECT_EQ(lfo.innerLfo().getInt(0, LFOSimp_c::kFrequencyHz), 1600);
    EXPECT_EQ(lfo.innerLfo().getInt(0, LFOSimp_c::kNoteValue), 12);
    EXPECT_EQ(lfo.innerLfo().getInt(0, LFOSimp_c::kSymmetry), 25);
    EXPECT_EQ(lfo.innerEnvelope().getInt(0, EnvDAD_c::kDelayTime), 1500);
    EXPECT_EQ(lfo.innerEnvelope().getInt(0, EnvDAD_c::kAttackTime), 2500);
    EXPECT_TRUE(
        lfo.innerEnvelope().getParaSet()->getRow(0)[EnvDAD_c::kDecayTime].isAtInfiniteEnd());
    // A whole-set change passes everything at once.
    lfo.getParaSet()->getRow(0)[AdvLFO_c::kDelay].setIntClamped(3000);
    lfo.onParamChanged(0, -1);
    EXPECT_EQ(lfo.innerEnvelope().getInt(0, EnvDAD_c::kDelayTime), 3000);
}

TEST(SourceModuleRecords, GeneratorsStayInactiveUntilEverythingTheyNeedIsThere)
{
    // Declared outside both blocks so that it outlives the generators holding pointers to it. Its
    // contents don't matter, as nothing is rendered here.
    const float stream[8] = {};
    struct Step
    {
        float rateHz;
        bool active;
    };
    {
        OscNoiseWPB_c noise;
        noise.setSampleRate(44100.0f);
        EXPECT_FALSE(noise.isActive()) << "no level stream, no set";
        noise.attach(nullptr, stream);
        EXPECT_FALSE(noise.isActive()) << "no set";
        ParaSet_c* holder = nullptr;
        noise.declareParameters(holder, 1);
        // The limit is exclusive: 22000 Hz is still inactive and 22001 Hz is active. Going to -1
        // and then to 96000 shows that the state follows the latest rate in both directions.
        for (Step s : {Step{22000.0f, false}, Step{22001.0f, true}, Step{-1.0f, false},
                       Step{96000.0f, true}})
        {
            noise.setSampleRate(s.rateHz);
            EXPECT_EQ(noise.isActive(), s.active) << s.rateHz;
        }
    }
    {
        OscAnalog3_c analog;
        ParaSet_c* holder = nullptr;
        analog.declareParameters(holder, 1);
        // Everything else is in place at this point, so the one null stream alone must keep the
        // generator inactive.
        analog.attach(nullptr, stream, stream, nullptr);
        analog.setSampleRate(44100.0f);
        EXPECT_FALSE(analog.isActive()) << "a stream missing";
        analog.attach(nullptr, stream, stream, stream);
        for (Step s : {Step{22000.0f, false}, Step{22001.0f, true}, Step{48000.0f, true}})
        {
            analog.setSampleRate(s.rateHz);
            EXPECT_EQ(analog.isActive(), s.active) << s.rateHz;
        }
    }
}

} // namespace
