// Flat vector art on cairo. Coordinates are x1 pixels of one picture; the
// context is scaled to the size being drawn, so the three sizes are three
// drawings of the same shapes.
#include "ArtPainter.h"

#include "CaptionTable.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace art
{
namespace
{

// Channels run from 0 to 255. They are int, not bytes, so that drawLevelStrip can add to a channel
// and cut it back to 255 without wrapping around.
struct Rgb
{
    int r, g, b;
};

// The editor's palette and a few accents of our own.
constexpr Rgb kBack{34, 39, 42};
constexpr Rgb kPanel{44, 50, 54};
constexpr Rgb kRaised{52, 58, 62};
constexpr Rgb kEdge{88, 92, 93};
constexpr Rgb kGroove{60, 66, 70};
constexpr Rgb kDim{160, 172, 166};
constexpr Rgb kDeep{0, 68, 102};
constexpr Rgb kInk{20, 24, 26};
constexpr Rgb kText{232, 231, 226}; // knob pointers and bright labels only
// Texts painted on the background: both read at 4.5:1 or more against kBack.
constexpr Rgb kTitleInk{158, 174, 166};
constexpr Rgb kCaptionInk{200, 206, 202};
// Indexed by ImageSpec::accent in the order of the Accent values in ArtCatalog.cpp. A colour
// inserted in the middle would shift the accent of entries with a higher index.
constexpr Rgb kAccents[] = {
    {128, 212, 253}, // blue
    {253, 168, 88},  // orange
    {140, 226, 150}, // green
    {246, 212, 96},  // yellow
    {204, 150, 244}, // violet
    {250, 120, 116}, // red
    {206, 176, 128}, // sand
    {150, 162, 172}, // grey
};

constexpr double kPi = 3.14159265358979323846;
// Cairo's y axis points down, so angles grow clockwise. The arc runs from 0.75 pi over 1.5 pi at
// the top to 2.25 pi at the lower right, and leaves the lowest 90 degrees open.
constexpr double kKnobStart = 0.75 * kPi; // lower left, turning clockwise on screen
constexpr double kKnobSweep = 1.5 * kPi;  // 270 degrees

void colour(cairo_t* cr, Rgb c)
{
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

Rgb accent(int index)
{
    return kAccents[std::clamp(index, 0, static_cast<int>(std::size(kAccents)) - 1)];
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, Rgb c)
{
    colour(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is cut to half the shorter side, so a caller can ask for too much and get round
    // ends. The scroll bar's box is 11 pixels high inside its edge and asks for 6, which becomes
    // 5.5.
    r = std::min({r, w / 2, h / 2});
    // Without this, cairo_arc would first draw a line from wherever the last path ended to this
    // corner. The straight sides come from cairo_arc joining each arc to the one before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

// A body with a 1-pixel edge, inset by half a pixel so the edge stays inside.
void box(cairo_t* cr, double x, double y, double w, double h, Rgb fill, Rgb edge, double radius)
{
    roundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
    colour(cr, fill);
    // The path is kept for the outline; a plain cairo_fill would clear it and the stroke would
    // draw nothing.
    cairo_fill_preserve(cr);
    colour(cr, edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

enum class Align
{
    Left,
    Centre,
    Right
};

// Text in the rectangle, shrunk to fit its width.
void text(cairo_t* cr, const std::string& s, double x, double y, double w, double h, double size,
          Rgb c, Align align = Align::Centre, bool bold = true, const char* family = "DejaVu Sans")
{
    if (s.empty()) return;
    cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // Two pixels are kept free. A text 60 wide in a field of 42 has room for 40, so size 11
    // becomes 11 * 40 / 60 = 7.3. Only the width is fitted; the height is up to the caller.
    if (e.x_advance > w - 2 && e.x_advance > 0)
    {
        size *= (w - 2) / e.x_advance;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, s.c_str(), &e);
    }
    cairo_font_extents_t f;
    cairo_font_extents(cr, &f);
    // The font's ascent and descent are used, not the outline of this text, so labels with and
    // without descending letters share one baseline. With h = 18, ascent 10 and descent 3 the
    // baseline is at y + 9 + 3.5.
    const double baseline = y + h / 2 + (f.ascent - f.descent) / 2;
    const double left = align == Align::Centre  ? x + (w - e.x_advance) / 2
                        : align == Align::Right ? x + w - e.x_advance - 1
                                                : x;
    colour(cr, c);
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, s.c_str());
}

// Returns at least one part: an empty list gives one empty string. labelOf relies on this when it
// takes the front. Two separators in a row give an empty part between them.
std::vector<std::string> split(const char* labels)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = labels; *p; ++p)
    {
        if (*p == ';')
        {
            out.push_back(cur);
            cur.clear();
        }
        else
            cur += *p;
    }
    out.push_back(cur);
    return out;
}

// The label of picture k: one per picture when the list has one per picture,
// else the same label on every picture.
std::string labelOf(const ImageSpec& s, int k)
{
    const auto parts = split(s.labels);
    // "H 1;H 2;EdT" on three pictures gives "EdT" for k = 2, while "On" on two pictures falls
    // through to the single label. When the counts differ, only the first part is used.
    if (static_cast<int>(parts.size()) == s.pictures) return parts[static_cast<std::size_t>(k)];
    return parts.front();
}

double labelSize(double w, double h)
{
    // 11 is the upper limit, and small faces go below it: 26 x 16 gives 16 * 0.62 = 9.9, and 12 x
    // 12 gives 12 * 0.5 = 6. text() may shrink the result further.
    return std::min({h * 0.62, 11.0, w * 0.5});
}

void triangle(cairo_t* cr, Icon dir, double cx, double cy, double r, Rgb c)
{
    double a = 0; // pointing right
    switch (dir)
    {
    case Icon::Left:
        a = kPi;
        break;
    case Icon::Up:
        a = 1.5 * kPi;
        break;
    case Icon::Down:
        a = 0.5 * kPi;
        break;
    default:
        break;
    }
    for (int i = 0; i < 3; ++i)
    {
        const double t = a + i * 2 * kPi / 3;
        const double px = cx + r * std::cos(t), py = cy + r * std::sin(t);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    colour(cr, c);
    cairo_fill(cr);
}

// Draws centred in a box at the origin, so a caller with a face elsewhere must translate first.
// The line width, caps and joins set here remain in the context until a cairo_restore.
void icon(cairo_t* cr, Icon kind, double w, double h, Rgb c)
{
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.3;
    cairo_set_line_width(cr, std::max(1.5, r * 0.3));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    colour(cr, c);
    switch (kind)
    {
    case Icon::Left:
    case Icon::Right:
    case Icon::Up:
    case Icon::Down:
        triangle(cr, kind, cx, cy, r * 1.1, c);
        break;
    case Icon::Cross:
        cairo_move_to(cr, cx - r * 0.8, cy - r * 0.8);
        cairo_line_to(cr, cx + r * 0.8, cy + r * 0.8);
        cairo_move_to(cr, cx + r * 0.8, cy - r * 0.8);
        cairo_line_to(cr, cx - r * 0.8, cy + r * 0.8);
        cairo_stroke(cr);
        break;
    case Icon::Check:
        cairo_move_to(cr, cx - r * 0.9, cy);
        cairo_line_to(cr, cx - r * 0.25, cy + r * 0.7);
        cairo_line_to(cr, cx + r * 0.9, cy - r * 0.7);
        cairo_stroke(cr);
        break;
    case Icon::UndoArrow:
    case Icon::RedoArrow:
    {
        // A hook bending back: the head shows the direction.
        const double dir = kind == Icon::UndoArrow ? -1 : 1;
        const double rr = std::min(w, h) * 0.28;
        if (dir < 0)
            cairo_arc(cr, cx, cy, rr, -0.5 * kPi, 0.6 * kPi);
        else
            cairo_arc_negative(cr, cx, cy, rr, -0.5 * kPi, 0.4 * kPi);
        cairo_stroke(cr);
        const double hx = cx, hy = cy - rr;
        cairo_move_to(cr, hx + dir * rr * 0.7, hy - rr * 0.55);
        cairo_line_to(cr, hx - dir * rr * 0.1, hy);
        cairo_line_to(cr, hx + dir * rr * 0.7, hy + rr * 0.55);
        cairo_stroke(cr);
        break;
    }
    case Icon::Led:
        cairo_arc(cr, std::min(8.0, w * 0.2), cy, std::min(h * 0.22, 4.0), 0, 2 * kPi);
        cairo_fill(cr);
        break;
    case Icon::Lines:
        for (int i = -1; i <= 1; ++i)
        {
            cairo_move_to(cr, cx - r, cy + i * r * 0.6);
            cairo_line_to(cr, cx + r, cy + i * r * 0.6);
        }
        cairo_stroke(cr);
        break;
    // Nothing is drawn for these: drawRadio handles the wave shapes itself, and drawTouch can pass
    // Icon::None without testing for it.
    case Icon::LfoShapes:
    case Icon::None:
        break;
    }
}

// The arpeggiator's information page explains a step pad: an enlarged pad
// with its four value cells and the switch between them; the cells' names
// and the mouse gestures are captions (CaptionTable).
constexpr int kArpInfoImage = 38;
void drawStepPadDiagram(cairo_t* cr)
{
    const double x = kArpPadBox[0], y = kArpPadBox[1], w = kArpPadBox[2], h = kArpPadBox[3];
    box(cr, x, y, w, h, kDeep, accent(0), 4);
    // The strip with the switch is 24 pixels wide and centred at 40% of the pad. In a pad 200 wide
    // it runs from 68 to 92, so the right cells are wider than the left ones.
    const double left = w * 0.4 - 12, sw = 24;
    colour(cr, accent(0));
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x + left, y + 4);
    cairo_line_to(cr, x + left, y + h - 4);
    cairo_move_to(cr, x + left + sw, y + 4);
    cairo_line_to(cr, x + left + sw, y + h - 4);
    cairo_move_to(cr, x + 4, y + h / 2);
    cairo_line_to(cr, x + left, y + h / 2);
    cairo_move_to(cr, x + left + sw, y + h / 2);
    cairo_line_to(cr, x + w - 4, y + h / 2);
    cairo_stroke(cr);
    box(cr, x + left + 5, y + h / 2 - 7, sw - 10, 14, kRaised, kEdge, 2);
}

// A touch area's face: a raised button with its name or icon, or a sunken
// field whose text the control writes.
void drawFace(cairo_t* cr, const Face& f)
{
    if (f.field)
    {
        box(cr, f.x, f.y, f.w, f.h, {26, 30, 32}, kEdge, 2);
        return;
    }
    box(cr, f.x, f.y, f.w, f.h, kRaised, kEdge, std::min(3.0, f.h / 4.0));
    if (f.icon != Icon::None)
    {
        // icon() draws from the origin, hence the shift; the restore also takes back its line
        // settings.
        cairo_save(cr);
        cairo_translate(cr, f.x, f.y);
        icon(cr, f.icon, f.w, f.h, kCaptionInk);
        cairo_restore(cr);
    }
    text(cr, f.text, f.x + 1, f.y, f.w - 2, f.h, labelSize(f.w, f.h), kCaptionInk);
}

// Layers go from the bottom up: frame line, diagram, faces, captions, so a caption lies over a
// face it touches. Faces and captions come from shared tables and are picked by image id; a page
// with no rows there stays a plain framed panel.
void drawBackground(cairo_t* cr, const ImageSpec& s)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    colour(cr, kGroove);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
    if (s.id == kArpInfoImage) drawStepPadDiagram(cr);
    for (const Face& f : faces())
        if (f.image == s.id) drawFace(cr, f);
    for (const Caption& c : captions())
    {
        if (c.image != s.id) continue;
        // Text sizes derive from the height of the caption's box, so a higher box means larger
        // text: a title 26 high gets size 20, and text() then shrinks it if the width is short.
        switch (c.style)
        {
        case TextStyle::Title:
            text(cr, c.text, c.x, c.y, c.w, c.h, c.h / 1.3, kTitleInk, Align::Left);
            break;
        case TextStyle::Caption:
            text(cr, c.text, c.x, c.y, c.w, c.h, c.h * 0.92, kCaptionInk, Align::Centre, false,
                 "DejaVu Sans Condensed");
            break;
        case TextStyle::RowName:
            text(cr, c.text, c.x, c.y, c.w, c.h, c.h * 0.85, kCaptionInk, Align::Right, false);
            break;
        case TextStyle::Note:
            text(cr, c.text, c.x, c.y, c.w, c.h, c.h * 0.92, kCaptionInk, Align::Left, false,
                 "DejaVu Sans Condensed");
            break;
        case TextStyle::Heading:
            text(cr, c.text, c.x, c.y, c.w, c.h, c.h * 0.92, kTitleInk, Align::Left, true,
                 "DejaVu Sans Condensed");
            break;
        }
    }
}

void drawKnob(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    const double cx = w / 2, cy = h / 2;
    const double R = std::min(w, h) / 2 - 1;
    const double track = std::max(1.5, R * 0.15);
    // A line is centred on its radius, so half its width is taken off to keep the outer edge at R.
    const double arcR = R - track / 2;
    // One picture would divide by zero, so it stays at the start. With 101 pictures k = 25 gives
    // 0.25 and an angle of 0.75 pi + 0.375 pi = 1.125 pi.
    const double t = s.pictures > 1 ? static_cast<double>(k) / (s.pictures - 1) : 0.0;
    const double angle = kKnobStart + kKnobSweep * t;

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, track);
    colour(cr, kGroove);
    cairo_arc(cr, cx, cy, arcR, kKnobStart, kKnobStart + kKnobSweep);
    cairo_stroke(cr);

    colour(cr, accent(s.accent));
    const double from = s.bipolar ? 1.5 * kPi : kKnobStart;
    // Left of the centre a bipolar arc must run backwards. cairo_arc would add full turns to the
    // end angle until it exceeded the start, and so go round the long way.
    if (angle > from)
        cairo_arc(cr, cx, cy, arcR, from, angle);
    else if (angle < from)
        cairo_arc_negative(cr, cx, cy, arcR, from, angle);
    // Picture 0 of a plain knob and the middle one of a bipolar knob have no arc. The exact
    // comparison works for the middle one because t is exactly 0.5 there.
    if (angle != from) cairo_stroke(cr);

    const double body = R - track - std::max(0.5, R * 0.08);
    cairo_arc(cr, cx, cy, body, 0, 2 * kPi);
    colour(cr, {66, 72, 77});
    cairo_fill_preserve(cr);
    colour(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(1.5, R * 0.14));
    colour(cr, kText);
    cairo_move_to(cr, cx + 0.2 * R * std::cos(angle), cy + 0.2 * R * std::sin(angle));
    cairo_line_to(cr, cx + (R - track * 0.5) * std::cos(angle),
                  cy + (R - track * 0.5) * std::sin(angle));
    cairo_stroke(cr);
}

// State looks shared by buttons: 0 off, 1 on, 2 flash (bright).
struct Look
{
    Rgb fill, edge, ink;
};

// The order of the tests matters: file buttons share the common off look, so k == 0 comes first,
// and their lit look must be chosen before the accent fill of k == 1. For other buttons k = 2
// reaches the last line.
Look buttonLook(const ImageSpec& s, int k)
{
    if (k == 0) return {kRaised, kEdge, {160, 170, 168}};
    // The control writes its own light text on these: lit stays dark.
    if (std::string(s.control) == "COnOffButtonFile")
        return {{0, 84, 128}, accent(s.accent), kText};
    if (k == 1) return {accent(s.accent), {200, 236, 255}, kInk};
    return {kText, {255, 255, 255}, kDeep};
}

void drawButton(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    const Look look = buttonLook(s, k);
    box(cr, 0, 0, w, h, look.fill, look.edge, std::min(3.0, h / 4));
    if (s.icon != Icon::None)
    {
        const Rgb ink = s.icon == Icon::Led ? (k == 0 ? kGroove : kText) : look.ink;
        if (s.icon == Icon::Check && k == 0) return; // an empty box when off
        icon(cr, s.icon, w, h, ink);
        if (s.icon != Icon::Led) return;
    }
    text(cr, labelOf(s, k), 1, 0, w - 2, h, labelSize(w, h), look.ink);
}

void drawTouch(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    if (k == 0)
        box(cr, 0, 0, w, h, kPanel, kEdge, 3);
    else
        box(cr, 0, 0, w, h, kDeep, accent(0), 3);
    icon(cr, s.icon, w, h, k == 0 ? Rgb{190, 196, 196} : kText);
    text(cr, s.labels, 1, 0, w - 2, h, labelSize(w, h), k == 0 ? kDim : kText);
}

void drawArrow(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    if (k == 2) box(cr, 0, 0, w, h, kDeep, accent(0), 2);
    const Rgb ink = k == 0 ? kGroove : (k == 1 ? accent(0) : kText);
    triangle(cr, s.icon, w / 2, h / 2, std::min(w, h) * 0.34, ink);
}

void drawLight(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    // For 20 x 14 the radius is 5.5. The outline adds half a pixel, so one pixel stays free above
    // and below.
    const double r = std::min(w, h) / 2 - 1.5;
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
    colour(cr, k == 0 ? Rgb{50, 56, 60} : accent(s.accent));
    cairo_fill_preserve(cr);
    colour(cr, k == 0 ? kGroove : kText);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (k == 1)
    {
        cairo_arc(cr, w / 2 - r * 0.25, h / 2 - r * 0.25, r * 0.35, 0, 2 * kPi);
        colour(cr, kText);
        cairo_fill(cr);
    }
}

void drawSelectorRow(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    // k is read as two bits: 0 is neither, 1 lit, 2 selected, 3 both.
    const bool lit = k & 1, selected = k & 2;
    fillRect(cr, 0, 0, w, h, kBack);
    // Dark in every state, so the control's light label colours stay readable.
    const Rgb fill = selected ? (lit ? Rgb{0, 112, 162} : kEdge) : (lit ? kDeep : kRaised);
    box(cr, 0, 0, w, h, fill, selected ? kText : kEdge, 2);
    if (lit)
    {
        // A small lamp on the left edge marks a switched-on source.
        cairo_rectangle(cr, 2, 3, 2, h - 6);
        colour(cr, accent(0));
        cairo_fill(cr);
    }
}

// The LFO's nine wave shapes, one period each: x in 0..1, y in -1..1.
struct ShapePoint
{
    // Two points with the same x make a vertical jump, as in the saw at 0.5. Positive y is up.
    double x, y;
};
const std::vector<ShapePoint>& lfoShape(std::size_t i)
{
    // The order follows the labels of image 122 in ArtCatalog.cpp: index 0 is Sine, 5 is Peak. The
    // table is built on the first call and then shared.
    static const std::vector<ShapePoint> shapes[9] = {
        []
        {
            std::vector<ShapePoint> v;
            for (int n = 0; n <= 24; ++n)
                v.push_back({n / 24.0, std::sin(2 * kPi * n / 24.0)});
            return v;
        }(),
        {{0, 0}, {0.25, 1}, {0.75, -1}, {1, 0}},
        {{0, 0}, {0.5, 1}, {0.5, -1}, {1, 0}},
        {{0, 1}, {0.5, 1}, {0.5, -1}, {1, -1}},
        {{0, -1}, {0.1, -1}, {0.1, 1}, {0.2, 1}, {0.2, -1}, {1, -1}},
        {{0, -1}, {0.42, -0.8}, {0.5, 1}, {0.58, -0.8}, {1, -1}},
        {{0, 0.2},
         {0.1, -0.7},
         {0.2, 0.9},
         {0.3, -0.3},
         {0.4, 0.5},
         {0.5, -1},
         {0.6, 0.7},
         {0.7, -0.5},
         {0.8, 1},
         {0.9, -0.2},
         {1, 0.4}},
        {{0, 0.3},
         {0.25, 0.3},
         {0.25, -0.6},
         {0.5, -0.6},
         {0.5, 0.9},
         {0.75, 0.9},
         {0.75, -0.2},
         {1, -0.2}},
        {{0, -1},
         {0.15, -1},
         {0.15, 0.5},
         {0.3, 0.5},
         {0.3, -1},
         {0.55, -1},
         {0.55, 1},
         {0.7, 1},
         {0.7, -1},
         {1, -1}},
    };
    return shapes[std::min<std::size_t>(i, 8)];
}

void drawLfoShape(cairo_t* cr, std::size_t i, double x, double y, double w, double h, Rgb c)
{
    // Leaves 18% free on either side: in a cell 30 wide the curve runs from 5.4 to 24.6. p.y is
    // subtracted from mid below because y grows downwards.
    const double left = x + w * 0.18, span = w * 0.64, mid = y + h / 2, amp = h * 0.3;
    bool first = true;
    for (const ShapePoint& p : lfoShape(i))
    {
        const double px = left + p.x * span, py = mid - p.y * amp;
        if (first)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
        first = false;
    }
    cairo_set_line_width(cr, 1.3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    colour(cr, c);
    cairo_stroke(cr);
}

void drawRadio(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    const double cw = w / s.columns, ch = h / s.rows;
    const auto labels = split(s.labels);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
        {
            const double x = c * cw, y = r * ch;
            if (k == 0)
                box(cr, x, y, cw, ch, kRaised, kEdge, 2);
            else
                box(cr, x, y, cw, ch, accent(0), {200, 236, 255}, 2);
            // Cells count row by row: with three columns, row 1 and column 2 give 1 * 3 + 2 = 5.
            // In a text grid a cell beyond the last label keeps an empty box.
            const std::size_t i = static_cast<std::size_t>(r * s.columns + c);
            if (s.icon == Icon::LfoShapes)
                drawLfoShape(cr, i, x, y, cw, ch, k == 0 ? Rgb{200, 206, 202} : kInk);
            else if (i < labels.size())
                text(cr, labels[i], x + 1, y, cw - 2, ch, labelSize(cw, ch),
                     k == 0 ? Rgb{160, 170, 168} : kInk);
        }
}

void drawMenu(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    if (k == 0)
        box(cr, 0, 0, w, h, kPanel, kEdge, 2);
    else
        box(cr, 0, 0, w, h, kDeep, accent(0), 2);
    triangle(cr, Icon::Down, w - h * 0.45, h / 2, h * 0.2, k == 0 ? kDim : kText);
    // The label ends before the triangle: on a 40 x 18 menu it may take 40 - 16.2 - 2 = 21.8
    // pixels from x = 2, while the triangle is centred at 31.9.
    text(cr, s.labels, 2, 0, w - h * 0.9 - 2, h, labelSize(w, h), k == 0 ? kDim : kText);
}

void drawStepPad(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    const Rgb fills[] = {kPanel, kDeep, {34, 112, 150}};
    box(cr, 0, 0, w, h, fills[std::clamp(k, 0, 2)], k == 2 ? accent(0) : kEdge, 3);
}

void drawTitle(cairo_t* cr, const ImageSpec& s, int k)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    text(cr, labelOf(s, k), 4, 0, w - 8, h, h * 0.6, kText, Align::Left);
    fillRect(cr, 4, h - 3, std::min(w - 8, 40.0 + 30 * k), 1.5, accent(0));
}

// Twelve 32-pixel columns: backgrounds (upper six) and bars (lower six), each
// six as outside the range, harmonic bands and curve bands, band 0 and 1.
void drawLevelStrip(cairo_t* cr, const ImageSpec& s)
{
    const Rgb columns[12] = {
        {30, 34, 36},   {40, 45, 48},    {18, 40, 56},    {26, 52, 70},
        {40, 30, 50},   {52, 40, 64},    {84, 90, 92},    {108, 114, 116},
        {92, 178, 226}, {128, 212, 253}, {178, 128, 220}, {210, 168, 248},
    };
    const double h = s.height;
    for (int c = 0; c < 12; ++c)
    {
        const double x = c * 32.0;
        fillRect(cr, x, 0, 32, h, columns[c]);
        // Bars can be near full brightness: 253 + 40 would be 293, so their lighter edge is capped
        // at 255. The dark backgrounds stay far below that and need no cap.
        if (c < 6)
        {
            // Level guides every 12 pixels, faint.
            colour(cr, {columns[c].r + 10, columns[c].g + 10, columns[c].b + 10});
            for (double y = 12; y < h; y += 24)
                cairo_rectangle(cr, x, y, 32, 1);
            cairo_fill(cr);
        }
        else
        {
            // A lighter left edge makes neighbouring bars readable.
            fillRect(cr, x, 0, 2, h,
                     {std::min(255, columns[c].r + 40), std::min(255, columns[c].g + 40),
                      std::min(255, columns[c].b + 40)});
        }
    }
}

void drawScrollBar(cairo_t* cr, const ImageSpec& s)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kBack);
    box(cr, 0, 0, w, h, {24, 28, 30}, kEdge, h / 2);
    // The groove runs between the centres of the round ends: 6 to 250 in a bar of 256 x 12.
    fillRect(cr, h / 2, h / 2 - 0.5, w - h, 1, kGroove);
}

void drawPlaceholder(cairo_t* cr, const ImageSpec& s)
{
    const double w = s.width, h = s.height;
    fillRect(cr, 0, 0, w, h, kPanel);
    colour(cr, kGroove);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, h);
    cairo_move_to(cr, w, 0);
    cairo_line_to(cr, 0, h);
    cairo_stroke(cr);
    text(cr, std::to_string(s.id), 0, 0, w, h, h * 0.35, kDim);
}

void drawPicture(cairo_t* cr, const ImageSpec& s, int k)
{
    // There is no default case, so compilers can warn when a new Kind has none here. Without a
    // case its pictures would stay black, as a new image surface starts out zeroed.
    switch (s.kind)
    {
    case Kind::Background:
        drawBackground(cr, s);
        break;
    case Kind::Knob:
        drawKnob(cr, s, k);
        break;
    case Kind::Button:
        drawButton(cr, s, k);
        break;
    case Kind::Touch:
        drawTouch(cr, s, k);
        break;
    case Kind::Arrow:
        drawArrow(cr, s, k);
        break;
    case Kind::Light:
        drawLight(cr, s, k);
        break;
    case Kind::Selector:
        drawSelectorRow(cr, s, k);
        break;
    case Kind::Radio:
        drawRadio(cr, s, k);
        break;
    case Kind::Menu:
        drawMenu(cr, s, k);
        break;
    case Kind::StepPad:
        drawStepPad(cr, s, k);
        break;
    case Kind::Title:
        drawTitle(cr, s, k);
        break;
    case Kind::LevelStrip:
        drawLevelStrip(cr, s);
        break;
    case Kind::ScrollBar:
        drawScrollBar(cr, s);
        break;
    case Kind::Placeholder:
        drawPlaceholder(cr, s);
        break;
    }
}

} // namespace

// sizeIndex must be 0, 1 or 2, as it indexes kScaleHalves unchecked. The result is one strip with
// picture 0 at the top: the standard knob at x2 is 88 wide and 101 * 100 = 10100 high.
Surface paint(const ImageSpec& spec, int sizeIndex)
{
    const int w = scaled(spec.width, sizeIndex);
    const int h = scaled(spec.height, sizeIndex);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h * spec.pictures));
    cairo_t* cr = cairo_create(surface.get());
    cairo_font_options_t* options = cairo_font_options_create();
    // Gray smoothing gives letters no coloured fringes, which would depend on a screen's pixel
    // order. Unhinted metrics let text widths grow in step with the scale, so a label is shrunk
    // alike at the three sizes.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // The floating-point divisor matters: 3 / 2 in int would give 1 for the middle size instead of
    // 1.5.
    const double scale = kScaleHalves[sizeIndex] / 2.0;
    for (int k = 0; k < spec.pictures; ++k)
    {
        cairo_save(cr);
        cairo_rectangle(cr, 0, static_cast<double>(k) * h, w, h);
        // The clip stops a shape that reaches over its picture's edge from marking the next
        // picture.
        cairo_clip(cr);
        // Shift first, then scale: the offset counts in final pixels, so with h = 75 picture 3
        // starts at row 225. After the scale it would be multiplied once more.
        cairo_translate(cr, 0, static_cast<double>(k) * h);
        cairo_scale(cr, scale, scale);
        drawPicture(cr, spec, k);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // Finishes pending drawing so that the caller may read the pixel memory directly.
    cairo_surface_flush(surface.get());
    return surface;
}

} // namespace art
