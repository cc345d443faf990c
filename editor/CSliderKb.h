// A linear slider: a handle picture moved along the control, horizontal when
// the control is wider than high. 0.006 of the range per pixel of travel,
// a tenth of that with Shift. Without a handle it stays a bare CControlKb.
#pragma once

#include "editor/CControlKb.h"

namespace VSTGUI
{
class CBitmap;
}

class CSliderKb : public CControlKb
{
public:
    CSliderKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
              VSTGUI::CBitmap* handle);
    ~CSliderKb() override = default;

    void draw(VSTGUI::CDrawContext* context) override;
    float dragValue(const VSTGUI::CPoint& point, bool fine) override;
    CControlKb* newCopy() const override { return new CSliderKb(*this); }
    bool isTypeOf(const char* name) const override;

protected:
    CSliderKb(const CSliderKb& other) = default;

    VSTGUI::CBitmap* handle = nullptr; // not owned
    VSTGUI::CCoord handleWidth = 0;
    VSTGUI::CCoord handleHeight = 0;
    bool horizontal = false;
};
