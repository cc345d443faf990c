// Receives what a control's user does: value changes, modifier clicks and
// the begin and end of an edit gesture.
#pragma once

#include "platform/gui/MouseEvents.h"

#include <cstdint>

namespace VSTGUI
{

class CControl;

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    virtual int32_t controlModifierClicked(CControl* control, CButtonState button)
    {
        (void)control;
        (void)button;
        return 0;
    }
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

} // namespace VSTGUI
