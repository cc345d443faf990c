/*
 * Implements editing, searching, comparing and UTF-16 conversion for a string class built on
 * std::string. Case changes touch ASCII letters only, so bytes of multi-byte UTF-8 characters stay
 * as they are and lengths and positions do not move. Operations that ignore case work on
 * lower-cased copies, and comparisons and orderings end in compareBytes.
 */
#include "services/String_c.h"

#include "platform/os/Utf16.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string lowerCopy(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
    return lower;
}

// Orders by the common prefix, then by length, so "ab" comes before "abc". With no common bytes
// memcmp is skipped, as an empty view may hold a null pointer.
int compareBytes(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    // memcmp compares as unsigned bytes.
    if (const int order = common ? std::memcmp(a.data(), b.data(), common) : 0) return order;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A terminated UTF-16 copy of valid-or-not UTF-8 bytes.
std::unique_ptr<char16_t[]> wideCopy(std::string_view utf8)
{
    const ptrdiff_t units = os::utf16Length(utf8);
    if (units < 0) return nullptr;
    // The extra unit holds the terminator. The nothrow form turns a failed allocation into a null
    // result instead of an exception.
    std::unique_ptr<char16_t[]> wide(new (std::nothrow) char16_t[static_cast<size_t>(units) + 1]);
    if (!wide) return nullptr;
    os::writeUtf16(utf8, wide.get());
    wide[static_cast<size_t>(units)] = 0;
    return wide;
}

} // namespace

void String_c::toUpper()
{
    std::transform(begin(), end(), begin(), upperAscii);
}

void String_c::toLower()
{
    std::transform(begin(), end(), begin(), lowerAscii);
}

void String_c::replaceChar(char a, char b, int start)
{
    // A negative start counts as 0, and a start past the end changes nothing.
    for (size_t i = static_cast<size_t>(std::max(start, 0)); i < size(); ++i)
        if ((*this)[i] == a) (*this)[i] = b;
}

void String_c::replaceAll(std::string_view search, std::string_view replacement, int start)
{
    // An empty search text would match at every position and the loop would not end.
    if (search.empty()) return;
    size_t pos = static_cast<size_t>(std::max(start, 0));
    while ((pos = std::string::find(search, pos)) != npos)
    {
        replace(pos, search.size(), replacement);
        // Stepping over the inserted text keeps it from being searched again: "a" to "aa" turns
        // "aba" into "aabaa" and stops.
        pos += replacement.size();
    }
}

void String_c::padTo(int n, char fill)
{
    // n is tested before the cast, because a negative value would become a huge size.
    if (n > 0 && size() < static_cast<size_t>(n)) append(static_cast<size_t>(n) - size(), fill);
}

bool String_c::cutAt(int n)
{
    // A cut leaves n - 1 characters: n = 4 turns "abcdef" into "abc", while "abcd" is not longer
    // than 4 and stays whole. Values below 1 count as 1 and empty the string.
    const size_t keep = static_cast<size_t>(std::max(n, 1));
    if (keep >= size()) return false;
    resize(keep - 1);
    return true;
}

void String_c::trim()
{
    const size_t first = find_first_not_of(' ');
    if (first == npos)
    {
        clear();
        return;
    }
    // The end goes first, so that first is still the right count for the second erase. Only spaces
    // are removed, not tabs or line ends.
    erase(find_last_not_of(' ') + 1);
    erase(0, first);
}

String_c String_c::left(int n) const
{
    // A negative n returns the whole string, as does one at or beyond the length.
    if (n < 0 || static_cast<size_t>(n) >= size()) return *this;
    return String_c(substr(0, static_cast<size_t>(n)));
}

String_c String_c::right(int n) const
{
    if (n < 0 || static_cast<size_t>(n) >= size()) return *this;
    return String_c(substr(size() - static_cast<size_t>(n)));
}

void String_c::split(std::vector<std::string>& out, char delimiter) const
{
    out.clear();
    // Runs of delimiters are skipped as one, so no empty pieces arise: ",a,,b," split at commas
    // gives "a" and "b".
    size_t start = find_first_not_of(delimiter);
    while (start != npos)
    {
        const size_t stop = find_first_of(delimiter, start);
        out.push_back(substr(start, stop == npos ? npos : stop - start));
        start = stop == npos ? npos : find_first_not_of(delimiter, stop);
    }
}

int String_c::compare(std::string_view other, bool caseSensitive) const
{
    if (caseSensitive) return compareBytes(*this, other);
    return compareBytes(lowerCopy(*this), lowerCopy(other));
}

int String_c::find(std::string_view needle, bool caseSensitive) const
{
    // A position found in the lower-cased copy is valid in the original too, since lowering keeps
    // every byte in place.
    const size_t pos = caseSensitive ? std::string_view(*this).find(needle)
                                     : lowerCopy(*this).find(lowerCopy(needle));
    return pos == npos ? -1 : static_cast<int>(pos);
}

bool String_c::containsAny(std::string_view set, bool caseSensitive) const
{
    if (empty() || set.empty()) return false;
    if (caseSensitive) return find_first_of(set) != npos;
    return lowerCopy(*this).find_first_of(lowerCopy(set)) != npos;
}

bool String_c::isUtf8() const
{
    int expected = 0; // continuation bytes still due
    for (const char c : *this)
    {
        // The leading one bits tell the kind of byte: none for ASCII, one for a continuation, more
        // for a lead byte. 0xE2 has three, so two continuation bytes must follow.
        const int leadingOnes = std::countl_one(static_cast<unsigned char>(c));
        if (expected > 0)
        {
            if (leadingOnes != 1) return false;
            --expected;
        }
        else if (leadingOnes >= 2)
            expected = leadingOnes - 1;
    }
    // Text that ends in the middle of a character fails here.
    return expected == 0;
}

int String_c::wideByteSize() const
{
    const ptrdiff_t units = os::utf16Length(*this);
    // Counts the terminator: three units need 8 bytes. An empty string gives 2, so 0 stands for a
    // failed conversion.
    return units < 0 ? 0 : static_cast<int>((units + 1) * 2);
}

std::unique_ptr<char16_t[]> String_c::toWide() const
{
    return wideCopy(*this);
}

void String_c::fromWide(const char16_t* text)
{
    clear();
    if (!text) return;
    const std::u16string_view wide(text);
    const ptrdiff_t bytes = os::utf8Length(wide);
    // Covers both empty text and a failed conversion; the string stays empty from the clear above.
    if (bytes <= 0) return;
    resize(static_cast<size_t>(bytes));
    os::writeUtf8(wide, data());
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // Lowering keeps the length, so differing sizes settle the answer without making copies.
    return a.size() == b.size() && compareBytes(lowerCopy(a), lowerCopy(b)) == 0;
}

bool lessIgnoreCase(std::string_view a, std::string_view b)
{
    return compareBytes(lowerCopy(a), lowerCopy(b)) < 0;
}

std::unique_ptr<char16_t[]> utf8ToWide(const char* bytes, int count)
{
    // A count of -1 means the bytes are null-terminated; other negative counts are refused.
    if (!bytes || count < -1) return nullptr;
    return wideCopy(count == -1 ? std::string_view(bytes)
                                : std::string_view(bytes, static_cast<size_t>(count)));
}

void boundedCopy(char* target, const char* source, int size)
{
    if (!target || size < 1) return;
    // size includes the terminator, so at most size - 1 characters are copied. strnlen stops at
    // that limit, so a longer source need not be terminated.
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t length = source ? strnlen(source, room) : 0;
    std::memcpy(target, source ? source : "", length);
    // Zeroes the whole remainder, terminator included: "abc" into 8 bytes copies 3 and clears 5. A
    // null source clears the entire target.
    std::memset(target + length, 0, room - length + 1);
}
