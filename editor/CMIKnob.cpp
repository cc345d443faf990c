/*
 * Maps vertical mouse travel to a value and the value to one picture of the film strip.
 */
#include "editor/CMIKnob.h"

#include "platform/gui/CBitmap.h"

#include <cmath>
#include <cstring>

using namespace VSTGUI;

CMIKnob::CMIKnob(const CRect& size, CControlListenerKb* listener, int32_t tag, CBitmap* bitmap,
                 int32_t frameCount, bool wrap, int32_t orientation)
    : CControlKb(size, listener, tag), bitmap(bitmap), frameCount(frameCount),
      orientation(orientation), wrap(wrap)
{
    setMode(kKindKnob);
}

bool CMIKnob::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CMIKnob") == 0) || CControlKb::isTypeOf(name);
}

float CMIKnob::dragValue(const CPoint& point, bool fine)
{
    const float v = getValueAt(0);
    const float scale = fine ? dragRange * 10.0f : dragRange;
    // Up is positive, as y grows downwards: 24 pixels up at a range of 120 adds 0.5 * 24 / 120 =
    // 0.1.
    float moved = v + 0.5f * float(lastPoint.y - point.y) / scale;
    if (!std::isfinite(moved)) return v; // a zero range moves nothing
    if (!wrap) return std::fmin(std::fmax(moved, 0.0f), 1.0f);
    // Round past the ends: above 1 lands in (0, 1], below 0 in [0, 1).
    if (moved > 1.0f) moved -= std::ceil(moved - 1.0f);
    // A value of -0.2 has floor -1 and becomes 0.8.
    if (moved < 0.0f) moved -= std::floor(moved);
    return moved;
}

void CMIKnob::draw(CDrawContext* context)
{
    if (!bitmap) return; // stays dirty
    CControlKb::draw(context);
    // The 0.001 guards against truncating to the picture before: 61 frames at 0.5 give 30.001,
    // picture 30.
    const int32_t index = int32_t(getNewValue(0) * float(frameCount - 1) + 0.001f);
    const CPoint offset =
        orientation == 1 ? CPoint(index * size.width(), 0) : CPoint(0, index * size.height());
    bitmap->draw(context, size, offset);
}
