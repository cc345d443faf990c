// A level meter of nbLed segments: the lit part shows the "on" picture, the
// rest the "off" picture, both of the meter's size. Vertical meters light
// from the bottom, horizontal ones from the left. A falling value drops by
// at most the decrease step per update, so peaks fade instead of vanishing.
#pragma once

#include "platform/gui/CControl.h"

namespace VSTGUI
{

enum CVuMeterStyle : int32_t
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
};

class CVuMeter : public CControl
{
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
             int32_t style = kVertical);
    ~CVuMeter() override;

    // The value is kept within 0..1.
    void setValue(float newValue) override;
    void setDecreaseStepValue(float step) { decreaseStep = step < 0 ? 0 : step; }
    float getDecreaseStepValue() const { return decreaseStep; }
    int32_t getNbLed() const { return nbLed; }
    // Segments lit for the current value.
    int32_t litSegments() const;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

private:
    CBitmap* onBitmap;  // one reference held
    CBitmap* offBitmap; // one reference held
    int32_t nbLed;
    int32_t style;
    float decreaseStep = 0.1f;
};

} // namespace VSTGUI
