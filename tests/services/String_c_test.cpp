/*
 * Checks the string class and the free text helpers, largely through tables of inputs and results.
 * Several operations write into an existing target, so some tests start from a filled one to show
 * that old content is replaced. Conversions between UTF-8 and UTF-16 refuse broken text as a whole
 * instead of returning a part of it.
 */
#include "services/String_c.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(String_c, SplitGivesNoEmptyTokens)
{
    struct Case
    {
        const char* text;
        char delimiter;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"  a  bb c ", ' ', {"a", "bb", "c"}},
        {"", ' ', {}},
        {";;;", ';', {}},
        {"one", ';', {"one"}},
        {"a;b", ';', {"a", "b"}},
        {"C:\\x\\\\y\\", '\\', {"C:", "x", "y"}},
    };
    for (const Case& c : cases)
    {
        // Starts filled: split() has to drop the old content, not append to it.
        std::vector<std::string> out{"stale"};
        String_c(c.text).split(out, c.delimiter);
        EXPECT_EQ(out, c.tokens) << c.text;
    }
}

TEST(String_c, ReplaceCutTrimPadAndSlices)
{
    String_c colons("D:\\a:b:c");
    // The last argument is the position where the search starts: 2 skips the drive's colon, and
    // the two later ones are removed.
    colons.replaceAll(":", "", 2);
    EXPECT_EQ(colons, "D:\\abc");

    String_c grows("aXa");
    grows.replaceAll("a", "aa", 0); // the inserted text is never searched again
    EXPECT_EQ(grows, "aaXaa");
    String_c unchanged("abc");
    unchanged.replaceAll("", "x", 0);
    EXPECT_EQ(unchanged, "abc");

    String_c chars("a.b.c.d");
    chars.replaceChar('.', '_', 2);
    EXPECT_EQ(chars, "a.b_c_d");

    String_c ten("0123456789");
    // cutAt(4) keeps three characters. A value equal to the length or above it changes nothing and
    // returns false.
    EXPECT_TRUE(ten.cutAt(4));
    EXPECT_EQ(ten, "012");
    String_c ten2("0123456789");
    EXPECT_FALSE(ten2.cutAt(10));
    EXPECT_FALSE(ten2.cutAt(11));
    EXPECT_EQ(ten2.size(), 10u);

    // Only spaces are trimmed; the leading tab stays.
    const struct
    {
        const char* text;
        const char* trimmed;
    } trims[] = {{"  ab c  ", "ab c"}, {"    ", ""}, {"", ""}, {"\tx ", "\tx"}};
    for (const auto& t : trims)
    {
        String_c s(t.text);
        s.trim();
        EXPECT_EQ(s, t.trimmed);
    }

    String_c pad("ab");
    pad.padTo(5, '.');
    EXPECT_EQ(pad, "ab...");
    // Padding does not shorten a longer text, and a negative width is ignored.
    pad.padTo(2, '.');
    pad.padTo(-1, '.');
    EXPECT_EQ(pad, "ab...");

    const String_c word("abcdef");
    EXPECT_EQ(word.left(2), "ab");
    EXPECT_EQ(word.right(2), "ef");
    EXPECT_EQ(word.left(6), "abcdef");
    EXPECT_EQ(word.right(60), "abcdef");
    // A negative count gives the whole text, while 0 gives none.
    EXPECT_EQ(word.left(-1), "abcdef");
    EXPECT_EQ(word.left(0), "");

    String_c upper("Äb-z9");
    upper.toUpper();
    EXPECT_EQ(upper, "ÄB-Z9"); // only ASCII letters change
    upper.toLower();
    EXPECT_EQ(upper, "Äb-z9");
}

TEST(String_c, CompareFindAndContainsWithTheCaseFlag)
{
    const String_c bass("Bass");
    EXPECT_EQ(bass.compare("bass", false), 0);
    EXPECT_LT(bass.compare("bass", true), 0);
    EXPECT_LT(String_c("ab").compare("abc", true), 0);
    EXPECT_GT(String_c("abc").compare("ab", true), 0);
    // 0xC3 is 195 and sorts after 'a' (97); as a signed char it would be -61 and sort before it.
    EXPECT_GT(String_c("\xC3").compare("a", true), 0); // unsigned bytes

    EXPECT_EQ(bass.find("", true), 0);
    EXPECT_EQ(bass.find("Bassline", true), -1);
    EXPECT_EQ(bass.find("SS", false), 2);
    EXPECT_EQ(bass.find("SS", true), -1);
    EXPECT_TRUE(bass.contains("as", true));
    EXPECT_FALSE(bass.contains("AS", true));

    EXPECT_TRUE(bass.containsAny("xyS", false));
    EXPECT_FALSE(bass.containsAny("xyS", true));
    EXPECT_FALSE(bass.containsAny("", true));
    EXPECT_FALSE(String_c().containsAny("a", true));

    EXPECT_TRUE(equalsIgnoreCase("Presets\\A", "presets\\a"));
    EXPECT_FALSE(equalsIgnoreCase("abc", "abcd"));
    EXPECT_TRUE(lessIgnoreCase("Apple", "banana"));
    EXPECT_TRUE(lessIgnoreCase("ab", "ABC"));
    EXPECT_FALSE(lessIgnoreCase("ABC", "ab"));
    // Names equal but for case are not less than each other, as an ordering used for sorting
    // requires.
    EXPECT_FALSE(lessIgnoreCase("abc", "ABC"));
}

TEST(String_c, IsUtf8FollowsLeadBytes)
{
    const struct
    {
        std::string text;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"ab\xC3\xA4", true},
        {"ab\xC3", false},          // lone lead byte at the end
        {"\xC3x", false},           // lead byte followed by ASCII
        {"\xE2\x82\xAC", true},     // three-byte sequence
        {"\xF0\x9F\x8E\xB9", true}, // four-byte sequence
        {"\xE2\x82", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(String_c(c.text).isUtf8(), c.utf8) << testing::PrintToString(c.text);
}

TEST(String_c, WideConversionRoundTripsAndRefusesBrokenText)
{
    const String_c text("Grü\xC3\x9F \xF0\x9F\x8E\xB9"); // Grüß and a keyboard emoji
    // The size is in bytes and includes the terminator: five single units, a surrogate pair and
    // the zero make 8 units, 16 bytes.
    EXPECT_EQ(text.wideByteSize(), (5 + 2 + 1) * 2);
    const auto wide = text.toWide();
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::u16string(wide.get()), u"Grüß \U0001F3B9");
    String_c back("old");
    back.fromWide(wide.get());
    EXPECT_EQ(back, text);

    // In order: a cut sequence, an overlong form, an encoded surrogate, a value above U+10FFFF and
    // a byte that UTF-8 does not use.
    for (const char* broken : {"a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"})
    {
        EXPECT_EQ(String_c(broken).wideByteSize(), 0) << broken;
        EXPECT_FALSE(String_c(broken).toWide());
        EXPECT_FALSE(utf8ToWide(broken, -1));
    }
    // Empty text still needs its terminator, which leaves 0 free to mean broken text.
    EXPECT_EQ(String_c().wideByteSize(), 2);

    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
    back.fromWide(loneSurrogate);
    EXPECT_TRUE(back.empty());
    back = "x";
    back.fromWide(nullptr);
    EXPECT_TRUE(back.empty());

    // The count is in bytes: five cover abc and both bytes of ä, four would split it.
    const auto part = utf8ToWide("abc\xC3\xA4zz", 5);
    ASSERT_TRUE(part);
    EXPECT_EQ(std::u16string(part.get()), u"abcä");
    EXPECT_FALSE(utf8ToWide("abc\xC3\xA4", 4)); // cuts the sequence
    EXPECT_FALSE(utf8ToWide(nullptr, -1));
}

TEST(String_c, BoundedCopyAlwaysTerminates)
{
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    boundedCopy(buffer, "0123456789", 4);
    // The size includes the terminator, so 4 leaves room for three characters.
    EXPECT_EQ(std::string(buffer, 4), std::string("012\0", 4));
    EXPECT_EQ(buffer[4], 'x'); // nothing past the given size

    std::memset(buffer, 'x', sizeof buffer);
    boundedCopy(buffer, "ab", 6);
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0\0", 6));

    std::memset(buffer, 'x', sizeof buffer);
    boundedCopy(buffer, nullptr, 3);
    EXPECT_EQ(std::string(buffer, 3), std::string(3, '\0'));
    // With size 0 nothing may be written; the zero checked next is left from the call before.
    boundedCopy(buffer, "ab", 0);
    EXPECT_EQ(buffer[0], '\0');
}
