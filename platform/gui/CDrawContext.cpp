/*
 * Draws lines, shapes and text through a cairo context in view coordinates. The drawing methods
 * add the origin themselves, while clip and limit are kept in surface coordinates, so moving the
 * origin does not shift a clip already set. Setters only store colours, line settings and the
 * font; setSource, prepareStroke and prepareFont hand them to cairo when a drawing call needs
 * them. A caller that narrows the limit with limitClip gets the old state back by calling saveClip
 * before and restoreClip after.
 */
#include "platform/gui/CDrawContext.h"

#include "platform/gui/CFontDesc.h"

#include <cairo.h>

#include <cmath>

namespace VSTGUI
{

CDrawContext::CDrawContext(cairo_surface_t* target) : cr(cairo_create(target))
{
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE)
        limit = CRect(0, 0, cairo_image_surface_get_width(target),
                      cairo_image_surface_get_height(target));
    // No applyClip is needed here: a new cairo context is unclipped, which already means the whole
    // surface.
    clip = limit;
    setFont(kNormalFont);
}

CDrawContext::~CDrawContext()
{
    cairo_destroy(cr);
}

void CDrawContext::applyClip()
{
    // cairo_clip can only shrink the current clip, so without the reset a wider rectangle would
    // never take effect.
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.width(), clip.height());
    cairo_clip(cr);
}

void CDrawContext::setClipRect(const CRect& rect)
{
    clip = rect;
    // Shift first, then cut, because limit is in surface coordinates. With origin x 10 and a limit
    // ending at 100, a rect from 0 to 200 becomes 10 to 210, then 10 to 100.
    clip.offset(origin.x, origin.y);
    clip.bound(limit);
    applyClip();
}

CRect& CDrawContext::getClipRect(CRect& rect) const
{
    rect = clip;
    rect.offset(-origin.x, -origin.y);
    return rect;
}

void CDrawContext::resetClipRect()
{
    clip = limit;
    applyClip();
}

void CDrawContext::restoreClip(const ClipState& state)
{
    clip = state.clip;
    limit = state.limit;
    applyClip();
}

void CDrawContext::limitClip(const CRect& rect)
{
    CRect r = rect;
    r.offset(origin.x, origin.y);
    clip.bound(r);
    // Narrowing limit as well as clip keeps later setClipRect and resetClipRect calls inside this
    // area until restoreClip.
    limit = clip;
    applyClip();
}

void CDrawContext::setSource(const CColor& color)
{
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          color.alpha / 255.0);
}

void CDrawContext::prepareStroke()
{
    cairo_set_antialias(cr,
                        drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (lineStyle == kLineOnOffDash)
    {
        // Dashes and gaps are as long as the line is wide: width 2 gives 2 pixels on, 2 off.
        const double dash[] = {static_cast<double>(lineWidth), static_cast<double>(lineWidth)};
        cairo_set_dash(cr, dash, 2, 0);
    }
    else
    {
        // The dash pattern stays in the cairo context, so a solid line must clear the one an
        // earlier stroke set.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    setSource(frameColor);
}

void CDrawContext::lineTo(const CPoint& point)
{
    drawLine(pen, point);
    pen = point;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to)
{
    prepareStroke();
    cairo_new_path(cr);
    // The half pixel puts the path on pixel centres: a width 1 line at y 5 runs at 5.5 and covers
    // exactly row 5.
    cairo_move_to(cr, origin.x + from.x + 0.5, origin.y + from.y + 0.5);
    cairo_line_to(cr, origin.x + to.x + 0.5, origin.y + to.y + 0.5);
    cairo_stroke(cr);
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color)
{
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSource(color);
    cairo_rectangle(cr, origin.x + point.x, origin.y + point.y, 1, 1);
    cairo_fill(cr);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    CRect r = rect;
    r.normalize();
    r.offset(origin.x, origin.y);
    if (style != kDrawStroked)
    {
        cairo_set_antialias(cr, drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT
                                                       : CAIRO_ANTIALIAS_NONE);
        setSource(fillColor);
        cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
        cairo_fill(cr);
    }
    if (style != kDrawFilled)
    {
        prepareStroke();
        // Moving the path inward by half the line width keeps the whole stroke inside. For 0 to 10
        // and width 1 the path runs from 0.5 to 9.5 and the ink from 0 to 10.
        const double half = lineWidth * 0.5;
        cairo_rectangle(cr, r.left + half, r.top + half, r.width() - lineWidth,
                        r.height() - lineWidth);
        cairo_stroke(cr);
    }
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style)
{
    CRect r = rect;
    r.normalize();
    r.offset(origin.x, origin.y);
    // Builds the ellipse as a scaled unit circle. The scale is undone before the caller strokes,
    // or the line width would be stretched too; cairo_restore leaves the path in place. An inset
    // that uses up the width or height returns false, since a zero scale would put the cairo
    // context into an error state.
    auto ellipsePath = [&](double inset)
    {
        const double w = r.width() - 2 * inset;
        const double h = r.height() - 2 * inset;
        cairo_new_path(cr);
        if (w <= 0 || h <= 0) return false;
        cairo_save(cr);
        cairo_translate(cr, r.left + inset + w / 2, r.top + inset + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        return true;
    };
    if (style != kDrawStroked)
    {
        cairo_set_antialias(cr, drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT
                                                       : CAIRO_ANTIALIAS_NONE);
        setSource(fillColor);
        if (ellipsePath(0)) cairo_fill(cr);
    }
    if (style != kDrawFilled)
    {
        prepareStroke();
        if (ellipsePath(lineWidth * 0.5)) cairo_stroke(cr);
    }
}

void CDrawContext::setFont(const CFontDesc* newFont, CCoord size, int32_t style)
{
    if (!newFont) return;
    font = newFont;
    fontSize = size > 0 ? size : newFont->getSize();
    fontStyle = style >= 0 ? style : newFont->getStyle();
}

void CDrawContext::prepareFont()
{
    const char* family = font ? font->getCairoFamily() : "DejaVu Sans";
    cairo_select_font_face(
        cr, family, (fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        (fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
}

CCoord CDrawContext::getStringWidthUTF8(const char* text)
{
    if (!text || !*text) return 0;
    prepareFont();
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    return static_cast<CCoord>(std::lround(extents.x_advance));
}

void CDrawContext::drawStringUTF8(const char* text, const CRect& rect, CHoriTxtAlign align,
                                  bool antialias)
{
    if (!text || !*text) return;
    CRect r = rect;
    r.normalize();
    r.offset(origin.x, origin.y);
    // Text that lies wholly outside the clip is skipped before any font work.
    CRect area = r;
    area.bound(clip);
    if (area.isEmpty()) return;

    prepareFont();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options,
                                     antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    cairo_font_extents_t fontExtents;
    cairo_font_extents(cr, &fontExtents);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);

    double x = r.left;
    // Text wider than the rectangle overhangs both sides equally: an advance of 70 in a width of
    // 50 starts 10 left of it, and the clip below cuts both ends.
    if (align == kCenterText)
        x = r.left + (r.width() - extents.x_advance) / 2;
    else if (align == kRightText)
        x = r.right - extents.x_advance;
    const double lineHeight = fontExtents.ascent + fontExtents.descent;
    // Centres the font's line height, not the ink of this text, so different strings share a
    // baseline. Ascent 10 and descent 3 in a height of 21 give 4 + 10 = 14 below the top.
    const double baseline = r.top + (r.height() - lineHeight) / 2 + fontExtents.ascent;

    // Save and restore confine the text's clip to this call, leaving the context's own clip as it
    // was.
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
    cairo_clip(cr);
    setSource(fontColor);
    cairo_move_to(cr, std::round(x), std::round(baseline));
    cairo_show_text(cr, text);
    cairo_restore(cr);
}

} // namespace VSTGUI
