// The editor's image list: every id the editor loads, with what it shows, the
// control that draws it and the size of one picture at x1. The generator draws
// each entry at x1 (id), x1.5 (id + 200) and x2 (id + 400).
#pragma once

#include <vector>

namespace art
{

enum class Kind
{
    Background, // a panel or page: its name, nothing tied to control places
    Knob,       // film strip turning a pointer through 270 degrees
    Button,     // stacked states: off / on (/ flash), one label per id or per picture
    Touch,      // press area: normal / pressed, with an icon
    Arrow,      // three-state arrow: off / on / flash
    Light,      // dark / lit
    Selector,   // rows of a selector list: off, lit, selected, lit + selected
    Radio,      // whole grid off above, whole grid on below
    Menu,       // menu button: normal / active
    StepPad,    // arpeggiator step: not in use, in use, playing
    Title,      // one title text per picture
    LevelStrip, // the level-bar editor's twelve columns
    ScrollBar,  // the scroll bar's track
    Placeholder // listed but drawn by nothing
};

enum class Icon
{
    None,
    Left,
    Right,
    Up,
    Down,
    UndoArrow,
    RedoArrow,
    Cross,
    Check,
    Led,
    Lines,    // three bars: a menu of commands
    LfoShapes // radio cells show the LFO's nine wave shapes instead of text
};

struct ImageSpec
{
    int id; // base resource number, 1..199
    Kind kind;
    int width, height;   // one picture at x1, both even
    int pictures;        // stacked top to bottom
    const char* role;    // what it shows, for the resource list
    const char* control; // the control class that draws it
    const char* labels;  // ';'-separated: per picture, per grid cell, or one for all
    int columns = 1;     // radio grids: cells across and down
    int rows = 1;
    int accent = 0; // colour family (knobs, lights, buttons)
    Icon icon = Icon::None;
    bool bipolar = false; // knob arc from the top instead of the start
};

// Every image, in id order.
const std::vector<ImageSpec>& catalog();

// Pixel scale of size index 0, 1, 2 as a fraction num / 2.
constexpr int kScaleHalves[3] = {2, 3, 4};
constexpr int kIdStep = 200;

} // namespace art
