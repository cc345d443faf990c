// The parameter models of the Brunholt voice filters, panner, saturator,
// chorus and delay: declarations as the import reads them, blocks in the
// stored layout read back into the set, round trips through the writer, and
// hostile blocks.
#include "import/Chorus2_c.h"
#include "import/Delay2_c.h"
#include "import/FilterCM_c.h"
#include "import/FilterMoog_c.h"
#include "import/FilterSV3_c.h"
#include "import/FilterSaturator_c.h"
#include "import/FilterXM_c.h"
#include "import/Pan_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using Slot = std::variant<int32_t, const char*>;

void putWord(Bytes& b, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// A tagged block: tag, size, order, then each slot as a word or as a text
// slot (length rounded down to 4 plus 4, then the zero-padded text).
Bytes block(uint32_t tag, const std::vector<Slot>& slots)
{
    Bytes payload;
    for (const Slot& s : slots)
    {
        if (const int32_t* w = std::get_if<int32_t>(&s))
        {
            putWord(payload, static_cast<uint32_t>(*w));
            continue;
        }
        const char* text = std::get<const char*>(s);
        const size_t length = std::strlen(text);
        const uint32_t room = static_cast<uint32_t>((length & ~size_t{3}) + 4);
        putWord(payload, room);
        for (uint32_t i = 0; i < room; ++i)
            payload.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
    }
    Bytes out;
    putWord(out, tag);
    putWord(out, static_cast<uint32_t>(12 + payload.size()));
    putWord(out, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

struct Decl
{
    int index;
    const char* name;
    const char* unit;
    int type;
    int minimum;
    int maximum;
    int width; // decimals, or the cell width of an enumeration / on-off
    int defaultValue;
    float curve;
    const char* names = nullptr;
};

constexpr int kNum = ParaInfo::kNumeric;
constexpr int kEnu = ParaInfo::kEnum;
constexpr int kSw = ParaInfo::kOnOff;

const Decl kVersion{0, "Version", "", kNum, 200, 9900, 2, 200, 0.0f};
const char* const kRateNotes =
    " Off 16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T 1/1* 1/1 "
    " 1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 "
    "1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";

struct ModuleCase
{
    const char* code;
    std::function<std::unique_ptr<Part_c>()> make;
    int paramCount;
    std::vector<Decl> decls;
    std::vector<int> undeclared;
    std::vector<Slot> slots;                   // a block with values away from the defaults
    std::vector<std::pair<int, int>> expected; // index, value after reading it
};

template <class T> std::function<std::unique_ptr<Part_c>()> maker()
{
    return [] { return std::make_unique<T>(); };
}

const std::vector<ModuleCase>& cases()
{
    static const std::vector<ModuleCase> all = {
        {"VP02",
         maker<Pan_c>(),
         3,
         {kVersion,
          {1, "S0 On/Off", nullptr, kSw, 0, 1, 3, 1, 0.0f},
          {2, "Pan", "", kNum, -100, 100, 2, 0, 0.0f}},
         {},
         {int32_t{250}, int32_t{0}, int32_t{-75}},
         {{0, 250}, {1, 0}, {2, -75}}},
        {"VD01",
         maker<FilterSaturator_c>(),
         4,
         {kVersion,
          {1, "S0 On/Off", nullptr, kSw, 0, 1, 3, 1, 0.0f},
          {2, "Intense", "%", kNum, 0, 100, 2, 0, 0.0f},
          {3, "Type ", "", kEnu, 0, 3, 6, 0, 0.0f, "Hard  Soft  Modulaxxxxxx"}},
         {},
         {int32_t{200}, int32_t{1}, int32_t{85}, "Modula"},
         {{2, 85}, {3, 2}}},
        {"VCM0",
         maker<FilterCM_c>(),
         5,
         {kVersion,
          {1, "Cutoff", "", kNum, 20, 20480, 0, 20480, 4.0f},
          {2, "Resonance", "", kNum, 0, 100, 0, 0, 0.0f},
          {3, "Cut KeyF", "", kNum, 0, 100, 2, 0, 0.0f},
          {4, "Stereo", "", kNum, 0, 100, 2, 0, 4.0f}},
         {},
         {int32_t{200}, int32_t{1500}, int32_t{70}, int32_t{50}, int32_t{100}},
         {{1, 1500}, {2, 70}, {3, 50}, {4, 100}}},
        {"VF01",
         maker<FilterMoog_c>(),
         8,
         {kVersion,
          {1, "OffOn", nullptr, kSw, 0, 1, 3, 1, 0.0f},
          {2, "Type ", "", kEnu, -1, 2, 6, 1, 0.0f, "LP 12 LP 24 BP 24 HP 12 "},
          {3, "Cutoff", "Hz", kNum, 40, 20000, 0, 20000, 4.0f},
          {4, "Resonance", "%", kNum, 0, 100, 0, 0, 0.0f},
          {5, "RoutBal", "%", kNum, -100, 100, 2, 0, 0.0f},
          {6, "Cut KeyF", "%", kNum, 0, 100, 2, 0, 0.0f}},
         {7},
         {int32_t{200}, int32_t{0}, "LP 12 ", int32_t{800}, int32_t{45}, int32_t{-30}, int32_t{25},
          int32_t{0}},
         {{1, 0}, {2, -1}, {3, 800}, {4, 45}, {5, -30}, {6, 25}}},
        {"VFS0",
         maker<FilterSV3_c>(),
         7,
         {kVersion,
          {1, "OffOn", nullptr, kSw, 0, 1, 3, 1, 0.0f},
          {2, "Type ", "", kEnu, 1, 9, 4, 1, 0.0f, "LP12LP24HP12HP24BP12BP24BR12BR24LP2+"},
          {3, "Cutoff", "", kNum, 40, 20000, 0, 20000, 4.0f},
          {4, "Resonance", "", kNum, 0, 100, 0, 0, 0.0f},
          {5, "RoutBal", "", kNum, -100, 100, 2, 0, 0.0f},
          {6, "Cut KeyF", "", kNum, 0, 100, 2, 0, 0.0f}},
         {},
         {int32_t{200}, int32_t{1}, "LP2+", int32_t{440}, int32_t{90}, int32_t{100}, int32_t{100}},
         {{2, 9}, {3, 440}, {4, 90}, {5, 100}, {6, 100}}},
        {"VXM0",
         maker<FilterXM_c>(),
         7,
         {kVersion,
          {1, "OffOn", nullptr, kSw, 0, 1, 3, 1, 0.0f},
          {2, "Type ", "", kEnu, 1, 7, 4, 1, 0.0f, "LP12LP24HP12HP24BP12BP24FLAT"},
          {3, "Cutoff", "", kNum, 25, 22000, 0, 22000, 4.0f},
          {4, "Resonance", "", kNum, 0, 100, 0, 0, 0.0f},
          {5, "Cut KeyF", "", kNum, 0, 100, 2, 0, 0.0f},
          {6, "Slope", "", kNum, 0, 100, 2, 100, 4.0f}},
         {},
         {int32_t{200}, int32_t{1}, "HP24", int32_t{25}, int32_t{33}, int32_t{10}, int32_t{0}},
         {{2, 4}, {3, 25}, {4, 33}, {5, 10}, {6, 0}}},
        {"VCH1",
         maker<Chorus2_c>(),
         9,
         {kVersion,
          {1, "OffOn", nullptr, kSw, 0, 1, 3, 1, 0.0f},
          {2, "Chorus Time", "ms", kNum, 1, 500, 2, 200, 4.0f},
          {4, "Chorus Speed", "Hz", kNum, 20, 4000, 3, 500, 4.0f},
          {6, "Chorus Wet", "%", kNum, 0, 100, 2, 60, 0.0f}},
         {3, 5, 7, 8},
         {int32_t{200}, int32_t{0}, int32_t{35}, int32_t{0}, int32_t{1250}, int32_t{0},
          int32_t{100}, int32_t{0}, int32_t{0}},
         {{1, 0}, {2, 35}, {4, 1250}, {6, 100}}},
        {"VD02",
         maker<Delay2_c>(),
         12,
         {kVersion,
          {1, "OffOn", nullptr, kSw, 0, 1, 3, 1, 0.0f},
          {2, "Time", "msec", kNum, 2, 6800, 1, 1000, 4.0f},
          {3, "Feed", "%", kNum, 0, 99, 2, 0, 0.0f},
          {4, "Fil ", "", kNum, -100, 100, 2, 0, 0.0f},
          {5, "Wet", "%", kNum, 0, 100, 2, 40, 0.0f},
          {6, "ModRate", "Hz", kNum, 1, 1000, 2, 50, 4.0f},
          {7, "ModDept", "", kNum, 0, 990, 3, 0, 4.0f},
          {8, "Sync", nullptr, kSw, 0, 1, 3, 0, 0.0f},
          {9, "Frequency", "Notes", kEnu, 3, 17, 5, 13, 0.0f,
           " Off  1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T"},
          {10, "Fil ", "", kNum, -100, 100, 2, 0, 0.0f},
          {11, "Frequency", "Notes", kEnu, -13, 26, 5, -13, 0.0f, kRateNotes}},
         {},
         {int32_t{200}, int32_t{1}, int32_t{3330}, int32_t{75}, int32_t{0}, int32_t{55},
          int32_t{250}, int32_t{120}, int32_t{1}, " 1/8T", int32_t{-40}, "1/16T"},
         {{2, 3330}, {3, 75}, {5, 55}, {6, 250}, {7, 120}, {8, 1}, {9, 11}, {10, -40}, {11, 14}}},
    };
    return all;
}

// First letter in the most significant byte.
uint32_t codeOf(const char* letters)
{
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<uint8_t>(letters[i]);
    return code;
}

std::string nameOf(const Parameter_c& p)
{
    char buffer[64] = {};
    p.getName(buffer, sizeof buffer);
    return buffer;
}

class FilterModuleParams : public ::testing::TestWithParam<size_t>
{
protected:
    const ModuleCase& c() const { return cases()[GetParam()]; }
    struct Declared
    {
        std::unique_ptr<Part_c> module;
        ParaSet_c* holder = nullptr;
    };
    Declared declared() const
    {
        Declared d;
        d.module = c().make();
        d.module->declareParameters(d.holder, 1);
        return d;
    }
};

TEST_P(FilterModuleParams, DeclaresEveryParameterAsStored)
{
    Declared d = declared();
    ASSERT_NE(d.holder, nullptr);
    EXPECT_EQ(d.module->getTypeId(), codeOf(c().code));
    EXPECT_EQ(d.holder->getTypeCode(), d.module->getTypeId());
    EXPECT_EQ(d.holder->getParamsPerSet(), c().paramCount);
    EXPECT_TRUE(d.holder->isDeclared());
    const Parameter_c* row = d.holder->getRow(0);
    for (const Decl& e : c().decls)
    {
        SCOPED_TRACE(e.index);
        const Parameter_c& p = row[e.index];
        EXPECT_EQ(nameOf(p), e.name);
        EXPECT_EQ(p.getType(), e.type);
        EXPECT_EQ(p.getMin(), e.minimum);
        EXPECT_EQ(p.getMax(), e.maximum);
        EXPECT_EQ(p.getWidth(), e.width);
        EXPECT_EQ(p.getDefault(), e.defaultValue);
        EXPECT_EQ(p.getValue(), e.defaultValue);
        const ParaInfo* info = p.getInfo();
        ASSERT_NE(info, nullptr);
        if (e.type == kNum)
        {
            EXPECT_STREQ(info->unit ? info->unit : "", e.unit);
            EXPECT_FLOAT_EQ(info->curve, e.curve);
        }
        if (e.type == kEnu)
        {
            EXPECT_STREQ(info->unit ? info->unit : "", e.unit);
            EXPECT_STREQ(p.getNames(), e.names);
        }
    }
    for (int i : c().undeclared)
        EXPECT_EQ(row[i].getType(), ParaInfo::kUndeclared) << i;
    // A second declaration through the same holder shares the set.
    auto other = c().make();
    ParaSet_c* shared = d.holder;
    other->declareParameters(shared, 1);
    EXPECT_EQ(shared, d.holder);
    EXPECT_EQ(other->getParaSet(), d.holder);
}

TEST_P(FilterModuleParams, ReadsABlockInTheStoredLayout)
{
    Declared d = declared();
    const Bytes bytes = block(d.module->getTypeId(), c().slots);
    EXPECT_EQ(d.holder->readSet(bytes.data(), static_cast<int64_t>(bytes.size()), 0),
              static_cast<int64_t>(bytes.size()));
    for (const auto& [index, value] : c().expected)
        EXPECT_EQ(d.module->getInt(0, index), value) << index;
}

TEST_P(FilterModuleParams, WrittenBlockReadsBackIntoAFreshSet)
{
    Declared from = declared();
    const Bytes stored = block(from.module->getTypeId(), c().slots);
    from.holder->readSet(stored.data(), static_cast<int64_t>(stored.size()), 0);
    Bytes written(static_cast<size_t>(from.holder->sizeOfSet(0)));
    ASSERT_EQ(from.holder->writeSet(written.data(), 0), static_cast<int64_t>(written.size()));
    EXPECT_EQ(written, stored); // the same layout, word for word

    Declared to = declared();
    to.holder->readSet(written.data(), static_cast<int64_t>(written.size()), 0);
    for (int i = 0; i < c().paramCount; ++i)
        EXPECT_EQ(to.module->getInt(0, i), from.module->getInt(0, i)) << i;
}

TEST_P(FilterModuleParams, HostileBlocksStayInRange)
{
    Declared d = declared();
    const Bytes full = block(d.module->getTypeId(), c().slots);
    const Parameter_c* row = d.holder->getRow(0);
    auto inRange = [&]
    {
        for (const Decl& e : c().decls)
        {
            const int v = row[e.index].getValue();
            EXPECT_GE(v, e.minimum) << e.index;
            EXPECT_LE(v, e.maximum) << e.index;
        }
    };
    // Every truncation: read only as far as the size says (the copy ends there).
    for (size_t size = 0; size <= full.size(); ++size)
    {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        d.holder->readSet(cut.data(), static_cast<int64_t>(cut.size()), 0);
        inRange();
    }
    // Out-of-range words and a text slot that claims more than the block holds.
    std::vector<Slot> wild;
    for (int i = 0; i < c().paramCount; ++i)
        wild.push_back(i % 2 ? int32_t{INT32_MIN} : int32_t{INT32_MAX});
    Bytes bad = block(d.module->getTypeId(), wild);
    d.holder->readSet(bad.data(), static_cast<int64_t>(bad.size()), 0);
    inRange();
}

INSTANTIATE_TEST_SUITE_P(Modules, FilterModuleParams, ::testing::Range<size_t>(0, cases().size()),
                         [](const auto& info) { return std::string(cases()[info.param].code); });

// The delay's reaction converts the older sync switch and filter sign.
TEST(Delay2Params, ConvertsOlderSyncAndFilterValues)
{
    struct Case
    {
        int sync;
        int note;
        int oldFilter;
        int filter;
        int wantNote;
        int wantFilter;
    };
    const Case table[] = {
        {0, 13, 0, 0, Delay2_c::kDelayNoteOff, 0}, // sync off: note value cleared, switch back on
        {1, 13, 0, 0, 13, 0},                      // sync on keeps the note value
        {1, 7, 30, 0, 7, -30},                     // older filter moves over with its sign turned
        {1, 7, -100, 55, 7, 100},
        {0, 4, -20, 0, Delay2_c::kDelayNoteOff, 20},
    };
    for (const Case& t : table)
    {
        Delay2_c delay;
        ParaSet_c* holder = nullptr;
        delay.declareParameters(holder, 1);
        Parameter_c* r = holder->getRow(0);
        r[Delay2_c::kSync].setValue(t.sync);
        r[Delay2_c::kDelayNote].setValue(t.note);
        r[Delay2_c::kOldFilter].setValue(t.oldFilter);
        r[Delay2_c::kFilter].setValue(t.filter);
        delay.onParamChanged(0, -1);
        EXPECT_EQ(delay.getInt(0, Delay2_c::kSync), 1);
        EXPECT_EQ(delay.getInt(0, Delay2_c::kDelayNote), t.wantNote);
        EXPECT_EQ(delay.getInt(0, Delay2_c::kOldFilter), 0);
        EXPECT_EQ(delay.getInt(0, Delay2_c::kFilter), t.wantFilter);
    }
    // Through the setters: switching sync off springs back and clears the note.
    Delay2_c delay;
    ParaSet_c* holder = nullptr;
    delay.declareParameters(holder, 1);
    delay.setInt(0, Delay2_c::kSync, 1);
    delay.setInt(0, Delay2_c::kDelayNote, 10);
    EXPECT_EQ(delay.getInt(0, Delay2_c::kDelayNote), 10);
    delay.setInt(0, Delay2_c::kSync, 0);
    EXPECT_EQ(delay.getInt(0, Delay2_c::kSync), 1);
    EXPECT_EQ(delay.getInt(0, Delay2_c::kDelayNote), Delay2_c::kDelayNoteOff);
    delay.setInt(0, Delay2_c::kOldFilter, 45);
    EXPECT_EQ(delay.getInt(0, Delay2_c::kFilter), -45);
    std::string text;
    delay.getString(0, Delay2_c::kDelayNote, text);
    EXPECT_EQ(text, " Off ");
}

} // namespace
