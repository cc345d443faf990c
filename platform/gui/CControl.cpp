/*
 * Stores a control's value and reports edits to its listener and frame. setValue only stores the
 * number and marks the control dirty; limiting it to the range and telling the listener are
 * separate calls, bounceValue and valueChanged, left to the caller.
 */
#include "platform/gui/CControl.h"

#include "platform/gui/CControlListener.h"
#include "platform/gui/CFrame.h"

#include <cstring>

namespace VSTGUI
{

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    setBackground(background);
}

void CControl::setValue(float newValue)
{
    if (newValue == value) return;
    value = newValue;
    setDirty(true);
}

void CControl::bounceValue()
{
    if (value > vmax) value = vmax;
    if (value < vmin) value = vmin;
}

void CControl::valueChanged()
{
    if (listener) listener->valueChanged(this);
}

void CControl::beginEdit()
{
    if (listener) listener->controlBeginEdit(this);
    if (parentFrame) parentFrame->beginEdit(getTag());
}

void CControl::endEdit()
{
    // Mirrors the order in beginEdit, so the frame's edit lies inside the listener's.
    if (parentFrame) parentFrame->endEdit(getTag());
    if (listener) listener->controlEndEdit(this);
}

bool CControl::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CControl") == 0) || CView::isTypeOf(name);
}

} // namespace VSTGUI
