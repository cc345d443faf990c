// The value-entry box: an exact value typed instead of dragged. Two
// notations: a plain decimal number, or whole units and hundredths with 1.0
// as 48 units (semitones and cents of a depth of one). The box is the kit's
// text-entry box, so opening it returns at once and the value arrives
// through a completion; closing the editor meanwhile delivers nothing.
#pragma once

#include <functional>
#include <string>

namespace VSTGUI
{
class CFrame;
}

namespace valueentry
{

// Characters of the edit line that the parse reads.
inline constexpr size_t kReadLength = 19;

// "%1.4f", or "%d:%02d" of whole units and hundredths. A value between
// -1/48 and 0 keeps its sign as "-0:mm".
std::string formatValue(float value, bool wholeHundredths);

// The typed text (its first 19 characters) as a value; text without a
// number, or with one that is not finite in single precision, gives 0.
float parseValue(const std::string& text, bool wholeHundredths);

using Completion = std::function<void(float value)>;

// Shows "Enter Value" with the value's text and a default button "SET". SET
// (or Enter) completes with the parsed text, the close box with value as
// given; Escape does nothing. False, and no completion, when the window
// already shows another box.
bool showValueDialog(VSTGUI::CFrame& frame, float value, bool wholeHundredths,
                     Completion completion);

} // namespace valueentry
