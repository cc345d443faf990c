/*
 * Cuts the text at commas and each entry at '@' and ':', converts the three pieces strictly, and
 * appends only entries within range to the caller's list.
 */
#include "NoteList.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace vhost
{

namespace
{

bool parseNumber(const std::string& text, double& value)
{
    if (text.empty()) return false;
    // Locale-free: the C++ parser never reads a comma as a decimal point.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars would stop early on "60x", so ptr must reach the end; isfinite refuses the "inf"
    // and "nan" it accepts.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

} // namespace

bool parseNoteList(const std::string& text, std::vector<Note>& notes, std::string& error)
{
    notes.clear();
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ','))
    {
        const size_t at = entry.find('@');
        const size_t colon = entry.find(':', at == std::string::npos ? 0 : at);
        double key = 0, start = 0, length = 0;
        if (at == std::string::npos || colon == std::string::npos ||
            !parseNumber(entry.substr(0, at), key) ||
            !parseNumber(entry.substr(at + 1, colon - at - 1), start) ||
            !parseNumber(entry.substr(colon + 1), length))
        {
            error = "malformed note \"" + entry + "\" (expected KEY@TIME:DUR)";
            return false;
        }
        if (key < 0 || key > 127 || key != std::floor(key) || start < 0 || length <= 0)
        {
            error = "note out of range \"" + entry + "\"";
            return false;
        }
        notes.push_back({static_cast<int>(key), start, length});
    }
    return true;
}

} // namespace vhost
