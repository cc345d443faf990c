// Drawing into a frame's image with cairo. Coordinates are those of the view
// being drawn (its parent container's); the kit moves the origin and limits
// the clip as it walks the view tree. Draw mode kAntialias smooths lines and
// shapes; every other mode draws them aliased, whole pixels only. Lines and
// outlines run through pixel centres: a one-pixel line from (x0, y) to
// (x1, y) covers the pixels x0 to x1 - 1, and a stroked rectangle covers the
// outermost pixels inside it.
#pragma once

#include "platform/gui/CColor.h"
#include "platform/gui/CRect.h"

#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI
{

class CFontDesc;

enum CDrawMode
{
    kCopyMode = 0,
    kOrMode,
    kXorMode,
    kAntialias,
};

enum CLineStyle
{
    kLineSolid = 0,
    kLineOnOffDash,
};

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText,
};

class CDrawContext
{
public:
    // Draws into target (an image surface); the whole surface is the clip.
    explicit CDrawContext(cairo_surface_t* target);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    // Origin of the coordinates being drawn in, in surface pixels.
    void setOffset(const CPoint& offset) { origin = offset; }
    const CPoint& getOffset() const { return origin; }

    // Views may narrow the clip within the limit the kit set for them.
    void setClipRect(const CRect& rect);
    CRect& getClipRect(CRect& rect) const;
    void resetClipRect();
    // The kit's clip bookkeeping (surface coordinates inside).
    struct ClipState
    {
        CRect clip;
        CRect limit;
    };
    ClipState saveClip() const { return {clip, limit}; }
    void restoreClip(const ClipState& state);
    void limitClip(const CRect& rect);

    void setFrameColor(const CColor& color) { frameColor = color; }
    const CColor& getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& color) { fillColor = color; }
    const CColor& getFillColor() const { return fillColor; }
    void setFontColor(const CColor& color) { fontColor = color; }
    const CColor& getFontColor() const { return fontColor; }
    void setLineWidth(CCoord width) { lineWidth = width < 1 ? 1 : width; }
    CCoord getLineWidth() const { return lineWidth; }
    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    void setDrawMode(CDrawMode mode) { drawMode = mode; }
    CDrawMode getDrawMode() const { return drawMode; }

    // Lines in the frame colour and line width, from the pen position.
    void moveTo(const CPoint& point) { pen = point; }
    void lineTo(const CPoint& point);
    const CPoint& getPenPosition() const { return pen; }
    void drawLine(const CPoint& from, const CPoint& to);
    void drawPoint(const CPoint& point, const CColor& color);
    // Outline in the frame colour, filling in the fill colour.
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }

    // The font to draw text with: size 0 keeps the font's own size, style -1 its own style.
    void setFont(const CFontDesc* font, CCoord size = 0, int32_t style = -1);
    const CFontDesc* getFont() const { return font; }
    CCoord getFontSize() const { return fontSize; }
    // Width in pixels that the text takes in the current font.
    CCoord getStringWidthUTF8(const char* text);
    CCoord getStringWidth(const char* text) { return getStringWidthUTF8(text); }
    // One line of text in the font colour, aligned in rect, centred
    // vertically, cut at the rectangle's edges.
    void drawStringUTF8(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                        bool antialias = true);
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText)
    {
        drawStringUTF8(text, rect, align);
    }

    cairo_t* getCairo() const { return cr; }

private:
    void applyClip();
    void setSource(const CColor& color);
    void prepareStroke();
    void prepareFont();

    cairo_t* cr;
    CPoint origin;
    CRect clip;  // surface coordinates
    CRect limit; // surface coordinates
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kWhiteCColor;
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    CDrawMode drawMode = kCopyMode;
    CPoint pen;
    const CFontDesc* font = nullptr; // not owned; the caller keeps it alive while drawing
    CCoord fontSize = 11;
    int32_t fontStyle = 0;
};

} // namespace VSTGUI
