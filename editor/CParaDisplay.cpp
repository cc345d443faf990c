/*
 * Draws a text taken from the plug-in for the control's value. CParaDisplay::draw gets it from the
 * virtual shownText, so CParaSelect replaces only the text and shares the drawing.
 */
#include "editor/CParaDisplay.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "shell/EPAS_c.h"
#include "shell/Synth.h"

#include <algorithm>

using namespace VSTGUI;

CParaDisplay::CParaDisplay(const CRect& size, CControlListenerKb* listener, int32_t tag,
                           Synth* owner)
    : CControlKb(size, listener, tag), owner(owner)
{
    stepUp = stepDown = false;
    setColor(CColor{0, 0, 0, 255});
    setMode(kKindParaText);
}

std::string CParaDisplay::shownText() const
{
    std::string text;
    if (owner)
        owner->parameterService().getParameterDisplayString(getParaIndex(0), getNewValue(0), text);
    return text;
}

void CParaDisplay::draw(CDrawContext* context)
{
    if (context && owner)
    {
        context->setFontColor(color);
        if (font) context->setFont(font);
        context->drawStringUTF8(shownText().c_str(), size, static_cast<CHoriTxtAlign>(horiAlign));
    }
    CControlKb::draw(context);
}

float CParaDisplay::dragValue(const CPoint& point, bool fine)
{
    const float step = fine ? kDragStep * 0.1f : kDragStep;
    // Moving up raises the value: 10 pixels add 0.04, or 0.004 when fine.
    return std::clamp(getValueAt(0) + static_cast<float>(lastPoint.y - point.y) * step, 0.0f, 1.0f);
}

CParaSelect::CParaSelect(const CRect& size, CControlListenerKb* listener, int32_t tag, Synth* owner)
    : CParaDisplay(size, listener, tag, owner)
{
    followsParaText = true;
}

int32_t CParaSelect::selectedParameter(float v)
{
    // The negated test also sends NaN to -1, before the cast to an integer.
    if (!(v > 1e-8f)) return -1;
    // The 0.25 absorbs float error just below a whole number: 0.0043 gives about 43.25, cut to 43,
    // so parameter 42.
    return static_cast<int32_t>(v * 10000.0f + 0.25f) - 1;
}

std::string CParaSelect::shownText() const
{
    const float v = getNewValue(0);
    if (!(v > 1e-8f) || !owner) return "-";
    // One character beyond the name limit leaves room for the terminator.
    char name[EPAS_c::kMaxNameChars + 1] = {};
    owner->getParameterName(selectedParameter(v), name);
    return name;
}
