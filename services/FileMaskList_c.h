// A list of file masks or extensions written as one text with blanks between
// the entries ("fxp vkg", "*.* *.vkg"); runs of blanks separate, no entry is
// empty. What an entry means is the user's choice.
#pragma once

#include <string>
#include <vector>

class FileMaskList_c
{
public:
    FileMaskList_c() = default;
    explicit FileMaskList_c(const std::string& text) { set(text); }

    void set(const std::string& text);
    void assign(const FileMaskList_c& other) { set(other.text_); }
    std::string text() const { return text_; }
    // Entry i, or an empty text when out of range.
    std::string at(int i) const;
    int count() const { return int(tokens_.size()); }
    bool hasTokens() const { return !tokens_.empty(); }

private:
    std::vector<std::string> tokens_;
    std::string text_;
};
