// Level arrays: the byte codes, their limits and the range edits.
#include "instrument/EditPattern_c.h"
#include "instrument/LevelArray_c.h"
#include "core/Parameter_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// The expected bytes obey level = (high - 195) * 0.5 + (low - 1) * 0.002 dB, with high from 1 to
// 255 and low from 1 to 250. For example 194 and 250 give -0.5 + 0.498 = -0.002 dB.
struct LevelCase
{
    float db;
    int high;
    int low;
    float readBack;
};

TEST(LevelArray, LevelCodesAtTheirLimits)
{
    // Negative levels read back 0.002 dB higher than they were set: -12 is stored as 171 and 2,
    // which is -12 + 0.002. Levels of zero and above come back as given, so readBack has to be
    // listed apart from db.
    const LevelCase cases[] = {
        {0.0f, 195, 1, 0.0f},         {-0.002f, 195, 1, 0.0f},    {-0.004f, 194, 250, -0.002f},
        {-97.0f, 1, 2, -96.998f},     {12.5f, 220, 1, 12.5f},     {-1.0f, 193, 2, -0.998f},
        {30.498f, 255, 250, 30.498f}, {-12.0f, 171, 2, -11.998f},
    };
    for (const LevelCase& c : cases)
    {
        LevelArray_c a(4, false);
        a.setLevel(2, c.db);
        const auto bytes = a.bytes();
        // Each entry takes two bytes, high before low, so entry 2 sits at bytes 4 and 5. The cast
        // matters because char may be signed and 195 would then compare as -61.
        EXPECT_EQ(static_cast<uint8_t>(bytes[4]), c.high) << c.db;
        EXPECT_EQ(static_cast<uint8_t>(bytes[5]), c.low) << c.db;
        EXPECT_NEAR(a.getLevel(2), c.readBack, 1e-4) << c.db;
    }
    LevelArray_c cleared(3, false);
    // Cleared entries hold 1 and 1, the lowest code: (1 - 195) * 0.5 = -97 dB. No byte is 0, so
    // the array can travel as a zero-terminated text.
    EXPECT_EQ(cleared.bytes(), std::string("\x01\x01\x01\x01\x01\x01"));
    EXPECT_FLOAT_EQ(cleared.getLevel(0), -97.0f);
}

TEST(LevelArray, SecondValuesAndLengths)
{
    LevelArray_c wave(257, true);
    // Three bytes an entry with second values, 257 * 3 = 771, and two without, 241 * 2 = 482.
    EXPECT_EQ(wave.byteLength(), 771);
    EXPECT_EQ(LevelArray_c(241, false).byteLength(), 482);
    EXPECT_TRUE(wave.setValue(5, 1.0f));
    // The second values follow all the level pairs, so they start at 2 * 257 = 514. A value v is
    // stored as 1 + 250 * v and held within 1 to 250; 1.0 would need 251, so it becomes 250 and
    // reads back as 249 / 250 = 0.996.
    EXPECT_EQ(static_cast<uint8_t>(wave.bytes()[514 + 5]), 250);
    EXPECT_NEAR(wave.getValue(5), 0.996f, 1e-6);
    wave.setValue(6, -0.5f);
    EXPECT_EQ(static_cast<uint8_t>(wave.bytes()[514 + 6]), 1);
    EXPECT_EQ(wave.getValue(6), 0.0f);
    wave.setValue(7, 0.5f);
    EXPECT_EQ(static_cast<uint8_t>(wave.bytes()[514 + 7]), 126);

    LevelArray_c curve(241, false);
    EXPECT_FALSE(curve.setValue(0, 0.5f));
    // An array without second values refuses the write and answers -1, which no stored value can
    // produce.
    EXPECT_EQ(curve.getValue(0), -1.0f);

    // 513 entries with values would need 1539 bytes: the array keeps within
    // its 1024 bytes and every index stays inside.
    LevelArray_c tooLong(513, true);
    EXPECT_LE(tooLong.byteLength(), 1024);
    tooLong.setLevel(512, 3.0f);
    tooLong.setValue(512, 0.25f);
    EXPECT_TRUE(tooLong.isValid());
}

TEST(LevelArray, AmplitudesFollowTheHighByte)
{
    LevelArray_c a(4, false);
    a.setLevel(0, 0.0f);
    a.setLevel(1, -6.0f);
    a.setLevel(2, -96.6f); // high byte 1
    a.setAmplitude(3, 0.5f);
    // One step of the high byte (0.5 dB of level) is a factor 0.9438743 of
    // amplitude; the top byte 255 is 10^1.5.
    EXPECT_NEAR(a.getAmplitude(0), 31.6227766 * std::pow(0.9438743126817, 60), 1e-5);
    // The factor is 2^(-1/12), so the 12 high-byte steps between 0 and -6 dB halve the amplitude
    // exactly. By the same scale 0 dB lies 60 steps below the top and gives 31.62 / 32 = 0.988,
    // not 1.
    EXPECT_NEAR(a.getAmplitude(1) / a.getAmplitude(0), std::pow(0.9438743126817, 12), 1e-5);
    EXPECT_NEAR(LevelArray_c::amplitudeOfHighByte(255), 31.6227766f, 1e-4);
    // High byte 1 counts as silence whatever the low byte says.
    EXPECT_EQ(a.getAmplitude(2), 0.0f);
    // setAmplitude goes through true decibels, 20 * log10(0.5) = -6.0206, so it is not the exact
    // inverse of getAmplitude.
    EXPECT_NEAR(a.getLevel(3), -6.0206f, 0.004);
}

TEST(LevelArray, StringsWithAZeroByteAreInvalidAndRangeEditsLeaveThem)
{
    LevelArray_c a(4, false);
    std::string text(8, '\x01');
    text[3] = '\0';
    // Only the length decides whether a text is taken; the zero byte is left for isValid to
    // report. A caller must check both.
    EXPECT_TRUE(a.setFromString(text));
    EXPECT_FALSE(a.isValid());
    const std::string before = text;
    a.smoothRange(0, 3, text);
    EXPECT_EQ(text, before);
    a.flipRange(false, 0, 3, text);
    EXPECT_EQ(text, before);
    EXPECT_FALSE(a.setFromString(std::string(7, '\x01'))); // wrong length: not taken
}

TEST(LevelArray, NormalizeLiftsTheLoudestToZero)
{
    LevelArray_c a(5, false);
    a.setLevel(1, -10.0f);
    a.setLevel(2, -4.0f);
    a.normalize();
    // The tolerances leave room for the upward 0.002 dB shift that each storing of a negative
    // level can add.
    EXPECT_NEAR(a.getLevel(2), 0.0f, 0.004);
    EXPECT_NEAR(a.getLevel(1), -6.0f, 0.006);
    // A profile entirely at the floor comes up to 0 dB everywhere.
    LevelArray_c floor(5, false);
    floor.normalize();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(floor.getLevel(i), 0.0f);
}

TEST(LevelArray, RangeEditsOfAStoredText)
{
    LevelArray_c a(6, true);
    for (int i = 0; i < 6; ++i)
    {
        a.setLevel(i, static_cast<float>(i));
        a.setValue(i, 0.1f * i);
    }
    std::string text = a.toString();
    LevelArray_c edit(6, true);
    // The edit works on the text it is given, not on the levels held by the object: edit is still
    // cleared here, yet entries 1 to 4 of the text are mirrored, levels and second values alike.
    edit.flipRange(false, 1, 4, text);
    LevelArray_c flipped(6, true);
    ASSERT_TRUE(flipped.setFromString(text));
    EXPECT_NEAR(flipped.getLevel(1), 4.0f, 1e-3);
    EXPECT_NEAR(flipped.getLevel(4), 1.0f, 1e-3);
    EXPECT_NEAR(flipped.getValue(1), 0.4f, 0.004);
    EXPECT_NEAR(flipped.getLevel(0), 0.0f, 1e-3);

    // Smoothing a constant (non-negative) range or a single entry changes nothing.
    LevelArray_c flat(8, false);
    // The levels must not be negative, because storing them again would creep upwards: -0.004
    // becomes -0.002 and then 0. Entry 4 differs from the constant range, so a smoothing that
    // looked past entry 3 would show.
    for (int i = 0; i < 8; ++i)
        flat.setLevel(i, i < 4 ? 3.0f : static_cast<float>(i));
    std::string flatText = flat.toString();
    const std::string flatBefore = flatText;
    LevelArray_c smoother(8, false);
    smoother.smoothRange(0, 3, flatText);
    smoother.smoothRange(6, 6, flatText);
    EXPECT_EQ(flatText, flatBefore);
}

TEST(LevelArray, TravelsAsAStringParameter)
{
    Parameter_c text;
    text.defineStringObject("Wave A", false, false);
    LevelArray_c a(4, true);
    a.setLevel(0, 6.0f);
    a.setLevel(3, -20.0f);
    a.setValue(2, 0.5f);
    a.storeToParam(text);
    LevelArray_c b(4, true);
    ASSERT_TRUE(b.loadFromParam(text));
    EXPECT_EQ(b.bytes(), a.bytes());
    b.flipRange(false, 0, 3, text);
    LevelArray_c c(4, true);
    ASSERT_TRUE(c.loadFromParam(text));
    EXPECT_NEAR(c.getLevel(0), -20.0f, 0.004);
    EXPECT_NEAR(c.getValue(1), 0.5f, 1e-6);
    LevelArray_c wrong(5, true);
    EXPECT_FALSE(wrong.loadFromParam(text)); // another length: not taken, stays cleared
    EXPECT_EQ(wrong.getLevel(0), -97.0f);
}

TEST(LevelArray, ResampleStretchesTheSourceRange)
{
    LevelArray_c source(3, false);
    source.setLevel(0, 0.0f);
    source.setLevel(1, 10.0f);
    source.setLevel(2, 20.0f);
    source.setSourceRange(0, 2);
    LevelArray_c target(10, false);
    EditPattern_c all;
    source.resampleTo(1, 5, target, all);
    // Five target entries span source positions 0 to 2, so each moves on by 2 / 4 = 0.5 of an
    // entry, or 5 dB. Entry 0 lies outside the range and stays at the floor.
    const float expected[] = {0.0f, 5.0f, 10.0f, 15.0f, 20.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(target.getLevel(i + 1), expected[i], 0.01) << i;
    EXPECT_FLOAT_EQ(target.getLevel(0), -97.0f);
}

} // namespace
