// Every text painted into a panel's picture: titles, control captions and
// column headings, each in a rectangle of base pixels inside its picture.
// The painter draws them at each size; the editor's page-walk test reads the
// same list to check that no caption lies under a control or another caption,
// that every control of a captioned panel has one, and that each reads.
#pragma once

#include <vector>

namespace art
{

enum class TextStyle
{
    Title,   // the panel's name, bold
    Caption, // a control's name, condensed
    Heading, // a column heading, condensed bold
    Note,    // a line of explanation or a name right of its control, condensed, left-aligned
    RowName  // a row's name left of its controls, right-aligned
};

struct Caption
{
    int image;        // background picture id
    int x, y, w, h;   // base pixels inside the picture
    const char* text;
    TextStyle style = TextStyle::Caption;
};

// The enlarged step pad drawn on the arpeggiator's information page (x, y, w, h).
constexpr int kArpPadBox[4] = {8, 26, 150, 80};

// All captions, grouped by picture.
const std::vector<Caption>& captions();

// Pictures whose every control carries a caption (the page-walk test's list).
const std::vector<int>& captionedPanels();

} // namespace art
