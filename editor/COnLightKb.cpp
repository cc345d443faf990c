/*
 * Draws a two-frame light from the parameter's value and, in the modes with a timer, returns that
 * value to rest. Both setters restart the countdown, so it runs from the latest change. When it
 * expires, notify stores the rest value and sends it to the listener.
 */
#include "editor/COnLightKb.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CVSTGUITimer.h"

#include <cmath>

using namespace VSTGUI;

COnLightKb::COnLightKb(const CRect& size, CControlListenerKb* listener, int32_t tag,
                       CBitmap* bitmap, int32_t lightMode)
    : CControlKb(size, listener, tag), bitmap(bitmap), lightMode(lightMode)
{
    if (lightMode >= 4) returnTimer = new CVSTGUITimer(this, kReturnMs);
}

COnLightKb::~COnLightKb()
{
    dropTimer(returnTimer);
}

void COnLightKb::restartTimer()
{
    if (!returnTimer) return;
    returnTimer->stop();
    returnTimer->start();
}

void COnLightKb::setValue(float v)
{
    CControlKb::setValue(v);
    restartTimer();
}

void COnLightKb::setNewValueByPara(int32_t para, float v)
{
    CControlKb::setNewValueByPara(para, v);
    restartTimer();
}

// Presses are consumed without an edit, so the light cannot be operated by mouse.
CMouseEventResult COnLightKb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnLightKb::isLit() const
{
    const float v = getNewValue(0);
    switch (lightMode % 4)
    {
    // The small margins keep a value that is off only by rounding from lighting the lamp.
    case 0:
        return v > 0.00001f;
    case 1:
        return v < 0.99999f;
    case 2:
        return std::fabs(v - 0.5f) > 0.00001f;
    default:
        return false;
    }
}

CMessageResult COnLightKb::notify(CBaseObject* sender, const char* message)
{
    if (message != kMsgTimer || !sender || sender != returnTimer)
        return CControlKb::notify(sender, message);
    // Stopping first makes the timer fire once per change.
    returnTimer->stop();
    static constexpr float kRest[3] = {0.0f, 1.0f, 0.5f};
    const int32_t kind = lightMode % 4;
    // Mode 5 gives kind 1 and returns to 1.0; mode 7 gives kind 3, has no rest value and sends its
    // current one.
    if (kind < 3) setNewValue(kRest[kind], 0);
    setReported(kNoReport, 0);
    setValueAndNotify(0, getNewValue(0));
    setDirty(true);
    return kMessageNotified;
}

void COnLightKb::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    if (bitmap) bitmap->draw(context, size, CPoint(0, isLit() ? size.height() : 0));
}
