// The image list. Sizes and picture counts are the ones the editor's builders
// rely on; roles and labels are ours.
#include "ArtCatalog.h"

#include <algorithm>

namespace art
{
namespace
{

// Colour families (see ArtPainter): 0 blue, 1 orange, 2 green, 3 yellow,
// 4 violet, 5 red, 6 white, 7 grey.
enum Accent
{
    // The values index kAccents in ArtPainter.cpp, so both lists must keep one order. Blue has to
    // stay 0, because that is the value ImageSpec gives an entry that sets no accent.
    kBlue,
    kOrange,
    kGreen,
    kYellow,
    kViolet,
    kRed,
    kWhite,
    kGrey
};

// Pages and panels are one picture each. The name goes into labels, but drawBackground does not
// paint it: the texts on a page come from the captions and faces that carry the same image id.
ImageSpec background(int id, int w, int h, const char* role, const char* name)
{
    // The positions here follow the field order of ImageSpec; columns, rows, accent, icon and
    // bipolar come last there and keep their defaults. A field inserted in the middle would shift
    // the values after it.
    return {id, Kind::Background, w, h, 1, role, "frame (CModulFrameKb)", name};
}

// pictures is the number of knob positions. Picture k turns the pointer by 270 * k / (pictures -
// 1) degrees from the start, so 101 pictures give steps of 2.7 degrees and 6 pictures steps of 54.
ImageSpec knob(int id, int w, int h, int pictures, const char* role, int accent,
               bool bipolar = false)
{
    ImageSpec s{id, Kind::Knob, w, h, pictures, role, "CMIKnob", ""};
    s.accent = accent;
    s.bipolar = bipolar;
    return s;
}

// labels holds one text for each picture or a single one shared by them; labelOf decides by
// comparing the number of parts with pictures. With two pictures "Sync" appears on both, while
// "Time;Rate" puts a different word on each.
ImageSpec button(int id, int w, int h, int pictures, const char* role, const char* control,
                 const char* labels, int accent = kBlue, Icon icon = Icon::None)
{
    ImageSpec s{id, Kind::Button, w, h, pictures, role, control, labels};
    s.accent = accent;
    s.icon = icon;
    return s;
}

// The two states of a press area fix the picture count. The painter draws the icon and the label
// one over the other, so an entry should give one of them and leave the other empty.
ImageSpec touch(int id, int w, int h, const char* role, const char* control, const char* labels,
                Icon icon = Icon::None)
{
    ImageSpec s{id, Kind::Touch, w, h, 2, role, control, labels};
    s.icon = icon;
    return s;
}

// The icon must be one of the four directions: triangle() points right for any other value.
ImageSpec arrow(int id, int w, int h, const char* role, Icon icon)
{
    ImageSpec s{id, Kind::Arrow, w, h, 3, role, "CTouchOnOff", ""};
    s.icon = icon;
    return s;
}

// One picture holds the whole grid, so its size is the cell size times the cell count: 3 x 3 cells
// of 30 x 18 make a picture of 90 x 54. Labels run row by row from the top left.
ImageSpec radio(int id, int columns, int rows, int cellW, int cellH, const char* role,
                const char* labels)
{
    ImageSpec s{id, Kind::Radio, columns * cellW, rows * cellH, 2, role, "CRadioButtonKb", labels};
    s.columns = columns;
    s.rows = rows;
    return s;
}

ImageSpec light(int id, const char* role, int accent)
{
    ImageSpec s{id, Kind::Light, 20, 14, 2, role, "COnLightKb", ""};
    s.accent = accent;
    return s;
}

ImageSpec placeholder(int id)
{
    return {id, Kind::Placeholder, 32, 32, 1, "listed, not used by any page", "none", ""};
}

// Each id must appear once and lie in 1..199. The sizes x1.5 and x2 use id + 200 and id + 400, so
// a base id of 201 would take the number of image 1 at x1.5.
std::vector<ImageSpec> build()
{
    std::vector<ImageSpec> v;
    // Pages and panels.
    v.push_back(background(1, 1056, 680, "main page", "Veltrana"));
    v.push_back(background(2, 1056, 680, "setup page", "Setup"));
    v.push_back(background(3, 1056, 680, "file pages (bank, preset, load, blend)", "Files"));
    v.push_back(background(4, 1056, 680, "controller-assignment page", "MIDI Controllers"));
    v.push_back(background(9, 1056, 680, "sound-identity page", "Sound Identity"));
    v.push_back(background(14, 360, 32, "bank and preset display (frames 8, 9)", "Bank / Preset"));
    // Widths and heights are even so that x1.5 gives whole pixels: this 58 x 90 becomes 87 x 135.
    v.push_back(background(15, 58, 90, "oscillator tuning (frames 22-25)", "Tune"));
    v.push_back(
        button(16, 156, 32, 2, "bank page switch (shows the preset path)", "COnOffButtonFile", ""));
    v.push_back(button(17, 156, 32, 2, "sound page switch (shows the preset path)",
                       "COnOffButtonFile", ""));
    v.push_back(background(18, 116, 20, "load target frame (frame 14)", "To"));
    v.push_back(background(19, 478, 72, "bank/preset name frame (frame 3)", "Program"));
    v.push_back(background(21, 998, 214, "oscillator and filter panel (frames 18-21)",
                           "Oscillator / Filter"));
    v.push_back(background(24, 1056, 394, "modulation page (frame 15)", "Modulation"));
    v.push_back(background(25, 336, 192, "matrix rows 1-12 (frame 16)", "Matrix 1-12"));
    v.push_back(background(26, 336, 192, "matrix rows 13-24 (frame 17)", "Matrix 13-24"));
    v.push_back(
        background(28, 1056, 394, "harmonic-profile edit page (frame 30)", "Waveform Edit"));
    v.push_back(
        background(29, 1056, 394, "filter-curve edit page (frame 31)", "Filter Curve Edit"));
    v.push_back(background(31, 274, 218, "envelope panel (frames 50-61)", "Envelope"));
    v.push_back(background(32, 274, 218, "glide panel (frame 86)", "Glide"));
    v.push_back(background(33, 274, 218, "LFO panel (frames 32-36)", "LFO"));
    v.push_back(background(34, 306, 144, "arpeggiator step pages (frames 47, 48)", "Arpeggiator"));
    v.push_back(background(35, 274, 192, "envelope times, free (frames 62-73)", "Free"));
    v.push_back(background(36, 274, 192, "envelope times, synced (frames 74-85)", "Synced"));
    // drawBackground recognises this image by its number and adds the step-pad diagram to it, so
    // the id must stay equal to kArpInfoImage.
    v.push_back(
        background(38, 306, 144, "arpeggiator information page (frame 49)", "Arpeggiator Info"));
    v.push_back(background(39, 50, 58, "glide bend depth (frame 87)", "Bend"));
    v.push_back(background(40, 44, 40, "oscillator start phase (frames 26-29)", "Phase"));
    v.push_back(background(41, 44, 50, "LFO phase (frames 42-46)", "Phase"));
    v.push_back(background(42, 130, 70, "edit pattern panel (frames 263, 264)", "Pattern"));
    v.push_back(background(44, 114, 60, "LFO delay and attack (frames 37-41)", "Delay / Attack"));
    v.push_back(button(49, 240, 28, 4, "file page title (Banks, Sounds, Waveforms, Filter Shapes)",
                       "COnOffButtonKb", "Banks;Sounds;Waveforms;Filter Shapes"));
    // button() fills in the fields, then the kind is changed so that drawTitle paints the four
    // pictures. back() means the entry pushed last, so nothing may be pushed between the two
    // statements.
    v.back().kind = Kind::Title;
    // Only pointers to the texts go into the entries. They point to string literals, which last as
    // long as the program, so the entries stay valid after this local array is gone.
    const char* const effects[] = {"Mod Delay", "Stereo Delay", "Ping-Pong Delay", "Chorus",
                                   "Chorus 2",  "Flanger",      "Phaser",          "Reverb",
                                   "Crusher",   "Filter",       "Wah-Wah",         "Gator",
                                   "(unused)",  "Compressor",   "Equalizer"};
    // Ids 50 to 64 follow the order of effects, so the array must keep 15 names. Index 12 is id
    // 62, the one listed as not used.
    for (int i = 0; i < 15; ++i)
        v.push_back(background(50 + i, 360, 150,
                               i == 12 ? "effect panel, not used" : "effect panel", effects[i]));
    v.push_back(button(70, 36, 16, 2, "edit pattern use", "COnOffButtonKb", "Use"));
    v.push_back(button(71, 36, 16, 3, "edit pattern start (H 1, H 2, EdT)", "COnOffButtonKb",
                       "H 1;H 2;EdT"));
    // The width is twelve columns of 32 pixels. drawLevelStrip has both numbers built in, so
    // another width here would cut columns off or leave a black strip.
    v.push_back({75, Kind::LevelStrip, 384, 284, 1, "level-bar editor columns", "CSliderN5", ""});
    v.push_back({76, Kind::ScrollBar, 256, 12, 1, "edit page scroll bar", "CScrollbar3", ""});
    v.push_back(placeholder(77));
    const char* const digits[] = {"1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i)
        v.push_back(button(81 + i, 26, 20, 2, "setup: Pitch Bend to Gen 1-4", "COnOffButtonKb",
                           digits[i], kBlue));
    for (int i = 0; i < 4; ++i)
        v.push_back(button(85 + i, 26, 20, 2, "setup: Pitch Bend to Filter 1-4", "COnOffButtonKb",
                           digits[i], kOrange));
    v.push_back(background(91, 444, 174, "effect slot (frames 89-94)", "Effects"));
    v.push_back(background(92, 64, 74, "effect wet frames", "Wet"));
    v.push_back(background(93, 444, 174, "master equalizer (frame 88)", "Master EQ"));
    v.push_back(knob(98, 44, 40, 101, "oscillator start phase knob", kBlue));
    v.push_back(knob(99, 44, 50, 101, "knob: LP offset, bits, threshold", kOrange));
    v.push_back(knob(100, 44, 50, 101, "standard knob", kBlue));
    // In a centred knob the arc grows from the top. The odd count gives it a picture for the exact
    // middle: k = 50 of 101 is 50 / 100, points straight up and shows no arc.
    v.push_back(knob(101, 44, 50, 101, "centred knob: pan, stereo, balance, gain", kGreen, true));
    v.push_back(knob(102, 44, 50, 101, "time knob: hold, glide, delay, zoom, counts", kYellow));
    v.push_back(knob(103, 44, 50, 101, "scale knob: fade, scaling, symmetry, bend", kViolet));
    v.push_back(button(105, 40, 18, 2, "oscillator free-run", "COnOffButtonKb", "Free"));
    v.push_back(knob(106, 52, 58, 101, "large knob: volume, cutoff, wet", kBlue));
    v.push_back(knob(107, 50, 46, 101, "envelope time and LFO rate knob", kRed));
    v.push_back(knob(108, 44, 50, 6, "spread voices (6 steps)", kWhite));
    v.push_back(placeholder(109));
    v.push_back(button(110, 40, 18, 2, "envelope sync", "COnOffButtonKb", "Sync"));
    v.push_back(button(111, 40, 18, 2, "oscillator key track", "COnOffButtonKb", "Track"));
    // Three labels for three pictures, so each state has its own word. Picture 2 gets the bright
    // look of buttonLook's last case.
    v.push_back(button(112, 40, 18, 3, "LFO free-run (Phase, Free, Pha/M)", "COnOffButtonKb",
                       "Phase;Free;Pha/M"));
    v.push_back({113, Kind::Menu, 60, 14, 2, "effect sync menu", "CMenuFreq", ""});
    v.push_back({114, Kind::Menu, 60, 14, 2, "LFO and glide sync menu", "CMenuFreq", ""});
    v.push_back(button(115, 12, 12, 2, "arpeggiator step switch", "CStepSeqPad", "", kBlue));
    for (int i = 0; i < 4; ++i)
        v.push_back(button(116 + i, 26, 26, 2, "glide to pitch / cutoff of oscillator 1-4",
                           "COnOffButtonKb", digits[i], kGreen));
    v.push_back({120, Kind::StepPad, 72, 32, 3, "arpeggiator step pad", "CStepSeqPad", ""});
    v.push_back(radio(121, 4, 1, 20, 16, "arpeggiator octaves 1-4", "1;2;3;4"));
    v.push_back(radio(122, 3, 3, 30, 18, "LFO waveform (nine shapes)",
                      "Sine;Triangle;Saw;Pulse;Impulse;Peak;Noise;S&H;Rnd Pulse"));
    // With this icon the painter draws the curves of lfoShape in the cells and leaves out the
    // words. Both lists have the same order, so a cell moved here must be moved there too.
    v.back().icon = Icon::LfoShapes;
    v.push_back(radio(123, 3, 1, 30, 18, "LFO mode (Nrm, Mon, One)", "Nrm;Mon;One"));
    v.push_back(
        radio(124, 2, 2, 34, 18, "crusher filter and filter-effect type", "LP;HP;BP;Notch"));
    v.push_back(knob(125, 20, 20, 51, "envelope curve and glide curve knob", kYellow));
    v.push_back(knob(126, 20, 20, 51, "attack curve and editing curve knob", kOrange));
    v.push_back(knob(127, 14, 14, 19, "controller rows: Curve", kGrey));
    v.push_back(knob(128, 44, 50, 26, "setup: Vel Curve", kOrange));
    v.push_back(button(129, 40, 18, 2, "edit tool", "COnOffButtonKb", "Tool"));
    // The four pictures are the combinations of two bits in the picture number: 1 for lit and 2
    // for selected.
    v.push_back({131, Kind::Selector, 32, 20, 4, "oscillator selector rows", "CRadioInfo2", ""});
    v.push_back(
        {132, Kind::Selector, 38, 18, 4, "modulator and effect selector rows", "CRadioInfo2", ""});
    v.push_back(button(133, 26, 16, 2, "on/off: oscillator, filter, effect, master EQ",
                       "COnOffButtonKb", "On"));
    // The accent is written out only because icon follows it in button()'s parameters. With
    // Icon::Check the off picture is an empty box.
    v.push_back(button(134, 20, 20, 2, "setup: on/off buttons (1477-1482)", "COnOffButtonKb", "",
                       kBlue, Icon::Check));
    v.push_back(button(137, 28, 26, 2, "wave blend + and plus zone", "COnOffButtonKb", "+"));
    v.push_back(button(138, 28, 26, 2, "wave blend - and minus zone", "COnOffButtonKb", "-"));
    v.push_back(button(139, 48, 20, 2, "setup: file-dialog buttons (1486, 1624)", "CFileDialog4Kb",
                       "Open"));
    v.push_back(button(140, 48, 20, 2, "setup page switch", "COnOffButtonKb", "Setup"));
    v.push_back(button(141, 30, 24, 2, "page buttons 1241, 1242 (leave the page)", "COnOffButtonKb",
                       "Exit"));
    v.push_back(
        button(142, 22, 22, 1,
               "file menu face: oscillator, filter, envelope, LFO, effect, arpeggiator, matrix",
               "CMenuWithSub", "File"));
    v.push_back(touch(143, 30, 24, "keep / second close button", "CTouchAreaKb", "", Icon::Check));
    v.push_back(touch(144, 30, 24, "close / revert button", "CTouchAreaKb", "", Icon::Cross));
    v.push_back(button(145, 40, 18, 2, "filter blend serial", "COnOffButtonKb", "Serial"));
    v.push_back(touch(146, 28, 40, "undo", "CTouchAreaKb", "", Icon::UndoArrow));
    v.push_back(touch(147, 28, 40, "redo", "CTouchAreaKb", "", Icon::RedoArrow));
    v.push_back(button(148, 22, 22, 2, "arpeggiator steps or help", "COnOffButtonKb", "?"));
    v.push_back(
        button(149, 48, 18, 2, "arpeggiator page 1-16 or 17-32", "COnOffButtonKb", "1-16;17-32"));
    v.push_back(
        touch(150, 36, 18, "opens the waveform / filter-shape files", "CTouchAreaKb", "Load"));
    // The lamp is the one button icon after which drawButton still goes on to the label; the label
    // is empty here.
    v.push_back(button(151, 40, 18, 2, "effect switches", "COnOffButtonKb", "", kBlue, Icon::Led));
    v.push_back({152, Kind::Menu, 40, 18, 2, "GUI size menu", "CMenuECS", "Size"});
    v.push_back(arrow(153, 26, 20, "previous program", Icon::Left));
    v.push_back(arrow(154, 26, 20, "next program", Icon::Right));
    v.push_back(button(155, 18, 18, 2, "gator cells 1-4, 9-12", "COnOffBar", "", kGreen));
    v.push_back(button(156, 18, 18, 2, "gator cells 5-8, 13-16", "COnOffBar", "", kYellow));
    v.push_back(button(157, 30, 18, 2, "arpeggiator switch 1", "COnOffButtonKb", "On"));
    v.push_back(button(158, 30, 18, 2, "arpeggiator switch 2", "COnOffButtonKb", "On 2"));
    v.push_back(button(159, 30, 18, 2, "arpeggiator switch 3", "COnOffButtonKb", "On 3"));
    v.push_back({160, Kind::Menu, 52, 18, 2, "controller learn mode menu", "CMenuECS", "MIDI"});
    // "Tools" remains in the list only: drawButton paints the three lines and returns before it
    // gets to the label.
    v.push_back(button(161, 22, 22, 1, "command menu face: curve processing, controller tools",
                       "CMenuWithSub", "Tools", kBlue, Icon::Lines));
    v.push_back(radio(162, 1, 3, 60, 18, "setup: Osc FM HP Mode", "1;2;3"));
    v.push_back(radio(163, 3, 1, 38, 18, "chord memory mode (Off, Learn, Play)", "Off;Learn;Play"));
    v.push_back(button(165, 102, 30, 2, "audition pad", "CTriggerPad", "Audition"));
    v.push_back(light(166, "activity light: velocity", kGreen));
    v.push_back(light(167, "activity light: pitch wheel", kYellow));
    v.push_back(light(168, "activity light: mod wheel", kOrange));
    v.push_back(light(169, "activity light: aftertouch", kRed));
    v.push_back(light(170, "oscillator spread light", kBlue));
    v.push_back(button(173, 64, 24, 2, "save sound", "CFileDialog4Kb", "Save"));
    v.push_back(radio(176, 3, 1, 26, 16, "waveform shown / load target (A, B, both)", "A;B;AB"));
    v.push_back(radio(177, 2, 1, 30, 16, "load target (A, B)", "A;B"));
    v.push_back(placeholder(178));
    v.push_back(arrow(179, 20, 18, "previous waveform / filter-shape file", Icon::Left));
    v.push_back(arrow(180, 20, 18, "next waveform / filter-shape file", Icon::Right));
    v.push_back(button(182, 40, 18, 2, "glide time or rate", "COnOffButtonKb", "Time;Rate"));
    v.push_back(arrow(183, 16, 16, "matrix page down", Icon::Down));
    v.push_back(arrow(184, 16, 16, "matrix page up", Icon::Up));
    const char* const sources[] = {"Note", "Vel", "Alt", "Rnd"};
    for (int i = 0; i < 4; ++i)
        v.push_back(button(186 + i, 26, 26, 2, "glide sources: note, velocity, alternate, random",
                           "COnOffButtonKb", sources[i], kViolet));
    v.push_back(placeholder(192));
    for (int id = 195; id <= 199; ++id)
        v.push_back(placeholder(id));
    // The header promises id order. Sorting here keeps that promise wherever an entry is pushed
    // above, so entries can be grouped by use. Equal ids would end up in no fixed order.
    std::sort(v.begin(), v.end(),
              [](const ImageSpec& a, const ImageSpec& b) { return a.id < b.id; });
    return v;
}

} // namespace

const std::vector<ImageSpec>& catalog()
{
    // The list is built by the first call and shared by later ones; the language makes this
    // initialisation happen once even with several threads.
    static const std::vector<ImageSpec> list = build();
    return list;
}

} // namespace art
