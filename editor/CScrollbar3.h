// A scroll bar with a thumb bitmap. Entry 0 is the scroll position (0 to 1),
// which the user moves; entry 1 the visible fraction of the content, which
// sets the thumb length and only follows its parameter. A press or drag in
// an end zone steps the thumb by an eighth of the zone, then waits 125 ms so
// that a held button steps at a readable pace.
#pragma once

#include "editor/CControlKb.h"

namespace VSTGUI
{
class CBitmap;
}

class CScrollbar3 : public CControlKb
{
public:
    static constexpr int32_t kMinThumb = 16;
    static constexpr int32_t kEndZoneWaitMs = 125;

    CScrollbar3(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                int32_t endZone, VSTGUI::CBitmap* thumbBitmap);
    ~CScrollbar3() override;

    // The scroll position for the mouse at point.
    virtual float valueFromPoint(const VSTGUI::CPoint& point);
    float dragValue(const VSTGUI::CPoint& point, bool fine) override;
    void draw(VSTGUI::CDrawContext* context) override;

    bool isHorizontal() const { return horizontal; }
    int32_t track() const;
    int32_t thumbLength() const;
    // The thumb's rectangle as drawn.
    VSTGUI::CRect thumbRect() const;

private:
    bool horizontal;
    int32_t endZone;
    VSTGUI::CBitmap* thumbBitmap;
};
