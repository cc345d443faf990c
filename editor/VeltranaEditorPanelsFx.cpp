// The effect slots on the modulation page: the seven-row selector, each
// slot's header, its fourteen effect panels and fourteen wet frames (one per
// effect type; the slot's type picks which pair is shown), and the master
// equalizer's panel. Slot s's tags are slot 0's plus 117 s. Most knobs
// stand on a grid of ten cells and carry a label with their value.
#include "editor/CMIKnob.h"
#include "editor/RadioControls.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CBitmap.h"

#include <algorithm>

using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::CRect;

namespace
{

constexpr int kSlots = 6;
constexpr int kSlotBlock = 117;
constexpr int kFirstSlotTag = 491;
constexpr int kLabelHeight = 14;
constexpr int kLabelRise = 8; // the label's centre above the knob's top

// The wet knob of each effect type, as an offset from the slot's first tag,
// and its wet frame, in the order the frames are built.
struct WetFrame
{
    int firstViewTag;
    int knobOffset;
};
constexpr WetFrame kWetFrames[] = {
    {179, 3},  {185, 50}, {191, 61}, {197, 13}, {203, 21}, {209, 93}, {215, 25},
    {221, 43}, {227, 108}, {233, 34}, {239, 86}, {245, 102}, {251, 80}, {257, 73},
};

} // namespace

int VeltranaEditor_c::gridX(int cell)
{
    return 22 + 70 * (std::clamp(cell, 0, 9) % 5);
}

int VeltranaEditor_c::gridY(int cell)
{
    return 20 + 70 * (std::clamp(cell, 0, 9) / 5);
}

CMIKnob* VeltranaEditor_c::addEditKnob(CModulFrameKb* frame, int tag, int x, int y, CBitmap* bitmap, bool withLabel)
{
    if (!bitmap) bitmap = getImage(kKnobImage);
    if (!frame || !bitmap || !synth) return nullptr;
    Edit& edit = getEdit(tag);
    const VSTGUI::CCoord left = scale(x), top = scale(y), w = bitmap->getWidth();
    const CRect rect(left, top, left + w, top + VSTGUI::CCoord(int(bitmap->getHeight()) / kKnobPictures));
    auto* knob = new CMIKnob(rect, &edit, tag, bitmap, kKnobPictures, false, 0);
    edit.bind(knob, tag, synth, frame);
    if (withLabel)
    {
        // Placed in base pixels like every other control, then scaled.
        const int labelTop = int(scale(y - kLabelRise - kLabelHeight / 2));
        const int h = int(scale(kLabelHeight));
        edit.addLabel(frame, int(left + w / 2), labelTop + h / 2, int(w), h, textColour, 1);
    }
    return knob;
}

CMIKnob* VeltranaEditor_c::addGridKnob(CModulFrameKb* frame, int tag, int cell, CBitmap* bitmap, bool withLabel,
                                       int dx, int dy)
{
    return addEditKnob(frame, tag, gridX(cell) + dx, gridY(cell) + dy, bitmap, withLabel);
}

void VeltranaEditor_c::addTimedKnob(CModulFrameKb* frame, int knobTag, int syncTag, int x, int y)
{
    addEditKnob(frame, knobTag, x, y, nullptr, false);
    addFrequencyMenu(frame, syncTag, x - 10, y - 14, -1, 0, textColour, getImage(113), knobTag, 0, 1);
}

// --- selector and headers -----------------------------------------------------------

void VeltranaEditor_c::addFxSelector(CModulFrameKb* frame)
{
    CBitmap* rows = getImage(132);
    if (!frame || !rows || !synth) return;
    constexpr int kRows = 7;
    const int typeTags[kRows] = {492, 492 + kSlotBlock, 492 + 2 * kSlotBlock, 492 + 3 * kSlotBlock,
                                 492 + 4 * kSlotBlock, 492 + 5 * kSlotBlock, 1259};
    const int indicators[kRows] = {1252, 1253, 1254, 1255, 1256, 1257, 1258};
    const VSTGUI::CCoord rowHeight = VSTGUI::CCoord(int(rows->getHeight()) / 4);
    const VSTGUI::CCoord left = scale(1000), top = scale(256);
    const CRect rect(left, top, left + rows->getWidth(), top + rowHeight * kRows);
    const CColor rowColours[4] = {kPalette[2], textColour, kPalette[1], lightColour};
    auto* list = new CRadioInfo2(rect, this, 1250, kRows, rows, 0, typeTags, synth,
                                 "Chor1;Chor2;Comp;Crush;DelMd;DelPP;DelSt;EQPar;Filter;Flang;Gator;Phasr;Revrb;Wah;EQMs",
                                 getFont(int(rowHeight) - 4), rowColours, true);
    bindControlFirstAndTags(list, 1250, indicators, kRows, frame);
}

void VeltranaEditor_c::buildEffectSlotHeaders(CModulFrameKb* frame)
{
    addFxSelector(frame);
    for (int s = 0; s < kSlots; ++s)
    {
        CModulFrameKb* slot = getView(89 + s);
        if (!slot) continue;
        const int t = kFirstSlotTag + kSlotBlock * s;
        addStateButton(slot, t, 10, 4, getImage(133));
        addMenu(slot, t + 1, 42, 5, 106, 14, textColour, false, true, 1);
        addMenu(slot, 1518 + s, 156, 1, 22, 22, textColour, false, false, 1);
        addMenu(slot, t + 2, 186, 5, 42, 14, textColour, false, true, 1);
    }
}

// --- panels ------------------------------------------------------------------------------

void VeltranaEditor_c::buildModDelayPanel(CModulFrameKb* f, int t)
{
    addTimedKnob(f, t + 4, t + 5, 22, 20);
    addGridKnob(f, t + 6, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 8, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 7, 3, nullptr, true, 0, 0);
    addGridKnob(f, t + 12, 5, getImage(101), true, 0, 0);
    addTimedKnob(f, t + 9, t + 10, 92, 90);
    addGridKnob(f, t + 11, 7, nullptr, true, 0, 0);
}

void VeltranaEditor_c::buildStereoDelayPanel(CModulFrameKb* f, int t)
{
    addTimedKnob(f, t + 52, t + 53, 22, 20);
    addTimedKnob(f, t + 54, t + 55, 92, 20);
    addGridKnob(f, t + 56, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 51, 5, getImage(101), true, 0, 0);
    addStateButton(f, t + 60, 90, 100, getImage(151));
    addGridKnob(f, t + 57, 7, nullptr, true, 0, 0);
    addGridKnob(f, t + 58, 8, nullptr, true, 0, 0);
    addStateButton(f, t + 59, 300, 100, getImage(151));
}

void VeltranaEditor_c::buildPingPongDelayPanel(CModulFrameKb* f, int t)
{
    addTimedKnob(f, t + 62, t + 63, 22, 20);
    addTimedKnob(f, t + 65, t + 66, 92, 20);
    addTimedKnob(f, t + 67, t + 68, 162, 20);
    addGridKnob(f, t + 69, 3, nullptr, true, 0, 0);
    addStateButton(f, t + 72, 300, 30, getImage(151));
    addGridKnob(f, t + 64, 5, getImage(101), true, 0, 0);
    addEditKnob(f, t + 70, 162, 90, getImage(101), false);
    addEditKnob(f, t + 71, 232, 90, getImage(101), false);
}

void VeltranaEditor_c::buildChorusPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 14, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 16, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 15, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 17, 3, nullptr, true, 0, 0);
    addGridKnob(f, t + 20, 5, nullptr, true, 0, 0);
    addStateButton(f, t + 18, 160, 100, getImage(151));
    addGridKnob(f, t + 19, 8, getImage(101), true, 0, 0);
}

void VeltranaEditor_c::buildChorus2Panel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 22, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 23, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 24, 5, nullptr, true, 0, 0);
}

void VeltranaEditor_c::buildFlangerPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 94, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 95, 1, nullptr, true, 0, 0);
    addStateButton(f, t + 96, 160, 30, getImage(151));
    addGridKnob(f, t + 97, 5, nullptr, true, 0, 0);
    addTimedKnob(f, t + 98, t + 99, 92, 90);
    addGridKnob(f, t + 100, 7, nullptr, true, 0, 0);
    addGridKnob(f, t + 101, 8, nullptr, true, 0, 0);
}

void VeltranaEditor_c::buildPhaserPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 29, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 32, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 30, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 33, 5, nullptr, true, 0, 0);
    addTimedKnob(f, t + 26, t + 27, 92, 90);
    addGridKnob(f, t + 28, 7, nullptr, true, 0, 0);
    addStateButton(f, t + 31, 230, 100, getImage(151));
}

void VeltranaEditor_c::buildReverbPanel(CModulFrameKb* f, int t)
{
    addTimedKnob(f, t + 46, t + 47, 22, 20);
    addGridKnob(f, t + 44, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 45, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 48, 7, nullptr, true, 0, 0);
    addStateButton(f, t + 49, 230, 100, getImage(151));
}

void VeltranaEditor_c::buildCrusherPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 109, 0, getImage(99), true, 0, 0);
    addGridKnob(f, t + 113, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 114, 2, nullptr, true, 0, 0);
    addRadioButton(f, t + 112, 230, 24, 2, 2, getImage(124), true);
    addStateButton(f, t + 116, 300, 30, getImage(151));
    addGridKnob(f, t + 110, 5, nullptr, true, 0, 0);
    addMenu(f, t + 111, 92, 110, 42, 14, textColour, false, true, 1);
    addStateButton(f, t + 115, 160, 100, getImage(151));
}

void VeltranaEditor_c::buildFilterEffectPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 35, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 37, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 38, 2, nullptr, true, 0, 0);
    addRadioButton(f, t + 36, 230, 24, 2, 2, getImage(124), true);
    addGridKnob(f, t + 42, 4, nullptr, true, 0, 0);
    addTimedKnob(f, t + 39, t + 40, 92, 90);
    addGridKnob(f, t + 41, 7, nullptr, true, 0, 0);
}

void VeltranaEditor_c::buildWahWahPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 89, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 87, 1, nullptr, true, 0, 0);
    addGridKnob(f, t + 88, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 92, 4, nullptr, true, 0, 0);
    addGridKnob(f, t + 90, 5, nullptr, true, 0, 0);
    addGridKnob(f, t + 91, 6, nullptr, true, 0, 0);
}

void VeltranaEditor_c::buildGatorPanel(CModulFrameKb* f, int t)
{
    // The gap between cells grows with the GUI size like the cells.
    addOnOffBar(f, t + 103, 16, 24, 22, getImage(155), getImage(156), int(scale(2)));
    addOnOffBar(f, t + 104, 16, 24, 44, getImage(155), getImage(156), int(scale(2)));
    addGridKnob(f, t + 106, 5, nullptr, true, 0, 0);
    addMenu(f, t + 107, 92, 110, 42, 14, textColour, false, true, 1);
    addMenu(f, t + 105, 162, 110, 42, 14, textColour, false, true, 1);
}

void VeltranaEditor_c::buildCompressorPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 81, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 82, 1, getImage(99), true, 0, 0);
    addGridKnob(f, t + 83, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 84, 3, nullptr, true, 0, 0);
    addGridKnob(f, t + 85, 4, nullptr, true, 0, 0);
}

void VeltranaEditor_c::buildEqualizerPanel(CModulFrameKb* f, int t)
{
    addGridKnob(f, t + 74, 0, nullptr, true, 0, 0);
    addGridKnob(f, t + 75, 1, getImage(101), true, 0, 0);
    addGridKnob(f, t + 76, 2, nullptr, true, 0, 0);
    addGridKnob(f, t + 77, 5, nullptr, true, 0, 0);
    addGridKnob(f, t + 78, 6, getImage(101), true, 0, 0);
    addGridKnob(f, t + 79, 7, nullptr, true, 0, 0);
}

void VeltranaEditor_c::buildEffectSlots()
{
    buildEffectSlotHeaders(getView(15));
    for (int s = 0; s < kSlots; ++s)
    {
        const int t = kFirstSlotTag + kSlotBlock * s;
        for (const WetFrame& wet : kWetFrames)
            addKnob(getView(wet.firstViewTag + s), t + wet.knobOffset, 8, 16, kKnobPictures, getImage(106), false);
        auto panel = [this, s](int firstViewTag) { return getView(firstViewTag + s); };
        buildModDelayPanel(panel(95), t);
        buildStereoDelayPanel(panel(101), t);
        buildPingPongDelayPanel(panel(107), t);
        buildChorusPanel(panel(113), t);
        buildChorus2Panel(panel(119), t);
        buildFlangerPanel(panel(125), t);
        buildPhaserPanel(panel(131), t);
        buildReverbPanel(panel(137), t);
        buildCrusherPanel(panel(143), t);
        buildFilterEffectPanel(panel(149), t);
        buildWahWahPanel(panel(155), t);
        buildGatorPanel(panel(161), t);
        buildCompressorPanel(panel(167), t);
        buildEqualizerPanel(panel(173), t);
    }
    buildMasterEqPanel(getView(88));
}

void VeltranaEditor_c::buildMasterEqPanel(CModulFrameKb* f)
{
    if (!f) return;
    addStateButton(f, 1211, 82, 0, getImage(133));
    struct Cell
    {
        int tag, cell, image;
    };
    static constexpr Cell kCells[] = {{1214, 0, 100}, {1215, 1, 101}, {1216, 2, 100}, {1212, 3, 100},
                                      {1213, 4, 100}, {1217, 5, 100}, {1218, 6, 101}, {1219, 7, 100},
                                      {1220, 8, 100}, {1221, 9, 100}};
    for (const Cell& c : kCells)
    {
        const int dx = c.cell % 5 >= 3 ? 70 : 0;
        addGridKnob(f, c.tag, c.cell, getImage(c.image), true, dx, 24);
    }
}
