// Every text painted into a panel's picture: titles, control captions and
// column headings, each in a rectangle of base pixels inside its picture.
// The painter draws them at each size; the editor's page-walk test reads the
// same list to check that no caption lies under a control or another caption,
// that every control of a captioned panel has one, and that each reads.
#pragma once

#include "ArtCatalog.h"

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
    int image;      // background picture id
    int x, y, w, h; // base pixels inside the picture
    const char* text;
    TextStyle style = TextStyle::Caption;
};

// A face painted under a control that draws nothing of its own (a touch
// area): a raised button with its name or icon, or, for a control that
// writes its own text, an empty sunken field.
struct Face
{
    int image;      // background picture id
    int x, y, w, h; // base pixels inside the picture: the control's own rectangle
    const char* text;
    Icon icon = Icon::None;
    bool field = false;
};

// The enlarged step pad drawn on the arpeggiator's information page (x, y, w, h).
constexpr int kArpPadBox[4] = {8, 26, 150, 80};

// All captions, grouped by picture.
const std::vector<Caption>& captions();

// All faces, grouped by picture.
const std::vector<Face>& faces();

// Pictures whose every control carries a caption (the page-walk test's list).
const std::vector<int>& captionedPanels();

} // namespace art
