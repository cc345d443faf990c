/*
 * Converts between UTF-8 and UTF-16 in two passes. The length functions validate the whole text
 * and return the units needed, or -1 if it is malformed; the write functions then fill a buffer of
 * that size. Both passes use the same decoders, so their counts agree. The writers check no
 * capacity and add no terminator, so the length must be taken first.
 */
#include "platform/os/Utf16.h"

#include <cstdint>

namespace os
{

namespace
{

// Lies above 0x10FFFF, so no decoded character can equal it.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

// Decodes one scalar value at pos and advances it; kInvalid on a bad sequence.
uint32_t decodeUtf8(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80)
    {
        ++pos;
        return lead;
    }
    // Sequence length from the lead byte: 110xxxxx, 1110xxxx, 11110xxx.
    size_t count;
    if ((lead & 0xE0) == 0xC0)
        count = 1;
    else if ((lead & 0xF0) == 0xE0)
        count = 2;
    else if ((lead & 0xF8) == 0xF0)
        count = 3;
    else
        return kInvalid;
    // Indexed by the number of continuation bytes. C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach, and is refused.
    static constexpr uint32_t kLowest[] = {0, 0x80, 0x800, 0x10000}; // shortest form
    uint32_t value = lead & (0x3Fu >> count);
    // The remainder includes the lead byte, so it must be greater than count, not just equal.
    if (text.size() - pos <= count) return kInvalid;
    for (size_t i = 1; i <= count; ++i)
    {
        const uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return kInvalid;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < kLowest[count] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kInvalid;
    pos += count + 1;
    return value;
}

// Decodes one scalar value at pos and advances it; kInvalid on a lone surrogate.
uint32_t decodeUtf16(std::u16string_view text, size_t& pos)
{
    const uint32_t unit = text[pos++];
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit > 0xDBFF || pos == text.size()) return kInvalid;
    const uint32_t low = text[pos];
    if (low < 0xDC00 || low > 0xDFFF) return kInvalid;
    ++pos;
    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

ptrdiff_t utf16Length(std::string_view utf8)
{
    ptrdiff_t units = 0;
    for (size_t pos = 0; pos < utf8.size();)
    {
        const uint32_t value = decodeUtf8(utf8, pos);
        // Stopping here is required: decodeUtf8 leaves pos where it was on a bad sequence, so
        // going on would loop forever.
        if (value == kInvalid) return -1;
        units += value >= 0x10000 ? 2 : 1;
    }
    return units;
}

void writeUtf16(std::string_view utf8, char16_t* out)
{
    for (size_t pos = 0; pos < utf8.size();)
    {
        const uint32_t value = decodeUtf8(utf8, pos);
        if (value == kInvalid) return;
        if (value >= 0x10000)
        {
            *out++ = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        }
        else
            *out++ = static_cast<char16_t>(value);
    }
}

ptrdiff_t utf8Length(std::u16string_view utf16)
{
    ptrdiff_t bytes = 0;
    for (size_t pos = 0; pos < utf16.size();)
    {
        const uint32_t value = decodeUtf16(utf16, pos);
        if (value == kInvalid) return -1;
        bytes += value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    }
    return bytes;
}

void writeUtf8(std::u16string_view utf16, char* out)
{
    const auto put = [&](uint32_t byte) { *out++ = static_cast<char>(byte); };
    for (size_t pos = 0; pos < utf16.size();)
    {
        const uint32_t value = decodeUtf16(utf16, pos);
        if (value == kInvalid) return;
        if (value < 0x80)
        {
            put(value);
            continue;
        }
        static constexpr uint32_t kLead[] = {0, 0xC0, 0xE0, 0xF0};
        // tail counts the continuation bytes, each holding six bits. For 0x20AC it is 2: the lead
        // is E0 | 2 = E2, then shifts 6 and 0 give 82 and AC.
        const int tail = value < 0x800 ? 1 : value < 0x10000 ? 2 : 3;
        put(kLead[tail] | (value >> (6 * tail)));
        for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6)
            put(0x80 | ((value >> shift) & 0x3F));
    }
}

} // namespace os
