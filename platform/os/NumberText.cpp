/*
 * Formats and parses numbers against one shared C locale object. The formatters all end in
 * formatToV, which switches the calling thread's locale around a single vsnprintf call and then
 * puts the old one back. The parsers need no switch, because strtod_l and strtoll_l take the
 * locale as an argument.
 */
#include "platform/os/NumberText.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace os
{

namespace
{

locale_t cLocale()
{
    // Built once, by the first caller on any thread, and never freed, so the handle stays valid.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Switches the calling thread to the C locale for one scope.
class CLocaleScope
{
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace

int formatToV(char* buffer, size_t size, const char* format, va_list args)
{
    CLocaleScope scope;
    return std::vsnprintf(buffer, size, format, args);
}

int formatTo(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = formatToV(buffer, size, format, args);
    va_end(args);
    return length;
}

std::string formatString(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // Formatting uses up args, so the second pass for long texts needs its own copy, taken before
    // the first.
    va_copy(again, args);
    const int length = formatToV(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    // A length of 255 still fits with its terminator; 256 or more takes the second pass.
    if (length >= 0 && static_cast<size_t>(length) < sizeof small)
        text.assign(small, static_cast<size_t>(length));
    else if (length > 0)
    {
        text.resize(static_cast<size_t>(length));
        formatToV(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

double parseDouble(const char* text, const char** end)
{
    if (!text)
    {
        if (end) *end = text;
        return 0.0;
    }
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, cLocale());
    if (end) *end = stop;
    return value;
}

int32_t parseInt(const char* text, const char** end, int base)
{
    if (!text || base == 1 || base < 0 || base > 36)
    {
        if (end) *end = text;
        return 0;
    }
    char* stop = nullptr;
    const long long value = strtoll_l(text, &stop, base, cLocale());
    if (end) *end = stop;
    // 3000000000 fits in long long and comes out as 2147483647; text beyond 64 bits has already
    // been saturated by strtoll_l.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace os
