/*
 * Draws a control's value as text in layers: background picture or colour, frame, optional shadow,
 * then the text. draw turns the value into a string and hands it to drawText, which subclasses can
 * call with strings of their own. The setters only store an attribute and mark the view dirty. The
 * font is shared by reference count, held from construction to destruction.
 */
#include "platform/gui/CParamDisplay.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"

#include <cstdio>
#include <cstring>

namespace VSTGUI
{

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background), font(kNormalFont), style(style)
{
    font->remember();
}

CParamDisplay::~CParamDisplay()
{
    font->forget();
}

void CParamDisplay::setFont(CFontDesc* newFont)
{
    // Null is ignored, so font stays usable for drawText and the destructor.
    if (!newFont || newFont == font) return;
    newFont->remember();
    font->forget();
    font = newFont;
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& color)
{
    fontColor = color;
    setDirty(true);
}

void CParamDisplay::setBackColor(const CColor& color)
{
    backColor = color;
    setDirty(true);
}

void CParamDisplay::setFrameColor(const CColor& color)
{
    frameColor = color;
    setDirty(true);
}

void CParamDisplay::setShadowColor(const CColor& color)
{
    shadowColor = color;
    setDirty(true);
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    horiAlign = align;
    setDirty(true);
}

void CParamDisplay::setStyle(int32_t newStyle)
{
    style = newStyle;
    setDirty(true);
}

void CParamDisplay::setTextTransparency(bool state)
{
    textTransparency = state;
    setDirty(true);
}

void CParamDisplay::draw(CDrawContext* context)
{
    char text[256] = {};
    // The converter is not told the buffer size, so it must keep to the 256 bytes here. Without
    // one, 0.5 shows as "0.50".
    if (stringConvert)
        stringConvert(value, text);
    else
        std::snprintf(text, sizeof(text), "%2.2f", value);
    text[sizeof(text) - 1] = '\0';
    drawText(context, text);
    setDirty(false);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text)
{
    if (style & kNoDrawStyle) return;
    if (background)
    {
        background->draw(context, size, backOffset);
    }
    else if (!transparent && !textTransparency)
    {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    // textTransparency drops only the colour fill; the frame goes as well when the whole view is
    // transparent.
    if (!(style & kNoFrame) && !transparent)
    {
        context->setFrameColor(frameColor);
        context->setLineWidth(1);
        context->drawRect(size);
    }
    if ((style & kNoTextStyle) || !text || !*text) return;
    context->setFont(font);
    if (style & kShadowText)
    {
        // The shadow goes first, one pixel right and down, so the text lands on top of it.
        CRect shadow = size;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawStringUTF8(text, shadow, horiAlign);
    }
    context->setFontColor(fontColor);
    context->drawStringUTF8(text, size, horiAlign);
}

bool CParamDisplay::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CParamDisplay") == 0) || CControl::isTypeOf(name);
}

} // namespace VSTGUI
