// Binary blocks as hexadecimal text: two upper-case digits per byte, high
// nibble first, no separators and no length prefix. Reading is lenient as the
// stored values have always been read: a character that is not "0"-"9" or
// "A"-"F" (lower-case letters included) counts as 0, and an odd last
// character is ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The digit of n & 15.
char hexDigit(int n);

// 0..15 for "0"-"9" and "A"-"F", else 0.
int hexValue(char c);

std::string hexTextFromBytes(std::span<const uint8_t> bytes);

// text.size() / 2 bytes.
std::vector<uint8_t> bytesFromHexText(std::string_view text);
