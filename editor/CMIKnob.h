// The rotary knob: a film strip of equally sized pictures, one shown per
// value, turned by dragging up and down. Twice the drag range of travel covers
// the whole value range (ten times as much with Shift); with wrap the value
// goes round past 0 and 1 instead of stopping. Everything else comes from
// CControlKb.
#pragma once

#include "editor/CControlKb.h"

namespace VSTGUI
{
class CBitmap;
}

class CMIKnob : public CControlKb
{
public:
    // orientation 1: pictures side by side, left to right; otherwise stacked
    // top to bottom. The bitmap belongs to the editor's cache; it may be absent.
    CMIKnob(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
            VSTGUI::CBitmap* bitmap, int32_t frameCount, bool wrap, int32_t orientation);
    ~CMIKnob() override = default;

    void draw(VSTGUI::CDrawContext* context) override;
    float dragValue(const VSTGUI::CPoint& point, bool fine) override;
    CControlKb* newCopy() const override { return new CMIKnob(*this); }
    bool isTypeOf(const char* name) const override;

    virtual void setDragRange(float pixels) { dragRange = pixels; }
    float getDragRange() const { return dragRange; }
    VSTGUI::CBitmap* getBitmap() const { return bitmap; }
    int32_t getFrameCount() const { return frameCount; }
    int32_t getOrientation() const { return orientation; }

protected:
    CMIKnob(const CMIKnob& other) = default;

    VSTGUI::CBitmap* bitmap; // not owned
    int32_t frameCount;
    int32_t orientation;
    float dragRange = 120.0f; // pixels; twice this covers the range
    bool wrap;
};
