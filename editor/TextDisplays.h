// Controls that show a parameter as text: CVarDisplay (a number from the
// declared range and decimals, or the parameter's text; vertical drag),
// CPlusMinusDisplay (the text between a plus and a minus button that step by
// one; vertical drag elsewhere) and CLabelKb (a label whose colour may
// follow a second parameter; when mouse-enabled, a click toggles it and may
// post a command). User-interface thread only.
#pragma once

#include "editor/CControlKb.h"

#include <string>

class Synth;

namespace VSTGUI
{
class CBitmap;
}

class CVarDisplay : public CControlKb
{
public:
    static constexpr int32_t kKindVarDisplay = 11;
    static constexpr float kDragStep = 0.004f; // 250 pixels cover the range
    static constexpr size_t kMaxText = 31;

    CVarDisplay(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag, Synth* owner);

    // Removes leading and trailing blanks in place.
    static void trimBlanks(std::string& text);
    // What the display shows at display value v.
    std::string shownText(float v) const;

    float dragValue(const VSTGUI::CPoint& point, bool fine) override;
    void draw(VSTGUI::CDrawContext* context) override;

private:
    int32_t type = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int16_t decimals = 0;
};

class CPlusMinusDisplay : public CControlKb
{
public:
    static constexpr int32_t kKindPlusMinus = 12;
    static constexpr uint32_t kPressedLookMs = 375;

    CPlusMinusDisplay(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                      const VSTGUI::CRect& textRect, const VSTGUI::CRect& plusRect,
                      const VSTGUI::CRect& minusRect, VSTGUI::CFontDesc* font,
                      const VSTGUI::CColor& colour, VSTGUI::CBitmap* plusBitmap,
                      VSTGUI::CBitmap* minusBitmap);
    ~CPlusMinusDisplay() override;

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    float dragValue(const VSTGUI::CPoint& point, bool fine) override;
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    // Moves the zones with the control's top-left corner.
    virtual void moveTo(const VSTGUI::CRect& rect);

    int32_t getPressedZone() const { return pressedZone; }
    const VSTGUI::CRect& getTextRect() const { return textRect; }
    const VSTGUI::CRect& getPlusRect() const { return plusRect; }
    const VSTGUI::CRect& getMinusRect() const { return minusRect; }

private:
    void pressZone(int32_t zone);

    VSTGUI::CRect textRect;
    VSTGUI::CRect plusRect;
    VSTGUI::CRect minusRect;
    int32_t pressedZone = 0; // 0 none, 1 plus, 2 minus
    bool freshPress = false;
    VSTGUI::CVSTGUITimer* releaseTimer = nullptr; // owned
    VSTGUI::CBitmap* plusBitmap;                  // not owned
    VSTGUI::CBitmap* minusBitmap;                 // not owned
};

class CLabelKb : public CControlKb
{
public:
    // colourParameter -1: one colour, the first of colours.
    CLabelKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
             int32_t colourParameter, VSTGUI::CFontDesc* font, const VSTGUI::CColor colours[4],
             int32_t alignment);

    // type -1: no command.
    virtual void setCommand(Synth* owner, int32_t type, int32_t first, int32_t second);
    void setColour(const VSTGUI::CColor& colour);
    // The text is a path of the program's own form, shown as the system writes paths.
    void setShowsPath(bool on);
    void setParaText(int32_t para, const std::string& newText) override;
    // The colour and the text drawn now.
    const VSTGUI::CColor& shownColour() const;
    const std::string& shownText() const { return paraText; }

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    void draw(VSTGUI::CDrawContext* context) override;

private:
    VSTGUI::CColor colours[4];
    int32_t colourParameter;
    Synth* commandOwner = nullptr;
    int32_t commandType = -1;
    int32_t commandFirst = 0;
    int32_t commandSecond = 0;
    bool showsPath = false;
};
