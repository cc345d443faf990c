/*
 * Turns a value of 0 to 1 into a number of lit segments and paints the two pictures on either side
 * of the boundary. The fall is limited per setValue call, not by time, so the caller has to keep
 * sending values for the meter to sink.
 */
#include "platform/gui/CVuMeter.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VSTGUI
{

CVuMeter::CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
                   int32_t style)
    : CControl(size), onBitmap(onBitmap), offBitmap(offBitmap), nbLed(std::max(1, nbLed)),
      style(style)
{
    if (onBitmap) onBitmap->remember();
    if (offBitmap) offBitmap->remember();
}

CVuMeter::~CVuMeter()
{
    if (onBitmap) onBitmap->forget();
    if (offBitmap) offBitmap->forget();
}

void CVuMeter::setValue(float newValue)
{
    if (!(newValue >= 0.0f)) newValue = 0.0f; // also NaN
    newValue = std::min(newValue, 1.0f);
    // From 0.8 with a step of 0.1, a new value of 0.2 gives 0.7. Rises pass at once, and a step of
    // 0 lets falls through unchanged too.
    if (newValue < value && decreaseStep > 0.0f)
        newValue = std::max(newValue, value - decreaseStep);
    CControl::setValue(newValue);
}

int32_t CVuMeter::litSegments() const
{
    return std::clamp(int32_t(std::lround(value * float(nbLed))), 0, nbLed);
}

void CVuMeter::draw(CDrawContext* context)
{
    // Vertical applies when both style bits are set, and also when neither is.
    const bool horizontal = (style & kHorizontal) && !(style & kVertical);
    const CCoord length = horizontal ? size.width() : size.height();
    // With 3 of 10 segments lit and a height of 50, lit is 15. The constructor keeps nbLed at 1 or
    // more, so the division is defined.
    const CCoord lit = CCoord(int64_t(litSegments()) * length / nbLed);
    CRect on = size;
    CRect off = size;
    if (horizontal)
    {
        on.right = on.left + lit;
        off.left = on.right;
    }
    else
    {
        on.top = on.bottom - lit;
        off.bottom = on.top;
    }
    // Both pictures cover the meter; each part shows its own place in them.
    if (offBitmap && !off.isEmpty())
        offBitmap->draw(context, off, CPoint(off.left - size.left, off.top - size.top));
    if (onBitmap && !on.isEmpty())
        onBitmap->draw(context, on, CPoint(on.left - size.left, on.top - size.top));
    setDirty(false);
}

bool CVuMeter::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CVuMeter") == 0) || CControl::isTypeOf(name);
}

} // namespace VSTGUI
