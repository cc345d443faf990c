// The listener of the maker's controls: the kit's value and gesture reports,
// plus a press, its release, a command click, the pointer resting over a
// control, and the scaling of a control's own sizes and offsets by the
// editor's zoom. A listener that overrides none of the additions ignores
// presses, releases, command clicks and hovering, and leaves coordinates
// as they are. Controls keep a plain pointer to their listener.
#pragma once

#include "platform/gui/CControlListener.h"
#include "platform/gui/CPoint.h"

class CControlListenerKb : public VSTGUI::CControlListener
{
public:
    ~CControlListenerKb() override = default;

    // rightButton: the press came with the right mouse button.
    virtual void controlTouched(VSTGUI::CControl* control, bool rightButton)
    {
        (void)control;
        (void)rightButton;
    }
    virtual void controlReleased(VSTGUI::CControl* control) { (void)control; }
    virtual void controlCommand(VSTGUI::CControl* control, int argument)
    {
        (void)control;
        (void)argument;
    }
    virtual VSTGUI::CCoord scaleCoordinate(VSTGUI::CCoord value) { return value; }
    // The pointer rests over the control at point (the control's parent coordinates).
    virtual void hovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point)
    {
        (void)control;
        (void)point;
    }
};
