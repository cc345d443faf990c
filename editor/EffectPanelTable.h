// The fourteen effect panels as data: each control's kind, tag offset in its
// slot, grid cell and caption. The editor places the controls from it and the
// art generator paints the captions into each panel's picture from it, so a
// caption always sits over its own control. Plain data, no other includes:
// tools/artgen reads it too.
//
// A panel is 360 x 150 base pixels: two rows of five 70-pixel cells. A row is
// a caption line (10), the value label or sync menu (14) and the knob (50);
// switches, menus and radio grids stand lower in their cell under their own
// caption.
#pragma once

namespace fxpanel
{

constexpr int kPanelWidth = 360;
constexpr int kPanelHeight = 150;
constexpr int kCellWidth = 70;
constexpr int kFirstCellX = 22;
constexpr int kRowTops[2] = {24, 99}; // knob tops
constexpr int kCaptionHeight = 10;
constexpr int kLabelHeight = 14;
constexpr int kCaptionWidth = 66;

enum class Kind
{
    Knob,         // grid knob (image 100) with value label
    CentredKnob,  // grid knob (image 101) with value label
    OrangeKnob,   // grid knob (image 99) with value label
    TimedKnob,    // grid knob with a sync menu in its label's place; sync tag in extra
    PlainCentred, // centred knob without a value label
    Switch,       // LED switch (image 151)
    Menu,         // 42 x 14 menu
    Radio,        // 2 x 2 type grid (image 124), two cells wide
    Bar           // 16-cell on/off bar (gator); extra is the bar's row 0 or 1
};

struct Place
{
    Kind kind;
    int tagOffset; // from the slot's first tag
    int cell;      // 0..4 upper row, 5..9 lower row
    int extra;
    const char* caption;
};

struct Panel
{
    const char* name;
    int image;        // background picture id
    int firstViewTag; // slot 0's view; slot s adds s
    const Place* places;
    int count;
};

constexpr int cellX(int cell)
{
    return kFirstCellX + kCellWidth * ((cell < 0 ? 0 : cell > 9 ? 9 : cell) % 5);
}
constexpr int cellTop(int cell)
{
    return kRowTops[(cell < 0 ? 0 : cell > 9 ? 9 : cell) / 5];
}

// Where a control of a kind stands in its cell (base pixels in the panel).
struct Spot
{
    int x, y;
};
constexpr Spot spotOf(const Place& p)
{
    const int x = cellX(p.cell), top = cellTop(p.cell);
    switch (p.kind)
    {
    case Kind::Switch:
        return {x + 2, top + 18};
    case Kind::Menu:
        return {x + 1, top + 18};
    case Kind::Radio:
        return {x, top - 4};
    case Kind::Bar:
        return {40, 12 + 26 * p.extra};
    default:
        return {x, top};
    }
}

// The caption's rectangle for a place: centred over the cell, one line above
// the label line of a knob, just above a switch, menu or grid, left of a bar.
struct Box
{
    int x, y, w, h;
};
constexpr Box captionOf(const Place& p)
{
    const Spot s = spotOf(p);
    const int centre = cellX(p.cell) + 22;
    switch (p.kind)
    {
    case Kind::Switch:
    case Kind::Menu:
    case Kind::Radio:
        return {p.kind == Kind::Radio ? s.x : centre - kCaptionWidth / 2, s.y - kCaptionHeight - 2,
                p.kind == Kind::Radio ? 68 : kCaptionWidth, kCaptionHeight};
    case Kind::Bar:
        return {2, s.y + 4, 36, kCaptionHeight};
    default:
        return {centre - kCaptionWidth / 2, s.y - kLabelHeight - kCaptionHeight, kCaptionWidth,
                kCaptionHeight};
    }
}

inline constexpr Place kModDelay[] = {
    {Kind::TimedKnob, 4, 0, 5, "Time"},      {Kind::Knob, 6, 1, 0, "Feedback"},
    {Kind::Knob, 8, 2, 0, "Cut Hi"},         {Kind::Knob, 7, 3, 0, "Cut Lo"},
    {Kind::CentredKnob, 12, 5, 0, "Stereo"}, {Kind::TimedKnob, 9, 6, 10, "Rate"},
    {Kind::Knob, 11, 7, 0, "Depth"},
};
inline constexpr Place kStereoDelay[] = {
    {Kind::TimedKnob, 52, 0, 53, "Time Left"}, {Kind::TimedKnob, 54, 1, 55, "Time Right"},
    {Kind::Knob, 56, 2, 0, "Feedback"},        {Kind::CentredKnob, 51, 5, 0, "Stereo"},
    {Kind::Switch, 60, 6, 0, "Fade Link"},     {Kind::Knob, 57, 7, 0, "Filter HP"},
    {Kind::Knob, 58, 8, 0, "Filter LP"},       {Kind::Switch, 59, 9, 0, "Fil in Fb"},
};
inline constexpr Place kPingPongDelay[] = {
    {Kind::TimedKnob, 62, 0, 63, "Time Cen"},   {Kind::TimedKnob, 65, 1, 66, "Time Left"},
    {Kind::TimedKnob, 67, 2, 68, "Time Right"}, {Kind::Knob, 69, 3, 0, "Feedback"},
    {Kind::Switch, 72, 4, 0, "Fb Mode"},        {Kind::CentredKnob, 64, 5, 0, "Balance"},
    {Kind::PlainCentred, 70, 7, 0, "Pan Left"}, {Kind::PlainCentred, 71, 8, 0, "Pan Right"},
};
inline constexpr Place kChorus[] = {
    {Kind::Knob, 14, 0, 0, "Time"},        {Kind::Knob, 16, 1, 0, "Rate"},
    {Kind::Knob, 15, 2, 0, "Time Spread"}, {Kind::Knob, 17, 3, 0, "Rate Spread"},
    {Kind::Knob, 20, 5, 0, "Stereo"},      {Kind::Switch, 18, 7, 0, "Inverse"},
    {Kind::CentredKnob, 19, 8, 0, "Pan"},
};
inline constexpr Place kChorus2[] = {
    {Kind::Knob, 22, 0, 0, "Time"},
    {Kind::Knob, 23, 1, 0, "Rate"},
    {Kind::Knob, 24, 5, 0, "Stereo"},
};
inline constexpr Place kFlanger[] = {
    {Kind::Knob, 94, 0, 0, "Time"},       {Kind::Knob, 95, 1, 0, "Feedback"},
    {Kind::Switch, 96, 2, 0, "Inv. FB"},  {Kind::Knob, 97, 5, 0, "Stereo"},
    {Kind::TimedKnob, 98, 6, 99, "Rate"}, {Kind::Knob, 100, 7, 0, "Mod Depth"},
    {Kind::Knob, 101, 8, 0, "Pan Depth"},
};
inline constexpr Place kPhaser[] = {
    {Kind::Knob, 29, 0, 0, "Center"},     {Kind::Knob, 32, 1, 0, "Stages"},
    {Kind::Knob, 30, 2, 0, "Feedback"},   {Kind::Knob, 33, 5, 0, "Stereo"},
    {Kind::TimedKnob, 26, 6, 27, "Rate"}, {Kind::Knob, 28, 7, 0, "Depth"},
    {Kind::Switch, 31, 8, 0, "Inverse"},
};
inline constexpr Place kReverb[] = {
    {Kind::TimedKnob, 46, 0, 47, "Pre-Delay"},
    {Kind::Knob, 44, 1, 0, "Room"},
    {Kind::Knob, 45, 2, 0, "Damp"},
    {Kind::Knob, 48, 7, 0, "Modulation"},
    {Kind::Switch, 49, 8, 0, "Mod On"},
};
inline constexpr Place kCrusher[] = {
    {Kind::OrangeKnob, 109, 0, 0, "Bits"}, {Kind::Knob, 113, 1, 0, "Cutoff"},
    {Kind::Knob, 114, 2, 0, "Reso"},       {Kind::Radio, 112, 3, 0, "Filter"},
    {Kind::Knob, 110, 5, 0, "Divider"},    {Kind::Menu, 111, 6, 0, "Mode"},
    {Kind::Switch, 115, 7, 0, "Fil.Post"}, {Kind::Switch, 116, 8, 0, "Fil.Auto"},
};
inline constexpr Place kFilterFx[] = {
    {Kind::Knob, 35, 0, 0, "Saturation"}, {Kind::Knob, 37, 1, 0, "Cutoff"},
    {Kind::Knob, 38, 2, 0, "Reson"},      {Kind::Radio, 36, 3, 0, "Type"},
    {Kind::Knob, 42, 5, 0, "Level"},      {Kind::TimedKnob, 39, 6, 40, "Mod Rate"},
    {Kind::Knob, 41, 7, 0, "Mod Depth"},
};
inline constexpr Place kWahWah[] = {
    {Kind::Knob, 89, 0, 0, "Sensitivity"}, {Kind::Knob, 87, 1, 0, "Cutoff"},
    {Kind::Knob, 88, 2, 0, "Resonance"},   {Kind::Knob, 92, 4, 0, "Volume"},
    {Kind::Knob, 90, 5, 0, "Attack"},      {Kind::Knob, 91, 6, 0, "Release"},
};
inline constexpr Place kGator[] = {
    {Kind::Bar, 103, 0, 0, "Left"},    {Kind::Bar, 104, 0, 1, "Right"},
    {Kind::Knob, 106, 5, 0, "Smooth"}, {Kind::Menu, 107, 6, 0, "Link"},
    {Kind::Menu, 105, 7, 0, "Sync"},
};
inline constexpr Place kCompressor[] = {
    {Kind::Knob, 81, 0, 0, "Ratio"},  {Kind::OrangeKnob, 82, 1, 0, "Threshold"},
    {Kind::Knob, 83, 2, 0, "Attack"}, {Kind::Knob, 84, 3, 0, "Release"},
    {Kind::Knob, 85, 4, 0, "Volume"},
};
inline constexpr Place kEqualizer[] = {
    {Kind::Knob, 74, 0, 0, "Freq 1"},        {Kind::CentredKnob, 75, 1, 0, "Gain 1"},
    {Kind::Knob, 76, 2, 0, "Q 1"},           {Kind::Knob, 77, 5, 0, "Freq 2"},
    {Kind::CentredKnob, 78, 6, 0, "Gain 2"}, {Kind::Knob, 79, 7, 0, "Q 2"},
};

template <int N>
constexpr Panel panel(const char* name, int image, int firstViewTag, const Place (&places)[N])
{
    return {name, image, firstViewTag, places, N};
}

// In the order the editor builds them.
inline constexpr Panel kPanels[] = {
    panel("Mod Delay", 50, 95, kModDelay),
    panel("Stereo Delay", 51, 101, kStereoDelay),
    panel("Ping-Pong Delay", 52, 107, kPingPongDelay),
    panel("Chorus", 53, 113, kChorus),
    panel("Chorus 2", 54, 119, kChorus2),
    panel("Flanger", 55, 125, kFlanger),
    panel("Phaser", 56, 131, kPhaser),
    panel("Reverb", 57, 137, kReverb),
    panel("Crusher", 58, 143, kCrusher),
    panel("Filter", 59, 149, kFilterFx),
    panel("Wah-Wah", 60, 155, kWahWah),
    panel("Gator", 61, 161, kGator),
    panel("Compressor", 63, 167, kCompressor),
    panel("Equalizer", 64, 173, kEqualizer),
};

// The wet knob of each effect type, as an offset from the slot's first tag,
// and its wet frame (slot s's is firstViewTag + s), in the order the frames
// are built: a large knob at (8, 16).
struct WetFrame
{
    int firstViewTag;
    int knobOffset;
};
inline constexpr WetFrame kWetFrames[] = {
    {179, 3},  {185, 50},  {191, 61}, {197, 13}, {203, 21},  {209, 93}, {215, 25},
    {221, 43}, {227, 108}, {233, 34}, {239, 86}, {245, 102}, {251, 80}, {257, 73},
};

// The master equalizer (picture 93): ten knobs on the same grid, 24 lower,
// the right three cells of each row 70 further right.
struct MasterPlace
{
    int tag, cell;
    bool centred;
    const char* caption;
};
inline constexpr MasterPlace kMasterEq[] = {
    {1214, 0, false, "Freq 1"},    {1215, 1, true, "Gain 1"},      {1216, 2, false, "Q 1"},
    {1212, 3, false, "Low Freq"},  {1213, 4, false, "Low Stages"}, {1217, 5, false, "Freq 2"},
    {1218, 6, true, "Gain 2"},     {1219, 7, false, "Q 2"},        {1220, 8, false, "Hi Freq"},
    {1221, 9, false, "Hi Stages"},
};
constexpr int kMasterEqDown = 24;
constexpr int masterDx(int cell)
{
    return cell % 5 >= 3 ? 70 : 0;
}

} // namespace fxpanel
