/*
 * Checks that number formatting and parsing use the decimal point whatever locale the process runs
 * under. One helper holds the format, buffer and parse checks; it runs once under the ordinary
 * locale and once after the C and C++ global locales have been switched to a comma-decimal one.
 * That switch affects the whole process, so the last test puts the classic locale back before it
 * ends. Integer limits and long output have tests of their own.
 */
#include "platform/os/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <string>

namespace
{

struct FormatCase
{
    std::string expected;
    std::string produced;
};

// Runs every formatting and parsing check; the locale test runs it again
// under a comma-decimal locale.
void expectCLocaleNumberText()
{
    // The table is built anew on each call, so its strings are produced under the locale then in
    // force. Made static, it would keep the first run's results.
    const FormatCase formats[] = {
        {"1.50", os::formatString("%.2f", 1.5)},
        {"-0.005", os::formatString("%.3f", -0.005)},
        {"1234567.9", os::formatString("%.1f", 1234567.89)},
        {"0.1", os::formatString("%g", 0.1)},
        {"1e+09", os::formatString("%g", 1e9)},
        {"1234", os::formatString("%d", 1234)},
        {"-7", os::formatString("%d", -7)},
        {"01", os::formatString("%02d", 1)},
        {"1.234", os::formatString("%d.%03d", 1, 234)},
        {"Fx2 Cho 1$Wet       ", os::formatString("Fx%d %s$%-10s", 2, "Cho 1", "Wet")},
        {"  20% R", os::formatString("  %d%% R", 20)},
    };
    for (const FormatCase& c : formats)
        EXPECT_EQ(c.produced, c.expected);

    char buffer[8];
    EXPECT_EQ(os::formatTo(buffer, sizeof buffer, "%.4f", 3.14159), 6);
    EXPECT_STREQ(buffer, "3.1416");
    // The result is the full length, 6, even though only three characters and the terminator fit
    // in 4 bytes; a result not below the buffer size therefore means the text was cut.
    EXPECT_EQ(os::formatTo(buffer, 4, "%.4f", 3.14159), 6); // cut, terminated
    EXPECT_STREQ(buffer, "3.1");

    const char* end = nullptr;
    const char* text = "  -12.5e1x";
    EXPECT_EQ(os::parseDouble(text, &end), -125.0);
    // Two blanks plus the seven characters of -12.5e1 make 9, so end stops at the x.
    EXPECT_EQ(end, text + 9);
    text = "1,5";
    EXPECT_EQ(os::parseDouble(text, &end), 1.0); // a comma ends the number
    EXPECT_EQ(end, text + 1);
    text = "abc";
    EXPECT_EQ(os::parseDouble(text, &end), 0.0);
    // An end equal to the start tells "no number" apart from a parsed zero.
    EXPECT_EQ(end, text);
    EXPECT_EQ(os::parseDouble("0.3"), 0.3);
    EXPECT_TRUE(std::isinf(os::parseDouble("inf")));
    EXPECT_EQ(os::parseDouble(nullptr, &end), 0.0);
    // end still pointed at "abc" before this call, so the check proves that it is overwritten.
    EXPECT_EQ(end, nullptr);
}

} // namespace

TEST(NumberText, FormatsAndParsesWithTheDecimalPoint)
{
    expectCLocaleNumberText();
}

TEST(NumberText, IntegersSaturateAt32BitsOnEveryBuild)
{
    const char* end = nullptr;
    const char* text = " +42 rest";
    EXPECT_EQ(os::parseInt(text, &end), 42);
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(os::parseInt("-17"), -17);
    EXPECT_EQ(os::parseInt("2147483647"), 2147483647);
    EXPECT_EQ(os::parseInt("2147483648"), 2147483647);
    EXPECT_EQ(os::parseInt("-99999999999999999999"), INT32_MIN);
    EXPECT_EQ(os::parseInt("ff", nullptr, 16), 255);
    // Base 0 takes the base from the prefix: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(os::parseInt("0x1F", nullptr, 0), 31);
    text = "x1";
    EXPECT_EQ(os::parseInt(text, &end), 0);
    EXPECT_EQ(end, text);
    EXPECT_EQ(os::parseInt("12", &end, 1), 0); // no such base
    EXPECT_EQ(os::parseInt(nullptr), 0);
}

TEST(NumberText, LongTextsAreWhole)
{
    const std::string long_text = os::formatString("%s|%.1f", std::string(600, 'a').c_str(), 2.5);
    // 600 letters plus the four characters of "|2.5".
    EXPECT_EQ(long_text.size(), 604u);
    EXPECT_EQ(long_text.substr(600), "|2.5");
}

TEST(NumberText, CommaDecimalLocaleChangesNothing)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "scripts/setup generates de_DE.UTF-8";
    std::locale::global(std::locale("de_DE.UTF-8"));
    // The locale is really in force for the locale-following functions.
    char plain[16];
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    EXPECT_STREQ(plain, "1,5");

    expectCLocaleNumberText();

    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}
