// The system's conversion between UTF-8 and UTF-16. Strict in both
// directions: UTF-8 must be complete, shortest-form sequences of Unicode
// scalar values (no surrogates, nothing above U+10FFFF), UTF-16 must pair
// its surrogates. A text that breaks these rules cannot be converted; callers
// turn that into their own failure instead of reaching a replacement text.
#pragma once

#include <cstddef>
#include <string_view>

namespace os
{

// UTF-16 units of the text, or -1 when it is not valid UTF-8.
ptrdiff_t utf16Length(std::string_view utf8);

// Writes the utf16Length units of a valid text (no terminator).
void writeUtf16(std::string_view utf8, char16_t* out);

// UTF-8 bytes of the text, or -1 when a surrogate is unpaired.
ptrdiff_t utf8Length(std::u16string_view utf16);

// Writes the utf8Length bytes of a valid text (no terminator).
void writeUtf8(std::u16string_view utf16, char* out);

inline bool isValidUtf8(std::string_view utf8)
{
    return utf16Length(utf8) >= 0;
}

// The length of the longest beginning of at most maxBytes bytes that does not
// end inside a character: a cut never leaves a lead byte without its
// continuation bytes.
inline size_t utf8CutLength(std::string_view utf8, size_t maxBytes)
{
    if (utf8.size() <= maxBytes) return utf8.size();
    size_t n = maxBytes;
    for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80;
         ++back)
        --n;
    // Only a lead byte that the continuation bytes belong to is cut off with them.
    if (n < maxBytes && (static_cast<unsigned char>(utf8[n]) & 0xC0) != 0xC0) return maxBytes;
    return n;
}

} // namespace os
