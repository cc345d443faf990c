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

namespace image = panel::image;
constexpr int kSlots = panel::kEffectSlots;
// The distance between the same parameter in neighbouring slots. Slot 2 starts at 491 + 2 * 117 =
// 725. The selector's type tags and the panels' tags both rely on this step.
constexpr int kSlotBlock = 117;
constexpr int kFirstSlotTag = 491;
constexpr int kLabelHeight = fxpanel::kLabelHeight; // the label's bottom meets the knob's top
constexpr int kLabelFontHeight = 12;                // base pixels, scaled with the size

} // namespace

int VeltranaEditor_c::gridX(int cell)
{
    return fxpanel::cellX(cell);
}

int VeltranaEditor_c::gridY(int cell)
{
    return fxpanel::cellTop(cell);
}

// Differs from addKnob() in that the knob reports to the Edit entry of its tag instead of to the
// editor. The knob keeps that entry's address, so the entry must stay in place while the knob
// exists. The entry also does the binding and owns the call that adds the label, and the synth is
// needed for it, so without a synth no knob is made.
CMIKnob* VeltranaEditor_c::addEditKnob(CModulFrameKb* frame, int tag, int x, int y, CBitmap* bitmap,
                                       bool withLabel)
{
    // A null bitmap asks for the standard knob picture. Any picture passed instead must hold
    // kKnobPictures frames, since the count is fixed here.
    if (!bitmap) bitmap = getImage(kKnobImage);
    if (!frame || !bitmap || !synth) return nullptr;
    Edit& edit = getEdit(tag);
    const VSTGUI::CCoord left = scale(x), top = scale(y), w = bitmap->getWidth();
    const CRect rect(left, top, left + w,
                     top + VSTGUI::CCoord(int(bitmap->getHeight()) / kKnobPictures));
    auto* knob = new CMIKnob(rect, &edit, tag, bitmap, kKnobPictures, false, 0);
    edit.bind(knob, tag, synth, frame);
    if (withLabel)
    {
        // Placed in base pixels like every other control, then scaled.
        const int labelTop = int(scale(y - kLabelHeight));
        // The label's height is measured between the two scaled positions rather than scaled by
        // itself, so rounding cannot open a gap above the knob. If the label were 14 high and the
        // scale 1.5, a knob at y 50 would have its top at 75 and the label's top at 54, giving a
        // height of 21. addLabel() is given the centre, not the corner.
        const int h = int(top) - labelTop;
        edit.addLabel(frame, int(left + w / 2), labelTop + h / 2, int(w), h, textColour, 1,
                      getFont(int(scale(kLabelFontHeight))));
    }
    return knob;
}

// The knob goes without a label because the sync menu takes the space above it, 14 base pixels up
// and 10 to the left. The menu is given the knob's tag, which links the two.
void VeltranaEditor_c::addTimedKnob(CModulFrameKb* frame, int knobTag, int syncTag, int x, int y)
{
    addEditKnob(frame, knobTag, x, y, nullptr, false);
    addFrequencyMenu(frame, syncTag, x - 10, y - 14, -1, 0, textColour,
                     getImage(image::kEffectSyncMenu), knobTag, 0, 1);
}

// --- selector and headers -----------------------------------------------------------

void VeltranaEditor_c::addFxSelector(CModulFrameKb* frame)
{
    CBitmap* rows = getImage(image::kSelectorRows);
    if (!frame || !rows || !synth) return;
    constexpr int kRows = 7;
    // The first six rows read the type parameter of slots 0 to 5: 492, 609, 726 and so on up to
    // 1077. The seventh row lies outside the slot blocks and has its own tag, 1259.
    const int typeTags[kRows] = {492,
                                 492 + kSlotBlock,
                                 492 + 2 * kSlotBlock,
                                 492 + 3 * kSlotBlock,
                                 492 + 4 * kSlotBlock,
                                 492 + 5 * kSlotBlock,
                                 1259};
    const int indicators[kRows] = {1252, 1253, 1254, 1255, 1256, 1257, 1258};
    const VSTGUI::CCoord rowHeight = VSTGUI::CCoord(int(rows->getHeight()) / 4);
    const VSTGUI::CCoord left = scale(1000), top = scale(256);
    const CRect rect(left, top, left + rows->getWidth(), top + rowHeight * kRows);
    const CColor rowColours[4] = {kPalette[2], textColour, kPalette[1], lightColour};
    // The labels are names of effect types, fifteen for seven rows, so they do not belong to rows
    // by position as in addSelectorList(). The type tags and the synth are passed along to tell
    // which name a row shows. The order of the names therefore has to match the order of the type
    // values.
    auto* list = new CRadioInfo2(
        rect, this, 1250, kRows, rows, 0, typeTags, synth,
        "Chor1;Chor2;Comp;Crush;DelMd;DelPP;DelSt;EQPar;Filter;Flang;Gator;Phasr;Revrb;Wah;EQMs",
        getFont(int(rowHeight) - 4), rowColours, true);
    bindControlFirstAndTags(list, 1250, indicators, kRows, frame);
}

void VeltranaEditor_c::buildEffectSlotHeaders(CModulFrameKb* frame)
{
    addFxSelector(frame);
    // Slot headers sit in consecutive views from 89 on, and a slot whose view does not exist is
    // passed over.
    for (int s = 0; s < kSlots; ++s)
        if (CModulFrameKb* slot = getView(89 + s)) placeControls(slot, panel::kEffectSlotHeader, s);
}

// --- panels ------------------------------------------------------------------------------

void VeltranaEditor_c::buildEffectPanel(CModulFrameKb* f, const fxpanel::Panel& panel, int t)
{
    using fxpanel::Kind;
    // Nothing here tests the frame; the helpers are handed it as it is, and addEditKnob() makes
    // nothing for a null one.
    for (int i = 0; i < panel.count; ++i)
    {
        const fxpanel::Place& p = panel.places[i];
        const fxpanel::Spot at = fxpanel::spotOf(p);
        // Table offsets count from the slot's first tag, so one table fits each slot. Offset 5 in
        // slot 3 becomes 491 + 351 + 5 = 847.
        const int tag = t + p.tagOffset;
        switch (p.kind)
        {
        case Kind::Knob:
            addEditKnob(f, tag, at.x, at.y, nullptr, true);
            break;
        case Kind::CentredKnob:
            addEditKnob(f, tag, at.x, at.y, getImage(image::kCentredKnob), true);
            break;
        case Kind::OrangeKnob:
            addEditKnob(f, tag, at.x, at.y, getImage(image::kOrangeKnob), true);
            break;
        // Same picture as CentredKnob, but without the value label.
        case Kind::PlainCentred:
            addEditKnob(f, tag, at.x, at.y, getImage(image::kCentredKnob), false);
            break;
        case Kind::TimedKnob:
            // The extra field is also an offset from the slot's first tag; it finds the sync
            // parameter that goes with the knob.
            addTimedKnob(f, tag, t + p.extra, at.x, at.y);
            break;
        case Kind::Switch:
            addStateButton(f, tag, at.x, at.y, getImage(image::kEffectSwitch));
            break;
        case Kind::Menu:
            addMenu(f, tag, at.x, at.y, 42, 14, textColour, false, true, 1);
            break;
        case Kind::Radio:
            addRadioButton(f, tag, at.x, at.y, 2, 2, getImage(image::kFilterType), true);
            break;
        // The gap between cells grows with the GUI size like the cells.
        case Kind::Bar:
            addOnOffBar(f, tag, 16, at.x, at.y, getImage(image::kGatorCellsA),
                        getImage(image::kGatorCellsB), int(scale(2)));
            break;
        }
    }
}

void VeltranaEditor_c::buildEffectSlots()
{
    buildEffectSlotHeaders(getView(15));
    // The frames of all types are filled for each slot at once, so changing a slot's type later
    // needs no building. A frame's view number is its type's first view plus the slot number.
    for (int s = 0; s < kSlots; ++s)
    {
        const int t = kFirstSlotTag + kSlotBlock * s;
        for (const fxpanel::WetFrame& wet : fxpanel::kWetFrames)
            addKnob(getView(wet.firstViewTag + s), t + wet.knobOffset, 8, 16, kKnobPictures,
                    getImage(image::kLargeKnob), false);
        auto panel = [this, s](int firstViewTag) { return getView(firstViewTag + s); };
        for (const fxpanel::Panel& p : fxpanel::kPanels)
            buildEffectPanel(panel(p.firstViewTag), p, t);
    }
    // The master equalizer exists once and uses fixed tags, so it stays outside the slot loop.
    buildMasterEqPanel(getView(88));
}

void VeltranaEditor_c::buildMasterEqPanel(CModulFrameKb* f)
{
    if (!f) return;
    addStateButton(f, 1211, 82, 0, getImage(image::kOnButton));
    // The knobs use the same cell grid as the slots, moved by a sideways correction per cell and a
    // common step down.
    for (const fxpanel::MasterPlace& c : fxpanel::kMasterEq)
        addEditKnob(f, c.tag, fxpanel::cellX(c.cell) + fxpanel::masterDx(c.cell),
                    fxpanel::cellTop(c.cell) + fxpanel::kMasterEqDown,
                    getImage(c.centred ? image::kCentredKnob : image::kKnob), true);
}
