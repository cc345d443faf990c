/*
 * Turns mouse presses into commands or notes for a Synth and shows the press in the picture.
 * CTouchAreaKb and CTouchOnOff just mark a command as pending and the control as dirty when
 * pressed; their draw then posts it, and a timer later takes the pressed look away. CTouchState
 * posts straight from the press, and CTriggerPad calls the Synth directly to start and end its
 * note. The controls delete their own timers but not the plugin and bitmap pointers, which must
 * stay valid while in use.
 */
#include "editor/TouchControls.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CVSTGUITimer.h"
#include "shell/Synth.h"

#include <algorithm>

using namespace VSTGUI;

// --- CTouchAreaKb ------------------------------------------------------------

CTouchAreaKb::CTouchAreaKb(const CRect& size, CControlListenerKb* listener, int32_t tag,
                           Synth* plugin, int32_t type, int32_t first, int32_t second,
                           bool autoRepeat, CBitmap* bitmap, int32_t frameCount)
    : CControlKb(size, listener, tag), plugin(plugin), bitmap(bitmap), type(type), first(first),
      second(second), releaseTimer(new CVSTGUITimer(this, kPressedLookMs)), autoRepeat(autoRepeat),
      frameCount(frameCount)
{
}

CTouchAreaKb::~CTouchAreaKb()
{
    // The timer calls back into this control, so it must not outlive it.
    dropTimer(releaseTimer);
}

void CTouchAreaKb::setAltCommand(int32_t newType, int32_t newFirst, int32_t newSecond)
{
    altType = newType;
    altFirst = newFirst;
    altSecond = newSecond;
}

void CTouchAreaKb::showText()
{
    withText = true;
    followsParaText = true;
    setDirty(true);
}

// Selects the Alt command for 2 and the main command for any other value. Without a plugin it does
// nothing, and the caller still clears its pending mark.
void CTouchAreaKb::post(int32_t which)
{
    if (!plugin) return;
    if (which == 2)
        plugin->commandQueues().postIdleCommand(altType, altFirst, altSecond, nullptr, nullptr,
                                                CommandQueues::kPushAppend);
    else
        plugin->commandQueues().postIdleCommand(type, first, second, nullptr, nullptr,
                                                CommandQueues::kPushAppend);
}

CMouseEventResult CTouchAreaKb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    // Alt counts just when an Alt command has been set, as altType is -1 until then. The mark
    // waits for draw, so a second press before the next draw replaces the first instead of adding
    // to it.
    pendingPost = (altType >= 0 && (buttons & kAlt)) ? 2 : 1;
    pressedLook = 1;
    setDirty(true);
    if (autoRepeat)
    {
        // Each press starts again at the slow rate. The old timer is dropped first, so a press
        // whose release got lost does not leave two timers running.
        repeatInterval = kFirstRepeatMs;
        dropTimer(repeatTimer);
        repeatTimer = new CVSTGUITimer(this, kFirstRepeatMs);
        repeatTimer->start();
        tracking = true;
        // This result keeps move and up events coming, and the up event is what stops the repeat
        // and the pressed look.
        return kMouseEventHandled;
    }
    // No up event will follow the result below, so the timer ends the pressed look instead.
    releaseTimer->start();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CTouchAreaKb::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    // The mouse stays claimed for as long as a repeat timer exists, that is, while an auto-repeat
    // press is held.
    return repeatTimer ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult CTouchAreaKb::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    dropTimer(repeatTimer);
    tracking = false;
    pressedLook = 0;
    setDirty(true);
    if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
    return kMouseEventHandled;
}

// Refusing the wheel here means that turning it over the control changes no value and posts
// nothing.
bool CTouchAreaKb::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    (void)where;
    (void)distance;
    (void)buttons;
    return false;
}

CMessageResult CTouchAreaKb::notify(CBaseObject* sender, const char* message)
{
    // Null senders are turned away first, since repeatTimer is null at rest and would otherwise
    // match one.
    if (message != kMsgTimer || !sender) return CControlKb::notify(sender, message);
    if (sender == repeatTimer)
    {
        post(pendingPost == 2 ? 2 : 1);
        // The first repeat comes after 600 ms, the next 560 ms later, then 520. From the tenth
        // repeat on, 600 - 10 * 40 = 200 is reached and the interval stays there.
        repeatInterval = std::max(repeatInterval - kRepeatSpeedUpMs, kFastestRepeatMs);
        repeatTimer->setFireTime(repeatInterval);
        return kMessageNotified;
    }
    if (sender == releaseTimer)
    {
        releaseTimer->stop();
        pressedLook = 0;
        setDirty(true);
        return kMessageNotified;
    }
    return CControlKb::notify(sender, message);
}

void CTouchAreaKb::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    const CCoord h = size.height();
    // With several frames the value picks the picture: height 20, five frames and value 0.5 give
    // 0.5 * 20 * 4 = 40, the top of the third frame. The pressed look then has no effect.
    // Otherwise the picture moves down by one height while pressed.
    const CPoint offset =
        frameCount > 1
            ? CPoint(0, CCoord(int32_t(getNewValue(0) * float(h) * float(frameCount - 1))))
            : CPoint(0, h * pressedLook);
    if (bitmap) bitmap->draw(context, size, offset);
    if (withText) context->drawStringUTF8(paraText.c_str(), size, kLeftText);
    // Posts the command the press left behind and clears the mark, so later redraws do not send it
    // again.
    if (pendingPost)
    {
        post(pendingPost);
        pendingPost = 0;
    }
}

// --- CTouchOnOff -------------------------------------------------------------

CTouchOnOff::CTouchOnOff(const CRect& size, CControlListenerKb* listener, int32_t tag,
                         Synth* plugin, int32_t type, int32_t first, int32_t second,
                         CBitmap* bitmap)
    : CControlKb(size, listener, tag), plugin(plugin), bitmap(bitmap), type(type), first(first),
      second(second), flashTimer(new CVSTGUITimer(this, kFlashMs))
{
}

CTouchOnOff::~CTouchOnOff()
{
    dropTimer(flashTimer);
}

CMouseEventResult CTouchOnOff::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    // While the parameter is off and alwaysActive is false, the press is still consumed but has no
    // effect.
    if (alwaysActive || getNewValue(0) > 0.5f)
    {
        postPending = true;
        flash = true;
        setDirty(true);
        flashTimer->start();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMessageResult CTouchOnOff::notify(CBaseObject* sender, const char* message)
{
    if (message == kMsgTimer && sender && sender == flashTimer)
    {
        // Stopped by hand so that one press gives a single flash; the next press starts the timer
        // again.
        flashTimer->stop();
        flash = false;
        setDirty(true);
        return kMessageNotified;
    }
    return CControlKb::notify(sender, message);
}

void CTouchOnOff::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    const bool on = getNewValue(0) > 0.5f;
    if (bitmap)
    {
        // Frame 2 is the flash, 1 is on and 0 is off. If the parameter goes off during a flash,
        // frame 0 shows at once unless alwaysActive is set. With height 20 the flash picture
        // starts at 40.
        const int32_t frame = flash && (on || alwaysActive) ? 2 : (!flash && on ? 1 : 0);
        bitmap->draw(context, size, CPoint(0, frame * size.height()));
    }
    if (postPending && plugin)
    {
        plugin->commandQueues().postIdleCommand(type, first, second, nullptr, nullptr,
                                                CommandQueues::kPushAppend);
        postPending = false;
    }
}

// --- CTouchState -------------------------------------------------------------

CTouchState::CTouchState(const CRect& size, CControlListenerKb* listener, int32_t tag,
                         Synth* plugin, CBitmap* bitmap, int32_t type, int32_t first,
                         int32_t second)
    : CControlKb(size, listener, tag), plugin(plugin), bitmap(bitmap), type(type), first(first),
      second(second)
{
}

CTouchState::~CTouchState() = default;

// Leaves the control's value alone: the picture changes when the parameter does, not when the
// press arrives.
CMouseEventResult CTouchState::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    if (plugin)
        plugin->commandQueues().postIdleCommand(type, first, second, nullptr, nullptr,
                                                CommandQueues::kPushUnlessQueued);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTouchState::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    if (bitmap) bitmap->draw(context, size, CPoint(0, getNewValue(0) >= 0.5f ? size.height() : 0));
}

// --- CTriggerPad -------------------------------------------------------------

CTriggerPad::CTriggerPad(const CRect& size, CControlListenerKb* listener, int32_t tag,
                         CBitmap* bitmap, Synth* plugin)
    : CControlKb(size, listener, tag), bitmap(bitmap), plugin(plugin)
{
    setMode(kKindTriggerPad);
}

CTriggerPad::~CTriggerPad()
{
    // This may still call the plugin, so the Synth must outlive a pad whose note is sounding.
    noteOff();
}

// Maps the distance from the left edge to 1 to 127. For a pad 102 wide, w is 100, so x = 50 gives
// 50 * 127 / 100 = 63, and anything beyond 100 gives 127. A pad too narrow to divide by also gives
// 127.
int32_t CTriggerPad::velocityAt(const CPoint& where) const
{
    const int32_t w = int32_t(size.width()) - 2;
    const int32_t r = int32_t(where.x - size.left);
    if (r > w) return 127;
    const int32_t v = w > 0 ? r * 127 / w : 127;
    // A press at the left edge computes 0, which play() uses to end a note, so the lowest velocity
    // for a press is 1.
    return std::clamp(v, 1, 127);
}

// Velocity 0 ends the note. The callers must have checked plugin, as it is used here without a
// test.
void CTriggerPad::play(int32_t velocity)
{
    // The note is a local object, so the pointer handed over is valid just until play() returns.
    Note_c note;
    note.setKeyVelocity(kKey, velocity);
    plugin->handleEditorCommand(kCmdPlayNote, getParaIndex(0), 0, &note);
}

void CTriggerPad::noteOff()
{
    if (!plugin || !sounding) return;
    // Cleared before the call, so a noteOff() reached from within it sends no second note-off.
    // Repeated calls are harmless for the same reason.
    sounding = false;
    play(0);
}

CMouseEventResult CTriggerPad::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)buttons;
    if (plugin)
    {
        noteOff(); // a press without its release first ends the old note
        play(velocityAt(where));
        sounding = true;
        redrawIfDirty();
    }
    tracking = true;
    return kMouseEventHandled;
}

CMouseEventResult CTriggerPad::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    // Moves are claimed but ignored: the velocity stays as the press set it.
    return kMouseEventHandled;
}

CMouseEventResult CTriggerPad::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    tracking = false;
    if (plugin)
    {
        noteOff();
        redrawIfDirty();
    }
    return kMouseEventHandled;
}

void CTriggerPad::releaseMouse()
{
    // Either flag is enough, because a pad without a plugin tracks the mouse but has no note.
    if (!tracking && !sounding) return;
    // Any point will do, since onMouseUp ignores both position and buttons.
    CPoint origin(0, 0);
    onMouseUp(origin, 0);
}

void CTriggerPad::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    if (bitmap)
        bitmap->draw(context, size, CPoint(0, getNewValue(0) > 0.0001f ? size.height() : 0));
}
