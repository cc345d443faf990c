/*
 * Converts mouse positions into scroll positions and draws the thumb where the position puts it.
 * Lengths are whole pixels along the longer side: the track lies between the two end zones, and
 * the track less the thumb is the travel that positions 0 to 1 map onto. valueFromPoint() and
 * thumbRect() both rely on that travel, so they must change together.
 */
#include "editor/CScrollbar3.h"

#include "platform/gui/CBitmap.h"
#include "services/SafeDivide.h"

#include <algorithm>

using namespace VSTGUI;

namespace
{
int32_t roundHalf(double x)
{
    // An exact half goes down: 2.5 becomes 2.999 and is cut to 2.
    return int32_t(x + 0.499);
}
} // namespace

CScrollbar3::CScrollbar3(const CRect& size, CControlListenerKb* listener, int32_t tag,
                         int32_t endZone, CBitmap* thumbBitmap)
    : CControlKb(size, listener, tag, 2), horizontal(size.width() > size.height()),
      endZone(endZone), thumbBitmap(thumbBitmap)
{
}

CScrollbar3::~CScrollbar3() = default;

int32_t CScrollbar3::track() const
{
    const int32_t length = int32_t(horizontal ? size.width() : size.height());
    return length - 2 * endZone;
}

int32_t CScrollbar3::thumbLength() const
{
    const int32_t t = track();
    int32_t thumb = int32_t(getNewValue(1) * float(t));
    if (thumb <= kMinThumb - 1) thumb = kMinThumb;
    // Applied after the minimum, so on a track shorter than kMinThumb the thumb shrinks to the
    // track.
    return std::min(thumb, t);
}

float CScrollbar3::valueFromPoint(const CPoint& point)
{
    stepDown = stepUp = false;
    const int32_t thumb = thumbLength();
    const int32_t free = track() - thumb;
    // The thumb fills the track, so there is no travel to divide by.
    if (free <= 0) return 0.0f;
    const int32_t g = int32_t(horizontal ? point.x : point.y);
    const int32_t h = int32_t(horizontal ? size.left : size.top);
    const int32_t e = endZone;
    const float p = getNewValue(0);
    int32_t l;
    if (g >= h && g < h + e)
    {
        // Steps from the current thumb offset, not from the mouse: with 80 pixels of travel,
        // position 0.5 and an end zone of 16, 40 becomes 38, or 0.475.
        l = roundHalf(double(p) * free) - e / 8;
        pause(kEndZoneWaitMs);
    }
    else if (g < h + e + track())
    {
        // Centres the thumb on the mouse.
        l = g - thumb / 2 - e - h;
    }
    else
    {
        l = e / 8 + roundHalf(double(p) * free);
        pause(kEndZoneWaitMs);
    }
    return safeDivide(float(std::clamp(l, int32_t(0), free)), float(free));
}

float CScrollbar3::dragValue(const CPoint& point, bool fine)
{
    (void)fine;
    return valueFromPoint(point);
}

CRect CScrollbar3::thumbRect() const
{
    const int32_t thumb = thumbLength();
    const int32_t offset = roundHalf(double(getNewValue(0)) * (track() - thumb));
    if (horizontal)
    {
        const CCoord left = size.left + endZone + offset;
        return CRect(left, size.top, left + thumb, size.bottom);
    }
    const CCoord top = size.top + endZone + offset;
    return CRect(size.left, top, size.right, top + thumb);
}

void CScrollbar3::draw(CDrawContext* context)
{
    if (thumbBitmap) thumbBitmap->draw(context, thumbRect(), CPoint(0, 0));
    CControlKb::draw(context);
}
