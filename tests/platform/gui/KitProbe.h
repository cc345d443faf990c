// Views for the GUI kit's tests that record what reaches them.
#pragma once

#include "platform/gui/CControl.h"
#include "platform/gui/CDrawContext.h"

#include <string>
#include <vector>

namespace kitprobe
{

using namespace VSTGUI;

// A control filled with one colour that logs its mouse events as
// "down x,y", "moved x,y", "up x,y", "enter", "exit", "wheel d".
class ProbeView : public CControl
{
public:
    ProbeView(const CRect& size, CColor color = kRedCColor, bool* deleted = nullptr,
              int32_t tag = 0)
        : CControl(size, nullptr, tag), color(color), deleted(deleted)
    {
    }
    ~ProbeView() override
    {
        if (deleted) *deleted = true;
    }

    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(color);
        context->fillRect(size);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        log("down", where);
        lastButtons = buttons;
        return downAnswer;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override
    {
        log("moved", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override
    {
        log("up", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint&, const CButtonState&) override
    {
        events.push_back("enter");
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const CButtonState&) override
    {
        events.push_back("exit");
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, float distance, const CButtonState&) override
    {
        events.push_back("wheel " + std::to_string(static_cast<int>(distance)));
        return true;
    }
    int32_t onKeyDown(VstKeyCode& key) override
    {
        events.push_back("key " + std::to_string(key.character));
        return 1;
    }

    CColor color;
    bool* deleted;
    int draws = 0;
    CMouseEventResult downAnswer = kMouseEventHandled;
    CButtonState lastButtons = 0;
    std::vector<std::string> events;

private:
    void log(const char* what, const CPoint& p)
    {
        events.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
};

// Premultiplied ARGB word of an opaque colour, as the frame's image holds it.
inline uint32_t argb(const CColor& c)
{
    return (uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}

} // namespace kitprobe
