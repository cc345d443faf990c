/*
 * Turns mouse and wheel input into parameter edits and keeps the sub-value records behind each
 * control. A press sets the baseline and opens an edit, moves store values and call report, and
 * the release closes the edit; actions finished on the press close it themselves. The listener is
 * only signalled and then collects what changed. Two timers stretch a press over time, one
 * repeating Alt steps and one waiting for a second click, and both come back through notify. The
 * tracking flag ties these handlers together, so each way out of a press has to leave it right.
 */
#include "editor/CControlKb.h"

#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CVSTGUITimer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace VSTGUI;

namespace
{

// NaN lands on 0.
float clamp01(float v)
{
    // Written as a negated test because comparisons with NaN are false: a plain v < 0 would let
    // NaN through both lines.
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

constexpr CButtonState kAnyButton = kLButton | kRButton;

} // namespace

CControlKb::CControlKb(const CRect& size, CControlListenerKb* listener, int32_t tag)
    : CControl(size, listener, tag, nullptr)
{
    subValueCount = 0;
    font = kNormalFont;
    font->remember();
    initSubValues(1);
}

// A count below 1 creates no records; the accessors then fall back to 0 and the setters do
// nothing.
CControlKb::CControlKb(const CRect& size, CControlListenerKb* listener, int32_t tag, int32_t count)
    : CControl(size, listener, tag, nullptr)
{
    mode = count > 1 ? kKindMulti : kKindDefault;
    subValueCount = 0;
    font = kNormalFont;
    font->remember();
    initSubValues(count);
}

// The kit's base is built afresh, so its settings are carried over one by one; a new field has to
// be added here too. The timer pointers are left null, since two owners would each release the
// same timer.
CControlKb::CControlKb(const CControlKb& other)
    : CControl(other.size, other.listener, other.tag, nullptr)
{
    setMouseableArea(other.getMouseableArea());
    setMouseEnabled(other.getMouseEnabled());
    setTransparency(other.getTransparency());
    setWheelInc(other.getWheelInc());
    setBackOffset(other.getBackOffset());
    value = other.value;
    defaultValue = other.defaultValue;
    dirty = other.dirty;

    stepDown = other.stepDown;
    stepUp = other.stepUp;
    textMode = other.textMode;
    customDrag = other.customDrag;
    followsParaText = other.followsParaText;
    drawEnabled = other.drawEnabled;
    hover = other.hover;
    inverted = other.inverted;
    doubleClick = other.doubleClick;
    valueAtDown = other.valueAtDown;
    text = other.text;
    paraText = other.paraText;
    color = other.color;
    font = other.font;
    // The destructor gives back one reference, so the copy has to take its own.
    if (font) font->remember();
    horiAlign = other.horiAlign;
    rightClick = other.rightClick;
    downPoint = other.downPoint;
    lastPoint = other.lastPoint;
    pendingPoint = other.pendingPoint;
    pendingButtons = other.pendingButtons;
    subValues = other.subValues;
    subValueCount = other.subValueCount;
    mode = other.mode;
    tracking = other.tracking;
}

CControlKb::~CControlKb()
{
    dropTimer(doubleClickTimer);
    dropTimer(repeatTimer);
    if (font) font->forget();
}

// Can be called again to put a control back to its initial state: records, flags, colour and font
// are reset and running timers dropped, while mode and texts stay. Only record 0 is bound, to the
// control's tag; the others keep -1 until setParaIndex.
void CControlKb::initSubValues(int32_t n)
{
    if (n < 1) return;
    valueAtDown = -9.9f;
    setDirty(true);
    stepDown = stepUp = hover = textMode = customDrag = followsParaText = doubleClick = false;
    subValues.assign(size_t(n), SubValue{});
    subValueCount = n;
    subValues[0].paraIndex = tag;
    setWheelInc(0.1f);
    tracking = false;
    drawEnabled = true;
    inverted = false;
    color = CColor{255, 0, 0, 255};
    if (font != kNormalFont)
    {
        if (font) font->forget();
        font = kNormalFont;
        font->remember();
    }
    dropTimer(doubleClickTimer);
    dropTimer(repeatTimer);
    horiAlign = 1;
}

// Yields a plain CControlKb, so a subclass has to override this to keep its own type and fields.
CControlKb* CControlKb::newCopy() const
{
    return new CControlKb(*this);
}

// --- records ---------------------------------------------------------------

CControlKb::SubValue* CControlKb::record(int32_t i)
{
    if (subValues.empty()) return nullptr;
    // An index out of range lands on the nearest end: with three records, 7 gives record 2 and -1
    // gives record 0. Null comes back only when there are no records.
    return &subValues[size_t(std::clamp<int32_t>(i, 0, int32_t(subValues.size()) - 1))];
}

const CControlKb::SubValue* CControlKb::record(int32_t i) const
{
    return const_cast<CControlKb*>(this)->record(i);
}

// Changes the displayed side only, leaving value alone, so an update from outside is not sent back
// as a user edit. An inverted control stores the mirror image: 0.3 becomes 0.7.
void CControlKb::setValue(float v)
{
    SubValue* r = record(0);
    if (!r) return;
    v = clamp01(v);
    r->newValue = inverted ? 1.0f - v : v;
    if (r->newValue != r->previous) setDirty(true);
}

// Answers with record 0's parameter, not the kit's own tag, so the two differ after
// setFirstParaIndex.
int32_t CControlKb::getTag() const
{
    return getParaIndex(0);
}

// Writes the user's side of every record bound to the parameter, with no clamping or mirroring;
// setNewValueByPara does both and stops at the first match.
void CControlKb::setValueByPara(int32_t para, float v)
{
    for (SubValue& r : subValues)
        if (r.paraIndex == para) r.value = v;
}

void CControlKb::setParaIndex(int32_t para, int32_t i)
{
    if (SubValue* r = record(i)) r->paraIndex = para;
}

int32_t CControlKb::getParaIndex(int32_t i) const
{
    const SubValue* r = record(i);
    return r ? r->paraIndex : 0;
}

void CControlKb::setDefaultValue(float v, int32_t i)
{
    if (SubValue* r = record(i)) r->defaultValue = clamp01(v);
}

float CControlKb::getValueAt(int32_t i) const
{
    const SubValue* r = record(i);
    return r ? r->value : 0.0f;
}

void CControlKb::setNewValueByPara(int32_t para, float v)
{
    v = clamp01(v);
    for (SubValue& r : subValues)
    {
        if (r.paraIndex != para) continue;
        r.newValue = inverted ? 1.0f - v : v;
        if (r.newValue != r.previous) setDirty(true);
        return;
    }
}

// Hands over one changed record per call and marks it reported, so a caller repeats it until it
// returns false; para and v are then left untouched. Inversion is undone here: a stored 0.7 goes
// out as 0.3.
bool CControlKb::getChangedValue(int32_t& para, float& v)
{
    for (SubValue& r : subValues)
    {
        if (r.value == r.reported) continue;
        para = r.paraIndex;
        v = inverted ? 1.0f - r.value : r.value;
        r.reported = r.value;
        return true;
    }
    return false;
}

void CControlKb::setFont(CFontDesc* newFont)
{
    setDirty(true);
    if (newFont) newFont->remember(); // before the release: it may be the same font
    if (font) font->forget();
    font = newFont;
}

// Takes v on the parameter's scale and mirrors it for an inverted control; getChangedValue mirrors
// it back, so 0.25 is stored as 0.75 and arrives as 0.25.
void CControlKb::applyValue(CButtonState buttons, float v)
{
    (void)buttons;
    if (SubValue* r = record(0)) r->value = inverted ? 1.0f - v : v;
    report();
}

void CControlKb::releaseMouse()
{
    CPoint origin(0, 0);
    onMouseUp(origin, 0);
}

// onMouseMoved calls this for each drag step. A subclass can override it to work from the
// movement, or override just valueAt to work from the position.
float CControlKb::dragValue(const CPoint& point, bool fine)
{
    return valueAt(point, fine);
}

float CControlKb::valueAt(const CPoint& point, bool fine)
{
    (void)point;
    (void)fine;
    return 0.0f;
}

bool CControlKb::onCustomMouse(const CPoint& point, CButtonState buttons)
{
    (void)point;
    (void)buttons;
    return false;
}

// Only record 0's parameter counts, and an unchanged text causes no redraw.
void CControlKb::setParaText(int32_t para, const std::string& newText)
{
    if (!(textMode || followsParaText)) return;
    if (para != getParaIndex(0) || newText == paraText) return;
    paraText = newText;
    setDirty(true);
}

void CControlKb::setFirstParaIndex(int32_t para)
{
    setParaIndex(para, 0);
}

void CControlKb::setColor(const CColor& newColor)
{
    if (!(newColor == color)) setDirty(true);
    color = newColor;
}

void CControlKb::onHover(const CPoint& point)
{
    if (CControlListenerKb* kb = listenerKb()) kb->hovered(this, point);
}

// Raw store: no clamping, no inversion and no dirty flag.
void CControlKb::setValueAt(float v, int32_t i)
{
    if (SubValue* r = record(i)) r->value = v;
}

float CControlKb::getNewValue(int32_t i) const
{
    const SubValue* r = record(i);
    return r ? r->newValue : 0.0f;
}

void CControlKb::setNewValue(float v, int32_t i)
{
    if (SubValue* r = record(i)) r->newValue = v;
}

float CControlKb::getReported(int32_t i) const
{
    const SubValue* r = record(i);
    return r ? r->reported : 0.0f;
}

void CControlKb::setReported(float v, int32_t i)
{
    if (SubValue* r = record(i)) r->reported = v;
}

bool CControlKb::newValueChanged(int32_t i) const
{
    const SubValue* r = record(i);
    return r && r->newValue != r->previous;
}

bool CControlKb::valueUnreported(int32_t i) const
{
    const SubValue* r = record(i);
    return r && r->value != r->reported;
}

void CControlKb::setValueAndNotify(int32_t i, float v)
{
    // Stored before the signal, because the listener reads the record while it handles the call.
    setValueAt(v, i);
    report();
}

void CControlKb::syncReported()
{
    for (SubValue& r : subValues)
        r.reported = r.newValue;
}

// Needs a matching endEditOf with the same index. Both do nothing while the control has no frame.
void CControlKb::beginEditOf(int32_t index)
{
    if (CFrame* frame = getFrame())
    {
        frame->setFocusView(this);
        frame->beginEdit(index);
    }
}

void CControlKb::endEditOf(int32_t index)
{
    if (CFrame* frame = getFrame()) frame->endEdit(index);
}

void CControlKb::pause(int32_t ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// --- kit side --------------------------------------------------------------

void CControlKb::draw(CDrawContext* context)
{
    (void)context;
    // A subclass's draw has to call this one: it records what is now on screen and clears the
    // dirty flag, and setValue decides by that record whether a redraw is due.
    for (SubValue& r : subValues)
        r.previous = r.newValue;
    setDirty(false);
}

void CControlKb::setBackground(CBitmap* bitmap)
{
    (void)bitmap;
}

bool CControlKb::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CControlKb") == 0) || CControl::isTypeOf(name);
}

CMessageResult CControlKb::notify(CBaseObject* sender, const char* message)
{
    if (message != kMsgTimer) return CControl::notify(sender, message);
    // While Alt is stepping, each tick repeats the signal with stepUp or stepDown still set from
    // the press.
    if (sender && sender == repeatTimer)
    {
        report(); // one more step with the flags as they are
        redrawIfDirty();
    }
    else if (sender && sender == doubleClickTimer)
    {
        // No second press came in time, so the next one starts a new wait.
        dropTimer(doubleClickTimer);
    }
    return kMessageNotified;
}

CControlListenerKb* CControlKb::listenerKb() const
{
    // Null without a listener and for one that is only the kit's plain type, so callers test the
    // result.
    return dynamic_cast<CControlListenerKb*>(listener);
}

void CControlKb::report()
{
    if (listener) listener->valueChanged(this);
}

void CControlKb::redrawIfDirty()
{
    // The flag is cleared by draw, not here, so calls before the next draw ask for the area again.
    if (!isDirty()) return;
    if (CFrame* frame = getFrame()) frame->invalidRect(getFrameRect());
}

void CControlKb::dropTimer(CVSTGUITimer*& timer)
{
    if (!timer) return;
    CVSTGUITimer* gone = timer;
    // The member is cleared before the timer is stopped and released, so code reached from those
    // calls already sees no timer.
    timer = nullptr;
    gone->stop();
    gone->forget();
}

CMouseEventResult CControlKb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!listener) return kMouseEventNotHandled;
    // A press whose release never arrived is closed first, so its edit is ended before a new one
    // begins. This clears hover, which is why hover is set afterwards.
    if (tracking) onMouseUp(where, buttons);

    hover = true;
    onHover(where);

    tracking = true;
    if (CControlListenerKb* kb = listenerKb()) kb->controlTouched(this, (buttons & kRButton) != 0);

    syncReported();
    downPoint = lastPoint = where;
    if (SubValue* r = record(0))
    {
        valueAtDown = r->newValue;
        // The action starts from what is on show, and value equals reported, so a press alone
        // leaves record 0 with nothing to collect.
        r->reported = r->value = valueAtDown;
    }
    stepDown = stepUp = false;

    if (!textMode) beginEditOf(tag);

    bool isDoubleClick = false;
    // The first press starts the timer and returns with the edit still open. A second press finds
    // the timer running, or carries the kit's double-click flag, and goes on as a double click.
    // Control and Alt presses are not held back.
    if (doubleClick && (buttons & kLButton) && !(buttons & (kControl | kAlt)))
    {
        if (!(buttons & VSTGUI::kDoubleClick) && !doubleClickTimer)
        {
            // Held back: a move replays it as a drag, a second press makes it a double click.
            pendingPoint = where;
            pendingButtons = buttons;
            doubleClickTimer = new CVSTGUITimer(this, kDoubleClickTimeMs);
            doubleClickTimer->start();
            return kMouseEventHandled;
        }
        dropTimer(doubleClickTimer);
        isDoubleClick = true;
    }

    if (textMode)
    {
        if (customDrag)
        {
            // Stays tracking, so later moves keep reaching onCustomMouse until the release.
            if (buttons & kAnyButton) return onMouseMoved(where, buttons);
        }
        else if (onCustomMouse(where, buttons))
        {
            report();
        }
    }
    else if (buttons & kControl)
    {
        const SubValue* r = record(0);
        applyValue(buttons, r ? r->defaultValue : 0.5f);
    }
    else if ((buttons & kAlt) && (buttons & kAnyButton))
    {
        // Compares with the middle without dividing: from top 100 to bottom 140, y 110 gives 220 <
        // 240, the upper half, and steps up. Inversion swaps the halves.
        const bool upper = 2 * where.y < size.top + size.bottom;
        stepUp = upper != inverted;
        stepDown = !stepUp;
        // The first step happens at once; the timer adds one every 200 ms until onMouseUp drops
        // it.
        report();
        dropTimer(repeatTimer);
        repeatTimer = new CVSTGUITimer(this, kRepeatMs);
        repeatTimer->start();
        redrawIfDirty();
        return kMouseEventHandled;
    }
    else if (isDoubleClick)
    {
        onDoubleClick();
        report();
    }
    else if ((buttons & kRButton) && rightClick)
    {
        onRightClick();
        report();
    }
    else if (buttons & kLButton)
    {
        // Handled as a first move, so a control that works from the position takes its value on
        // the press itself.
        return onMouseMoved(where, buttons);
    }

    // Reached by actions that are complete on the press. The edit and tracking are closed here
    // because the return value tells the kit to send no move or release.
    redrawIfDirty();
    if (!textMode) endEditOf(tag);
    tracking = false;
    if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CControlKb::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (tracking)
    {
        if (doubleClickTimer)
        {
            // Dropped before the replay, since the nested call would otherwise enter this branch
            // again without end. After a release tracking is off, so plain moves do not cut the
            // wait short.
            dropTimer(doubleClickTimer);
            CPoint kept = pendingPoint;
            onMouseMoved(kept, pendingButtons);
        }
        bool check = true;
        if (textMode)
        {
            if (customDrag && (buttons & kAnyButton) && onCustomMouse(where, buttons)) report();
        }
        else if (repeatTimer && (buttons & kAnyButton))
        {
            check = false; // Alt-stepping owns the action until the release
        }
        else if (buttons & kAnyButton)
        {
            const float v = clamp01(dragValue(where, (buttons & kShift) != 0));
            if (SubValue* r = record(0))
            {
                r->value = v;
                // A step flag set during the drag forces a report even when the value itself has
                // not moved.
                if (r->value != r->reported || stepUp || stepDown) report();
            }
            // Updated after dragValue, which can therefore measure the movement since the previous
            // point.
            lastPoint = where;
        }
        if (check) redrawIfDirty();
    }
    if (hover) onHover(where);
    return kMouseEventHandled;
}

CMouseEventResult CControlKb::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    // Comes before the tracking test, so hover ends even when no press is open.
    hover = false;
    if (!tracking) return kMouseEventNotHandled;
    if (doubleClickTimer)
    {
        // A single click so far: the wait for a second one keeps running.
        tracking = false;
        if (!textMode) endEditOf(tag);
        if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
        return kMouseEventHandled;
    }
    dropTimer(repeatTimer);
    if (!textMode) endEditOf(tag);
    if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
    tracking = false;
    return kMouseEventHandled;
}

CMouseEventResult CControlKb::onMouseEntered(CPoint& where, const CButtonState& buttons)
{
    (void)buttons;
    hover = true;
    onHover(where);
    return kMouseEventHandled;
}

CMouseEventResult CControlKb::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    hover = false;
    return kMouseEventHandled;
}

bool CControlKb::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    // These kinds swallow the wheel without any change.
    if (mode == kKindDefault || mode == kKindTriggerPad) return true;
    if (!getMouseEnabled()) return false;
    // Only the sign of distance counts, so a large turn is still one step per call; the listener
    // gets the direction through the flags, not a new value.
    stepUp = distance > 0.0f;
    stepDown = distance < 0.0f;
    if (inverted) std::swap(stepUp, stepDown);
    beginEditOf(tag);
    report();
    redrawIfDirty();
    endEditOf(tag);
    return true;
}
