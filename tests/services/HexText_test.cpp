/*
 * Checks the conversion between bytes and upper-case hex text in both directions, then how reading
 * treats text the writer would not produce: bad characters count as 0 and an unpaired last one is
 * dropped.
 */
#include "services/HexText.h"

#include <gtest/gtest.h>

TEST(HexText, BytesAndTextCorrespond)
{
    const std::vector<uint8_t> bytes = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(hexTextFromBytes(bytes), "00AB7F");
    EXPECT_EQ(bytesFromHexText("00AB7F"), bytes);

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    const std::string text = hexTextFromBytes(all);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(bytesFromHexText(text), all);
    EXPECT_EQ(hexTextFromBytes({}), "");
}

TEST(HexText, ReadingIsLenient)
{
    // A bad character spoils only its own half of the byte: G1 gives 0x01, and a space before 9
    // gives 0x09.
    const struct
    {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"00ab7f", {0x00, 0x00, 0x70}}, // lower-case letters count as 0
        {"ABC", {0xAB}},                // an odd last character is ignored
        {"A", {}},
        {"", {}},
        {"G1zZ", {0x01, 0x00}},
        {"\xff\x80 9", {0x00, 0x09}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesFromHexText(c.text), c.bytes) << c.text;
    EXPECT_EQ(hexDigit(10), 'A');
    // Only the low four bits count, so 0x1F gives the digit for 15.
    EXPECT_EQ(hexDigit(0x1F), 'F');
    EXPECT_EQ(hexValue('f'), 0);
    EXPECT_EQ(hexValue('9'), 9);
}
