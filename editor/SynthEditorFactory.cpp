// The control factory's press, bar and meter operations. The layout calls
// them with base-pixel positions, so one layout builds the window at every GUI
// size; a control that cannot be bound is never made, so nothing leaks.
#include "editor/ButtonsKb.h"
#include "editor/COnLightKb.h"
#include "editor/COnOffBar.h"
#include "editor/CSliderKb.h"
#include "editor/RadioControls.h"
#include "editor/SynthEditor_c.h"
#include "editor/TouchControls.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CViewContainer.h"
#include "platform/gui/CVuMeter.h"
#include "services/FilePath_c.h"
#include "shell/Synth.h"

using VSTGUI::CBitmap;
using VSTGUI::CRect;
using VSTGUI::CViewContainer;

namespace
{

constexpr int kShowSetupCommand = 51; // the plain touch area's and touch state's command
constexpr int kMaxBarCells = 16;

} // namespace

// Only the position goes through scale, because loadBitmap already picks a picture for the current
// GUI size; scaling its width and height as well would enlarge it twice. The frames lie one above
// another, so a bitmap 90 high with 3 frames gives a rect 30 high. A null bitmap or a frame count
// below 1 gives an empty rect at the scaled position, which also keeps the division away from
// zero.
CRect SynthEditor_c::bitmapFrameRect(int x, int y, const CBitmap* bitmap, int frames)
{
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    if (!bitmap || frames < 1) return CRect(left, top, left, top);
    return CRect(left, top, left + bitmap->getWidth(), top + bitmap->getHeight() / frames);
}

// Scales the size on its own, so controls of equal base width stay equally wide wherever they
// stand. Compare scaledCornerRect, which scales the far corner instead.
CRect SynthEditor_c::scaledSizeRect(int x, int y, int width, int height)
{
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    return CRect(left, top, left + scale(width), top + scale(height));
}

// Scales both corners, so neighbours that touch in base pixels still touch in the window: a
// control at x 10 with width 5 ends at scale(15), exactly where one placed at x 15 begins.
CRect SynthEditor_c::scaledCornerRect(int x, int y, int width, int height)
{
    return CRect(scale(x), scale(y), scale(x + width), scale(y + height));
}

// Base of the touch areas, with or without a picture. The tag is limited before the area is built,
// so the control and its binding agree on the parameter.
CTouchAreaKb* SynthEditor_c::addTouchArea(CViewContainer* container, int tag, int command,
                                          int valueA, int valueB, int x, int y, int width,
                                          int height, bool repeat, CBitmap* bitmap, int frameCount)
{
    if (!synth || !container) return nullptr;
    tag = clampBelowCount(tag);
    // A width of -1 together with a bitmap means "as large as the picture", and the height
    // argument is then ignored. That size assumes two stacked frames whatever frameCount says;
    // frameCount goes to the control alone.
    const CRect rect = (width == -1 && bitmap) ? bitmapFrameRect(x, y, bitmap, 2)
                                               : scaledSizeRect(x, y, width, height);
    auto* area = new CTouchAreaKb(rect, this, tag, synth, command, valueA, valueB, repeat, bitmap,
                                  frameCount);
    bindControl(area, tag, container);
    return area;
}

CTouchAreaKb* SynthEditor_c::addCommandTouchArea(CViewContainer* container, int tag, int x, int y,
                                                 int width, int height)
{
    // Without a bitmap the rect comes from the given width and height, so a width of -1 has no
    // special meaning here.
    return addTouchArea(container, tag, kShowSetupCommand, -1, -1, x, y, width, height, false,
                        nullptr, 0);
}

CTouchOnOff* SynthEditor_c::addTouchOnOff(CViewContainer* container, int tag, int command,
                                          int valueA, int valueB, int x, int y, CBitmap* bitmap)
{
    if (!synth || !container || !bitmap) return nullptr;
    tag = clampBelowCount(tag);
    // The picture holds three stacked frames here, not the two of most other buttons, so a bitmap
    // with another frame count would give the control a wrong height.
    auto* touch = new CTouchOnOff(bitmapFrameRect(x, y, bitmap, 3), this, tag, synth, command,
                                  valueA, valueB, bitmap);
    bindControl(touch, tag, container);
    return touch;
}

CTouchState* SynthEditor_c::addTouchState(CViewContainer* container, int tag, int x, int y,
                                          CBitmap* bitmap)
{
    if (!synth || !container || !bitmap) return nullptr;
    tag = clampBelowCount(tag);
    auto* touch = new CTouchState(bitmapFrameRect(x, y, bitmap, 2), this, tag, synth, bitmap,
                                  kShowSetupCommand, -1, -1);
    bindControl(touch, tag, container);
    return touch;
}

CTriggerPad* SynthEditor_c::addTriggerPad(CViewContainer* container, CBitmap* bitmap, int tag,
                                          int x, int y)
{
    if (!synth || !container || !bitmap) return nullptr;
    auto* pad = new CTriggerPad(bitmapFrameRect(x, y, bitmap, 2), this, tag, bitmap, synth);
    bindControl(pad, tag, container);
    return pad;
}

// A negative row count changes how the picture is read: its magnitude is the number of rows, and
// the bitmap holds one frame for each cell. Zero rows are refused, since neither reading has a
// meaning for them.
CRadioButtonKb* SynthEditor_c::addRadioButton(CViewContainer* container, int tag, int x, int y,
                                              int columns, int rows, CBitmap* bitmap, bool rowMajor)
{
    if (!synth || !container || !bitmap || columns < 1 || rows == 0) return nullptr;
    // With 1 column and -4 rows the bitmap has 1 * 4 = 4 frames and the control is a quarter of
    // its height; with 4 rows it has 2 frames and the control is half its height. The sign is
    // passed on to the control unchanged.
    const int frames = rows < 0 ? columns * -rows : 2;
    auto* radio = new CRadioButtonKb(bitmapFrameRect(x, y, bitmap, frames), this, tag, columns,
                                     rows, rowMajor, bitmap);
    setTagType(clampToCount(tag), BindingTagEntry::kRadioButton);
    bindControl(radio, tag, container);
    return radio;
}

// The number of frames is not an argument but follows from the parameter's range, so the bitmap
// must hold one frame for each value. Changing the range of a parameter therefore means changing
// its picture too.
COnOffButtonKb* SynthEditor_c::addStateButton(CViewContainer* container, int tag, int x, int y,
                                              CBitmap* bitmap)
{
    if (!synth || !container || !bitmap) return nullptr;
    int states = 0;
    {
        // The scope covers just the two range reads and ends before the control is built and
        // bound.
        LifeCycle::HostBusyScope busy(synth->lifeCycle());
        // Both ends of the range count: a parameter from 0 to 3 has 3 - 0 + 1 = 4 states.
        states = synth->parameterService().getParameterMax(tag) -
                 synth->parameterService().getParameterMin(tag) + 1;
    }
    // A range whose maximum lies below its minimum leaves no state to show, and the height could
    // not be divided by it.
    if (states < 1) return nullptr;
    auto* button =
        new COnOffButtonKb(bitmapFrameRect(x, y, bitmap, states), this, tag, bitmap, states);
    button->setMode(COnOffButtonKb::kKindOnOff);
    setTagType(clampToCount(tag), BindingTagEntry::kStateButton);
    bindControl(button, tag, container);
    return button;
}

// The size comes from a two-frame bitmap, while fontHeight is in base pixels and is scaled here.
// The tag gets the same type code as a state button.
COnOffButtonFile* SynthEditor_c::addFileButton(CViewContainer* container, int tag, int x, int y,
                                               int fontHeight, CBitmap* bitmap, int pathParameter,
                                               bool nameOnly, bool stepZones)
{
    if (!synth || !container || !bitmap) return nullptr;
    auto* button = new COnOffButtonFile(bitmapFrameRect(x, y, bitmap, 2), this, tag, bitmap,
                                        pathParameter, synth, nameOnly, stepZones);
    button->setFont(getFont(scale(fontHeight)));
    button->setColor(textColour);
    setTagType(clampToCount(tag), BindingTagEntry::kStateButton);
    bindControl(button, tag, container);
    return button;
}

// The variant without a picture: the rect comes from the given size by its scaled corners, and the
// button is built with a null bitmap. Font, colour, type and binding match addFileButton, so a
// change to one probably belongs in both.
COnOffButtonFile* SynthEditor_c::addFileButtonSized(CViewContainer* container, int tag, int x,
                                                    int y, int fontHeight, int width, int height,
                                                    int pathParameter, bool nameOnly,
                                                    bool stepZones)
{
    if (!synth || !container) return nullptr;
    auto* button = new COnOffButtonFile(scaledCornerRect(x, y, width, height), this, tag, nullptr,
                                        pathParameter, synth, nameOnly, stepZones);
    button->setFont(getFont(scale(fontHeight)));
    button->setColor(textColour);
    setTagType(clampToCount(tag), BindingTagEntry::kStateButton);
    bindControl(button, tag, container);
    return button;
}

CFileDialog4Kb* SynthEditor_c::addFileDialogButton(CViewContainer* container, int tag,
                                                   const char* title, const char* description,
                                                   const FileMaskList_c& masks,
                                                   const FilePath_c& startFolder, int mode, int x,
                                                   int y, CBitmap* bitmap)
{
    // Checked here because the size is read from the bitmap in the next call; synth and container
    // are checked in addFileDialogButtonFull.
    if (!bitmap) return nullptr;
    return addFileDialogButtonFull(container, tag, title, description, masks, nullptr, startFolder,
                                   mode, bitmap, x, y, bitmap->getWidth(), bitmap->getHeight() / 2);
}

// Mixed units: x and y are base pixels and are scaled here, but width and height must already be
// window pixels. addFileDialogButton passes the bitmap's own size and addFileDialogButtonSized
// scales its size first; passing a base size would leave the button small at larger GUI sizes.
CFileDialog4Kb* SynthEditor_c::addFileDialogButtonFull(
    CViewContainer* container, int tag, const char* title, const char* description,
    const FileMaskList_c& masks, const char* rememberKey, const FilePath_c& startFolder, int mode,
    CBitmap* bitmap, int x, int y, int width, int height)
{
    if (!synth || !container) return nullptr;
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    auto* button =
        new CFileDialog4Kb(CRect(left, top, left + width, top + height), this, tag, synth, bitmap);
    // The chosen path goes to the plug-in as the parameter's text.
    button->textMode = true;
    button->followsParaText = true;
    button->setTexts(title, description);
    // Held by reference, so that mode, masks and folder are set on the button's dialog and not on
    // a copy.
    FileDialog_c& dialog = button->dialog();
    dialog.mode = mode;
    dialog.setMasks(masks);
    // A remember key takes precedence: startFolder is used just when the key is null.
    if (rememberKey)
        dialog.setRememberKey(rememberKey);
    else
        dialog.setStartFolder(startFolder);
    bindControl(button, tag, container);
    return button;
}

CFileDialog4Kb* SynthEditor_c::addFileDialogButtonSized(CViewContainer* container, int tag,
                                                        const char* title, const char* description,
                                                        const FileMaskList_c& masks,
                                                        const char* rememberKey, int mode,
                                                        CBitmap* bitmap, int x, int y, int width,
                                                        int height)
{
    // The empty start folder matters only if rememberKey is null. The size is scaled here, the
    // position in the called method, so each is scaled once.
    return addFileDialogButtonFull(container, tag, title, description, masks, rememberKey,
                                   FilePath_c(), mode, bitmap, x, y, scale(width), scale(height));
}

// For a control built elsewhere. It returns without a word if synth, control or container is null,
// so the control then stays unbound and remains the caller's to deal with.
void SynthEditor_c::bindControlType2(CControlKb* control, int tag, CViewContainer* container)
{
    if (!synth || !control || !container) return;
    // Limited once, so the binding and the type code land on the same tag entry.
    tag = clampBelowCount(tag);
    bindControl(control, tag, container);
    setTagType(tag, BindingTagEntry::kPlain);
}

COnOffBar* SynthEditor_c::addOnOffBar(CViewContainer* container, int tag, int cellCount, int x,
                                      int y, CBitmap* bitmapA, CBitmap* bitmapB, int gap)
{
    if (!synth || !container || !bitmapA || !bitmapB || bitmapA->getWidth() <= 0) return nullptr;
    // A count outside 1 to kMaxBarCells is refused, not cut down, so the caller gets null instead
    // of a shorter bar.
    if (cellCount < 1 || cellCount > kMaxBarCells) return nullptr;
    const VSTGUI::CCoord cell = bitmapA->getWidth();
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    // The gap stands between cells and not after the last: 4 cells of width 10 with gap 2 take 10
    // + 12 * 3 = 46. The gap is used unscaled, in window pixels like the bitmap's width. Height
    // and cell width come from bitmapA alone, so bitmapB should match it.
    const CRect rect(left, top, left + cell + (gap + cell) * (cellCount - 1),
                     top + bitmapA->getHeight() / 2);
    auto* bar = new COnOffBar(rect, this, tag, bitmapA, bitmapB, cellCount, gap);
    bindControl(bar, tag, container);
    return bar;
}

// Built like a state button but with a fixed two frames, so the parameter's range is not read.
COnLightKb* SynthEditor_c::addLight(CViewContainer* container, int tag, int x, int y,
                                    CBitmap* bitmap, int lightMode)
{
    if (!synth || !container || !bitmap) return nullptr;
    auto* light = new COnLightKb(bitmapFrameRect(x, y, bitmap, 2), this, tag, bitmap, lightMode);
    light->setMode(COnOffButtonKb::kKindOnOff);
    setTagType(clampToCount(tag), BindingTagEntry::kStateButton);
    bindControl(light, tag, container);
    return light;
}

// The given rect is the path of the handle's centre, not the outline of the control. With a handle
// the control grows by half a handle at both ends of the travel and takes the handle's full size
// across it; without one the scaled rect is used as it is.
CSliderKb* SynthEditor_c::addSlider(int tag, int x, int y, int width, int height, CBitmap* handle,
                                    CViewContainer* container)
{
    if (!synth || !container) return nullptr;
    tag = clampBelowCount(tag);
    CRect rect = scaledSizeRect(x, y, width, height);
    if (handle)
    {
        const VSTGUI::CCoord hw = handle->getWidth(), hh = handle->getHeight();
        // The longer side decides the direction, and a square counts as vertical.
        if (rect.width() > rect.height())
        {
            // In window pixels, a path at (20, 40) of 100 by 10 with a handle of 12 by 20 gives
            // top = 45 - 10 = 35 and a rect from (14, 35) to (126, 55), so the handle's centre can
            // reach x 20 and x 120.
            const VSTGUI::CCoord top = (rect.top + rect.bottom) / 2 - hh / 2;
            rect = CRect(rect.left - hw / 2, top, rect.right + hw / 2, top + hh);
        }
        else
        {
            const VSTGUI::CCoord left = (rect.left + rect.right) / 2 - hw / 2;
            rect = CRect(left, rect.top - hh / 2, left + hw, rect.bottom + hh / 2);
        }
    }
    auto* slider = new CSliderKb(rect, this, tag, handle);
    bindControl(slider, tag, container);
    return slider;
}

VSTGUI::CVuMeter* SynthEditor_c::addVuMeter(CViewContainer* container, int tag, int x, int y,
                                            CBitmap* onBitmap, CBitmap* offBitmap, int segments,
                                            int style)
{
    if (!synth || !container || !onBitmap) return nullptr;
    // One frame, so the meter is as large as the whole lit picture. offBitmap is not checked and
    // may reach the meter as null.
    auto* meter = new VSTGUI::CVuMeter(bitmapFrameRect(x, y, onBitmap, 1), onBitmap, offBitmap,
                                       segments, style);
    // The constructor takes neither listener nor tag, unlike the other controls here, so both are
    // set by hand before binding.
    meter->setListener(this);
    meter->setTag(tag);
    setTagType(tag, BindingTagEntry::kLevelMeter);
    // A meter is bound as a whole through the secondary slot, since it is a plain kit control
    // without the sub-value entries that bindControl works with.
    bindSecondaryControl(meter, tag, container);
    return meter;
}
