// Shows a bipolar depth (-1 to 1) as text, or as semitones and cents of a
// pitch range, and changes it by dragging vertically with acceleration.
// Control-click and double click toggle against a saved value; a right click
// (when enabled) opens the value-entry box, whose SET applies the value later.
#pragma once

#include "editor/CControlKb.h"

#include <memory>
#include <string>

class Synth;

class CModDepthDisp : public CControlKb
{
public:
    static constexpr int32_t kKindModDepth = 13;

    CModDepthDisp(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                  Synth* owner);
    ~CModDepthDisp() override = default;

    void setDepthRange(int32_t semitones) { depthRange = semitones; }
    int32_t getDepthRange() const { return depthRange; }
    float getSavedValue() const { return savedValue; }

    // The text of display value v (0..1) for a range in semitones (0: plain).
    static std::string depthText(float v, int32_t range);

    void draw(VSTGUI::CDrawContext* context) override;
    void setValue(float x) override;
    void applyValue(VSTGUI::CButtonState buttons, float v) override; // the Control-click
    void onDoubleClick() override;
    void onRightClick() override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    float dragValue(const VSTGUI::CPoint& point, bool fine) override;
    bool isTypeOf(const char* name) const override;

    // The value-entry box's answer w: brought into -1..1 and reported as one edit.
    void applyEntered(float w);

private:
    int32_t depthRange = 0;
    float savedValue = -1.0f;
    // Lets an open box's completion find out that the control is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
