/*
 * Turns mouse travel into a value from 0 to 1 and draws the handle at the matching place.
 * dragValue() adds the travel since lastPoint to the current value, so a press alone moves
 * nothing; draw() maps the value onto the control's length less the handle's.
 */
#include "editor/CSliderKb.h"

#include "platform/gui/CBitmap.h"

#include <cmath>
#include <cstring>

using namespace VSTGUI;

CSliderKb::CSliderKb(const CRect& size, CControlListenerKb* listener, int32_t tag, CBitmap* handle)
    : CControlKb(size, listener, tag)
{
    // Leaves before the slider mode is set, and draw() tests the same pointer.
    if (!handle) return;
    this->handle = handle;
    handleWidth = handle->getWidth();
    handleHeight = handle->getHeight();
    horizontal = size.width() > size.height();
    setMode(kKindSlider);
}

bool CSliderKb::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CSliderKb") == 0) || CControlKb::isTypeOf(name);
}

float CSliderKb::dragValue(const CPoint& point, bool fine)
{
    const float perPixel = fine ? 0.0006f : 0.006f;
    // Screen y grows downwards, so the vertical difference is reversed to make upward travel raise
    // the value.
    const CCoord d = horizontal ? point.x - lastPoint.x : lastPoint.y - point.y;
    return std::fmin(std::fmax(getValueAt(0) + float(d) * perPixel, 0.0f), 1.0f);
}

void CSliderKb::draw(CDrawContext* context)
{
    if (handle)
    {
        const float shown = getNewValue(0);
        CRect place;
        if (horizontal)
        {
            place.left = size.left + CCoord(shown * float(size.width() - handleWidth));
            place.top = size.top;
        }
        else
        {
            // Value 0 rests on the bottom edge. With height 100, handle 20 and value 0.5 the top
            // lies 40 + 20 = 60 pixels above it.
            place.top =
                size.bottom - CCoord(shown * float(size.height() - handleHeight)) - handleHeight;
            place.left = size.left;
        }
        place.right = place.left + handleWidth;
        place.bottom = place.top + handleHeight;
        handle->draw(context, place, CPoint(0, 0));
    }
    CControlKb::draw(context);
}
