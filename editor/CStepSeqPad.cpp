/*
 * Edits and shows one sequencer step held as a string with one byte per zone, each storing its
 * value plus one. Mouse and wheel input goes through zoneAt() to setZone(), which puts the changed
 * string in text and tells the listener. paraText, which the reading and drawing code uses, is
 * replaced only by setParaText(). Pressing and dragging share valueAtPress and referenceY, so
 * every move is worked out from the press.
 */
#include "editor/CStepSeqPad.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace
{

struct Range
{
    int32_t low, high;
};

Range zoneRange(int32_t zone)
{
    // Inclusive limits of the plain values, before one is added for storage; the default case
    // serves the on/off switch.
    switch (zone)
    {
    case CStepSeqPad::kNote:
        return {12, 108};
    case CStepSeqPad::kVelocity:
        return {0, 128};
    case CStepSeqPad::kLength:
        return {0, 100};
    case CStepSeqPad::kCount:
        return {0, 16};
    default:
        return {0, 1};
    }
}

} // namespace

CStepSeqPad::CStepSeqPad(const CRect& size, CControlListenerKb* listener, int32_t tag, int32_t step,
                         Synth* plugin, CBitmap* background, CBitmap* switchBitmap,
                         const CColor* colors)
    : CControlKb(size, listener, tag)
{
    // Stays false if an argument is missing, so draw() never reaches a bitmap that wasn't set.
    drawEnabled = false;
    if (!plugin || !background || !switchBitmap || !colors) return;
    textMode = true;
    text.clear();
    paraText.clear();
    // Three colours are copied, so the caller's array need not outlive the constructor.
    std::copy(colors, colors + 3, this->colors);
    this->plugin = plugin;
    this->background = background;
    // Each remember() is matched by a forget() in the destructor.
    background->remember();
    this->switchBitmap = switchBitmap;
    switchBitmap->remember();
    this->step = step;
    const CCoord height = size.bottom - size.top;
    rowHeight = CCoord(int32_t(height - 2) / 2);
    switchWidth = switchBitmap->getWidth();
    // The left column gets 40 percent of what the switch leaves: 100 wide with a switch of 20
    // gives 32, and the right column takes the other 48.
    leftWidth = CCoord(int32_t((size.right - size.left - switchWidth) * 40) / 100);
    rightWidth = size.right - size.left - leftWidth - switchWidth;
    // The switch bitmap holds two frames one above the other, off then on.
    const CCoord switchFrameHeight = CCoord(int32_t(switchBitmap->getHeight()) / 2);
    const CCoord switchTop = size.top + CCoord(int32_t(height - switchFrameHeight) / 2);
    switchRect = CRect(size.left + leftWidth, switchTop, size.left + leftWidth + switchWidth,
                       switchTop + switchFrameHeight);
    drawEnabled = true;
}

CStepSeqPad::~CStepSeqPad()
{
    if (background) background->forget();
    if (switchBitmap) switchBitmap->forget();
}

bool CStepSeqPad::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CStepSeqPad") == 0) || CControlKb::isTypeOf(name);
}

int32_t CStepSeqPad::zoneDefault(int32_t zone)
{
    switch (zone)
    {
    case kNote:
        return 60;
    case kVelocity:
        return 100;
    case kLength:
        return 50;
    default:
        return 0;
    }
}

int32_t CStepSeqPad::zoneValue(int32_t zone) const
{
    if (!hasStepText()) return 0;
    // The unsigned cast matters where char is signed: velocity 128 is stored as 129, which would
    // otherwise read as negative.
    return int32_t(uint8_t(paraText[size_t(std::clamp<int32_t>(zone, 0, kTextBytes - 1))])) - 1;
}

int32_t CStepSeqPad::zoneAt(const CPoint& point) const
{
    const CCoord x = point.x - size.left;
    const CCoord y = point.y - size.top;
    const bool upper = y < (size.bottom - size.top) / 2;
    if (x < leftWidth) return upper ? kNote : kCount;
    // The switch column ignores the row, so its whole height works as the switch.
    if (x < leftWidth + switchWidth) return kSwitch;
    return upper ? kVelocity : kLength;
}

void CStepSeqPad::setZone(int32_t value, int32_t zone)
{
    if (!hasStepText()) return;
    zone = std::clamp<int32_t>(zone, kNote, kSwitch);
    // Starts from the confirmed string, so the other zones keep their bytes.
    text = paraText;
    const Range r = zoneRange(zone);
    // Clamps first, then adds one, so a written byte is never 0: value 0 is stored as 1.
    text[size_t(zone)] = char(std::clamp(value, r.low, r.high) + 1);
    if (listener) listener->valueChanged(this);
}

void CStepSeqPad::setParaText(int32_t para, const std::string& newText)
{
    (void)para;
    // A wrong length is refused and an equal string costs no redraw.
    if (newText.size() != size_t(kTextBytes) || newText == paraText) return;
    setDirty(true);
    paraText = newText;
}

std::string CStepSeqPad::cellText(const std::string& stepText, int32_t zone)
{
    if (stepText.size() != size_t(kTextBytes) || zone < kNote || zone > kCount) return {};
    const int32_t v = int32_t(uint8_t(stepText[size_t(zone)])) - 1;
    char out[16];
    switch (zone)
    {
    case kNote:
        // Notes are shown relative to 60: 64 reads "+4" and 55 reads "-5", the minus coming from
        // the number itself.
        if (v == 60) return "-";
        if (v > 60)
            std::snprintf(out, sizeof out, "+%d", v - 60);
        else
            std::snprintf(out, sizeof out, "%d", v - 60);
        return out;
    case kVelocity:
        // The two ends of the velocity range are not volumes but "Off" and "Tie".
        if (v == 0) return "Off";
        if (v == 128) return "Tie";
        std::snprintf(out, sizeof out, "%03d", v);
        return out;
    case kLength:
        std::snprintf(out, sizeof out, "%03d", v);
        return out;
    default:
        if (v == 0) return "-";
        std::snprintf(out, sizeof out, "%d", v);
        return out;
    }
}

CMouseEventResult CStepSeqPad::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (CControlListenerKb* kb = listenerKb()) kb->controlTouched(this, (buttons & kRButton) != 0);
    syncReported();
    dragZone = zoneAt(where);
    valueAtPress = zoneValue(dragZone);
    // The middle of the pressed row is the zero point, and the lower row's lies one row further
    // down. As the press ends in onMouseMoved(), pressing 6 pixels above the middle of the
    // velocity cell already adds 2.
    referenceY = size.top + CCoord(int32_t(rowHeight) / 2);
    if (dragZone == kLength || dragZone == kCount || dragZone == kSwitch) referenceY += rowHeight;
    if (buttons & kControl)
    {
        setZone(zoneDefault(dragZone), dragZone);
        invalid();
        // This return asks for no mouse-up, so the release must be reported here; the switch
        // branch does the same.
        if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (dragZone == kSwitch)
    {
        setZone(zoneValue(kSwitch) == 0 ? 1 : 0, kSwitch);
        if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return onMouseMoved(where, buttons);
}

CMouseEventResult CStepSeqPad::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    const int32_t perStep = dragZone == kCount || dragZone == kSwitch ? 6 : 3;
    // Division cuts towards zero, leaving a small dead band around the middle: 10 pixels up add 3
    // at 3 pixels per unit, or 1 at 6. setZone() stops the value at its limits.
    setZone(valueAtPress + int32_t(referenceY - where.y) / perStep, dragZone);
    redrawIfDirty();
    return kMouseEventHandled;
}

CMouseEventResult CStepSeqPad::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
    return kMouseEventHandled;
}

bool CStepSeqPad::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    (void)buttons;
    if (!getMouseEnabled()) return false;
    const int32_t zone = zoneAt(where);
    // One unit per wheel event, however large the distance.
    setZone(zoneValue(zone) + (distance > 0.0f ? 1 : -1), zone);
    return true;
}

void CStepSeqPad::draw(CDrawContext* context)
{
    if (!drawEnabled || !hasStepText()) return;
    setDirty(false);
    if (!context) return;
    // The string carries the number of steps in use, so this step counts when its index is below
    // it.
    const bool inUse = step < zoneValue(kInUse);
    const bool playing = zoneValue(kPlaying) == step;
    const int32_t velocity = zoneValue(kVelocity);
    const bool offOrTie = velocity == 0 || velocity == 128;
    const CCoord height = size.bottom - size.top;
    // Three frames stacked in the background: unused, in use, playing. Playing wins over the other
    // two.
    background->draw(context, size, CPoint(0, height * (playing ? 2 : inUse ? 1 : 0)));

    if (font) context->setFont(font);
    CCoord shift = 0;
    // Moves the text down with the display scale: if 4 scales to 6, the shift is 2.
    if (CControlListenerKb* kb = listenerKb()) shift = kb->scaleCoordinate(4) - 4;
    const CColor& velocityColor = inUse ? colors[0] : colors[2];
    // With velocity off or tied, the other cells take the unused colour, while the velocity cell
    // keeps its own.
    const CColor& otherColor = inUse && !offOrTie ? colors[1] : colors[2];
    const CCoord rightLeft = size.left + leftWidth + switchWidth;
    const struct
    {
        int32_t zone;
        CRect cell;
        const CColor& color;
    } cells[] = {
        {kNote, CRect(size.left, size.top, size.left + leftWidth, size.top + rowHeight),
         otherColor},
        {kVelocity, CRect(rightLeft, size.top, rightLeft + rightWidth, size.top + rowHeight),
         velocityColor},
        {kLength,
         CRect(rightLeft, size.top + rowHeight, rightLeft + rightWidth, size.top + 2 * rowHeight),
         otherColor},
        {kCount,
         CRect(size.left, size.top + rowHeight, size.left + leftWidth, size.top + 2 * rowHeight),
         otherColor},
    };
    for (const auto& c : cells)
    {
        CRect box = c.cell;
        box.top += shift;
        box.bottom += shift;
        context->setFontColor(c.color);
        context->drawStringUTF8(cellText(paraText, c.zone).c_str(), box, kCenterText);
    }
    // Shown as off for an unused, off or tied step, whatever its stored switch value.
    const int32_t switchFrame = inUse && !offOrTie ? (zoneValue(kSwitch) != 0 ? 1 : 0) : 0;
    switchBitmap->draw(context, switchRect,
                       CPoint(0, switchFrame * (switchRect.bottom - switchRect.top)));
}
