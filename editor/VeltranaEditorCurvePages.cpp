// The two curve edit pages below the oscillator panel: the harmonic profile
// (frame 30) and the filter curve (frame 31). Both share one layout around
// their level-bar editor: processing and edit-mode menus, the pattern panel,
// step shifts, the editing curve, the edit tool, the blend controls, zoom
// with its scroll bar and the close button. The edits themselves are the
// plug-in's commands and editor-state actions.
#include "editor/ButtonsKb.h"
#include "editor/CMIKnob.h"
#include "editor/CModulFrameKb.h"
#include "editor/CScrollbar3.h"
#include "editor/CSliderN5.h"
#include "editor/TouchControls.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CBitmap.h"

using namespace VSTGUI;

namespace
{

namespace image = panel::image;

// Tags of one page; the filter page has step shifts and a blend shift knob
// of its own, the profile page a second blend switch.
struct CurvePageTags
{
    int processing, slider, mode, patternFrame, patternOffset;
    int octaveUp, octaveDown, shiftUp, shiftDown;
    int curve, tool, blendA, blendB, blendAmount, blendFile, blendKeep, blendRevert, blendShift;
    int scrollPosition, scrollSize, zoom, close;
};

constexpr CurvePageTags kProfilePage = {1441, 1359, 1442, 263,  0,    1459, 1460, -1,
                                        -1,   1445, 1298, 1430, 1431, 1429, 1432, 1433,
                                        1434, -1,   1302, 1301, 1300, 1306};
constexpr CurvePageTags kFilterPage = {1444, 1360, 1443, 264,  6,    1465, 1466, 1463,
                                       1464, 1446, 1299, 1436, -1,   1435, 1438, 1439,
                                       1440, 1437, 1305, 1304, 1303, 1307};

constexpr int kCloseCommand = 55;
constexpr int kShiftFilterCommand = 150;
constexpr int kShiftOctaveCommand = 151;
constexpr int kFinishBlendCommand = 154;
constexpr int kOpenBlendPageCommand = 47;
constexpr int kCurvePictures = 51;
constexpr int kZoomDragPixels = 60;

} // namespace

CMIKnob* VeltranaEditor_c::addPageKnob(CModulFrameKb* frame, int tag, int x, int y, int image,
                                       int pictures)
{
    CBitmap* strip = getImage(image);
    if (!frame || !strip || pictures < 1) return nullptr;
    const CCoord left = scale(x), top = scale(y);
    auto* knob =
        new CMIKnob(CRect(left, top, left + strip->getWidth(), top + strip->getHeight() / pictures),
                    this, tag, strip, pictures, false, 0);
    bindControl(knob, tag, frame);
    return knob;
}

void VeltranaEditor_c::buildCurvePage(CModulFrameKb* frame, bool profile)
{
    if (!frame || !synth) return;
    const CurvePageTags& t = profile ? kProfilePage : kFilterPage;
    const int target = profile ? 0 : -1;

    addCommandMenu(frame, t.processing, 1026, 4, kToolsMenuImage);

    const CRect outer = makeRect(14, 30, 1042, 312);
    const CRect inner = profile ? makeRect(16, 42, 1040, 310) : makeRect(44, 42, 1012, 310);
    auto* slider = new CSliderN5(outer, inner, this, t.slider, profile ? 0 : -1,
                                 profile ? 256 : 121, synth, getImage(image::kLevelStrip),
                                 profile ? 1 : 60, profile ? 257 : 241, getGuiSize());
    slider->setFont(getFont(int(scale(12))));
    bindControl(slider, t.slider, frame);

    addMenu(frame, t.mode, 30, 330, 54, 16, textColour, false, true, 1);
    buildEditPatternPanel(getView(t.patternFrame), t.patternOffset);

    addTouchArea(frame, t.octaveUp, kShiftOctaveCommand, 1, 0, 258, 318, 46, 26, false, nullptr, 0);
    addTouchArea(frame, t.octaveDown, kShiftOctaveCommand, -1, 0, 258, 350, 46, 26, false, nullptr,
                 0);
    if (!profile)
    {
        addTouchArea(frame, t.shiftUp, kShiftFilterCommand, 1, 0, 310, 318, 46, 26, false, nullptr,
                     0);
        addTouchArea(frame, t.shiftDown, kShiftFilterCommand, -1, 0, 310, 350, 46, 26, false,
                     nullptr, 0);
    }

    if (CMIKnob* curve =
            addPageKnob(frame, t.curve, 372, 322, image::kAttackCurveKnob, kCurvePictures))
        curve->setInverted(true);
    addStateButton(frame, t.tool, 362, 352, getImage(image::kEditTool));

    if (profile)
    {
        addStateButton(frame, t.blendA, 416, 318, getImage(image::kPlus));
        addStateButton(frame, t.blendB, 416, 350, getImage(image::kMinus));
    }
    else
    {
        addStateButton(frame, t.blendA, 410, 330, getImage(image::kSerial));
    }
    addPageKnob(frame, t.blendAmount, 456, 322, image::kTimeKnob, kKnobPictures);
    if (CTouchAreaKb* file = addTouchArea(frame, t.blendFile, kOpenBlendPageCommand, target, 0, 510,
                                          326, 126, 20, false, nullptr, 0))
    {
        file->followsParaText = true;
        file->showText();
    }
    addTouchArea(frame, t.blendKeep, kFinishBlendCommand, 1, 0, 510, 352, 30, 24, false,
                 getImage(image::kKeep), 0);
    addTouchArea(frame, t.blendRevert, kFinishBlendCommand, 0, 0, 546, 352, 30, 24, false,
                 getImage(image::kClose), 0);
    if (!profile) addPageKnob(frame, t.blendShift, 650, 322, image::kScaleKnob, kKnobPictures);

    if (CBitmap* bar = getImage(image::kScrollBar))
    {
        const CCoord left = scale(782), top = scale(316);
        auto* scroll =
            new CScrollbar3(CRect(left, top, left + bar->getWidth(), top + bar->getHeight()), this,
                            t.scrollPosition, 0, bar);
        const int tags[2] = {t.scrollPosition, t.scrollSize};
        bindControlToTags(scroll, tags, 2, frame);
    }
    // Zoom covers its range in half an ordinary knob's travel.
    if (CMIKnob* zoom = addPageKnob(frame, t.zoom, 720, 322, image::kTimeKnob, kKnobPictures))
        zoom->setDragRange(float(kZoomDragPixels));

    addTouchArea(frame, t.close, kCloseCommand, 0, t.close, 1016, 360, 30, 24, false,
                 getImage(image::kClose), 0);
}

void VeltranaEditor_c::buildProfileEditPage(CModulFrameKb* frame)
{
    buildCurvePage(frame, true);
}

void VeltranaEditor_c::buildFilterCurveEditPage(CModulFrameKb* frame)
{
    buildCurvePage(frame, false);
}

void VeltranaEditor_c::buildEditPatternPanel(CModulFrameKb* frame, int tagOffset)
{
    if (!frame || !synth) return;
    const int count0 = 1449 + tagOffset, count1 = 1450 + tagOffset;
    addPageKnob(frame, count0, 0, 18, image::kTimeKnob, kKnobPictures);
    addPageKnob(frame, count1, 86, 18, image::kTimeKnob, kKnobPictures);
    addParameterLabelOneColour(frame, 1451 + tagOffset, 2, 0, 40, 16, textColour);
    addParameterLabelOneColour(frame, 1452 + tagOffset, 88, 0, 40, 16, textColour);
    addStateButton(frame, 1447 + tagOffset, 47, 22, getImage(image::kPatternUse));
    addStateButton(frame, 1448 + tagOffset, 47, 44, getImage(image::kPatternStart));
}
