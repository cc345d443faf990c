// The caption list. The effect panels' captions come from the editor's own
// effect panel table, so they move with their controls; the other panels'
// rectangles are written here beside the places their builders use.
#include "CaptionTable.h"

#include "ArtCatalog.h"
#include "editor/EffectPanelTable.h"

#include <algorithm>
#include <set>

namespace art
{
namespace
{

using S = TextStyle;

// Fixed captions of the panels drawn by code, in base pixels of their picture.
const Caption kFixed[] = {
    // Main page: the name at the top left, the global strip at the bottom.
    {1, 4, 6, 52, 16, "Veltrana", S::Title},
    {1, 6, 610, 48, 10, "Voices"},
    {1, 114, 645, 114, 10, "Chord Memory"},
    {1, 238, 658, 32, 10, "Undo"},
    {1, 270, 658, 32, 10, "Redo"},
    {1, 872, 610, 48, 10, "Exactness"},
    {1, 920, 610, 48, 10, "Vel to Vol"},
    {1, 976, 608, 52, 10, "Volume"},

    // The setup page: each row named at its left, button rows above, the
    // five switches at their right.
    {2, 4, 122, 124, 10, "Back to the main page", S::Note},
    {2, 282, 93, 60, 10, "Version", S::Note},
    {2, 200, 105, 170, 12, "Pitch Bend Up", S::RowName},
    {2, 200, 145, 170, 12, "Pitch Bend Down", S::RowName},
    {2, 548, 86, 118, 10, "Bend to Osc 1-4"},
    {2, 548, 126, 118, 10, "Bend to Filter 1-4"},
    {2, 200, 203, 170, 12, "Osc FM HP Mode", S::RowName},
    {2, 200, 275, 170, 12, "Microtuning", S::RowName},
    {2, 200, 315, 170, 12, "Master Tune (Hz)", S::RowName},
    {2, 200, 356, 166, 12, "Lock Arpeggiator", S::RowName},
    {2, 700, 88, 100, 10, "Velocity Curve"},
    {2, 668, 165, 58, 12, "MW Source", S::RowName},
    {2, 842, 165, 60, 12, "AT Source", S::RowName},
    {2, 726, 218, 232, 10, "Startup Sound", S::Note},
    {2, 726, 258, 284, 10, "Sound Library (click to show)", S::Note},
    {2, 750, 332, 250, 12, "Accept Program Change", S::Note},
    {2, 750, 356, 250, 12, "Allow Host to Set Program", S::Note},
    {2, 750, 380, 250, 12, "Accept MIDI Volume (CC 7)", S::Note},
    {2, 750, 404, 250, 12, "Close Pages on Preset Select", S::Note},
    {2, 750, 428, 250, 12, "Switch Envelope with Osc", S::Note},

    // The oscillator and filter panel: names in the header row, clear of its buttons.
    {21, 156, 4, 100, 14, "Oscillator", S::Title},
    {21, 4, 29, 198, 10, "Waveform"},
    {21, 206, 19, 60, 10, "Wave-Mix"},
    {21, 206, 81, 60, 10, "Symmetry"},
    {21, 260, 163, 40, 10, "Phase"},
    {21, 306, 4, 56, 12, "Spread", S::Heading},
    {21, 266, 19, 50, 10, "Voices"},
    {21, 316, 19, 50, 10, "Volume"},
    {21, 266, 81, 50, 10, "Detune"},
    {21, 316, 81, 50, 10, "Stereo"},
    {21, 368, 0, 66, 10, "X-Mod 1"},
    {21, 426, 80, 56, 10, "Source"},
    {21, 368, 96, 66, 10, "X-Mod 2"},
    {21, 426, 176, 56, 10, "Source"},
    {21, 430, 15, 56, 10, "Gain"},
    {21, 560, 4, 76, 14, "Filter", S::Title},
    {21, 510, 27, 60, 10, "Key Track"},
    {21, 510, 89, 60, 10, "Env Depth"},
    {21, 510, 151, 60, 10, "Velocity"},
    {21, 574, 28, 198, 10, "Filter Curve"},
    {21, 778, 15, 60, 10, "Cutoff"},
    {21, 838, 19, 50, 10, "Reso"},
    {21, 776, 84, 56, 10, "LP Offset"},
    {21, 834, 89, 44, 10, "LP Type"},
    {21, 776, 147, 56, 10, "Balance"},
    {21, 832, 149, 44, 10, "Route"},
    {21, 878, 0, 66, 10, "X-Mod 1"},
    {21, 936, 80, 56, 10, "Source"},
    {21, 878, 96, 66, 10, "X-Mod 2"},
    {21, 936, 176, 56, 10, "Source"},
    {21, 940, 15, 52, 10, "Volume"},
    {21, 940, 143, 52, 10, "Pan"},
    // The tuning frame beside it.
    {15, 2, 5, 54, 11, "Semi"},
    {15, 2, 34, 54, 11, "Cent"},

    // The modulation page: its name above the left selector, the
    // arpeggiator's at the left of its row of menus.
    {24, 2, 26, 68, 14, "Modulation", S::Title},
    {24, 6, 222, 116, 14, "Arpeggiator", S::Title},
    {24, 128, 239, 88, 10, "Mode"},
    {24, 228, 239, 46, 10, "Resolution"},
    {24, 0, 315, 60, 10, "Steps"},
    {24, 70, 315, 54, 10, "Gate"},
    {24, 0, 337, 42, 10, "Octaves"},
    {24, 18, 351, 34, 10, "Restart"},
    {24, 52, 351, 34, 10, "Transp."},
    {24, 86, 351, 34, 10, "Length"},
    {24, 498, 284, 42, 10, "Velocity"},
    {24, 498, 354, 42, 10, "Swing"},
    {31, 54, 5, 100, 14, "Envelope", S::Title},
    // The envelope's times, free (35) and synced (36): the time knobs, the
    // hold and fade knobs below them, a curve under each time.
    {35, 5, 7, 60, 10, "Attack"},
    {35, 75, 7, 60, 10, "Decay"},
    {35, 145, 7, 60, 10, "Sustain"},
    {35, 215, 7, 56, 10, "Release"},
    {35, 40, 115, 60, 10, "Hold"},
    {35, 180, 115, 60, 10, "Fade"},
    {35, 8, 97, 40, 10, "Curve"},
    {35, 94, 97, 40, 10, "Curve"},
    {35, 148, 97, 40, 10, "Curve"},
    {35, 234, 97, 40, 10, "Curve"},
    {35, 72, 181, 60, 10, "Pitch Scale"},
    {35, 142, 181, 60, 10, "Velo Scale"},
    {36, 5, 7, 60, 10, "Attack"},
    {36, 75, 7, 60, 10, "Decay"},
    {36, 145, 7, 60, 10, "Sustain"},
    {36, 215, 7, 56, 10, "Release"},
    {36, 40, 115, 60, 10, "Hold"},
    {36, 180, 115, 60, 10, "Fade"},
    {36, 8, 97, 40, 10, "Curve"},
    {36, 94, 97, 40, 10, "Curve"},
    {36, 148, 97, 40, 10, "Curve"},
    {36, 234, 97, 40, 10, "Curve"},
    // Glide: mode, time with its sync menu, curve, bend, and the three rows
    // of switches named at their left.
    {32, 6, 5, 50, 14, "Glide", S::Title},
    {32, 10, 19, 40, 10, "Mode"},
    {32, 96, 19, 60, 10, "Time"},
    {32, 50, 111, 40, 10, "Curve"},
    {32, 206, 64, 50, 10, "Bend"},
    {32, 2, 134, 68, 10, "Pitch Osc"},
    {32, 2, 164, 68, 10, "Cutoff Osc"},
    {32, 2, 194, 68, 10, "Source"},
    // LFO: wave, polarity, rate with its sync menu, symmetry, smooth, phase,
    // delay and attack.
    {33, 6, 5, 60, 14, "LFO", S::Title},
    {33, 10, 48, 90, 10, "Wave"},
    {33, 10, 135, 70, 10, "Polarity"},
    {33, 104, 18, 64, 10, "Rate"},
    {33, 168, 39, 50, 10, "Symmetry"},
    {33, 220, 38, 52, 10, "Smooth"},
    {33, 98, 114, 56, 10, "Phase"},
    {33, 160, 111, 56, 10, "Delay"},
    {33, 216, 111, 56, 10, "Attack"},
    // Matrix column headings; the rows start 12 down.
    {25, 20, 1, 102, 10, "Source (1-12)", S::Heading},
    {25, 124, 1, 50, 10, "Amount", S::Heading},
    {25, 174, 1, 136, 10, "Destination", S::Heading},
    {26, 20, 1, 102, 10, "Source (13-24)", S::Heading},
    {26, 124, 1, 50, 10, "Amount", S::Heading},
    {26, 174, 1, 136, 10, "Destination", S::Heading},

    // The arpeggiator's information page: what each cell of a step pad sets
    // (the enlarged pad is at 8, 26, 150 x 80) and how the mouse edits it.
    {38, 6, 4, 290, 14, "Step pads", S::Title},
    {38, 12, 40, 40, 10, "Note"},
    {38, 84, 40, 70, 10, "Velocity"},
    {38, 12, 80, 40, 10, "Count"},
    {38, 84, 80, 70, 10, "Length"},
    {38, 8, 110, 150, 10, "middle: step on / off"},
    {38, 168, 28, 132, 10, "Drag up or down: value", S::Note},
    {38, 168, 44, 132, 10, "Wheel: one step", S::Note},
    {38, 168, 60, 132, 10, "Ctrl-click: default", S::Note},
    {38, 168, 76, 132, 10, "Click the middle: on / off", S::Note},
    {38, 168, 92, 132, 10, "Note: semitones, - = none", S::Note},
    {38, 168, 108, 132, 10, "Velocity: Off, Tie or value", S::Note},
    {38, 168, 124, 132, 10, "Count: repeats, Length: %", S::Note},

    // An effect slot's header and its wet frame.
    {91, 30, 7, 26, 10, "Type"},
    {91, 194, 7, 30, 10, "Route"},
    {92, 0, 3, 64, 10, "Wet"},
    {93, 6, 2, 72, 14, "Master EQ", S::Title},

    // The name bar: the bank and sound buttons (or the parameter display
    // that takes their place) named below them.
    {19, 2, 40, 156, 10, "Bank"},
    {19, 162, 40, 156, 10, "Sound"},
    // The file pages: the title button names the page; the table and the
    // close buttons are named here. The load target's "To" frame.
    {3, 16, 32, 150, 12, "Folder", S::Heading},
    {3, 860, 658, 98, 12, "Close", S::RowName},
    {18, 2, 4, 32, 12, "To", S::RowName},
    // The controller page's title; its column headings are made per column.
    {4, 5, 3, 300, 15, "MIDI Controllers", S::Title},
    // The sound-identity page: the history, the value its tools set.
    {9, 40, 56, 610, 12, "Sound Id History", S::Heading},
    {9, 650, 174, 62, 12, "Sound Set", S::RowName},
    // The curve pages: both share the row below the level-bar editor.
    {28, 5, 3, 300, 15, "Waveform Edit", S::Title},
    {29, 5, 3, 300, 15, "Filter Curve Edit", S::Title},
    {29, 646, 312, 52, 10, "Shift"},
};

// Captions of the row below either curve page's level-bar editor.
const Caption kCurveRow[] = {
    {0, 24, 316, 66, 10, "Edit Mode"},
    {0, 362, 312, 40, 10, "Curve"},
    {0, 452, 312, 52, 10, "Blend"},
    {0, 510, 314, 126, 10, "Blend File"},
    {0, 506, 378, 38, 10, "Keep"},
    {0, 544, 378, 36, 10, "Revert"},
    {0, 716, 312, 52, 10, "Zoom"},
    {0, 782, 330, 256, 10, "Scroll"},
    {0, 950, 366, 62, 12, "Close", S::RowName},
};
constexpr int kCurvePages[] = {28, 29};

// The controller page: three columns of 41 rows, 340 pixels apart; each
// column's headings sit above its first row.
constexpr int kEcsColumns = 3;
constexpr int kEcsColumnWidth = 340;
constexpr int kEcsRows = 41;
constexpr int kEcsFirstRowY = 58;
constexpr int kEcsRowHeight = 14;
struct Heading
{
    int x, w;
    const char* text;
};
constexpr Heading kEcsHeadings[] = {
    {14, 38, "CC"},   {56, 22, "Ch"},   {84, 136, "Parameter"},
    {222, 42, "Min"}, {266, 44, "Max"}, {312, 30, "Curve"},
};

const Face kFixedFaces[] = {
    {9, 664, 76, 132, 36, "Collect Ids"},
    {9, 664, 134, 132, 32, "Apply to Bank"},
    {9, 664, 226, 132, 32, "Remove Unknown"},
    {28, 258, 318, 46, 26, "Oct +"},
    {28, 258, 350, 46, 26, "Oct -"},
    {29, 258, 318, 46, 26, "Oct +"},
    {29, 258, 350, 46, 26, "Oct -"},
    {29, 310, 318, 46, 26, "Shift +"},
    {29, 310, 350, 46, 26, "Shift -"},
    // The blend file's name is written by its control.
    {28, 510, 326, 126, 20, "", Icon::None, true},
    {29, 510, 326, 126, 20, "", Icon::None, true},
};

// Pictures with no title of their own: covered by their controls, or named
// by a control that shows the panel's type.
constexpr int kUntitled[] = {3,  14, 15, 18, 19, 25, 26, 34, 35, 36, 39, 40, 41, 44, 50, 51,
                             52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 91, 92};

std::vector<Caption> build()
{
    std::vector<Caption> out(std::begin(kFixed), std::end(kFixed));
    for (int page : kCurvePages)
        for (Caption c : kCurveRow)
        {
            c.image = page;
            out.push_back(c);
        }
    for (int column = 0; column < kEcsColumns; ++column)
        for (const Heading& h : kEcsHeadings)
            out.push_back({4, kEcsColumnWidth * column + h.x, kEcsFirstRowY - 14, h.w, 12, h.text,
                           S::Heading});
    for (const fxpanel::Panel& panel : fxpanel::kPanels)
        for (int i = 0; i < panel.count; ++i)
        {
            const fxpanel::Box b = fxpanel::captionOf(panel.places[i]);
            out.push_back({panel.image, b.x, b.y, b.w, b.h, panel.places[i].caption});
        }
    for (const fxpanel::MasterPlace& m : fxpanel::kMasterEq)
    {
        const fxpanel::Place p{fxpanel::Kind::Knob, 0, m.cell, 0, m.caption};
        const fxpanel::Box b = fxpanel::captionOf(p);
        out.push_back({93, b.x + fxpanel::masterDx(m.cell), b.y + fxpanel::kMasterEqDown, b.w, b.h,
                       m.caption});
    }
    // Every other background keeps its name at the top left.
    std::set<int> titled;
    for (const Caption& c : out)
        if (c.style == S::Title) titled.insert(c.image);
    for (const ImageSpec& spec : catalog())
    {
        if (spec.kind != Kind::Background || titled.count(spec.id) ||
            std::find(std::begin(kUntitled), std::end(kUntitled), spec.id) != std::end(kUntitled))
            continue;
        const int size = std::clamp(spec.height * 45 / 100, 7, 12);
        out.push_back({spec.id, 5, 3, spec.width - 8, size * 13 / 10, spec.labels, S::Title});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Caption& a, const Caption& b) { return a.image < b.image; });
    return out;
}

} // namespace

const std::vector<Caption>& captions()
{
    static const std::vector<Caption> list = build();
    return list;
}

const std::vector<Face>& faces()
{
    static const std::vector<Face> list = []
    {
        std::vector<Face> v(std::begin(kFixedFaces), std::end(kFixedFaces));
        // Each controller row's delete box.
        for (int k = 0; k < kEcsColumns * kEcsRows; ++k)
            v.push_back({4, kEcsColumnWidth * (k / kEcsRows) + 344,
                         kEcsFirstRowY + kEcsRowHeight * (k % kEcsRows) + 2, 10, 10, "",
                         Icon::Cross});
        std::stable_sort(v.begin(), v.end(),
                         [](const Face& a, const Face& b) { return a.image < b.image; });
        return v;
    }();
    return list;
}

const std::vector<int>& captionedPanels()
{
    static const std::vector<int> list = []
    {
        std::vector<int> v{1,  2,  3,  4,  9,  14, 15, 18, 19, 21, 24, 25,
                           26, 28, 29, 31, 32, 33, 35, 36, 91, 92, 93};
        for (const fxpanel::Panel& panel : fxpanel::kPanels)
            v.push_back(panel.image);
        std::sort(v.begin(), v.end());
        return v;
    }();
    return list;
}

} // namespace art
