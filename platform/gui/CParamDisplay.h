// A control that shows its value as text: background colour or picture, an
// optional frame, and the text in its font, colour and alignment. Menus and
// text fields build on it and share its setters.
#pragma once

#include "platform/gui/CColor.h"
#include "platform/gui/CControl.h"
#include "platform/gui/CDrawContext.h"

namespace VSTGUI
{

class CFontDesc;

enum CParamDisplayStyle : int32_t
{
    kShadowText = 1 << 2,
    k3DIn = 1 << 3,
    k3DOut = 1 << 4,
    kNoFrame = 1 << 7,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
};

class CParamDisplay : public CControl
{
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    ~CParamDisplay() override;

    // Keeps a reference on the font.
    virtual void setFont(CFontDesc* newFont);
    CFontDesc* getFont() const { return font; }
    virtual void setFontColor(const CColor& color);
    const CColor& getFontColor() const { return fontColor; }
    virtual void setBackColor(const CColor& color);
    const CColor& getBackColor() const { return backColor; }
    virtual void setFrameColor(const CColor& color);
    const CColor& getFrameColor() const { return frameColor; }
    virtual void setShadowColor(const CColor& color);
    const CColor& getShadowColor() const { return shadowColor; }
    virtual void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    virtual void setStyle(int32_t newStyle);
    int32_t getStyle() const { return style; }
    // The text is drawn without the background colour under it.
    virtual void setTextTransparency(bool state);
    bool getTextTransparency() const { return textTransparency; }
    // Turns a value into the shown text (at most 255 bytes); nullptr shows "%2.2f".
    using StringConvert = void (*)(float value, char* text);
    void setStringConvert(StringConvert convert) { stringConvert = convert; }

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

protected:
    // Background, frame and text of the given string.
    void drawText(CDrawContext* context, const char* text);

    CFontDesc* font;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kGreyCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    int32_t style;
    bool textTransparency = false;
    StringConvert stringConvert = nullptr;
};

} // namespace VSTGUI
