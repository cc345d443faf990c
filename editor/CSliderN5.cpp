/*
 * Shows a window, first to last, of an array of n steps as bars and turns mouse drags into changes
 * of that array. A press chooses a handle zone, freehand drawing or scrolling and copies the
 * levels to snapshot; onCustomMouse() then passes mouse positions to the matching edit. Ramps and
 * bells compute from snapshot, so repeated moves don't add up, while freehand drawing writes
 * straight to the levels. Changes to the window or the range also mark the handle rectangles
 * stale, and they are rebuilt when next needed.
 */
#include "editor/CSliderN5.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CVSTGUITimer.h"
#include "services/SafeDivide.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

using namespace VSTGUI;

namespace
{

constexpr CColor kFrameColour{255, 103, 166, 255};
constexpr CColor kRangeColour{255, 0, 0, 255};
constexpr CColor kScaleColour{255, 255, 255, 255};
constexpr CButtonState kAnyButton = kLButton | kRButton;

} // namespace

CSliderN5::CSliderN5(const CRect& size, const CRect& area, CControlListenerKb* listener,
                     int32_t tag, int phaseFlag, int n, Synth* owner, CBitmap* strip, int viewStart,
                     int entryCount, int guiSize)
    : CControlKb(size, listener, tag), owner(owner), phases(phaseFlag >= 0), strip(strip), n(n),
      viewStart(viewStart), guiSize(std::clamp(guiSize, 0, 2)), levels(entryCount, phaseFlag >= 0),
      snapshot(entryCount, phaseFlag >= 0)
{
    textMode = true;
    customDrag = true;
    setMode(kKindSlider);
    if (!strip || !owner || n <= 1) return;
    configured = true;
    this->area = area;
    // Whole pixels per step: an area 500 wide with 128 steps gives 3, and the remaining pixels
    // stay outside the grid.
    baseStepWidth = int(area.width()) / n;
    areaHeight = float(area.height());
    areaHeightInv = safeDivide(1.0f, areaHeight);
    levels.setViewStart(viewStart);
    snapshot.setViewStart(viewStart);
    curve = 1.0f;
    bellExponent = 1.0f;
    pinnedStep = -1;
    // Must come last: it does nothing until configured is set, and its zoom call needs
    // baseStepWidth.
    reset();
}

CSliderN5::~CSliderN5()
{
    dropTickTimer();
}

bool CSliderN5::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CSliderN5") == 0) || CControlKb::isTypeOf(name);
}

void CSliderN5::dropTickTimer()
{
    if (!tickTimer) return;
    CVSTGUITimer* gone = tickTimer;
    // Cleared before the timer is stopped and released, so notify() can no longer match it.
    tickTimer = nullptr;
    gone->stop();
    gone->forget();
}

int CSliderN5::scaleForGuiSize(int v) const
{
    // Whole-number scaling for sizes 0, 1 and 2: 12 becomes 12, 18 or 24.
    return guiSize == 1 ? v * 3 / 2 : guiSize == 2 ? v * 2 : v;
}

void CSliderN5::post(int type, int a, int b)
{
    if (owner)
        owner->commandQueues().postIdleCommand(type, a, b, nullptr, nullptr,
                                               CommandQueues::kPushRemoveEqual);
}

void CSliderN5::postRange()
{
    // Packs both ends, as array positions, into one number: 3 to 10 with viewStart 0 gives 3 *
    // 1024 + 10 = 3082. The last position must stay below 1024 to be separable again.
    post(kCmdRange, phases ? 0 : -1, (viewStart + rangeFirst) * 1024 + (viewStart + rangeLast));
}

void CSliderN5::redraw()
{
    setDirty(true);
    redrawIfDirty();
}

// --- settings from the plug-in ---------------------------------------------

void CSliderN5::setFullRange(bool on)
{
    if (!configured) return;
    rangeOn = on;
    // Switching on selects the whole visible window, whatever the range was before.
    if (on) setSelection(first, last, false, true);
    redraw();
}

void CSliderN5::setZoom(float z, float position)
{
    if (!configured) return;
    // Below 1 the window would reach past the array.
    z = z >= 1.0f ? std::min(z, kMaxZoom) : 1.0f;
    // Written so that NaN fails the comparison and becomes 0.
    position = position >= 0.0f ? std::min(position, 1.0f) : 0.0f;
    const float inv = safeDivide(1.0f, z);
    // With 128 steps, zoom 4 and position 0.5 the window has 32 steps and starts at int(0.75 * 128
    // * 0.5 + 0.25) = 48, so it ends at 79.
    const int count = std::clamp(int(float(n) * inv + 0.25f), 1, n);
    first = std::clamp(int((1.0f - inv) * float(n) * position + 0.25f), 0, n - count);
    last = first + count - 1;
    stepWidth = std::max(1, int(float(baseStepWidth) * z + 0.25f));
    gridRight = int(area.left) + count * stepWidth - 1;
    // The range must follow the new window, as its rectangle is measured from first and stepWidth.
    clampSelection();
    redraw();
}

void CSliderN5::setCurve(float x)
{
    curve = x;
    // Curve 0 gives exponent 4 (a narrow bell), 1 gives 1 and 2 gives 0.25 (a wide one).
    bellExponent = std::pow(4.0f, 1.0f - x);
}

void CSliderN5::reset()
{
    if (!configured) return;
    rangeOn = false;
    scrollDrag = false;
    pattern.setMode(EditPattern_c::kAll);
    zone = -1;
    setZoom(1.0f, 0.0f);
    // The old timer goes first, so repeated resets leave a single one running.
    dropTickTimer();
    tickTimer = new CVSTGUITimer(this, kTickMs);
    tickTimer->start();
}

CMessageResult CSliderN5::notify(CBaseObject* sender, const char* message)
{
    // The message is compared by address, and the sender must be the current timer.
    if (message == kMsgTimer && sender && sender == tickTimer)
    {
        post(kCmdTick, -1, -1);
        return kMessageNotified;
    }
    return kMessageUnknown;
}

void CSliderN5::setParaText(int32_t para, const std::string& newText)
{
    (void)para;
    CControlKb::setParaText(getParaIndex(0), newText);
    // Empty or unaccepted text leaves the levels as they are and asks for no redraw.
    if (!newText.empty() && levels.setFromString(newText)) setDirty(true);
}

// --- positions ---------------------------------------------------------------

float CSliderN5::stepPosition(const CPoint& point) const
{
    // The half step puts whole numbers at column centres: with first 0 and 4 pixels per step, x =
    // 10 gives 2.0. Callers wanting the column under the mouse add 0.5 before truncating; the
    // range handles don't, so they change step at mid-column.
    const float p = float(first) + safeDivide(float(point.x - area.left), float(stepWidth)) - 0.5f;
    return std::clamp(p, float(first), float(last) + 1.0f - 0.001f);
}

int CSliderN5::stepAt(const CPoint& point) const
{
    int step = int(stepPosition(point) + 0.5f);
    // Until drawFreehand() has pinned a step, the step under the mouse counts.
    if (pattern.mode() == EditPattern_c::kSingle && mouseDown && !pinPending && pinnedStep >= 0)
        step = pinnedStep;
    return std::clamp(step, first, last);
}

void CSliderN5::stepAndLevelAt(const CPoint& point, int& step, float& level) const
{
    step = std::clamp(int(stepPosition(point) + 0.5f), first, last);
    // The bottom of the area is level 0 and the top 1; points beyond either are clamped.
    level = std::clamp(float(area.bottom - point.y) * areaHeightInv, 0.0f, 1.0f);
}

float CSliderN5::dragAmount(CCoord y) const
{
    // Zero at the area's top edge, where the ramp and bell handles are centred, so grabbing one
    // there changes nothing. Dragging down to the bottom edge gives -1.
    return float(area.top - y) * areaHeightInv;
}

// --- range -------------------------------------------------------------------

void CSliderN5::updateRangeRect()
{
    // The right edge includes the whole last column, hence the + 1.
    rangeRect = CRect(area.left + (rangeFirst - first) * stepWidth, area.top,
                      area.left + (rangeLast - first + 1) * stepWidth, area.bottom);
    rangeRect.normalize();
}

// Takes the wanted ends a and b, cuts them to the window and settles crossed or too narrow ranges.
// growFirst chooses which end gives way; postIt is false during a drag so that the plug-in hears
// of the range at release.
void CSliderN5::setSelection(int a, int b, bool growFirst, bool postIt)
{
    rangeFirst = std::max(a, first);
    rangeLast = std::min(b, last);
    if (a >= b + 2)
    {
        // The handles crossed: the drag goes on with the other one.
        std::swap(rangeFirst, rangeLast);
        // Dragging the first handle to 10 with the last at 7 swaps them, makes zone 4 the dragged
        // one and leaves 8 to 10.
        zone = zone == 0 ? 4 : 0;
        if (growFirst)
            rangeFirst += 1;
        else
            rangeLast -= 1;
    }
    else if (a > b - 2)
    {
        // Widens to three steps: 6 to 7 becomes 5 to 7 with growFirst, otherwise 6 to 8.
        if (growFirst)
            rangeFirst = rangeLast - 2;
        else
            rangeLast = rangeFirst + 2;
    }
    updateRangeRect();
    if (postIt) postRange();
    zonesDirty = true;
}

void CSliderN5::clampSelection()
{
    rangeFirst = std::max(rangeFirst, first);
    rangeLast = std::min(rangeLast, last);
    // Fewer than three steps are left in the window, so the range tool goes off. The range itself
    // is still posted below.
    if (rangeLast - rangeFirst < 2)
    {
        rangeOn = false;
        post(kCmdRangeOff, -1, -1);
        redraw();
    }
    updateRangeRect();
    postRange();
    zonesDirty = true;
}

void CSliderN5::layoutZones()
{
    const int s = scaleForGuiSize(12) / 2;
    const int l = int(rangeRect.left), t = int(rangeRect.top);
    const int r = int(rangeRect.right), b = int(rangeRect.bottom);
    const int cx = l + (r - l) / 2;
    const int cy = t + (b - t) / 2;
    // The order is what onCustomMouse() switches on: first handle, ramp from the first end, bell,
    // ramp from the last end, last handle.
    const CPoint centres[kZones] = {CPoint(l, cy), CPoint(l, t), CPoint(cx, t), CPoint(r, t),
                                    CPoint(r, cy)};
    for (int i = 0; i < kZones; ++i)
        zones[size_t(i)] =
            CRect(centres[i].x - s, centres[i].y - s, centres[i].x + s, centres[i].y + s);
    zonesDirty = false;
}

CRect CSliderN5::getZone(int i)
{
    if (zonesDirty) layoutZones();
    return zones[size_t(std::clamp(i, 0, kZones - 1))];
}

int CSliderN5::hitZone(const CPoint& point, CButtonState buttons)
{
    // The button and Alt state of the press hold for the whole drag; the handle, ramp and bell
    // edits read them instead of the current state.
    rightAtHit = (buttons & kRButton) != 0;
    altAtHit = (buttons & kAlt) != 0;
    if (zonesDirty) layoutZones();
    for (int i = 0; i < kZones; ++i)
    {
        const CRect& z = zones[size_t(i)];
        // Edges count as inside, and where zones overlap on a narrow range the lowest index wins.
        if (point.x >= z.left && point.x <= z.right && point.y >= z.top && point.y <= z.bottom)
            return i;
    }
    return -1;
}

// --- mouse -------------------------------------------------------------------

CMouseEventResult CSliderN5::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!configured) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    zone = -1;
    if (rangeOn) zone = hitZone(where, buttons);
    // Tested after the handles, since the right-hand ones reach past the grid.
    if (zone == -1 && where.x > gridRight) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (pattern.mode() == EditPattern_c::kSingle) pinPending = true;
    mouseDown = true;
    // The ramp and bell edits of this drag start from these levels.
    snapshot.assign(levels);
    // The right button scrolls only away from the handles; on a handle it selects a variant of the
    // edit.
    scrollDrag = zone == -1 && (buttons & kRButton) != 0;
    if (scrollDrag) scrollStartFirst = first;
    pressX = where.x;
    // Keeps the first point of a drag from being joined to the end of the previous one.
    lastDrawStep = -1;
    return CControlKb::onMouseDown(where, buttons);
}

CMouseEventResult CSliderN5::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (scrollDrag && mouseDown)
    {
        const int count = visibleCount();
        // Measured from the press, not the last move, so rounding can't pile up. Pulling left by
        // 20 pixels at 4 per step moves the window 5 steps on.
        int f =
            int(safeDivide(float(pressX - where.x), float(stepWidth)) + 0.25f) + scrollStartFirst;
        if (rangeOn)
        {
            // The range must stay visible: with 32 steps shown and a range of 40 to 50, first may
            // lie between 19 and 40.
            f = std::min(f, rangeFirst);
            f = std::max(f, rangeLast - (count - 1));
        }
        f = std::max(f, 0);
        if (f + count > n) f = n - count;
        if (f != first)
        {
            last += f - first;
            first = f;
            // Sent as a percentage of the possible travel: first 48 of 128 - 32 gives 50. With all
            // steps visible the divisor would be 0.
            if (n > count) post(kCmdScroll, first * 100 / (n - count), -1);
            clampSelection();
            redraw();
        }
    }
    // Right of the grid the drag stays on the last column.
    CPoint point(std::min(where.x, CCoord(gridRight)), where.y);
    return CControlKb::onMouseMoved(point, buttons);
}

CMouseEventResult CSliderN5::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (handleMoved)
    {
        handleMoved = false;
        // Posts the range that the handle moves changed without posting.
        setSelection(rangeFirst, rangeLast, true, true);
    }
    mouseDown = false;
    scrollDrag = false;
    return CControlKb::onMouseUp(where, buttons);
}

bool CSliderN5::onCustomMouse(const CPoint& point, CButtonState buttons)
{
    // A scroll drag must not also draw levels.
    if (!configured || scrollDrag) return false;
    const bool phase = (buttons & kControl) != 0;
    switch (zone)
    {
    case 0:
        moveFirstHandle(point);
        // Handle moves change no level, so they return false and skip the new text.
        return false;
    case 4:
        moveLastHandle(point);
        return false;
    case 1:
    case 3:
        applyRamp(point, zone == 1, phase);
        break;
    case 2:
        applyBell(point, phase);
        break;
    default:
        drawFreehand(point, phase);
        break;
    }
    takeLevelsAsText();
    return true;
}

void CSliderN5::moveFirstHandle(const CPoint& point)
{
    const int p = int(stepPosition(point));
    int b = rangeLast;
    // With first 10, last 20 and the mouse at 8, Alt mirrors the move and puts the last end at 22,
    // while the right button shifts the whole range and puts it at 18.
    if (altAtHit) b += rangeFirst - p;
    if (rightAtHit) b += p - rangeFirst;
    if (p == rangeFirst) return;
    handleMoved = true;
    setSelection(p, b, true, false);
    redraw();
}

void CSliderN5::moveLastHandle(const CPoint& point)
{
    const int p = int(stepPosition(point));
    int a = rangeFirst;
    // Mirrors or shifts as in moveFirstHandle(): a range of 10 to 20 dragged to 23 gets first end
    // 7 with Alt, 13 with the right button.
    if (altAtHit) a += rangeLast - p;
    if (rightAtHit) a += p - rangeLast;
    if (p == rangeLast) return;
    handleMoved = true;
    setSelection(a, p, true, false);
    redraw();
}

// --- edits -------------------------------------------------------------------

float CSliderN5::rampShape(float w, float x)
{
    // At x = 1 both formulas give w, a straight ramp. For w = 0.5, x = 2 sags to 0.0625 and x = 0
    // bulges to 0.9375.
    if (x >= 1.0f) return std::pow(w, x * x);
    return 1.0f - std::pow(1.0f - w, (2.0f - x) * (2.0f - x));
}

float CSliderN5::bellWeight(int k, float p, int m, float exponent)
{
    constexpr float pi = std::numbers::pi_v<float>;
    p = std::clamp(p, 0.0f, float(m));
    const float c = p - 0.5f;
    float t = 0.0f;
    float d = 0.0f;
    if (float(k) > c)
    {
        t = float(k) - c;
        d = float(m) - p;
    }
    else
    {
        t = c - float(k);
        d = p;
    }
    t = std::clamp(t, 0.0f, float(m));
    const float e = pi / (d + 0.001f);
    const float v = t <= d * 0.5f ? (std::sin(pi - (d * 0.5f - t) * e) + 1.0f) * 0.5f
                                  : 0.5f - std::sin((d - t) * e + pi * 0.5f) * 0.5f;
    // Rounding may leave v just below 0, and pow() of a negative base with a fractional exponent
    // is NaN.
    return std::pow(std::max(v, 0.0f), exponent);
}

void CSliderN5::writeShaped(int i, float w, float amount, bool phase)
{
    if (!pattern.isSelected(i)) return;
    if (phase)
    {
        if (!levels.hasValues()) return;
        // Phases wrap round instead of stopping. Adding 32 keeps the sum positive, as fmod() keeps
        // the sign: 0.2 - 1.5 + 32 = 30.7 gives 0.7.
        levels.setViewValue(i, std::fmod(snapshot.getViewValue(i) + w * amount + 32.0f, 1.0f));
        return;
    }
    levels.setViewLevelNorm(i, std::clamp(snapshot.getViewLevelNorm(i) + w * amount, 0.0f, 1.0f));
}

void CSliderN5::applyRamp(const CPoint& point, bool fromFirst, bool phase)
{
    const float a = dragAmount(point.y);
    const float k = 1.0f / float(rangeLast - rangeFirst + 1);
    for (int i = rangeFirst; i <= rangeLast; ++i)
    {
        // The grabbed end gets the full weight: four steps from the first end get 1, 0.75, 0.5 and
        // 0.25.
        float w = float(fromFirst ? rangeLast - i + 1 : i - rangeFirst + 1) * k;
        if (rightAtHit) w = rampShape(w, curve);
        writeShaped(i, w, a, phase);
    }
}

void CSliderN5::applyBell(const CPoint& point, bool phase)
{
    const float a = dragAmount(point.y);
    const int m = rangeLast - rangeFirst + 1;
    // The mouse in steps from the range's left edge; the 0.5 undoes the shift in stepPosition().
    const float p = stepPosition(point) + 0.5f - float(rangeFirst);
    for (int i = rangeFirst; i <= rangeLast; ++i)
    {
        // The right button moves all selected steps of the range by the same amount.
        const float w = rightAtHit ? 1.0f : bellWeight(i - rangeFirst, p, m, bellExponent);
        writeShaped(i, w, a, phase);
    }
}

float CSliderN5::levelOrPhaseAt(int i, bool phase) const
{
    // Without stored values a phase edit falls back to the levels, whereas writeShaped() then
    // writes nothing.
    return phase && levels.hasValues() ? levels.getViewValue(i) : levels.getViewLevelNorm(i);
}

void CSliderN5::setLevelOrPhase(int i, float v, bool phase)
{
    if (phase && levels.hasValues())
        levels.setViewValue(i, v);
    else
        levels.setViewLevelNorm(i, v);
}

void CSliderN5::drawFreehand(const CPoint& point, bool phase)
{
    int s = 0;
    float v = 0.0f;
    stepAndLevelAt(point, s, v);
    if (pinPending)
    {
        // The first point of the drag fixes the step; later moves change only its level.
        pinnedStep = s;
        pinPending = false;
    }
    if (pattern.mode() == EditPattern_c::kSingle)
    {
        s = pinnedStep;
    }
    else if (pattern.isSelected(s))
    {
        if (lastDrawStep >= 0 && lastDrawStep != s)
        {
            const float from = levelOrPhaseAt(lastDrawStep, phase);
            const int step = s > lastDrawStep ? 1 : -1;
            // Fills the steps a fast mouse jumped over: from step 2 at 0.2 to step 6 at 0.6, steps
            // 3 to 5 get 0.3, 0.4 and 0.5. Step 6 itself is written at the end.
            for (int i = lastDrawStep + step; i != s; i += step)
                if (pattern.isSelected(i))
                    setLevelOrPhase(
                        i, from + (v - from) * float(i - lastDrawStep) / float(s - lastDrawStep),
                        phase);
        }
        // Moves on only over selected steps, so the next line starts from a step that was drawn.
        lastDrawStep = s;
    }
    if (s >= 0 && pattern.isSelected(s)) setLevelOrPhase(s, v, phase);
}

void CSliderN5::takeLevelsAsText()
{
    text = levels.toString();
    setDirty(true);
}

// --- drawing -----------------------------------------------------------------

int CSliderN5::band(int i) const
{
    if (!phases)
    {
        // Step 60 stands alone in band 1; on either side bands of 12 alternate, so 48 to 59 and 61
        // to 72 are both 0.
        if (i == 60) return 1;
        return i < 60 ? (i / 12) % 2 : ((i - 61) / 12) % 2;
    }
    int doublings = 0;
    // Counts doublings: step 0 gives 0, step 1 gives 1, steps 2 and 3 give 2, steps 4 to 7 give 3.
    for (int v = 1; v <= i; v *= 2)
        ++doublings;
    return doublings % 2;
}

int CSliderN5::columnOffset(int i, bool outside, bool lower) const
{
    const int base = lower ? 192 : 0;
    // Picks a pair of 32-pixel columns in the strip, and band() one of the two. A lower bar inside
    // the range with phases and band 1 starts at 192 + 96 = 288 before scaling.
    const int k = outside ? 0 : phases ? 2 : 4;
    return scaleForGuiSize(base + (k + band(i)) * 32);
}

void CSliderN5::draw(CDrawContext* context)
{
    if (strip && configured)
    {
        context->setFrameColor(kFrameColour);
        context->setLineWidth(1);
        const CCoord bottom = area.bottom;
        for (int i = first; i <= last; ++i)
        {
            const CCoord x = area.left + (i - first) * stepWidth;
            const int h =
                std::clamp(int(levels.getViewLevelNorm(i) * areaHeight + 0.5f), 0, int(areaHeight));
            const CCoord barTop = bottom - h;
            const bool outside = rangeOn && (i < rangeFirst || i > rangeLast);
            // The full column goes first, then the bar over its lower part.
            strip->draw(context, CRect(x, size.top + 2, x + stepWidth, bottom),
                        CPoint(columnOffset(i, outside, false), 1));
            CRect bar(x, barTop - 2, x + stepWidth - 1, bottom - 1);
            bar.normalize();
            // The source offset follows the bar's top, so a changing level uncovers the picture
            // rather than sliding it.
            strip->draw(context, bar, CPoint(columnOffset(i, outside, true), barTop - area.top));
            if (phases)
            {
                const CCoord py = bottom - int(levels.getViewValue(i) * areaHeight + 0.5f);
                context->drawRect(CRect(x, py - 1, x + stepWidth, py + 1));
            }
        }
        // Drawn after the bars so that the range and its handles stay on top.
        if (rangeOn) drawSelection(context);
        drawScale(context);
    }
    CControlKb::draw(context);
}

void CSliderN5::drawSelection(CDrawContext* context)
{
    context->setFrameColor(kRangeColour);
    context->drawRect(rangeRect);
    if (zonesDirty) layoutZones();
    for (int i : {0, 1, 3, 4})
        context->drawRect(zones[size_t(i)]);
    context->drawEllipse(zones[2]);
}

void CSliderN5::drawScale(CDrawContext* context)
{
    context->setFontColor(kScaleColour);
    context->setFont(font);
    // Turns a step into its printed number: step 0 reads 1 with phases, step 60 reads 0 without.
    const int o = phases ? 1 : -60;
    const CCoord top = size.top;
    const CCoord bottom = area.top;
    char number[16];

    std::snprintf(number, sizeof number, "%d", first + o);
    CCoord width = context->getStringWidth(number);
    const CRect firstRect(area.left, top, area.left + width + 2, bottom);
    context->drawString(number, firstRect, kLeftText);

    std::snprintf(number, sizeof number, "%d", last + o);
    width = context->getStringWidth(number);
    const CRect lastRect(gridRight - width - 2, top, gridRight, bottom);
    context->drawString(number, lastRect, kRightText);

    const int t = phases ? 8 : 12;
    const int q = (first + o) / t;
    // Division cuts towards zero, so the signs need different starts: with spacing 12, 20 starts
    // at 24 and -20 at -12.
    for (int u = q >= 0 ? (q + 1) * t : q * t; u < last + o; u += t)
    {
        std::snprintf(number, sizeof number, "%d", u);
        const CCoord w = context->getStringWidth(number);
        const int textWidth = int(w);
        const CCoord centre = area.left + (u - o - first) * stepWidth + stepWidth / 2;
        // Half the text width, rounded up: 13 gives 7.
        const CCoord half = textWidth / 2 + textWidth % 2;
        const CRect place(centre - half, top, centre + half, bottom);
        // Touching edges count as touching.
        const bool hitsFirst = place.left <= firstRect.right && place.right >= firstRect.left;
        const bool hitsLast = place.left <= lastRect.right && place.right >= lastRect.left;
        // The two end numbers take precedence; one that would touch them is left out.
        if (!hitsFirst && !hitsLast) context->drawString(number, place, kCenterText);
    }
}
