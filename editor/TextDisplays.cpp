/*
 * Turns parameter values into drawn text, and drags, button presses and clicks back into changes
 * of those values. The three controls share state inherited from CControlKb: paraText is the text
 * to show, size is the place, and getNewValue and getValueAt read the values. A vertical drag
 * passes through dragValue, which returns the value to take; in CPlusMinusDisplay it may instead
 * set stepUp or stepDown and return the value unchanged. CLabelKb has no drag of its own and does
 * its work within a single mouse press.
 */
#include "editor/TextDisplays.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/os/FileSystem.h"
#include "platform/os/NumberText.h"
#include "core/ParaInfo.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;

namespace
{

constexpr CColor kBlack{0, 0, 0, 255};

void drawText(CDrawContext* context, const std::string& text, const CRect& rect,
              const CColor& colour, CFontDesc* font, int32_t align)
{
    context->setFontColor(colour);
    // With a null font the text is drawn in whatever font the context already has.
    if (font) context->setFont(font);
    context->drawStringUTF8(text.c_str(), rect, static_cast<CHoriTxtAlign>(align));
}

} // namespace

// ---- CVarDisplay

CVarDisplay::CVarDisplay(const CRect& size, CControlListenerKb* listener, int32_t tag, Synth* owner)
    : CControlKb(size, listener, tag)
{
    // Without an owner the range stays 0 to 0 and the setup below is skipped.
    if (!owner) return;
    {
        LifeCycle::HostBusyScope busy(owner->lifeCycle());
        minimum = owner->parameterService().getParameterMin(tag);
        maximum = owner->parameterService().getParameterMax(tag);
        decimals = static_cast<int16_t>(owner->parameterService().getParameterWidth(tag));
        type = owner->parameterService().getParameterType(tag);
    }
    stepUp = stepDown = false;
    setColor(kBlack);
    followsParaText = true;
    setMode(kKindVarDisplay);
}

void CVarDisplay::trimBlanks(std::string& text)
{
    // Just the space character counts as blank, so tabs stay. A text of blanks alone becomes
    // empty; after that check a non-blank exists and the search from the end must succeed.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
    {
        text.clear();
        return;
    }
    text.erase(0, first);
    text.erase(text.find_last_not_of(' ') + 1);
}

// The parameter's own text wins over the number. Both that text and a plain number are cut to
// kMaxText bytes.
std::string CVarDisplay::shownText(float v) const
{
    std::string shown;
    if (!paraText.empty())
        shown = paraText.substr(0, kMaxText);
    else if (type == ParaInfo::kDecibel)
    {
        // One decibel is five steps, and the integer division drops the rest towards zero. With a
        // range of -100 to 0, v = 0.5 gives d = 50 and (-100 + 50) / 5 = "-10". The lowest step, d
        // = 0, reads as minus infinity.
        const int32_t d = static_cast<int32_t>(v * static_cast<float>(maximum - minimum));
        shown = d == 0 ? "-oo" : os::formatString("%d", (minimum + d) / 5);
    }
    else
    {
        // The format's places follow the declaration, kept to what a float holds.
        const int32_t places = std::clamp<int32_t>(decimals, 0, 9);
        // The range is held in whole units of the last decimal place. With 0 to 1000 and two
        // places, v = 0.5 gives 0.5 * 1000 / 100 = "5.00". As s is a double, minimum / s keeps its
        // fraction.
        const double s = std::pow(10.0, places);
        shown = os::formatString("%0.*f", places,
                                 static_cast<double>(v) * (maximum - minimum) / s + minimum / s);
        shown.resize(std::min(shown.size(), kMaxText));
    }
    // Leading or trailing blanks would push a centred text off the middle.
    if (horiAlign == kCenterText) trimBlanks(shown);
    return shown;
}

// The y axis points down, so moving up raises the value: 50 pixels up add 50 * 0.004 = 0.2. Fine
// mode needs ten times the distance. The clamp keeps a long drag within 0 to 1.
float CVarDisplay::dragValue(const CPoint& point, bool fine)
{
    const float step = fine ? kDragStep * 0.1f : kDragStep;
    return std::clamp(getValueAt(0) + static_cast<float>(lastPoint.y - point.y) * step, 0.0f, 1.0f);
}

void CVarDisplay::draw(CDrawContext* context)
{
    if (context) drawText(context, shownText(getNewValue(0)), size, color, font, horiAlign);
    CControlKb::draw(context);
}

// ---- CPlusMinusDisplay

CPlusMinusDisplay::CPlusMinusDisplay(const CRect& size, CControlListenerKb* listener, int32_t tag,
                                     const CRect& textRect, const CRect& plusRect,
                                     const CRect& minusRect, CFontDesc* newFont,
                                     const CColor& colour, CBitmap* plusBitmap,
                                     CBitmap* minusBitmap)
    : CControlKb(size, listener, tag), textRect(textRect), plusRect(plusRect), minusRect(minusRect),
      releaseTimer(new CVSTGUITimer(this, kPressedLookMs)), plusBitmap(plusBitmap),
      minusBitmap(minusBitmap)
{
    followsParaText = true;
    if (newFont) setFont(newFont);
    setColor(colour);
    setMode(kKindPlusMinus);
}

CPlusMinusDisplay::~CPlusMinusDisplay()
{
    // The timer was made with this control as its target, so it has to go before the control does.
    dropTimer(releaseTimer);
}

CMouseEventResult CPlusMinusDisplay::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Set before the base handler runs, so that a dragValue call made from there already finds the
    // press fresh.
    freshPress = true;
    return CControlKb::onMouseDown(where, buttons);
}

// Counts one step per press: freshPress is cleared at the end, so further dragValue calls while
// the mouse is held over a button return here at once.
void CPlusMinusDisplay::pressZone(int32_t zone)
{
    if (!freshPress) return;
    (zone == 1 ? stepUp : stepDown) = true;
    if (releaseTimer)
    {
        // Restarting gives the pressed look its full 375 ms from the latest press, even if an
        // earlier one was still running.
        releaseTimer->stop();
        releaseTimer->start();
    }
    pressedZone = zone;
    setDirty(true);
    freshPress = false;
}

float CPlusMinusDisplay::dragValue(const CPoint& point, bool fine)
{
    // Clearing both flags on each call means a step flag is set afterwards just when this call
    // counted a new press.
    stepUp = stepDown = false;
    const float b = getNewValue(0);
    // Columns only: a press above or below a button still counts.
    if (point.x >= plusRect.left && point.x <= plusRect.right)
    {
        pressZone(1);
        return b;
    }
    if (point.x >= minusRect.left && point.x <= minusRect.right)
    {
        pressZone(2);
        return b;
    }
    const float step = fine ? CVarDisplay::kDragStep * 0.1f : CVarDisplay::kDragStep;
    return getValueAt(0) + static_cast<float>(lastPoint.y - point.y) * step;
}

CMessageResult CPlusMinusDisplay::notify(CBaseObject* sender, const char* message)
{
    // The message is compared by address, so it must be the kMsgTimer constant itself. The null
    // test keeps a null sender from matching a null timer.
    if (message == kMsgTimer && sender && sender == releaseTimer)
    {
        releaseTimer->stop();
        pressedZone = 0;
        setDirty(true);
        return kMessageNotified;
    }
    return CControlKb::notify(sender, message);
}

void CPlusMinusDisplay::draw(CDrawContext* context)
{
    if (context)
    {
        // Each bitmap holds two pictures, one above the other, with the pressed one below. For a
        // bitmap 40 high the pressed picture starts at 20.
        if (plusBitmap)
            plusBitmap->draw(context, plusRect,
                             CPoint(0, pressedZone == 1 ? plusBitmap->getHeight() / 2 : 0));
        if (minusBitmap)
            minusBitmap->draw(context, minusRect,
                              CPoint(0, pressedZone == 2 ? minusBitmap->getHeight() / 2 : 0));
        if (textRect.width() > 0) drawText(context, paraText, textRect, color, font, horiAlign);
    }
    CControlKb::draw(context);
}

void CPlusMinusDisplay::moveTo(const CRect& rect)
{
    // The distances must be taken before setViewSize replaces size. The zones are in the same
    // coordinates as size, so without the offset they would stay at the old place.
    const CCoord dx = rect.left - size.left;
    const CCoord dy = rect.top - size.top;
    for (CRect* r : {&textRect, &plusRect, &minusRect})
        r->offset(dx, dy);
    setViewSize(rect, true);
}

// ---- CLabelKb

CLabelKb::CLabelKb(const CRect& size, CControlListenerKb* listener, int32_t tag,
                   int32_t colourParameter, CFontDesc* newFont, const CColor newColours[4],
                   int32_t alignment)
    : CControlKb(size, listener, tag, colourParameter >= 0 ? 2 : 1),
      colourParameter(colourParameter)
{
    // With no colour parameter just the first entry of newColours is read, so the caller may then
    // pass a single colour. A null pointer makes all four black.
    for (int32_t i = 0; i < 4; ++i)
        colours[i] = newColours ? newColours[colourParameter >= 0 ? i : 0] : kBlack;
    // The second value slot, index 1, carries the colour parameter; shownColour reads it there.
    if (colourParameter >= 0) setParaIndex(colourParameter, 1);
    followsParaText = true;
    if (newFont) setFont(newFont);
    setHoriAlign(alignment);
    setColor(colours[0]);
    // Clicks are off until a caller enables the mouse.
    setMouseEnabled(false);
}

void CLabelKb::setCommand(Synth* owner, int32_t type, int32_t first, int32_t second)
{
    commandOwner = owner;
    commandType = type;
    commandFirst = first;
    commandSecond = second;
}

void CLabelKb::setColour(const CColor& colour)
{
    colours[0] = colour;
    setColor(colour);
}

void CLabelKb::setShowsPath(bool on)
{
    // Goes to the base setter because the override below, with showsPath now on, would convert the
    // text a second time.
    showsPath = on;
    // A text shown before (at binding) takes the form too.
    if (on) CControlKb::setParaText(getParaIndex(0), os::displayPath(paraText));
}

void CLabelKb::setParaText(int32_t para, const std::string& newText)
{
    CControlKb::setParaText(para, showsPath ? os::displayPath(newText) : newText);
}

const CColor& CLabelKb::shownColour() const
{
    if (colourParameter < 0) return colours[0];
    // The factor 3.5 puts four evenly spaced values well inside their steps: 0, 1/3, 2/3 and 1
    // give 0, 1.17, 2.33 and 3.5, hence colours 0 to 3. The clamp guards the index against values
    // outside 0 to 1.
    const int32_t k = static_cast<int32_t>(std::floor(getNewValue(1) * 3.5f));
    return colours[std::clamp(k, 0, 3)];
}

CMouseEventResult CLabelKb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    CControlListenerKb* kb = listenerKb();
    if (kb) kb->controlTouched(this, (buttons & kRButton) != 0);
    if (commandOwner && commandType >= 0)
        commandOwner->commandQueues().postIdleCommand(commandType, commandFirst, commandSecond,
                                                      nullptr, nullptr, CommandQueues::kPushAppend);
    // Toggles what the label shows, which the editor keeps up to date.
    for (int32_t i = 0; i < getSubValueCount(); ++i)
        setValueAt(getNewValue(i), i);
    // The flip comes after the sync, so it is the change that report() finds. A value of 1 becomes
    // 0, and 0 becomes 1.
    syncReported();
    setValueAt(1.0f - getNewValue(0), 0);
    report();
    redrawIfDirty();
    // The result below asks for no mouse-up event, so the release matching controlTouched has to
    // be sent here.
    if (kb) kb->controlReleased(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CLabelKb::draw(CDrawContext* context)
{
    if (context)
    {
        // A copy is shifted one pixel down, so size itself stays as it is.
        CRect box = size;
        box.offset(0, 1);
        drawText(context, paraText, box, shownColour(), font, horiAlign);
    }
    CControlKb::draw(context);
}
