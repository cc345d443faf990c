// The main page's upper half: the oscillator selector and, per oscillator,
// its panel (waveform display, mix, spread, cross-modulation, file stepping),
// its filter's panel (filter-curve display, cutoff, routing) and its tuning
// frame. The four sets share one layout; tags step by the oscillator's
// block, so choosing an oscillator only swaps frames. Also the panels'
// shared helpers: selector lists, knobs and curve displays.
#include "editor/CMIKnob.h"
#include "editor/CWaveDisplay2_c.h"
#include "editor/RadioControls.h"
#include "editor/VeltranaEditor_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "platform/gui/CBitmap.h"
#include "product/Veltrana_c.h"

#include <string>
#include <vector>

using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::CRect;

namespace
{

constexpr int kOscillators = 4;
constexpr int kOscSelectTag = 1246;
constexpr int kOscOnIndicatorTag = 1361; // "Osc On/Off" of oscillator 0; 17 apart
constexpr int kOscBlock = 15;            // host parameters per oscillator
constexpr int kFilterBase = 60;
constexpr int kFilterBlock = 13;
constexpr int kOscEditorBlock = 17; // editor-only tags per oscillator, from 1361
constexpr int kCurveCommand = CWaveDisplay2_c::kClickCommand;
constexpr int kWaveformPoints = 2048;
constexpr int kLoadImage = 150; // the file openers between the arrows

int oscTag(int i, int k)
{
    return kOscBlock * i + k;
}
int filterTag(int i, int k)
{
    return kFilterBase + kFilterBlock * i + k;
}
int oscEditorTag(int i, int k)
{
    return kOscOnIndicatorTag + kOscEditorBlock * i + k;
}

} // namespace

// --- helpers ------------------------------------------------------------------

CRadioInfo2* VeltranaEditor_c::addSelectorList(CModulFrameKb* frame, int selectorTag,
                                               const int* indicatorTags, int n, int x, int y,
                                               CBitmap* bitmap, const char* labels)
{
    if (!frame || !bitmap || n < 1) return nullptr;
    // The bitmap holds four row pictures: unlit, lit, selected, lit and selected.
    const VSTGUI::CCoord rowHeight = VSTGUI::CCoord(int(bitmap->getHeight()) / 4);
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    const CRect rect(left, top, left + bitmap->getWidth(), top + rowHeight * n);
    const CColor rowColours[4] = {kPalette[2], textColour, kPalette[1], lightColour};
    auto* list = new CRadioInfo2(rect, this, selectorTag, n, bitmap, 0, nullptr, nullptr, labels,
                                 getFont(int(rowHeight) - 4), rowColours, true);
    bindControlFirstAndTags(list, selectorTag, indicatorTags, n, frame);
    return list;
}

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

CMenuWithSub* VeltranaEditor_c::addCommandMenu(CModulFrameKb* frame, int tag, int x, int y,
                                               int image)
{
    CBitmap* face = getImage(image);
    if (!frame || !face) return nullptr;
    return addMenuWithSub(frame, tag, x, y, int(face->getWidth()), int(face->getHeight()),
                          textColour, face, 1, false, false, false);
}

CWaveDisplay2_c* VeltranaEditor_c::addWaveDisplay(CModulFrameKb* frame, int tag, int secondTag,
                                                  int x, int y, const float* const* curve,
                                                  int points, const CColor& colour, int oscillator,
                                                  int filterFlag, int lineMode)
{
    if (!frame) return nullptr;
    const CRect rect = scaledSizeRect(x, y + 2, 198, 140);
    auto* display = new CWaveDisplay2_c(rect, this, tag, secondTag, curve, points, colour, synth,
                                        oscillator, filterFlag, lineMode);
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

// --- oscillators and filters ------------------------------------------------------

void VeltranaEditor_c::buildOscillatorSelector()
{
    const int indicators[kOscillators] = {oscEditorTag(0, 0), oscEditorTag(1, 0),
                                          oscEditorTag(2, 0), oscEditorTag(3, 0)};
    addSelectorList(getView(1), kOscSelectTag, indicators, kOscillators, 20, 38, getImage(131),
                    "1;2;3;4");
}

void VeltranaEditor_c::buildTuningPanel(CModulFrameKb* frame, int i)
{
    if (!frame) return;
    addValueDisplay(frame, oscTag(i, 1), 12, 18, 42, 16, textColour);
    addValueDisplay(frame, oscTag(i, 2), 12, 46, 42, 16, textColour);
    addStateButton(frame, oscTag(i, 3), 10, 68, getImage(111));
}

void VeltranaEditor_c::buildOscillatorPanel(CModulFrameKb* frame, int i)
{
    if (!frame) return;
    WaveROMVeltrana_c* wave = product ? product->waveObject(i) : nullptr;
    addCommandMenu(frame, 1493 + i, 4, 4, kFileMenuImage);
    addStateButton(frame, oscTag(i, 0), 30, 4, getImage(133));
    addTouchOnOff(frame, 1312 + i, 42, -1, i, 70, 6, getImage(179));
    addTouchArea(frame, 1308 + i, 46, 0, i, 92, 6, -1, 0, false, getImage(kLoadImage), 0);
    addTouchOnOff(frame, 1316 + i, 41, -1, i, 130, 6, getImage(180));
    addWaveDisplay(frame, oscEditorTag(i, 1), oscEditorTag(i, 2), 4, 38,
                   wave ? wave->displayedWaveSource() : nullptr, kWaveformPoints, kPalette[1], i, 0,
                   2);
    addRadioButton(frame, oscEditorTag(i, 3), 60, 186, 3, 1, getImage(176), true);
    addKnob(frame, oscTag(i, 7), 214, 30, kKnobPictures, getImage(101), false);
    addKnob(frame, oscTag(i, 8), 214, 92, kKnobPictures, getImage(101), false);
    addKnob(getView(26 + i), oscTag(i, 9), 0, 0, kKnobPictures, getImage(98), false);
    addStateButton(frame, oscTag(i, 4), 216, 192, getImage(105));
    addLight(frame, oscEditorTag(i, 4), 284, 3, getImage(170), 0);
    addKnob(frame, oscTag(i, 13), 270, 30, 6, getImage(108), false);
    addKnob(frame, oscTag(i, 11), 320, 30, kKnobPictures, getImage(100), false);
    addKnob(frame, oscTag(i, 10), 270, 92, kKnobPictures, getImage(100), false);
    addKnob(frame, oscTag(i, 12), 320, 92, kKnobPictures, getImage(100), false);
    addMenu(frame, oscEditorTag(i, 5), 380, 10, 42, 14, textColour, false, true, 1);
    addKnob(frame, oscTag(i, 5), 380, 26, kKnobPictures, getImage(100), false);
    addMenu(frame, oscEditorTag(i, 6), 380, 78, 42, 14, textColour, false, true, 1);
    addMenu(frame, oscEditorTag(i, 7), 380, 108, 42, 14, textColour, false, true, 1);
    addKnob(frame, oscTag(i, 6), 380, 122, kKnobPictures, getImage(100), false);
    addMenu(frame, oscEditorTag(i, 8), 380, 174, 42, 14, textColour, false, true, 1);
    addKnob(frame, oscTag(i, 14), 436, 26, kKnobPictures, getImage(100), false);
}

void VeltranaEditor_c::buildFilterPanel(CModulFrameKb* frame, int i)
{
    if (!frame) return;
    WaveROMVeltrana_c* wave = product ? product->waveObject(i) : nullptr;
    addCommandMenu(frame, 1497 + i, 502, 4, kFileMenuImage);
    addStateButton(frame, filterTag(i, 0), 528, 4, getImage(133));
    addTouchOnOff(frame, 1324 + i, 45, -1, i, 640, 6, getImage(179));
    addTouchArea(frame, 1320 + i, 46, -1, i, 662, 6, -1, 0, false, getImage(kLoadImage), 0);
    addTouchOnOff(frame, 1328 + i, 44, -1, i, 700, 6, getImage(180));
    addKnob(frame, filterTag(i, 1), 782, 26, kKnobPictures, getImage(106), false);
    addKnob(frame, filterTag(i, 2), 840, 30, kKnobPictures, getImage(100), false);
    addKnob(frame, filterTag(i, 10), 782, 95, kKnobPictures, getImage(99), false);
    addMenu(frame, filterTag(i, 11), 834, 100, 44, 16, textColour, false, true, 1);
    addWaveDisplay(frame, oscEditorTag(i, 9), -1, 574, 38,
                   wave ? wave->filterDisplaySource() : nullptr,
                   WaveROMVeltrana_c::kFilterDisplayPoints, kPalette[1], i, -1, 2);
    for (int k = 0; k < 3; ++k)
        addKnob(frame, filterTag(i, 3 + k), 518, 38 + 62 * k, kKnobPictures, getImage(101), false);
    addMenu(frame, oscEditorTag(i, 10), 890, 10, 42, 14, textColour, false, true, 1);
    addKnob(frame, filterTag(i, 6), 890, 26, kKnobPictures, getImage(100), false);
    addMenu(frame, oscEditorTag(i, 11), 890, 78, 42, 14, textColour, false, true, 1);
    addMenu(frame, oscEditorTag(i, 12), 890, 108, 42, 14, textColour, false, true, 1);
    addKnob(frame, filterTag(i, 7), 890, 122, kKnobPictures, getImage(100), false);
    addMenu(frame, oscEditorTag(i, 13), 890, 174, 42, 14, textColour, false, true, 1);
    addKnob(frame, filterTag(i, 8), 944, 26, kKnobPictures, getImage(100), false);
    addKnob(frame, filterTag(i, 9), 944, 92, kKnobPictures, getImage(101), false);
    addKnob(frame, filterTag(i, 12), 782, 158, kKnobPictures, getImage(101), false);
    addMenu(frame, oscEditorTag(i, 14), 834, 160, 38, 14, textColour, false, true, 1);
    addMenu(frame, oscEditorTag(i, 15), 834, 174, 38, 14, textColour, false, true, 1);
}

void VeltranaEditor_c::buildOscillatorPanels()
{
    buildOscillatorSelector();
    for (int i = 0; i < kOscillators; ++i)
    {
        buildTuningPanel(getView(22 + i), i);
        buildOscillatorPanel(getView(18 + i), i);
        buildFilterPanel(getView(18 + i), i);
    }
}
