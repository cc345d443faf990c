// A row of on/off cells editing a text parameter of one "0" or "1" per cell
// (a step pattern, say). A press toggles a cell; dragging on paints the
// cells passed over with the pressed cell's new state. Cells 0-3, 8-11, ...
// draw from bitmap A, 4-7, 12-15, ... from B (two frames: off above, on below).
#pragma once

#include "editor/CControlKb.h"

#include <memory>

namespace VSTGUI
{
class CBitmap;
}

class COnOffBar : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmapA; }
    static constexpr int32_t kKindOnOffBar = 6;

    COnOffBar(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
              VSTGUI::CBitmap* bitmapA, VSTGUI::CBitmap* bitmapB, int32_t cellCount, int32_t gap);
    ~COnOffBar() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;

    int32_t getCellCount() const { return cellCount; }
    int32_t getCellWidth() const { return cellWidth; }
    bool isSetting() const { return setting; }
    bool isErasing() const { return erasing; }

private:
    int32_t cellAt(const VSTGUI::CPoint& where) const;
    // The parameter's text into the state buffer; false when its length is
    // not one character per cell, which the bar leaves alone.
    bool loadState();
    void sendState();

    VSTGUI::CBitmap* bitmapA;
    VSTGUI::CBitmap* bitmapB;
    int32_t cellCount;
    int32_t cellWidth;
    int32_t gap;
    std::unique_ptr<char[]> state; // cellCount + 2 characters
    bool erasing = false;
    bool setting = false;
    bool editing = false; // a press started an edit that its release ends
};
