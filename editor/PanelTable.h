// The editor's panels and pages with free positions as data: each control's
// kind, tag, place (base pixels in its frame), picture and the few settings
// its kind takes, in the order of creation (which is the tab and drawing
// order). A panel repeated per oscillator, envelope, LFO or effect slot is
// written once: its tags and extra frames step with the index. The effect
// panels' grid is in EffectPanelTable.h, whose cells also place the art's
// captions.
// Plain data, no other includes.
#pragma once

namespace panel
{

// Picture ids of the layout's controls (tools/artgen's catalog paints them).
namespace image
{
constexpr int kBankButton = 16;
constexpr int kSoundButton = 17;
constexpr int kFilePageTitle = 49;
constexpr int kPatternUse = 70;
constexpr int kPatternStart = 71; // H 1, H 2, EdT
constexpr int kLevelStrip = 75;   // the level-bar editor's columns
constexpr int kScrollBar = 76;
constexpr int kBendToOsc = 81;       // setup: pitch bend to oscillator 1..4: 81..84
constexpr int kBendToFilter = 85;    // and to filter 1..4: 85..88
constexpr int kPhaseKnob = 98;       // oscillator start phase
constexpr int kOrangeKnob = 99;      // LP offset, bits, threshold
constexpr int kKnob = 100;           // the standard knob
constexpr int kCentredKnob = 101;    // pan, stereo, balance, gain
constexpr int kTimeKnob = 102;       // hold, glide, delay, counts
constexpr int kScaleKnob = 103;      // fade, scaling, symmetry, bend
constexpr int kFreeRunButton = 105;  // oscillator free-run
constexpr int kLargeKnob = 106;      // volume, cutoff, wet
constexpr int kRateKnob = 107;       // envelope times, LFO rate
constexpr int kSpreadKnob = 108;     // six steps
constexpr int kEnvelopeSync = 110;   // envelope sync switch
constexpr int kKeyTrack = 111;       // oscillator key track
constexpr int kLfoFreeRun = 112;     // Phase, Free, Pha/M
constexpr int kEffectSyncMenu = 113; // beside an effect's time knob
constexpr int kSyncMenu = 114;       // LFO and glide rate
constexpr int kGlideToOsc = 116;     // glide to pitch / cutoff of oscillator 1..4: 116..119
constexpr int kStepSwitch = 115;     // an arpeggiator step's on/off
constexpr int kStepPad = 120;
constexpr int kArpOctaves = 121;
constexpr int kLfoShape = 122;
constexpr int kLfoMode = 123;
constexpr int kFilterType = 124;      // crusher and filter effect: LP, HP, BP, Notch
constexpr int kCurveKnob = 125;       // envelope and glide curves
constexpr int kAttackCurveKnob = 126; // also the editing curve
constexpr int kVelocityCurve = 128;   // the setup page's velocity curve knob
constexpr int kEditTool = 129;
constexpr int kOscillatorRows = 131; // the oscillator selector
constexpr int kSelectorRows = 132;   // modulator and effect selectors
constexpr int kOnButton = 133;       // oscillator, filter, effect, master EQ
constexpr int kCheckButton = 134;    // setup switches
constexpr int kPlus = 137;           // blend A, plus zones
constexpr int kMinus = 138;          // blend B, minus zones
constexpr int kOpenButton = 139;     // setup file dialogs
constexpr int kSetupButton = 140;
constexpr int kExitButton = 141; // leaves the setup and controller pages
constexpr int kKeep = 143;
constexpr int kClose = 144;
constexpr int kSerial = 145; // filter blend
constexpr int kUndo = 146;
constexpr int kRedo = 147;
constexpr int kArpHelp = 148;
constexpr int kArpStepPage = 149;
constexpr int kLoadFile = 150; // opens the waveform / filter-shape files
constexpr int kEffectSwitch = 151;
constexpr int kSizeMenu = 152;
constexpr int kPreviousProgram = 153;
constexpr int kNextProgram = 154;
constexpr int kGatorCellsA = 155;
constexpr int kGatorCellsB = 156;
constexpr int kArpSwitch = 157; // arpeggiator switches 1..3: 157..159
constexpr int kLearnMenu = 160;
constexpr int kToolsMenu = 161;
constexpr int kFmHpMode = 162; // not in the layout's list: loaded by number
constexpr int kChordMode = 163;
constexpr int kAuditionPad = 165;
constexpr int kActivityLight = 166; // velocity, pitch wheel, mod wheel, aftertouch: 166..169
constexpr int kSpreadLight = 170;
constexpr int kSaveSound = 173;
constexpr int kAbBoth = 176; // waveform shown, load target: A, B, both
constexpr int kAb = 177;     // load target: A, B
constexpr int kPreviousFile = 179;
constexpr int kNextFile = 180;
constexpr int kGlideMode = 182; // time or rate
constexpr int kMatrixDown = 183;
constexpr int kMatrixUp = 184;
constexpr int kGlideSource = 186; // note, velocity, alternate, random: 186..189
} // namespace image

// Editor commands the pages' zones and labels post.
namespace command
{
constexpr int kOpenBlendPage = 47;
constexpr int kClosePage = 55;
constexpr int kShowLibrary = 58;
constexpr int kSoundIdTool = 60; // with the zone's tag
constexpr int kShiftFilter = 150;
constexpr int kShiftOctave = 151;
constexpr int kFinishBlend = 154;
} // namespace command

// A tag of index i is first + step * i.
struct Tag
{
    int first = 0;
    int step = 0;
};
constexpr Tag fixed(int tag)
{
    return {tag, 0};
}
constexpr Tag perIndex(int first)
{
    return {first, 1};
}
constexpr int tagOf(Tag t, int index)
{
    return t.first + t.step * index;
}

enum class Kind
{
    Knob,         // film strip; a: pictures; b: drag pixels (0: default); flag: turns the other way
    Button,       // state button, one picture per value
    Menu,         // text menu a x b; flag: second colour; c: y lowered by c scaled pixels
    CommandMenu,  // file or tools menu shown as its button picture
    Radio,        // a columns x b rows; flag: picture loaded by number
    ValueDisplay, // a x b; flag: grey ink
    Label,        // the tag's text, a x b
    Light,        // indicator light
    TouchOnOff,   // posts command a with a and the index
    TouchArea,    // posts command a with b and the index
    SyncMenu,     // rate menu setting the knob of tag `linked`
    Zone,         // w x h, posts command a with b and c; flag: shows the parameter's text
    ParameterLabel, // the parameter's text, a x b; flag: a path; c: command a click posts
    Text,           // the parameter's text in a field not typed into, a x b
    PlusMinus,      // a setup row: value field, minus and plus zones
    FileDialog,     // picture button opening `dialog`
    ScrollBar,      // position, and visible fraction at tag `linked`
};

constexpr int kKnobPictures = 101;
constexpr int kCurvePictures = 51;
constexpr int kFileMenuImage = 142;

// A file dialog's texts, file masks and the folder it starts in.
enum class Masks
{
    Tuning,
    Program,
};
struct FileDialog
{
    const char* title;
    const char* description;
    Masks masks;
    const char* folder;
};

struct Control
{
    Kind kind;
    Tag tag;
    int x, y;
    int image = 0;
    int a = 0, b = 0;
    bool flag = false;
    Tag linked = {};
    int view = 0;     // 0: the panel's frame; else this view tag plus the index
    int c = 0;        // a third setting of some kinds
    int w = 0, h = 0; // a zone's size
    const FileDialog* dialog = nullptr;
};

constexpr Control knob(Tag t, int x, int y, int image, int pictures = kKnobPictures,
                       bool inverted = false, int dragPixels = 0)
{
    return {Kind::Knob, t, x, y, image, pictures, dragPixels, inverted};
}
// A knob in a small frame of its own (view plus the index).
constexpr Control knobIn(int view, Tag t, int x, int y, int image)
{
    Control c = knob(t, x, y, image);
    c.view = view;
    return c;
}
// Any control in another frame (view plus the index).
constexpr Control in(int view, Control c)
{
    c.view = view;
    return c;
}
constexpr Control button(Tag t, int x, int y, int image)
{
    return {Kind::Button, t, x, y, image};
}
constexpr Control menu(Tag t, int x, int y, int w, int h, bool secondColour = false)
{
    return {Kind::Menu, t, x, y, 0, w, h, secondColour};
}
constexpr Control fileMenu(Tag t, int x, int y)
{
    return {Kind::CommandMenu, t, x, y, kFileMenuImage};
}
constexpr Control toolsMenu(Tag t, int x, int y)
{
    return {Kind::CommandMenu, t, x, y, image::kToolsMenu};
}
constexpr Control radio(Tag t, int x, int y, int columns, int rows, int image)
{
    return {Kind::Radio, t, x, y, image, columns, rows};
}
constexpr Control valueDisplay(Tag t, int x, int y, int w, int h)
{
    return {Kind::ValueDisplay, t, x, y, 0, w, h};
}
constexpr Control label(Tag t, int x, int y, int w, int h)
{
    return {Kind::Label, t, x, y, 0, w, h};
}
constexpr Control light(Tag t, int x, int y, int image)
{
    return {Kind::Light, t, x, y, image};
}
constexpr Control touchOnOff(Tag t, int command, int valueA, int x, int y, int image)
{
    return {Kind::TouchOnOff, t, x, y, image, command, valueA};
}
constexpr Control touchArea(Tag t, int command, int valueA, int x, int y, int image)
{
    return {Kind::TouchArea, t, x, y, image, command, valueA};
}
constexpr Control syncMenu(Tag t, int x, int y, Tag knob)
{
    return {Kind::SyncMenu, t, x, y, image::kSyncMenu, 0, 0, false, knob};
}
constexpr Control zone(Tag t, int command, int valueA, int valueB, int x, int y, int w, int h,
                       int image = 0)
{
    Control c = {Kind::Zone, t, x, y, image, command, valueA};
    c.c = valueB;
    c.w = w;
    c.h = h;
    return c;
}
// A zone showing its parameter's text.
constexpr Control textZone(Tag t, int command, int valueA, int valueB, int x, int y, int w, int h)
{
    Control c = zone(t, command, valueA, valueB, x, y, w, h);
    c.flag = true;
    return c;
}
constexpr Control parameterLabel(Tag t, int x, int y, int w, int h)
{
    return {Kind::ParameterLabel, t, x, y, 0, w, h};
}
// A path in the system's form; a command other than 0 makes it answer a click.
constexpr Control pathLabel(Tag t, int x, int y, int w, int h, int command = 0)
{
    Control c = {Kind::ParameterLabel, t, x, y, 0, w, h, true};
    c.c = command;
    return c;
}
constexpr Control text(Tag t, int x, int y, int w, int h)
{
    return {Kind::Text, t, x, y, 0, w, h};
}
constexpr Control plusMinus(Tag t, int x, int y)
{
    return {Kind::PlusMinus, t, x, y};
}
constexpr Control fileDialog(Tag t, int x, int y, int image, const FileDialog& dialog)
{
    Control c = {Kind::FileDialog, t, x, y, image};
    c.dialog = &dialog;
    return c;
}
// A radio whose picture is not in the layout's list.
constexpr Control loose(Control c)
{
    c.flag = true;
    return c;
}
// A value display in grey.
constexpr Control grey(Control c)
{
    c.flag = true;
    return c;
}
// A menu whose base y is lowered by pixels scaled to the GUI size.
constexpr Control lowered(Control c, int pixels)
{
    c.c = pixels;
    return c;
}
constexpr Control scrollBar(Tag position, Tag size, int x, int y)
{
    return {Kind::ScrollBar, position, x, y, image::kScrollBar, 0, 0, false, size};
}

// --- oscillators and filters (frames 18-21, tuning 22-25, phase 26-29) ------------

constexpr int kOscillators = 4;
constexpr Tag osc(int k) // 15 host parameters per oscillator
{
    return {k, 15};
}
constexpr Tag filter(int k) // 13 per filter, from 60
{
    return {60 + k, 13};
}
constexpr Tag oscEditor(int k) // 17 editor tags per oscillator, from 1361
{
    return {1361 + k, 17};
}

inline constexpr Control kTuning[] = {
    valueDisplay(osc(1), 12, 18, 42, 16),
    valueDisplay(osc(2), 12, 46, 42, 16),
    button(osc(3), 10, 68, image::kKeyTrack),
};

// Above the waveform display: file menu, switch and file stepping.
inline constexpr Control kOscillatorHead[] = {
    fileMenu(perIndex(1493), 4, 4),
    button(osc(0), 30, 4, image::kOnButton),
    touchOnOff(perIndex(1312), 42, -1, 70, 6, image::kPreviousFile),
    touchArea(perIndex(1308), 46, 0, 92, 6, image::kLoadFile),
    touchOnOff(perIndex(1316), 41, -1, 130, 6, image::kNextFile),
};
// After the waveform display.
inline constexpr Control kOscillatorBody[] = {
    radio(oscEditor(3), 60, 186, 3, 1, image::kAbBoth),
    knob(osc(7), 214, 30, image::kCentredKnob),
    knob(osc(8), 214, 92, image::kCentredKnob),
    knobIn(26, osc(9), 0, 0, image::kPhaseKnob),
    button(osc(4), 216, 192, image::kFreeRunButton),
    light(oscEditor(4), 284, 3, image::kSpreadLight),
    knob(osc(13), 270, 30, image::kSpreadKnob, 6),
    knob(osc(11), 320, 30, image::kKnob),
    knob(osc(10), 270, 92, image::kKnob),
    knob(osc(12), 320, 92, image::kKnob),
    menu(oscEditor(5), 380, 10, 42, 14),
    knob(osc(5), 380, 26, image::kKnob),
    menu(oscEditor(6), 380, 78, 42, 14),
    menu(oscEditor(7), 380, 108, 42, 14),
    knob(osc(6), 380, 122, image::kKnob),
    menu(oscEditor(8), 380, 174, 42, 14),
    knob(osc(14), 436, 26, image::kKnob),
};

// Before the filter-curve display.
inline constexpr Control kFilterHead[] = {
    fileMenu(perIndex(1497), 502, 4),
    button(filter(0), 528, 4, image::kOnButton),
    touchOnOff(perIndex(1324), 45, -1, 640, 6, image::kPreviousFile),
    touchArea(perIndex(1320), 46, -1, 662, 6, image::kLoadFile),
    touchOnOff(perIndex(1328), 44, -1, 700, 6, image::kNextFile),
    knob(filter(1), 782, 26, image::kLargeKnob),
    knob(filter(2), 840, 30, image::kKnob),
    knob(filter(10), 782, 95, image::kOrangeKnob),
    menu(filter(11), 834, 100, 44, 16),
};
// After the filter-curve display.
inline constexpr Control kFilterBody[] = {
    knob(filter(3), 518, 38, image::kCentredKnob),  knob(filter(4), 518, 100, image::kCentredKnob),
    knob(filter(5), 518, 162, image::kCentredKnob), menu(oscEditor(10), 890, 10, 42, 14),
    knob(filter(6), 890, 26, image::kKnob),         menu(oscEditor(11), 890, 78, 42, 14),
    menu(oscEditor(12), 890, 108, 42, 14),          knob(filter(7), 890, 122, image::kKnob),
    menu(oscEditor(13), 890, 174, 42, 14),          knob(filter(8), 944, 26, image::kKnob),
    knob(filter(9), 944, 92, image::kCentredKnob),  knob(filter(12), 782, 158, image::kCentredKnob),
    menu(oscEditor(14), 834, 160, 38, 14),          menu(oscEditor(15), 834, 174, 38, 14),
};

// --- envelopes (headers 50-61, free times 62-73, synced times 74-85) ---------------

constexpr int kEnvelopes = 12;
constexpr Tag env(int k) // 23 host parameters per envelope, from 112
{
    return {112 + k, 23};
}
// The synced knob set is the free set's tags plus this.
constexpr int kSyncedEnvelopeShift = 13;

inline constexpr Control kEnvelopeHeader[] = {
    button(env(12), 10, 4, image::kEnvelopeSync),
    fileMenu(perIndex(1501), 246, 2),
};
// Top row at y 18, 70 pixels apart; second row at 64; curve row at 76.
inline constexpr Control kEnvelopeKnobs[] = {
    knob(env(0), 10, 18, image::kRateKnob),
    knob(env(2), 80, 18, image::kRateKnob),
    knob(env(3), 150, 18, image::kRateKnob),
    knob(env(5), 220, 18, image::kRateKnob),
    knob(env(1), 48, 64, image::kTimeKnob),
    knob(env(4), 188, 64, image::kScaleKnob),
    knob(env(6), 18, 76, image::kAttackCurveKnob, 51, true),
    knob(env(7), 104, 76, image::kCurveKnob, 51),
    knob(env(8), 158, 76, image::kCurveKnob, 51),
    knob(env(9), 244, 76, image::kCurveKnob, 51),
};
// The free set only.
inline constexpr Control kEnvelopeScales[] = {
    knob(env(10), 80, 130, image::kScaleKnob),
    knob(env(11), 150, 130, image::kScaleKnob),
};

// --- LFOs (32-36, delay and attack 37-41, phase 42-46) ------------------------------

constexpr int kLfos = 5;
constexpr Tag lfo(int k) // 11 host parameters per LFO, from 388
{
    return {388 + k, 11};
}

inline constexpr Control kLfo[] = {
    fileMenu(perIndex(1513), 246, 2),
    radio(lfo(3), 10, 30, 3, 1, image::kLfoMode),
    radio(lfo(2), 10, 58, 3, 3, image::kLfoShape),
    menu(lfo(4), 10, 120, 70, 14),
    syncMenu(lfo(0), 108, 29, lfo(1)),
    knob(lfo(1), 112, 44, image::kRateKnob),
    knob(lfo(9), 170, 50, image::kScaleKnob),
    knob(lfo(10), 222, 50, image::kTimeKnob),
    knobIn(37, lfo(5), 6, 6, image::kTimeKnob),
    knobIn(37, lfo(6), 62, 6, image::kTimeKnob),
    knobIn(42, lfo(7), 0, 0, image::kTimeKnob),
    button(lfo(8), 10, 186, image::kLfoFreeRun),
};

// --- glide (86, bend 87) --------------------------------------------------------------

inline constexpr Control kGlide[] = {
    menu(fixed(1197), 10, 30, 86, 14, true),
    syncMenu(fixed(1194), 96, 29, fixed(1193)),
    knob(fixed(1193), 100, 45, image::kTimeKnob),
    button(fixed(1196), 10, 56, image::kGlideMode),
    knob(fixed(1195), 60, 90, image::kCurveKnob, 51),
    knobIn(87, fixed(1210), 4, 4, image::kScaleKnob),
    // Per oscillator, a column: pitch, cutoff, source.
    button(fixed(1198), 72, 126, image::kGlideToOsc),
    button(fixed(1202), 72, 156, image::kGlideToOsc),
    button(fixed(1206), 72, 186, image::kGlideSource),
    button(fixed(1199), 102, 126, image::kGlideToOsc + 1),
    button(fixed(1203), 102, 156, image::kGlideToOsc + 1),
    button(fixed(1207), 102, 186, image::kGlideSource + 1),
    button(fixed(1200), 132, 126, image::kGlideToOsc + 2),
    button(fixed(1204), 132, 156, image::kGlideToOsc + 2),
    button(fixed(1208), 132, 186, image::kGlideSource + 2),
    button(fixed(1201), 162, 126, image::kGlideToOsc + 3),
    button(fixed(1205), 162, 156, image::kGlideToOsc + 3),
    button(fixed(1209), 162, 186, image::kGlideSource + 3),
};

// --- arpeggiator (on the modulation page, frame 15) -----------------------------------

inline constexpr Control kArpeggiator[] = {
    menu(fixed(1558), 128, 224, 88, 14),
    menu(fixed(1559), 228, 224, 46, 14),
    button(fixed(1568), 400, 224, image::kArpStepPage),
    button(fixed(1569), 452, 220, image::kArpHelp),
    fileMenu(fixed(1524), 476, 222),
    knob(fixed(1560), 8, 264, image::kKnob),
    knob(fixed(1561), 78, 264, image::kKnob),
    label(fixed(1562), 10, 248, 42, 14),
    radio(fixed(1564), 44, 334, 4, 1, image::kArpOctaves),
    button(fixed(1565), 20, 362, image::kArpSwitch),
    button(fixed(1566), 54, 362, image::kArpSwitch + 1),
    button(fixed(1567), 88, 362, image::kArpSwitch + 2),
    knob(fixed(1227), 452, 264, image::kCentredKnob),
    knob(fixed(1226), 452, 334, image::kKnob),
};

// --- effect slots (89-94) and the master equalizer (88) -------------------------------

constexpr int kEffectSlots = 6;
constexpr Tag slot(int k) // 117 host parameters per slot, from 491
{
    return {491 + k, 117};
}

// On, "Type", type menu, file menu, "Route", routing menu: the captions are
// in the slot's picture between them.
inline constexpr Control kEffectSlotHeader[] = {
    button(slot(0), 4, 4, image::kOnButton),
    menu(slot(1), 58, 5, 106, 14),
    fileMenu(perIndex(1518), 168, 1),
    menu(slot(2), 226, 5, 42, 14),
};

// --- curve edit pages: harmonic profile (frame 30), filter curve (31) -------------

constexpr int kCurvePages = 2;
constexpr int kZoomDragPixels = 60; // half an ordinary knob's travel

// Above the level-bar editor: the processing menu.
inline constexpr Control kCurvePageHead[] = {
    toolsMenu({1441, 3}, 1026, 4),
};

// After the level-bar editor: edit mode, the pattern panel (frame 263),
// octave shift, editing curve, edit tool, blend, scroll bar, zoom and close.
inline constexpr Control kProfilePage[] = {
    menu(fixed(1442), 30, 330, 54, 16),
    in(263, knob(fixed(1449), 0, 18, image::kTimeKnob)),
    in(263, knob(fixed(1450), 86, 18, image::kTimeKnob)),
    in(263, parameterLabel(fixed(1451), 2, 0, 40, 16)),
    in(263, parameterLabel(fixed(1452), 88, 0, 40, 16)),
    in(263, button(fixed(1447), 47, 22, image::kPatternUse)),
    in(263, button(fixed(1448), 47, 44, image::kPatternStart)),
    zone(fixed(1459), command::kShiftOctave, 1, 0, 258, 318, 46, 26),
    zone(fixed(1460), command::kShiftOctave, -1, 0, 258, 350, 46, 26),
    knob(fixed(1445), 372, 322, image::kAttackCurveKnob, kCurvePictures, true),
    button(fixed(1298), 362, 352, image::kEditTool),
    button(fixed(1430), 416, 318, image::kPlus),
    button(fixed(1431), 416, 350, image::kMinus),
    knob(fixed(1429), 456, 322, image::kTimeKnob),
    textZone(fixed(1432), command::kOpenBlendPage, 0, 0, 510, 326, 126, 20),
    zone(fixed(1433), command::kFinishBlend, 1, 0, 510, 352, 30, 24, image::kKeep),
    zone(fixed(1434), command::kFinishBlend, 0, 0, 546, 352, 30, 24, image::kClose),
    scrollBar(fixed(1302), fixed(1301), 782, 316),
    knob(fixed(1300), 720, 322, image::kTimeKnob, kKnobPictures, false, kZoomDragPixels),
    zone(fixed(1306), command::kClosePage, 0, 1306, 1016, 360, 30, 24, image::kClose),
};

// The same with the pattern panel in frame 264, step shifts, one blend
// switch and a blend shift knob.
inline constexpr Control kFilterCurvePage[] = {
    menu(fixed(1443), 30, 330, 54, 16),
    in(264, knob(fixed(1455), 0, 18, image::kTimeKnob)),
    in(264, knob(fixed(1456), 86, 18, image::kTimeKnob)),
    in(264, parameterLabel(fixed(1457), 2, 0, 40, 16)),
    in(264, parameterLabel(fixed(1458), 88, 0, 40, 16)),
    in(264, button(fixed(1453), 47, 22, image::kPatternUse)),
    in(264, button(fixed(1454), 47, 44, image::kPatternStart)),
    zone(fixed(1465), command::kShiftOctave, 1, 0, 258, 318, 46, 26),
    zone(fixed(1466), command::kShiftOctave, -1, 0, 258, 350, 46, 26),
    zone(fixed(1463), command::kShiftFilter, 1, 0, 310, 318, 46, 26),
    zone(fixed(1464), command::kShiftFilter, -1, 0, 310, 350, 46, 26),
    knob(fixed(1446), 372, 322, image::kAttackCurveKnob, kCurvePictures, true),
    button(fixed(1299), 362, 352, image::kEditTool),
    button(fixed(1436), 410, 330, image::kSerial),
    knob(fixed(1435), 456, 322, image::kTimeKnob),
    textZone(fixed(1438), command::kOpenBlendPage, -1, 0, 510, 326, 126, 20),
    zone(fixed(1439), command::kFinishBlend, 1, 0, 510, 352, 30, 24, image::kKeep),
    zone(fixed(1440), command::kFinishBlend, 0, 0, 546, 352, 30, 24, image::kClose),
    knob(fixed(1437), 650, 322, image::kScaleKnob),
    scrollBar(fixed(1305), fixed(1304), 782, 316),
    knob(fixed(1303), 720, 322, image::kTimeKnob, kKnobPictures, false, kZoomDragPixels),
    zone(fixed(1307), command::kClosePage, 0, 1307, 1016, 360, 30, 24, image::kClose),
};

// --- setup (frame 2) and sound identity (frame 5); each ends with its tools menu ----

inline constexpr FileDialog kTuningDialog = {"Load Microtuning", "TUN format", Masks::Tuning,
                                             "NoteFreqTables"};
inline constexpr FileDialog kStartupSoundDialog = {"Set Startup Sound", "FXP format",
                                                   Masks::Program, "."};

// Pitch bend to oscillators and filters, 30 pixels a column; five switches
// 24 pixels a row.
inline constexpr Control kSetupPage[] = {
    zone(fixed(1240), command::kClosePage, -1, -1, 0, 40, 128, 80),
    text(fixed(1472), 118, 91, 160, 14),
    plusMinus(fixed(1279), 374, 100),
    plusMinus(fixed(1280), 374, 140),
    button(fixed(1281), 548, 98, image::kBendToOsc),
    button(fixed(1285), 548, 138, image::kBendToFilter),
    button(fixed(1282), 578, 98, image::kBendToOsc + 1),
    button(fixed(1286), 578, 138, image::kBendToFilter + 1),
    button(fixed(1283), 608, 98, image::kBendToOsc + 2),
    button(fixed(1287), 608, 138, image::kBendToFilter + 2),
    button(fixed(1284), 638, 98, image::kBendToOsc + 3),
    button(fixed(1288), 638, 138, image::kBendToFilter + 3),
    loose(radio(fixed(1289), 376, 182, 1, 3, image::kFmHpMode)),
    plusMinus(fixed(1484), 374, 310),
    pathLabel(fixed(1485), 376, 272, 206, 16),
    fileDialog(fixed(1486), 548, 268, image::kOpenButton, kTuningDialog),
    button(fixed(1482), 372, 352, image::kCheckButton),
    knob(fixed(1474), 728, 102, image::kVelocityCurve, 26),
    lowered(menu(fixed(1476), 728, 160, 112, 16), 2),
    lowered(menu(fixed(1475), 904, 160, 112, 16), 2),
    pathLabel(fixed(1623), 726, 232, 232, 15),
    fileDialog(fixed(1624), 962, 228, image::kOpenButton, kStartupSoundDialog),
    pathLabel(fixed(1625), 726, 272, 284, 15, command::kShowLibrary),
    button(fixed(1477), 726, 328, image::kCheckButton),
    button(fixed(1478), 726, 352, image::kCheckButton),
    button(fixed(1479), 726, 376, image::kCheckButton),
    button(fixed(1480), 726, 400, image::kCheckButton),
    button(fixed(1481), 726, 424, image::kCheckButton),
    button(fixed(1241), 1006, 652, image::kExitButton),
};

// The history, 20 pixels a row, and the tools.
inline constexpr Control kSoundIdPage[] = {
    parameterLabel(fixed(2530), 40, 72, 610, 18),
    parameterLabel(fixed(2531), 40, 92, 610, 18),
    parameterLabel(fixed(2532), 40, 112, 610, 18),
    parameterLabel(fixed(2533), 40, 132, 610, 18),
    parameterLabel(fixed(2534), 40, 152, 610, 18),
    parameterLabel(fixed(2535), 40, 172, 610, 18),
    parameterLabel(fixed(2536), 40, 192, 610, 18),
    parameterLabel(fixed(2537), 40, 212, 610, 18),
    parameterLabel(fixed(2538), 40, 232, 610, 18),
    parameterLabel(fixed(2539), 40, 252, 610, 18),
    parameterLabel(fixed(2540), 40, 272, 610, 18),
    parameterLabel(fixed(2541), 40, 292, 610, 18),
    parameterLabel(fixed(2542), 40, 312, 610, 18),
    parameterLabel(fixed(2543), 40, 332, 610, 18),
    parameterLabel(fixed(2544), 40, 352, 610, 18),
    parameterLabel(fixed(2545), 40, 372, 610, 18),
    parameterLabel(fixed(2546), 40, 392, 610, 18),
    parameterLabel(fixed(2547), 40, 412, 610, 18),
    parameterLabel(fixed(2548), 40, 432, 610, 18),
    parameterLabel(fixed(2549), 40, 452, 610, 18),
    parameterLabel(fixed(2550), 40, 472, 610, 18),
    parameterLabel(fixed(2551), 40, 492, 610, 18),
    parameterLabel(fixed(2552), 40, 512, 610, 18),
    parameterLabel(fixed(2553), 40, 532, 610, 18),
    parameterLabel(fixed(2554), 40, 552, 610, 18),
    zone(fixed(2555), command::kSoundIdTool, 0, 2555, 664, 76, 132, 36),
    zone(fixed(2556), command::kSoundIdTool, 0, 2556, 664, 134, 132, 32),
    zone(fixed(2558), command::kSoundIdTool, 0, 2558, 664, 226, 132, 32),
    grey(valueDisplay(fixed(2557), 716, 168, 36, 24)),
};

// Every table above with the frames it fills, for the checks of the whole
// layout: instance i fills view firstView + i; tags shift by tagShift. The
// setup page is left out: its close zone reaches under the version line and
// the tuning path's label under its open button, as the page was drawn.
struct Panel
{
    const char* name;
    const Control* rows;
    int count;
    int firstView;
    int instances;
    int tagShift;
};

template <int N>
constexpr Panel table(const char* name, const Control (&rows)[N], int firstView, int instances,
                      int tagShift = 0)
{
    return {name, rows, N, firstView, instances, tagShift};
}

inline constexpr Panel kPanels[] = {
    table("tuning", kTuning, 22, kOscillators),
    table("oscillator head", kOscillatorHead, 18, kOscillators),
    table("oscillator", kOscillatorBody, 18, kOscillators),
    table("filter head", kFilterHead, 18, kOscillators),
    table("filter", kFilterBody, 18, kOscillators),
    table("envelope header", kEnvelopeHeader, 50, kEnvelopes),
    table("envelope free", kEnvelopeKnobs, 62, kEnvelopes),
    table("envelope scales", kEnvelopeScales, 62, kEnvelopes),
    table("envelope synced", kEnvelopeKnobs, 74, kEnvelopes, kSyncedEnvelopeShift),
    table("LFO", kLfo, 32, kLfos),
    table("glide", kGlide, 86, 1),
    table("arpeggiator", kArpeggiator, 15, 1),
    table("effect slot", kEffectSlotHeader, 89, kEffectSlots),
    table("curve page head", kCurvePageHead, 30, kCurvePages),
    table("profile page", kProfilePage, 30, 1),
    table("filter curve page", kFilterCurvePage, 31, 1),
    table("setup", kSetupPage, 2, 1),
    table("sound identity", kSoundIdPage, 5, 1),
};

} // namespace panel
