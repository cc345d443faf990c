/*
 * Turns a parameter value of 0 to 1 into a signed depth text and edits it by drag, double click,
 * Control-click or typed entry. The depth is 2 * value - 1, so 0.5 stands for no depth. Both
 * toggles share savedValue, where -1 means nothing is saved: either one restores what the other
 * stored, while a drag or a differing setValue forgets it. Typed entry runs in two stages: the
 * right press opens the box and ends its own touch, and applyEntered later makes a complete edit.
 */
#include "editor/CModDepthDisp.h"

#include "editor/ValueEntry.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/os/NumberText.h"

#include <cmath>
#include <cstring>

using namespace VSTGUI;

CModDepthDisp::CModDepthDisp(const CRect& size, CControlListenerKb* listener, int32_t tag,
                             Synth* owner)
    : CControlKb(size, listener, tag)
{
    if (!owner) return;
    depthRange = 0;
    savedValue = -1.0f;
    setColor(CColor{0, 0, 0, 255});
    setMode(kKindModDepth); // keeps the wheel
    setDoubleClick(true);
}

bool CModDepthDisp::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CModDepthDisp") == 0) || CControlKb::isTypeOf(name);
}

// With range 12, v = 0.75 gives b = 0.5 and c = 600 cents, shown as "6:00".
std::string CModDepthDisp::depthText(float v, int32_t range)
{
    const float b = 2.0f * v - 1.0f;
    if (range <= 0) return os::formatString("%1.4f", static_cast<double>(b));
    const float scaled = b * static_cast<float>(range) * 100.0f;
    // Half a cent goes away from zero.
    const int32_t c = static_cast<int32_t>(v >= 0.5f ? scaled + 0.5f : scaled - 0.5f);
    // The sign is written apart because a depth under one semitone has a quotient of 0, which
    // would lose it: c = -40 gives "-0:40".
    if (c < 0) return os::formatString("-%1d:%02d", (-c) / 100, (-c) % 100);
    return os::formatString("%1d:%02d", c / 100, c % 100);
}

void CModDepthDisp::draw(CDrawContext* context)
{
    if (context)
    {
        CCoord s = 2;
        if (CControlListenerKb* kb = listenerKb()) s = kb->scaleCoordinate(2);
        CRect box = size;
        box.top += s - 2;
        box.bottom += s - 2;
        context->setFontColor(color);
        if (font) context->setFont(font);
        context->drawStringUTF8(depthText(getNewValue(0), depthRange).c_str(), box,
                                static_cast<CHoriTxtAlign>(horiAlign));
    }
    CControlKb::draw(context);
}

void CModDepthDisp::setValue(float x)
{
    // This compares with the old value, so it has to come before the base call stores x.
    if (x != getValueAt(0)) savedValue = -1.0f;
    CControlKb::setValue(x);
}

void CModDepthDisp::applyValue(CButtonState buttons, float v)
{
    if (savedValue > -0.99f)
    {
        const float back = savedValue;
        savedValue = -1.0f;
        CControlKb::applyValue(buttons, back);
        return;
    }
    savedValue = getValueAt(0);
    CControlKb::applyValue(buttons, v);
}

void CModDepthDisp::onDoubleClick()
{
    if (savedValue > -0.99f)
    {
        setValueAt(savedValue, 0);
        savedValue = -1.0f;
        return;
    }
    savedValue = getValueAt(0);
    setValueAt(0.5f, 0);
}

CMouseEventResult CModDepthDisp::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const bool boxPress =
        rightClick && listener && (buttons & kRButton) && !(buttons & (kLButton | kControl | kAlt));
    if (!boxPress) return CControlKb::onMouseDown(where, buttons);
    // The box answers later inside an edit of its own: the press opens none.
    CControlListenerKb* kb = listenerKb();
    if (kb) kb->controlTouched(this, true);
    valueAtDown = getNewValue(0);
    setValueAt(valueAtDown, 0);
    setReported(valueAtDown, 0);
    onRightClick();
    // The return value asks for no release event, so the touch is closed here.
    if (kb) kb->controlReleased(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CModDepthDisp::onRightClick()
{
    // Nothing changes at the press: the box answers later.
    CFrame* frame = getFrame();
    if (!frame) return;
    std::weak_ptr<bool> watch = alive;
    valueentry::showValueDialog(*frame, 2.0f * valueAtDown - 1.0f, depthRange > 0,
                                [this, watch](float w)
                                {
                                    // The completion holds a bare this, so the watch is checked
                                    // before a member is used.
                                    if (watch.expired()) return;
                                    applyEntered(w);
                                });
}

void CModDepthDisp::applyEntered(float w)
{
    // Infinity times 0.1 stays infinite, so without this test the loop below would never end.
    if (!std::isfinite(w)) return;
    // An entry that is too large loses a power of ten at a time: 50 becomes 5, then 0.5, which is
    // stored as 0.75.
    while (std::fabs(w) > 1.0f)
        w *= 0.1f;
    w = w < -1.0f ? -1.0f : (w > 1.0f ? 1.0f : w);
    syncReported();
    beginEditOf(tag);
    setValueAt((w + 1.0f) * 0.5f, 0);
    report();
    endEditOf(tag);
    redrawIfDirty();
}

// The distance counts from the middle of the control, not from the pressed point, and is added to
// valueAtDown. The result is not clamped here.
float CModDepthDisp::dragValue(const CPoint& point, bool fine)
{
    savedValue = -1.0f;
    const float p = valueAtDown;
    const int32_t yc = static_cast<int32_t>(size.top) +
                       (static_cast<int32_t>(size.bottom) - static_cast<int32_t>(size.top)) / 2;
    const int32_t y = static_cast<int32_t>(point.y);
    if (depthRange <= 0)
    {
        // The pieces meet at their limits, so the speed grows without a jump. At 100 pixels up a =
        // 10 * 5 + 200 = 250, which raises the value by 250 * 0.0005 / 2 = 0.0625.
        const float d = static_cast<float>(yc - y) * (fine ? 0.2f : 1.0f);
        float a = std::fabs(d);
        if (a > 130.0f)
            a = (a - 130.0f) * 10.0f + 400.0f;
        else if (a > 90.0f)
            a = (a - 90.0f) * 5.0f + 200.0f;
        else if (a > 65.0f)
            a = (a - 65.0f) * 4.0f + 100.0f;
        else if (a > 30.0f)
            a = (a - 30.0f) * 2.0f + 30.0f;
        const float sign = d < 0.0f ? -1.0f : 1.0f;
        return p - 0.5f + (sign * a * 0.0005f + 1.0f) * 0.5f;
    }
    // Here one unit of a is one cent, and a fine drag needs four pixels per unit. At 40 pixels up
    // a = 50, so with range 12 the value rises by 50 / 1200 / 2, about 0.021.
    const int32_t d = (y - yc) / (fine ? 4 : 1);
    int32_t a = d < 0 ? -d : d;
    const int32_t sign = a == 0 ? 1 : d / a;
    if (a > 120)
        a = a * 16 - 1470;
    else if (a > 90)
        a = a * 8 - 510;
    else if (a > 60)
        a = a * 4 - 150;
    else if (a > 30)
        a = a * 2 - 30;
    return (-static_cast<float>(sign * a) / static_cast<float>(depthRange * 100) + 1.0f) * 0.5f +
           (p - 0.5f);
}
