// Number text that never depends on the process locale. A host may switch the
// process to a comma-decimal locale; display texts, stored texts and parsing
// must still use the decimal point. Formatting runs the C library's printf
// under a per-thread C locale (uselocale), so every printf format behaves as
// in the "C" locale whatever setlocale or std::locale::global chose; parsing
// uses strtod/strtoll bound to that same C locale.
//
// Avoid the locale-following standard forms elsewhere: snprintf with %f/%g,
// std::to_string(double), std::stod/atof/strtod, and iostreams (which also
// group thousands under some locales).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace os
{

// snprintf in the C locale: writes at most size bytes including the
// terminator (always terminated when size > 0) and returns the length the
// whole text has, or a negative value on a format error. Allocates nothing
// for integer and text conversions.
int formatTo(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int formatToV(char* buffer, size_t size, const char* format, va_list args);

// The same into a new string of any length.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod in the C locale: skips leading white space and reads the longest
// number (decimal point only, exponent, hexadecimal, inf, nan). *end, when
// given, points after the number, or at text when none was read (the result
// is then 0). A null text reads nothing.
double parseDouble(const char* text, const char** end = nullptr);

// strtol with a 32-bit result on every build: out-of-range values saturate at
// INT32_MIN/INT32_MAX, as a 32-bit long does. base as strtol (0 or 2..36).
int32_t parseInt(const char* text, const char** end = nullptr, int base = 10);

} // namespace os
