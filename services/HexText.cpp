/*
 * Converts bytes to hexadecimal text and back, two characters per byte, with both directions built
 * on the single-digit helpers.
 */
#include "services/HexText.h"

char hexDigit(int n)
{
    return "0123456789ABCDEF"[n & 15];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

std::string hexTextFromBytes(std::span<const uint8_t> bytes)
{
    std::string text;
    text.resize(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // hexDigit masks with 15, so the low nibble needs no mask of its own: 0x3A gives "3", then
        // "A".
        text[2 * i] = hexDigit(bytes[i] >> 4);
        text[2 * i + 1] = hexDigit(bytes[i]);
    }
    return text;
}

std::vector<uint8_t> bytesFromHexText(std::string_view text)
{
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
    return bytes;
}
