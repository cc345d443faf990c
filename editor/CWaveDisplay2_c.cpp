/*
 * Draws an engine curve as one line whose points are computed anew at each drawing. draw() fetches
 * the array pointer and the warp and phase values, then hands them to tracePath(), which walks the
 * array one pixel column at a time and asks area() for the sum under each column. The resulting
 * moves and lines are stroked once or twice through cairo. The value setters only mark the control
 * dirty, so no traced path is kept between drawings.
 */
#include "editor/CWaveDisplay2_c.h"

#include "platform/gui/CDrawContext.h"
#include "services/SafeDivide.h"
#include "shell/Synth.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace VSTGUI;

CWaveDisplay2_c::CWaveDisplay2_c(const CRect& size, CControlListenerKb* listener, int32_t tag,
                                 int32_t phaseTag, const float* const* source, int32_t pointCount,
                                 const CColor& curveColor, Synth* plugin, int32_t firstArgument,
                                 int32_t secondArgument, int32_t lineMode)
    : CControlKb(size, listener, tag, phaseTag >= 0 ? 2 : 1), curveColor(curveColor),
      source(source), pointCount(pointCount), lineMode(lineMode), hasPhase(phaseTag >= 0),
      plugin(plugin), firstArgument(firstArgument), secondArgument(secondArgument),
      phaseTag(phaseTag)
{
    // Sub-value 1 exists only when a phase tag of 0 or above was given, so its index is set only
    // then.
    if (hasPhase) setParaIndex(phaseTag, 1);
}

bool CWaveDisplay2_c::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CWaveDisplay2_c") == 0) || CControlKb::isTypeOf(name);
}

// The curve can change while the values stay: every update redraws.
void CWaveDisplay2_c::setValue(float v)
{
    CControlKb::setValue(v);
    setDirty(true);
}

void CWaveDisplay2_c::setNewValueByPara(int32_t para, float v)
{
    CControlKb::setNewValueByPara(para, v);
    setDirty(true);
}

CMouseEventResult CWaveDisplay2_c::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    // The position and buttons are ignored: the whole display acts as one button, and its two
    // stored arguments go with the command.
    if (plugin && kClickCommand >= 0)
        plugin->commandQueues().postIdleCommand(kClickCommand, firstArgument, secondArgument,
                                                nullptr, nullptr, CommandQueues::kPushAppend);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

namespace
{

// The engine may remix a curve while the window draws it.
float load(const float* v, int32_t k)
{
    // Relaxed order makes each float read whole but promises nothing between points, so one trace
    // may mix old and new values. The const_cast is there because the atomic view is made over a
    // plain float; nothing is written.
    return std::atomic_ref<float>(*const_cast<float*>(v + k)).load(std::memory_order_relaxed);
}

} // namespace

// Adds a partial first point, the whole points between and a partial last one. For v = {2, 4, 6},
// a = 0.5 and b = 2.5 that is 0.5 * 2 + 4 + 0.5 * 6 = 8.
float CWaveDisplay2_c::area(const float* v, int32_t n, float a, float b)
{
    if (!v || n <= 0) return 0.0f;
    // The right edge can reach the last point; never read past it.
    const auto index = [n](float x)
    { return std::clamp<int32_t>(int32_t(std::floor(x)), 0, n - 1); };
    const int32_t i0 = index(a);
    // The small nudge lets a right edge that rounding left just below a whole index count as
    // having reached it.
    const int32_t i1 = index(b + 0.001f);
    if (i1 <= i0) return (b - a) * load(v, i0);
    float sum = (float(i0) + 1.0f - a) * load(v, i0);
    for (int32_t k = i0 + 1; k < i1; ++k)
        sum += load(v, k);
    return sum + (b - float(i1)) * load(v, i1);
}

std::vector<CWaveDisplay2_c::PathStep> CWaveDisplay2_c::tracePath(const float* v, int32_t n,
                                                                  const CRect& rect, float warp,
                                                                  bool withPhase, float phase)
{
    std::vector<PathStep> path;
    const int32_t w = int32_t(rect.right - rect.left);
    if (!v || n <= 0 || w <= 0) return path;
    const int32_t left = int32_t(rect.left);
    const float halfHeight = float(rect.bottom - rect.top) * 0.5f;
    const float y0 = float(rect.top) + halfHeight;

    // The factor keeps the last interval inside the array.
    const float step = safeDivide(float(n), float(w)) * 0.99999f;
    // Warp 0.5 gives s = 1, an even axis. Because s stays within 0.05 to 1.95, neither s nor 2 - s
    // reaches zero in the divisions below.
    const float s = warp * 1.9f + 0.05f;
    float f = 0.0f;
    // The phase is bent by the same warp as the curve. Both branches meet at s / 2 for phase 0.5,
    // and phase 1 gives f = 1.
    if (withPhase) f = phase < 0.5f ? phase * s : (2.0f - s) * (phase - 0.5f) + s * 0.5f;
    // Without a phase, or at phase 0, the shift is the full width, which the modulo below turns
    // into no shift.
    const int32_t shift = int32_t((1.0f - f) * float(w));
    float speed = safeDivide(1.0f, s);
    // The scale is one over the array length a column covers, so integral times scale is the mean.
    float scale = safeDivide(s, step);
    float pos = 0.0f;
    const float half = float(n) * 0.5f;

    path.reserve(size_t(w) + 4);
    int32_t firstX = 0, firstY = 0, prevX = 0, prevY = 0;
    for (int32_t i = 0; i < w; ++i)
    {
        float end = pos + speed * step;
        float m;
        if (pos < half && !(half > end))
        {
            // The second half of the cycle runs at the other speed.
            speed = safeDivide(1.0f, 2.0f - s);
            // Only the part of the column past the middle is stretched to the new speed. With half
            // = 500, a column from 490 to 510 and a new length of 6.67 per column, end becomes 500
            // + 0.5 * 6.67 = 503.3. This column has a length of its own, so its mean divides by
            // that instead of the scale.
            end = half + safeDivide(end - half, end - pos) * speed * step;
            scale = safeDivide(2.0f - s, step);
            m = safeDivide(area(v, n, pos, end), end - pos);
        }
        else
        {
            m = area(v, n, pos, end) * scale;
        }
        // A mean of 1 lands on the top edge and -1 on the bottom, as y grows downwards.
        const int32_t y = int32_t(y0 - halfHeight * m);
        const int32_t x = left + int32_t((int64_t(i) + shift) % w + w) % w;
        if (i == 0)
        {
            path.push_back({true, x, y});
            firstX = x;
            firstY = y;
        }
        else if (x < prevX)
        {
            // Wrapped to the left edge: join the two ends at their mean height.
            const int32_t t = (y + prevY) / 2;
            path.push_back({false, prevX, t});
            path.push_back({true, x, t});
            path.push_back({false, x, y});
        }
        else
        {
            path.push_back({false, x, y});
        }
        prevX = x;
        prevY = y;
        pos = end;
    }
    // A shifted trace ends in the column just left of its first point, so one line closes it. An
    // unshifted one with a phase ends at the right edge and is tied to the centre line at both
    // sides instead.
    if (shift >= 1 && shift < w)
    {
        path.push_back({false, firstX, firstY});
    }
    else if (withPhase)
    {
        const int32_t mid = int32_t(y0);
        path.push_back({false, prevX, mid});
        path.push_back({true, firstX, mid});
        path.push_back({false, firstX, firstY});
    }
    return path;
}

void CWaveDisplay2_c::draw(CDrawContext* context)
{
    // Without a source even the base class draws nothing.
    if (!source) return;
    CControlKb::draw(context);
    if (!context) return;
    if (hasPhase)
    {
        const CCoord y = size.top + CCoord(int32_t(size.bottom - size.top) / 2);
        context->setFrameColor(kCentreLineColor);
        context->setLineWidth(1);
        context->drawLine(CPoint(size.left, y), CPoint(size.right, y));
    }
    // The pointer is read once here, so the whole trace works on one array.
    const float* v = *source;
    if (!v || pointCount <= 0) return;
    const std::vector<PathStep> path =
        tracePath(v, pointCount, size, getNewValue(0), hasPhase, hasPhase ? getNewValue(1) : 0.0f);
    // One path per stroke: segments stroked one by one would blend twice
    // where they meet.
    cairo_t* cr = context->getCairo();
    const CPoint origin = context->getOffset();
    const auto stroke = [&](const CColor& c, double width)
    {
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
        cairo_new_path(cr);
        for (const PathStep& p : path)
        {
            // The half pixel puts the line on pixel centres, so a straight line one unit wide
            // fills one pixel row instead of blurring over two.
            const double x = origin.x + p.x + 0.5, y = origin.y + p.y + 0.5;
            if (p.move)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    };
    // The outline goes first: the curve then covers its middle and leaves one pixel showing on
    // each side.
    if (lineMode > 1) stroke(kOutlineColor, 3);
    stroke(curveColor, 1);
}
