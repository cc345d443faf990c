// The base of every control the editor draws itself. It replaces the kit's
// single value by records of sub-values, each bound to one parameter tag, and
// holds the one mouse protocol all of them share: press and drag (Shift for
// fine steps), Control-click to the default, Alt-click stepping repeated
// while held, wheel stepping, an optional held-back press that waits for a
// double click, and a right-click hook. Changes go to the editor's listener
// (`CControlListenerKb`), the begin and end of an edit to the kit's frame.
// Subclasses draw and turn mouse positions into values.
//
// Value flow: the editor writes `newValue` (setValue, setNewValueByPara) and
// draw copies it to `previous`; the mouse writes `value` and the listener
// takes the unreported ones through getChangedValue. User-interface thread only.
#pragma once

#include "editor/CControlListenerKb.h"
#include "platform/gui/CColor.h"
#include "platform/gui/CControl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VSTGUI
{
class CFontDesc;
class CVSTGUITimer;
} // namespace VSTGUI

class CControlKb : public VSTGUI::CControl
{
public:
    struct SubValue
    {
        int32_t paraIndex = -1;    // control tag of the bound parameter; -1 none
        float value = 0.0f;        // edited by the user
        float reported = 0.0f;     // last handed to the listener
        float newValue = 0.0f;     // set from outside, as the control shows it
        float previous = 0.0f;     // newValue at the last draw
        float defaultValue = 0.5f; // applied by a Control-click
    };

    // Kind codes the editor tells controls apart by.
    static constexpr int32_t kKindDefault = 0;
    static constexpr int32_t kKindKnob = 2;
    static constexpr int32_t kKindSlider = 4;
    static constexpr int32_t kKindTriggerPad = 15;
    static constexpr int32_t kKindMulti = 18;
    static constexpr int32_t kRepeatMs = 200;

    CControlKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag);
    CControlKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag, int32_t count);
    ~CControlKb() override;

    // n below 1 leaves everything as it is.
    void initSubValues(int32_t n);

    // Kit operations.
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where,
                                             const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where,
                                            const VSTGUI::CButtonState& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, float distance,
                 const VSTGUI::CButtonState& buttons) override;
    void setBackground(VSTGUI::CBitmap* bitmap) override;
    bool isTypeOf(const char* name) const override;
    // A new control with every field of this one; its records, font
    // reference and (absent) timers are its own.
    virtual CControlKb* newCopy() const;
    void setValue(float v) override;
    void setMin(float) override {}
    float getMin() const override { return 0.0f; }
    void setMax(float) override {}
    float getMax() const override { return 0.0f; }
    int32_t getTag() const override;

    // Added operations.
    virtual void setValueByPara(int32_t para, float v);
    virtual void setParaIndex(int32_t para, int32_t i);
    virtual int32_t getParaIndex(int32_t i) const;
    using VSTGUI::CControl::setDefaultValue;
    virtual void setDefaultValue(float v, int32_t i);
    virtual float getValueAt(int32_t i) const;
    virtual void setNewValueByPara(int32_t para, float v);
    virtual bool getChangedValue(int32_t& para, float& v);
    virtual void setFont(VSTGUI::CFontDesc* newFont);
    virtual void setHoriAlign(int32_t align) { horiAlign = align; }
    virtual void setDoubleClick(bool on) { doubleClick = on; }
    virtual void applyValue(VSTGUI::CButtonState buttons, float v);
    virtual void onDoubleClick() {}
    virtual void onRightClick() {}
    // Ends an open mouse action as a release would.
    virtual void releaseMouse();
    virtual void setRightClick(bool on) { rightClick = on; }
    virtual float dragValue(const VSTGUI::CPoint& point, bool fine);
    virtual float valueAt(const VSTGUI::CPoint& point, bool fine);
    // Text-mode mouse hook; true when something changed.
    virtual bool onCustomMouse(const VSTGUI::CPoint& point, VSTGUI::CButtonState buttons);
    virtual const std::string& getText() const { return text; }
    virtual void setParaText(int32_t para, const std::string& newText);
    virtual void setFirstParaIndex(int32_t para);
    virtual bool isTracking() const { return tracking; }
    virtual void setMode(int32_t kind) { mode = kind; }
    virtual void setColor(const VSTGUI::CColor& newColor);
    virtual void onHover(const VSTGUI::CPoint& point);

    void setValueAt(float v, int32_t i);
    float getNewValue(int32_t i) const;
    void setNewValue(float v, int32_t i);
    float getReported(int32_t i) const;
    void setReported(float v, int32_t i);
    bool newValueChanged(int32_t i) const;
    bool valueUnreported(int32_t i) const;
    void setValueAndNotify(int32_t i, float v);
    void syncReported();
    void beginEditOf(int32_t index);
    void endEditOf(int32_t index);
    static void pause(int32_t ms);

    int32_t getMode() const { return mode; }
    int32_t getSubValueCount() const { return subValueCount; }
    bool isInverted() const { return inverted; }
    bool hasDoubleClick() const { return doubleClick; }
    void setInverted(bool on) { inverted = on; }
    bool isHovered() const { return hover; }
    const VSTGUI::CColor& getColor() const { return color; }
    VSTGUI::CFontDesc* getFont() const { return font; }
    int32_t getHoriAlign() const { return horiAlign; }

    // Read by the listener.
    bool stepDown = false;
    bool stepUp = false;
    bool textMode = false;
    bool customDrag = false;
    bool followsParaText = false;
    bool drawEnabled = true;

protected:
    CControlKb(const CControlKb& other);

    SubValue* record(int32_t i);
    const SubValue* record(int32_t i) const;
    void report();
    void redrawIfDirty();
    void dropTimer(VSTGUI::CVSTGUITimer*& timer);
    CControlListenerKb* listenerKb() const;

    bool hover = false;
    bool inverted = false;
    bool doubleClick = false;
    float valueAtDown = -9.9f;
    std::string text;     // outgoing, through getText
    std::string paraText; // incoming, from setParaText
    VSTGUI::CColor color{255, 0, 0, 255};
    VSTGUI::CFontDesc* font = nullptr; // one reference held
    int32_t horiAlign = 1;             // the kit's numbering, 1 centred
    bool rightClick = false;
    VSTGUI::CPoint downPoint;
    VSTGUI::CPoint lastPoint;
    VSTGUI::CVSTGUITimer* repeatTimer = nullptr;      // owned, while Alt-stepping
    VSTGUI::CVSTGUITimer* doubleClickTimer = nullptr; // owned, while a press is held back
    VSTGUI::CPoint pendingPoint;
    VSTGUI::CButtonState pendingButtons = 0;
    std::vector<SubValue> subValues;
    int32_t subValueCount = 1;
    int32_t mode = kKindDefault;
    bool tracking = false; // a press seen, its release not yet
};
