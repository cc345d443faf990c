// A view with a value, a range, a tag and a listener. A changed value marks
// the control dirty; beginEdit and endEdit tell the listener and, through the
// frame, the editor that a gesture on the parameter of the tag starts or ends.
#pragma once

#include "platform/gui/CView.h"

namespace VSTGUI
{

class CControlListener;

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);

    virtual void setValue(float newValue);
    virtual float getValue() const { return value; }
    virtual void setMin(float newMin) { vmin = newMin; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float newMax) { vmax = newMax; }
    virtual float getMax() const { return vmax; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Keeps the value inside min..max.
    virtual void bounceValue();

    virtual void setTag(int32_t newTag) { tag = newTag; }
    virtual int32_t getTag() const { return tag; }
    virtual void setListener(CControlListener* newListener) { listener = newListener; }
    CControlListener* getListener() const { return listener; }

    // Tells the listener of a new value.
    virtual void valueChanged();
    virtual void beginEdit();
    virtual void endEdit();

    void setWheelInc(float increment) { wheelInc = increment; }
    float getWheelInc() const { return wheelInc; }
    // Where in the background picture the control's face starts.
    virtual void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }

    bool isTypeOf(const char* name) const override;

protected:
    CControlListener* listener; // not owned
    int32_t tag;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
    CPoint backOffset;
};

} // namespace VSTGUI
