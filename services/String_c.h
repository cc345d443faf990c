// The system's string: a standard string of UTF-8 bytes with the extra
// operations the parameter model, the path and file services and the editor
// use on names, paths and file lines. Case operations touch ASCII letters
// only; every other byte passes unchanged. Positions are byte indices, and a
// search that finds nothing gives -1.
//
// find and compare take a case flag and stand in place of the standard
// forms; those stay reachable through std::string.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class String_c : public std::string
{
public:
    using std::string::string;
    using std::string::operator=;
    String_c() = default;
    String_c(const std::string& text) : std::string(text) {}
    String_c(std::string&& text) : std::string(std::move(text)) {}

    void toUpper();
    void toLower();
    // Every a from index start on becomes b.
    void replaceChar(char a, char b, int start = 0);
    // Replaces every occurrence of search from index start on; the search
    // goes on after each inserted replacement, so it never loops.
    void replaceAll(std::string_view search, std::string_view replacement, int start = 0);
    void appendChar(char c) { push_back(c); }
    // Appends fill until the length is at least n.
    void padTo(int n, char fill);
    // When n is below the length, keeps n - 1 characters and gives true.
    bool cutAt(int n);
    // Removes blanks (the space character only) at both ends.
    void trim();
    // The first / last n characters; the whole text when n is out of range.
    String_c left(int n) const;
    String_c right(int n) const;
    // The non-empty tokens between delimiters; out is cleared first.
    void split(std::vector<std::string>& out, char delimiter) const;
    // Negative, 0 or positive by unsigned bytes; on a common prefix the
    // shorter text is less.
    int compare(std::string_view other, bool caseSensitive) const;
    // First position of needle, -1 when absent, 0 for an empty needle.
    int find(std::string_view needle, bool caseSensitive) const;
    bool contains(std::string_view needle, bool caseSensitive) const
    {
        return find(needle, caseSensitive) != -1;
    }
    // True when any character of set occurs; false when either is empty.
    bool containsAny(std::string_view set, bool caseSensitive) const;
    // Lead bytes followed by their continuation bytes, nothing cut off at the
    // end (a lenient check: stray continuation bytes pass).
    bool isUtf8() const;
    // Bytes of the UTF-16 form with its terminator; 0 when it cannot be converted.
    int wideByteSize() const;
    // A terminated UTF-16 copy, or null when the text cannot be converted.
    std::unique_ptr<char16_t[]> toWide() const;
    // Becomes the UTF-8 form; empty for null, empty or unconvertible text.
    void fromWide(const char16_t* text);
};

// ASCII case-insensitive equality and order of two texts (unsigned bytes; a
// prefix is less).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool lessIgnoreCase(std::string_view a, std::string_view b);

// A terminated UTF-16 copy of count bytes (-1: up to the terminator), or null
// when the bytes are missing or cannot be converted.
std::unique_ptr<char16_t[]> utf8ToWide(const char* bytes, int count);

// Copies at most size - 1 bytes, zero-fills the rest and always terminates
// the buffer of size bytes; does nothing when size is below 1.
void boundedCopy(char* target, const char* source, int size);
