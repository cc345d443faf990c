/*
 * Converts a float to the text of an entry box and the box's answer back to a float.
 * showValueDialog formats the starting value, gives the box a callback and returns; once the box
 * answers, the callback parses the text or passes the starting value on. formatValue and
 * parseValue must get the same wholeHundredths flag and agree on the factor 48, or a value would
 * change on its way through the box.
 */
#include "editor/ValueEntry.h"

#include "platform/gui/ModalBoxes.h"
#include "platform/os/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace valueentry
{

namespace
{

// One number of the text as a float, the way a "%f" scan takes it; false
// when there is none or it does not fit a finite float.
bool scanNumber(const char*& cursor, float& out)
{
    const char* end = cursor;
    const double d = os::parseDouble(cursor, &end);
    if (end == cursor) return false;
    // Checked before the cast, because converting a double beyond the float range is undefined.
    // The cursor moves only on success.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    out = static_cast<float>(d);
    cursor = end;
    return true;
}

// Needed because "-0" parses to negative zero, which does not compare below 0.0f.
bool startsNegative(const std::string& text)
{
    for (char c : text)
    {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
        return c == '-';
    }
    return false;
}

} // namespace

std::string formatValue(float value, bool wholeHundredths)
{
    if (!wholeHundredths) return os::formatString("%1.4f", static_cast<double>(value));
    const float v = value;
    const float s = v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
    const float scaled = v * 48.0f;
    // The nudge away from zero keeps a product such as 6.9999995 from truncating to 6. For -0.01,
    // scaled is -0.48, whole is 0 and hundredths 48, giving "-0:48".
    const float wholeF = s * 0.001f + scaled;
    // Out-of-range values would overflow the conversion; clip them to the int range.
    const int32_t whole = std::fabs(wholeF) < 2.0e9f ? static_cast<int32_t>(wholeF)
                                                     : (wholeF < 0 ? -2000000000 : 2000000000);
    const float hundF = (scaled - static_cast<float>(whole)) * s * 100.0f + 0.49f;
    const int32_t hundredths = std::fabs(hundF) < 2.0e9f ? static_cast<int32_t>(hundF) : 0;
    if (v < 0.0f && whole == 0) return os::formatString("-0:%02d", hundredths);
    return os::formatString("%d:%02d", whole, hundredths);
}

float parseValue(const std::string& typed, bool wholeHundredths)
{
    const std::string text = typed.substr(0, kReadLength);
    const char* cursor = text.c_str();
    float a = 0.0f;
    if (!wholeHundredths) return scanNumber(cursor, a) ? a : 0.0f;

    float b = 0.0f;
    if (!scanNumber(cursor, a)) return 0.0f;
    if (*cursor == ':')
    {
        const char* rest = cursor + 1;
        if (!scanNumber(rest, b)) b = 0.0f;
    }
    // A leading "-" gives the sign, so "-0:50" stays below zero.
    const float sign = (a < 0.0f || startsNegative(text)) ? -1.0f : 1.0f;
    // "-12:50" gives (-0.5 - 12) / 48, about -0.26; without the sign on b the hundredths would
    // pull it towards zero.
    const float value = (sign * b * 0.01f + a) * 0.020833334f;
    return std::isfinite(value) ? value : 0.0f;
}

bool showValueDialog(VSTGUI::CFrame& frame, float value, bool wholeHundredths,
                     Completion completion)
{
    auto done = [value, wholeHundredths,
                 completion = std::move(completion)](bool set, const std::string& text)
    {
        if (!completion) return;
        // The close box returns the original float, not its rounded text.
        completion(set ? parseValue(text, wholeHundredths) : value);
    };
    return VSTGUI::CTextEntryBox::open(frame, "Enter Value", formatValue(value, wholeHundredths),
                                       "SET", std::move(done)) != nullptr;
}

} // namespace valueentry
