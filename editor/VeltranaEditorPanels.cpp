// The main page's upper half: the oscillator selector and, per oscillator,
// its panel (waveform display, mix, spread, cross-modulation, file stepping),
// its filter's panel (filter-curve display, cutoff, routing) and its tuning
// frame. The four sets share one layout; tags step by the oscillator's
// block, so choosing an oscillator only swaps frames. Also the panels'
// shared helpers: selector lists, knobs and curve displays.
#include "editor/CMIKnob.h"
#include "editor/CScrollbar3.h"
#include "editor/CWaveDisplay2_c.h"
#include "editor/RadioControls.h"
#include "editor/TextDisplays.h"
#include "editor/TouchControls.h"
#include "editor/VeltranaEditor_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CTextEdit.h"
#include "product/Veltrana_c.h"
#include "services/FilePath_c.h"

#include <span>
#include <span>
#include <string>
#include <vector>

using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::CRect;

namespace
{

constexpr int kOscSelectTag = 1246;
constexpr int kCurveCommand = CWaveDisplay2_c::kClickCommand;
constexpr int kWaveformPoints = 2048;
constexpr CColor kGreyInk = {160, 160, 160, 255};

} // namespace

// --- helpers ------------------------------------------------------------------

CRadioInfo2* VeltranaEditor_c::addSelectorList(CModulFrameKb* frame, int selectorTag,
                                               const int* indicatorTags, int n, int x, int y,
                                               CBitmap* bitmap, const char* labels)
{
    // A missing frame, a missing bitmap or an empty list returns null before anything is created,
    // so callers can pass the results of getView() and getImage() straight in.
    if (!frame || !bitmap || n < 1) return nullptr;
    // The bitmap holds four row pictures: unlit, lit, selected, lit and selected.
    const VSTGUI::CCoord rowHeight = VSTGUI::CCoord(int(bitmap->getHeight()) / 4);
    // Only the position goes through scale(); width and row height come from the loaded bitmap as
    // it stands. A bitmap 80 pixels high gives rows of 20, so nine rows make a list 180 high. The
    // row height is a whole number, so a height that four does not divide loses its remainder.
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    const CRect rect(left, top, left + bitmap->getWidth(), top + rowHeight * n);
    const CColor rowColours[4] = {kPalette[2], textColour, kPalette[1], lightColour};
    // The labels string is split by semicolons in row order, and the font follows the row height:
    // rows of 20 ask for size 16.
    auto* list = new CRadioInfo2(rect, this, selectorTag, n, bitmap, 0, nullptr, nullptr, labels,
                                 getFont(int(rowHeight) - 4), rowColours, true);
    bindControlFirstAndTags(list, selectorTag, indicatorTags, n, frame);
    return list;
}

// The bitmap is a vertical strip of equally high pictures, and the knob's rectangle covers just
// one of them. A strip 1280 pixels high with 64 pictures gives a knob 20 high, so a wrong picture
// count changes the knob's size as well as its drawing. Returns null, with nothing bound, when
// frame or bitmap is missing or the count is below one.
CMIKnob* VeltranaEditor_c::addKnob(CModulFrameKb* frame, int tag, int x, int y, int pictures,
                                   CBitmap* bitmap, bool inverted)
{
    if (!frame || !bitmap || pictures < 1) return nullptr;
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    const CRect rect(left, top, left + bitmap->getWidth(),
                     top + VSTGUI::CCoord(int(bitmap->getHeight()) / pictures));
    auto* knob = new CMIKnob(rect, this, tag, bitmap, pictures, false, 0);
    knob->setInverted(inverted);
    bindControl(knob, tag, frame);
    return knob;
}

// The menu takes its width and height from its face picture, so a command menu needs no size of
// its own but cannot exist without an image.
CMenuWithSub* VeltranaEditor_c::addCommandMenu(CModulFrameKb* frame, int tag, int x, int y,
                                               int image)
{
    CBitmap* face = getImage(image);
    if (!frame || !face) return nullptr;
    return addMenuWithSub(frame, tag, x, y, int(face->getWidth()), int(face->getHeight()),
                          textColour, face, 1, false, false, false);
}

// A curve is handed over as a pointer to a pointer, which lets the owner of the data switch to
// another buffer without the display being rebuilt. The outer pointer therefore has to stay valid
// as long as the display uses it.
CWaveDisplay2_c* VeltranaEditor_c::addWaveDisplay(CModulFrameKb* frame, int tag, int secondTag,
                                                  int x, int y, const float* const* curve,
                                                  int points, const CColor& colour, int oscillator,
                                                  int filterFlag, int lineMode)
{
    if (!frame) return nullptr;
    const CRect rect = scaledSizeRect(x, y + 2, 198, 140);
    auto* display = new CWaveDisplay2_c(rect, this, tag, secondTag, curve, points, colour, synth,
                                        oscillator, filterFlag, lineMode);
    // A negative secondTag means the display answers to one tag only. Zero counts as a real second
    // tag.
    if (secondTag >= 0)
    {
        const int tags[2] = {tag, secondTag};
        bindControlToTags(display, tags, 2, frame);
    }
    else
    {
        bindControl(display, tag, frame);
    }
    return display;
}

// Turns table rows into controls. The fields a, b, c and flag have no fixed meaning; each case
// below decides how its kind reads them, so a row has to be written with its kind in mind. The
// same table serves several panels through index, and a second set of parameters through tagShift,
// as the synced envelope knobs do.
void VeltranaEditor_c::placeControls(CModulFrameKb* frame, std::span<const panel::Control> rows,
                                     int index, int tagShift)
{
    using panel::Kind;
    for (const panel::Control& c : rows)
    {
        // A row's view number is the one for index 0, and the other panels' views follow it: view
        // 40 with index 2 lands in view 42. Zero means the frame passed in, so view 0 cannot be
        // named by a row.
        CModulFrameKb* f = c.view ? getView(c.view + index) : frame;
        const int tag = panel::tagOf(c.tag, index) + tagShift;
        // Image 0 stands for no picture, and the case then receives a null bitmap.
        CBitmap* bitmap = c.image ? getImage(c.image) : nullptr;
        switch (c.kind)
        {
        case Kind::Knob:
            // Here a is the number of pictures in the strip and b the drag range. A b of zero
            // leaves the range the knob was built with.
            if (CMIKnob* knob = addKnob(f, tag, c.x, c.y, c.a, bitmap, c.flag); knob && c.b)
                knob->setDragRange(float(c.b));
            break;
        case Kind::Button:
            addStateButton(f, tag, c.x, c.y, bitmap);
            break;
        case Kind::Menu:
            addMenu(f, tag, c.x, c.c ? c.y + int(scale(c.c)) : c.y, c.a, c.b,
                    c.flag ? kPalette[1] : textColour, false, true, 1);
            break;
        case Kind::CommandMenu:
            addCommandMenu(f, tag, c.x, c.y, c.image);
            break;
        case Kind::Radio:
            // The cache holds a picture loaded by number like the layout's.
            addRadioButton(f, tag, c.x, c.y, c.a, c.b, c.flag ? loadBitmap(c.image) : bitmap, true);
            break;
        case Kind::ValueDisplay:
            addValueDisplay(f, tag, c.x, c.y, c.a, c.b, c.flag ? kGreyInk : textColour);
            break;
        case Kind::Label:
            addTagLabel(f, tag, c.x, c.y, c.a, c.b, textColour, 1);
            break;
        case Kind::Light:
            addLight(f, tag, c.x, c.y, bitmap, 0);
            break;
        case Kind::TouchOnOff:
            addTouchOnOff(f, tag, c.a, c.b, index, c.x, c.y, bitmap);
            break;
        case Kind::TouchArea:
            addTouchArea(f, tag, c.a, c.b, index, c.x, c.y, -1, 0, false, bitmap, 0);
            break;
        // The linked tag gets the same index and shift as the row's own tag, so the menu stays
        // paired with the knob of its own panel and set.
        case Kind::SyncMenu:
            addFrequencyMenu(f, tag, c.x, c.y, -1, 0, textColour, bitmap,
                             panel::tagOf(c.linked, index) + tagShift, 0, 1);
            break;
        // Unlike TouchArea, which passes the panel's index and takes no size from the row, a zone
        // brings its own value in c and its own extent in w and h.
        case Kind::Zone:
            if (CTouchAreaKb* zone =
                    addTouchArea(f, tag, c.a, c.b, c.c, c.x, c.y, c.w, c.h, false, bitmap, 0);
                zone && c.flag)
            {
                zone->followsParaText = true;
                zone->showText();
            }
            break;
        case Kind::ParameterLabel:
            if (CLabelKb* label =
                    addParameterLabelOneColour(f, tag, c.x, c.y, c.a, c.b, textColour))
            {
                if (c.flag) label->setShowsPath(true);
                // A nonzero c is the command sent to the product when the label is used. The label
                // needs the mouse switched on for that, so both are set together.
                if (c.c)
                {
                    label->setMouseEnabled(true);
                    label->setCommand(product, c.c, 0, 0);
                }
            }
            break;
        // The text field only shows its text here: with the mouse off, a click cannot start an
        // edit.
        case Kind::Text:
            if (VSTGUI::CTextEdit* field =
                    addTextField(f, tag, c.x, c.y, c.a, c.b, textColour, 0, VSTGUI::kLeftText))
                field->setMouseEnabled(false);
            break;
        case Kind::PlusMinus:
            addPlusMinusDisplay(f, tag, c.x, c.y);
            break;
        // The dialog pointer is read without a test, so each row of this kind must supply one.
        // Masks other than Tuning select the program masks.
        case Kind::FileDialog:
            addFileDialogButton(f, tag, c.dialog->title, c.dialog->description,
                                c.dialog->masks == panel::Masks::Tuning ? tuningMasks
                                                                        : programMasks,
                                FilePath_c(c.dialog->folder), 0, c.x, c.y, bitmap);
            break;
        case Kind::ScrollBar:
            // The scroll bar is built in place rather than by a helper, so the checks for frame
            // and bitmap that the helpers make are repeated here.
            if (f && bitmap)
            {
                const VSTGUI::CCoord left = scale(c.x), top = scale(c.y);
                auto* scroll = new CScrollbar3(
                    CRect(left, top, left + bitmap->getWidth(), top + bitmap->getHeight()), this,
                    tag, 0, bitmap);
                // One scroll bar serves two parameters, its own tag and the linked one, both moved
                // by the same index and shift.
                const int tags[2] = {tag, panel::tagOf(c.linked, index) + tagShift};
                bindControlToTags(scroll, tags, 2, f);
            }
            break;
        }
    }
}

// --- oscillators and filters ------------------------------------------------------

void VeltranaEditor_c::buildOscillatorSelector()
{
    // Each row's indicator is the first editor tag of its oscillator. The label string has four
    // entries, so it must be kept in step with kOscillators.
    int indicators[panel::kOscillators];
    for (int i = 0; i < panel::kOscillators; ++i)
        indicators[i] = panel::tagOf(panel::oscEditor(0), i);
    addSelectorList(getView(1), kOscSelectTag, indicators, panel::kOscillators, 20, 38,
                    getImage(panel::image::kOscillatorRows), "1;2;3;4");
}

// The curve displays show the oscillator's live wave, so they are placed
// between the table's rows by hand.
void VeltranaEditor_c::buildOscillatorPanel(CModulFrameKb* frame, int i)
{
    if (!frame) return;
    // Without a product or a wave object the display is still created, with a null curve, so the
    // panel keeps its layout and its tags.
    WaveROMVeltrana_c* wave = product ? product->waveObject(i) : nullptr;
    placeControls(frame, panel::kOscillatorHead, i);
    addWaveDisplay(
        frame, panel::tagOf(panel::oscEditor(1), i), panel::tagOf(panel::oscEditor(2), i), 4, 38,
        wave ? wave->displayedWaveSource() : nullptr, kWaveformPoints, kPalette[1], i, 0, 2);
    placeControls(frame, panel::kOscillatorBody, i);
}

// Uses the same frame as the oscillator's panel, with the filter display starting at x 574 and the
// wave display at x 4. The filter's curve has its own point count and just one tag, hence the -1
// for the second.
void VeltranaEditor_c::buildFilterPanel(CModulFrameKb* frame, int i)
{
    if (!frame) return;
    WaveROMVeltrana_c* wave = product ? product->waveObject(i) : nullptr;
    placeControls(frame, panel::kFilterHead, i);
    addWaveDisplay(frame, panel::tagOf(panel::oscEditor(9), i), -1, 574, 38,
                   wave ? wave->filterDisplaySource() : nullptr,
                   WaveROMVeltrana_c::kFilterDisplayPoints, kPalette[1], i, -1, 2);
    placeControls(frame, panel::kFilterBody, i);
}

void VeltranaEditor_c::buildOscillatorPanels()
{
    buildOscillatorSelector();
    // Oscillator i owns view 18 + i for its wave and filter panels and view 22 + i for tuning; the
    // third one, i = 2, uses views 20 and 24. The two ranges leave room for four oscillators
    // before they would overlap.
    for (int i = 0; i < panel::kOscillators; ++i)
    {
        if (CModulFrameKb* tuning = getView(22 + i)) placeControls(tuning, panel::kTuning, i);
        buildOscillatorPanel(getView(18 + i), i);
        buildFilterPanel(getView(18 + i), i);
    }
}
