// Two text controls over the plug-in's parameter model. CParaDisplay shows
// the display text of its parameter and changes it by dragging vertically;
// CParaSelect shows the name of the parameter its value selects, encoded as
// (parameter number + 1) / 10000, "-" for none. Both need the plug-in to draw.
#pragma once

#include "editor/CControlKb.h"

#include <string>

class Synth;

class CParaDisplay : public CControlKb
{
public:
    static constexpr int32_t kKindParaText = 19;
    static constexpr float kDragStep = 0.004f;

    CParaDisplay(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                 Synth* owner);

    virtual std::string shownText() const;
    void draw(VSTGUI::CDrawContext* context) override;
    float dragValue(const VSTGUI::CPoint& point, bool fine) override;

protected:
    Synth* owner;
};

class CParaSelect : public CParaDisplay
{
public:
    CParaSelect(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag, Synth* owner);

    // The parameter a value selects, -1 for none.
    static int32_t selectedParameter(float v);
    std::string shownText() const override;
    // Not a drag target: a drag gives 0, as for any plain control.
    float dragValue(const VSTGUI::CPoint& point, bool fine) override
    {
        return CControlKb::dragValue(point, fine);
    }
};
