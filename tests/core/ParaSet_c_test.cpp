/*
 * Checks how a table of parameters, rows by columns, turns into a byte block and back. A block is
 * a run of little-endian 32-bit words: tag, size and order, then the parameters in column order,
 * where texts, strings and float arrays carry their own length or count. The fixtures declare the
 * columns once, and the tests then change values, write a row and compare bytes, or read blocks
 * built by hand, some of them short or with lengths that do not fit. The last test covers the
 * variant whose size and order words are scrambled.
 */
#include "core/ParaSet_c.h"
#include "core/ParaSetMCFACT_c.h"

#include "EveryKindSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kTag = ('T' << 24) | ('E' << 16) | ('S' << 8) | 'T';

// Shifting out the low byte first gives the same bytes on hosts of either byte order, so a
// hand-built block can be compared with a written one.
std::vector<uint8_t> wordsToBytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
    return bytes;
}

uint32_t word(const std::vector<uint8_t>& b, size_t index)
{
    return ParaSet_c::getWord(&b[4 * index]);
}

// The buffer is exactly as long as sizeOfSet says and is filled with 0xEE, so a byte the writer
// leaves out shows up in a comparison. The size it returns and the size in header word 1 must both
// agree with that length.
std::vector<uint8_t> written(const ParaSet_c& set, int s)
{
    std::vector<uint8_t> block(static_cast<size_t>(set.sizeOfSet(s)), 0xEE);
    const int64_t size = set.writeSet(block.data(), s);
    EXPECT_EQ(size, static_cast<int64_t>(block.size()));
    EXPECT_EQ(word(block, 1), block.size());
    return block;
}

std::string textAt(const ParaSet_c& set, int s, int i)
{
    char buffer[Parameter_c::kMaxTextLength + 1];
    set.getText(s, i, buffer);
    return buffer;
}

// The three-parameter set: a version, an on/off enumeration and a short text.
struct SmallSet
{
    ParaSet_c set{kTag, 2, 3};
    SmallSet()
    {
        // Columns are declared through row 0, and finishDeclaration comes before the reset; row 1
        // then answers with the same declaration pointer as row 0.
        Parameter_c* row = set.getRow(0);
        row[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 200);
        row[1].defineEnum("Switch", "", 0, 1, 3, 0, "OffOn ", nullptr);
        row[2].defineText("Label", false, false, "");
        set.finishDeclaration();
        set.resetAll();
    }
};

// One parameter of every stored kind.
struct EveryKind
{
    ParaSet_c set{kTag, 2, everykind::kColumns};
    EveryKind() { everykind::declare(set); }
    // Gives one row values of its own, so a round trip compares more than a fresh set's starting
    // values. The bytes above 0x7F are negative where char is signed.
    void change(int s)
    {
        set.setInt(s, 0, 150);
        set.setText(s, 1, "Saw");
        set.setInt(s, 2, 3);
        set.setInt(s, 3, 72);
        set.setInt(s, 4, -271);
        set.setBool(s, 5, false);
        set.setText(s, 6, "C:\\Tunings\\Werckmeister III.tun");
        set.getParam(s, 7)->setArrayValue(0, 0.25f);
        set.getParam(s, 7)->setArrayValue(2, -1e-30f);
        set.setInt(s, 8, -40);
        set.setInt(s, 9, 9);
        set.setString(s, 10, "\xc3\xa9t\xc3\xa9");
        set.setNormalized(s, 11, 0.7f);
    }
};

} // namespace

TEST(ParaSet, ThreeParameterBlockHasTheDocumentedBytes)
{
    SmallSet t;
    t.set.setInt(0, 0, 200);
    t.set.setInt(0, 1, 1);
    t.set.setText(0, 2, "ab");
    const std::vector<uint8_t> block = written(t.set, 0);
    // Size 32 is the 12-byte header, 4 for the version, then 4 + 4 for each of the two texts. The
    // enumeration is stored as its cell text "On " and not as the number 1.
    std::vector<uint8_t> expected = wordsToBytes({kTag, 32, 0, 200, 4});
    for (uint8_t b : {'O', 'n', ' ', '\0'})
        expected.push_back(b);
    const std::vector<uint8_t> four = wordsToBytes({4});
    expected.insert(expected.end(), four.begin(), four.end());
    for (uint8_t b : {'a', 'b', '\0', '\0'})
        expected.push_back(b);
    EXPECT_EQ(block, expected);
    // The tag's letters appear reversed in the stream.
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "TSET");

    t.set.setOrder(7);
    EXPECT_EQ(word(written(t.set, 0), 2), 7u);
}

TEST(ParaSet, TextSlotsRoundUpPastTheTerminator)
{
    SmallSet t;
    struct Case
    {
        const char* text;
        uint32_t slot;
    };
    for (const Case c :
         {Case{"", 4}, Case{"a", 4}, Case{"abc", 4}, Case{"abcd", 8}, Case{"abcdefg", 8}})
    {
        t.set.setText(0, 2, c.text);
        const std::vector<uint8_t> block = written(t.set, 0);
        // The slot is the length plus one terminator, rounded up to a multiple of 4: "abc" needs 4
        // bytes, "abcd" needs 5 and takes 8. Word 6 is the label's length, after three header
        // words, the version and the switch's two.
        EXPECT_EQ(word(block, 6), c.slot) << c.text;
        EXPECT_EQ(block.size(), 28 + c.slot);
        EXPECT_EQ(block.back(), 0);
    }
}

TEST(ParaSet, StringObjectsInBothForms)
{
    ParaSet_c set(kTag, 1, 2);
    set.getRow(0)[0].defineStringObject("File", false, false);
    set.getRow(0)[1].defineNumeric("After", "", 0.0f, 0, 100, 0, 0);
    set.finishDeclaration();
    set.setString(0, 0, "a\xe9z");
    set.setInt(0, 1, 42);
    const std::vector<uint8_t> block = written(set, 0);
    // A string object stores 1000000 plus its character count, then one word per character. The
    // character 0xE9 is sign-extended, so 233 is stored as -23.
    EXPECT_EQ(word(block, 3), 1000003u);
    EXPECT_EQ(word(block, 4), static_cast<uint32_t>('a'));
    EXPECT_EQ(static_cast<int32_t>(word(block, 5)), -23);
    EXPECT_EQ(word(block, 6), static_cast<uint32_t>('z'));
    EXPECT_EQ(word(block, 7), 42u);

    set.resetAll();
    set.readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    std::string s;
    set.getString(0, 0, s);
    EXPECT_EQ(s, "a\xe9z");
    EXPECT_EQ(set.getInt(0, 1), 42);

    // The older form: a text slot.
    std::vector<uint8_t> old = wordsToBytes({kTag, 0, 0, 8});
    for (uint8_t b : {'w', 'a', 'v', 'e', 's', '\0', '\0', '\0'})
        old.push_back(b);
    const std::vector<uint8_t> tail = wordsToBytes({17});
    old.insert(old.end(), tail.begin(), tail.end());
    // The word 8 is below 1000000, so the reader takes it as a slot length in bytes and finds
    // "After" right behind those 8 bytes. The header's size word is 0 here; the block's length
    // comes from the argument.
    set.readSet(old.data(), static_cast<int64_t>(old.size()), 0);
    set.getString(0, 0, s);
    EXPECT_EQ(s, "waves");
    EXPECT_EQ(set.getInt(0, 1), 17);
}

TEST(ParaSet, FloatArrayCountsAndOverflow)
{
    ParaSet_c set(kTag, 1, 1);
    set.getRow(0)[0].defineFloatArray("Curve", 2);
    set.finishDeclaration();
    set.resetAll();
    set.getParam(0, 0)->setArrayValue(0, 1.5f);
    set.getParam(0, 0)->setArrayValue(1, -2.0f);
    const std::vector<uint8_t> block = written(set, 0);
    ASSERT_EQ(block.size(), 24u);
    EXPECT_EQ(word(block, 3), 2u);
    EXPECT_EQ(word(block, 4), 0x3FC00000u);
    EXPECT_EQ(word(block, 5), 0xC0000000u);

    // Holds 1, 2, 3, 4 and 5 for an array of two. The surplus floats land on the last element, one
    // over the other, so it ends at 5; skipping them would leave 2.
    const std::vector<uint8_t> five = wordsToBytes(
        {kTag, 0, 0, 5, 0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0x40A00000u});
    set.readSet(five.data(), static_cast<int64_t>(five.size()), 0);
    EXPECT_FLOAT_EQ(set.getParam(0, 0)->getArrayValue(0), 1.0f);
    EXPECT_FLOAT_EQ(set.getParam(0, 0)->getArrayValue(1), 5.0f);
}

TEST(ParaSet, EveryKindRoundTripsAndSizesMatch)
{
    EveryKind t;
    t.change(1);
    for (int s : {0, 1})
    {
        const std::vector<uint8_t> block = written(t.set, s);
        // Each start and stride gets a buffer of exactly the size sizeOfRange gives, so the size
        // calculation and the writer must skip the same columns.
        for (int first = 0; first < 12; ++first)
            for (int step = 1; step <= 3; ++step)
            {
                std::vector<uint8_t> part(
                    static_cast<size_t>(t.set.sizeOfRange(s, first, 11, step)));
                EXPECT_EQ(t.set.writeRange(part.data(), s, first, 11, step),
                          static_cast<int64_t>(part.size()));
            }

        EveryKind fresh;
        fresh.set.readSet(block.data(), static_cast<int64_t>(block.size()), s);
        EXPECT_EQ(written(fresh.set, s), block) << s;
        for (int i = 0; i < 12; ++i)
        {
            std::string a, b;
            t.set.formatCurrent(s, i, a);
            fresh.set.formatCurrent(s, i, b);
            EXPECT_EQ(b, i == 9 ? "5" : a) << i; // the none kind is not stored: it reads as reset
        }
    }
    EXPECT_FLOAT_EQ(t.set.getParam(1, 7)->getArrayValue(0), 0.25f);
}

TEST(ParaSet, ShortBlocksLeaveLaterParametersAlone)
{
    SmallSet t;
    t.set.setInt(0, 0, 500);
    t.set.setInt(0, 1, 1);
    t.set.setText(0, 2, "keep");
    const std::vector<uint8_t> headerOnly = wordsToBytes({kTag, 12, 0});
    EXPECT_EQ(t.set.readSet(headerOnly.data(), 12, 0), 12);
    EXPECT_EQ(t.set.getInt(0, 0), 500);

    const std::vector<uint8_t> versionOnly = wordsToBytes({kTag, 16, 0, 300});
    t.set.readSet(versionOnly.data(), 16, 0);
    EXPECT_EQ(t.set.getInt(0, 0), 300);
    EXPECT_EQ(t.set.getInt(0, 1), 1);
    EXPECT_EQ(textAt(t.set, 0, 2), "keep");

    // A length word below 4 ends the reading; that parameter keeps its reset.
    const std::vector<uint8_t> badLength = wordsToBytes({kTag, 24, 0, 300, 3, 0x206E4F});
    // The last word spells "On ", so getting 0 shows the text was not used although it is there.
    t.set.readSet(badLength.data(), 24, 0);
    EXPECT_EQ(t.set.getInt(0, 1), 0);
    EXPECT_EQ(textAt(t.set, 0, 2), "keep");
}

TEST(ParaSet, HostileLengthsAndCountsStopTheReading)
{
    EveryKind t;
    t.change(0);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int stopsAt; // first parameter left at its changed value
    };
    // In the float cases the words up to 0x656E6F6E fill columns 0 to 6: 150, "Sin", 3, 60, 0, 1
    // and "none". The next word is the count for column 7, so column 8 is the first one left
    // alone. A count of 0x40000000 floats is 2^32 bytes, which becomes 0 in 32-bit arithmetic and
    // would then seem to fit.
    const Case cases[] = {
        {"text slot past the end", wordsToBytes({kTag, 0, 0, 150, 4000, 0}), 2},
        {"text slot negative", wordsToBytes({kTag, 0, 0, 150, 0x80000000u, 0}), 2},
        {"float count past the end",
         wordsToBytes(
             {kTag, 0, 0, 150, 4, 0x6E6953, 3, 60, 0, 1, 4, 0x656E6F6E, 0x40000000u, 1, 0}),
         8},
        {"float count one past the end",
         wordsToBytes({kTag, 0, 0, 150, 4, 0x6E6953, 3, 60, 0, 1, 4, 0x656E6F6E, 3, 1, 2}), 8},
        {"float count negative",
         wordsToBytes(
             {kTag, 0, 0, 150, 4, 0x6E6953, 3, 60, 0, 1, 4, 0x656E6F6E, 0xFFFFFFFFu, 1, 2, 3}),
         8},
    };
    for (const Case& c : cases)
    {
        EveryKind target;
        target.change(0);
        const int64_t size = static_cast<int64_t>(c.bytes.size());
        EXPECT_EQ(target.set.readSet(c.bytes.data(), size, 0), size) << c.what;
        EXPECT_EQ(target.set.getInt(0, 8), c.stopsAt <= 8 ? -40 : 0) << c.what;
        std::string s;
        target.set.getString(0, 10, s);
        EXPECT_EQ(s, "\xc3\xa9t\xc3\xa9") << c.what;
    }

    // String objects whose counts reach past the block, in either form.
    for (uint32_t w : {1000000u + 1000u, 1000000u + 0x7FFFFFFu, 999999u, 0xFFFFFFF0u})
    {
        ParaSet_c set(kTag, 1, 2);
        set.getRow(0)[0].defineStringObject("File", false, false);
        set.getRow(0)[1].defineNumeric("After", "", 0.0f, 0, 100, 0, 5);
        set.finishDeclaration();
        set.setString(0, 0, "old");
        set.setInt(0, 1, 50);
        // Two words follow the count. The first two values of w announce 1000 and 0x7FFFFFF
        // characters; 999999 is below the string form and counts as a slot of that many bytes;
        // 0xFFFFFFF0 is -16 when signed.
        const std::vector<uint8_t> bytes = wordsToBytes({kTag, 0, 0, w, 'x', 'y'});
        set.readSet(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
        std::string s;
        set.getString(0, 0, s);
        // The first parameter was reset before its count failed, so "old" is gone, while the
        // second keeps 50 and does not fall to its default 5.
        EXPECT_EQ(s, "") << w;
        EXPECT_EQ(set.getInt(0, 1), 50) << w;
    }
}

TEST(ParaSet, BadRangesWriteAndReadNothing)
{
    SmallSet t;
    uint8_t block[64] = {};
    const int bad[][3] = {{-1, 2, 1}, {2, 1, 1}, {0, 3, 1}, {0, 2, 0}, {0, 2, -1}};
    for (const auto& r : bad)
    {
        EXPECT_EQ(t.set.sizeOfRange(0, r[0], r[1], r[2]), 0);
        EXPECT_EQ(t.set.writeRange(block, 0, r[0], r[1], r[2]), 0);
        EXPECT_EQ(t.set.readRange(block, 64, 0, r[0], r[1], r[2]), 0);
    }
    EXPECT_EQ(t.set.writeRange(nullptr, 0, 0, 2, 1), 0);
    // The huge step leaves just column 1: the 12-byte header, a length word and a 4-byte slot.
    EXPECT_EQ(t.set.sizeOfRange(0, 1, 1, 1000000000), 12 + 8);
    EXPECT_EQ(t.set.getRow(2), nullptr);
    EXPECT_EQ(t.set.getInt(5, 0), 0);
    EXPECT_EQ(t.set.getInt(0, 99), 0); // clamped to the last column, a text
}

TEST(ParaSet, RowsOwnTheirCellTexts)
{
    SmallSet t;
    t.set.setText(0, 1, "On");
    t.set.setText(1, 1, "Off");
    t.set.setText(1, 2, "row one");
    EXPECT_EQ(t.set.getInt(0, 1), 1);
    EXPECT_EQ(t.set.getInt(1, 1), 0);
    const std::vector<uint8_t> row0 = written(t.set, 0);
    // Offset 20 is past the header, the version and the length word. "On" set as text is stored
    // without the cell's trailing space, so a refresh from the names would show as "On ".
    EXPECT_EQ(std::memcmp(&row0[20], "On\0", 3), 0);
    EXPECT_EQ(textAt(t.set, 0, 2), "");
    t.set.setInt(1, 1, 1);
    EXPECT_EQ(std::memcmp(&written(t.set, 0)[20], "On\0", 3), 0);
    EXPECT_EQ(t.set.getParam(0, 1)->getInfo(), t.set.getParam(1, 1)->getInfo());
}

TEST(ParaSet, LockedSetIgnoresReadsAndResets)
{
    SmallSet t;
    t.set.setInt(0, 0, 400);
    const std::vector<uint8_t> block = wordsToBytes({kTag, 16, 0, 300});
    t.set.setLocked(true);
    // The read still reports 16 bytes although the lock keeps the value. setInt is not held back
    // by the lock, as 450 shows below.
    EXPECT_EQ(t.set.readSet(block.data(), 16, 0), 16);
    t.set.resetAll();
    t.set.resetParams(0, 0, 2, 1);
    EXPECT_EQ(t.set.getInt(0, 0), 400);
    t.set.setInt(0, 0, 450);
    EXPECT_EQ(t.set.getInt(0, 0), 450);
    t.set.setLocked(false);
    t.set.resetSets(-5, 99);
    EXPECT_EQ(t.set.getInt(0, 0), 200);
}

TEST(ParaSet, ForwardersClampTheIndexAndSkipMissingRows)
{
    EveryKind t;
    char name[ParaSet_c::kNameChars + 1] = "";
    t.set.getName(0, 11, name);
    EXPECT_STREQ(name, "Cutoff");
    t.set.getUnit(0, 11, name);
    EXPECT_STREQ(name, "Hz");
    std::string s;
    t.set.formatValue(0, 5, 1.0f, s);
    EXPECT_EQ(s, "On ");
    EXPECT_EQ(t.set.indexOfName(0, 1, "Saw"), 2);
    EXPECT_FLOAT_EQ(t.set.getGain(0, 4), 1.0f);
    t.set.setNormalized(7, 11, 0.5f); // no such row
    EXPECT_EQ(t.set.getInt(0, 11), 1000);
    EXPECT_GT(t.set.getStepSize(11, 1), 0.0f);
    EXPECT_LT(t.set.getStepSize(11, -1), 0.0f);
}

TEST(ParaSetMCFACT, ScrambledHeaderUnscrambles)
{
    ParaSetMCFACT_c set(kTag, 1, 2);
    set.getRow(0)[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 200);
    set.getRow(0)[1].defineText("Name", false, false, "pad");
    set.finishDeclaration();
    set.resetAll();
    set.setOrder(3);
    std::vector<uint8_t> block(static_cast<size_t>(set.sizeOfSet(0)));
    const int64_t size = set.writeSet(block.data(), 0);
    EXPECT_EQ(size, 24);
    int32_t order = static_cast<int32_t>(word(block, 2));
    uint32_t stored = word(block, 1);
    // A negative order word marks the header as scrambled; unscrambleHeader then restores both
    // words and returns true. A plain order such as 5 gives false and leaves the size alone.
    EXPECT_LT(order, 0);
    EXPECT_NE(stored, 24u);
    EXPECT_TRUE(ParaSetMCFACT_c::unscrambleHeader(order, stored));
    EXPECT_EQ(order, 3);
    EXPECT_EQ(stored, 24u);

    int32_t plainOrder = 5;
    uint32_t plainSize = 40;
    EXPECT_FALSE(ParaSetMCFACT_c::unscrambleHeader(plainOrder, plainSize));
    EXPECT_EQ(plainSize, 40u);

    for (uint32_t x = 1; x < 0xFFFF0000u; x = x * 3 + 7)
        ASSERT_EQ(ParaSetMCFACT_c::unscrambleSize(ParaSetMCFACT_c::scrambleSize(x)), x);

    // The values read back through the plain reader.
    ParaSet_c plain(kTag, 1, 2);
    // Default 100 and an empty name differ from the written 200 and "pad", so what comes back must
    // be from the block. The plain reader manages with the size argument despite the scrambled
    // header words.
    plain.getRow(0)[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
    plain.getRow(0)[1].defineText("Name", false, false, "");
    plain.finishDeclaration();
    plain.readSet(block.data(), size, 0);
    EXPECT_EQ(plain.getInt(0, 0), 200);
    EXPECT_EQ(textAt(plain, 0, 1), "pad");
}
