// A frame shown offscreen with one editor-side recorder: the listener of the
// maker's controls and the frame's editor write one log of what a control
// reports, in order, and the kit's clock is a virtual one the test moves.
#pragma once

#include "editor/CControlKb.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/KitClock.h"
#include "platform/gui/OffscreenBackend.h"
#include "platform/gui/VSTGUIEditorInterface.h"

#include <cstdio>
#include <string>
#include <vector>

namespace controlrig
{

inline uint32_t virtualNow = 0;
inline uint32_t virtualClock()
{
    return virtualNow;
}

// Takes what the real listener takes: the step flags or every unreported value.
class Recorder : public CControlListenerKb, public VSTGUI::VSTGUIEditorInterface
{
public:
    void valueChanged(VSTGUI::CControl* control) override
    {
        auto* kb = static_cast<CControlKb*>(control);
        if (kb->stepUp) log.push_back("step up");
        if (kb->stepDown) log.push_back("step down");
        int32_t para = 0;
        float v = 0;
        bool any = false;
        while (kb->getChangedValue(para, v))
        {
            char line[64];
            std::snprintf(line, sizeof line, "set %d %.4f", para, v);
            log.push_back(line);
            any = true;
        }
        if (!any && !kb->stepUp && !kb->stepDown) log.push_back("value");
    }
    void controlTouched(VSTGUI::CControl*, bool rightButton) override
    {
        log.push_back(rightButton ? "touched right" : "touched left");
    }
    void controlReleased(VSTGUI::CControl*) override { log.push_back("released"); }
    void hovered(VSTGUI::CControl*, const VSTGUI::CPoint& point) override
    {
        hoverPoints.push_back(point);
    }
    void beginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::vector<std::string> log;
    std::vector<VSTGUI::CPoint> hoverPoints;
};

// Background of the frame where no control draws.
inline constexpr VSTGUI::CColor kGround{0, 90, 0, 255};

struct Rig
{
    Recorder recorder;
    VSTGUI::CFrame* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 500, 500), nullptr, &recorder);
    gui::OffscreenBackend screen{*frame};

    Rig()
    {
        virtualNow = 10000;
        gui::useClockForTests(virtualClock);
        frame->setBackgroundColor(kGround);
    }
    ~Rig()
    {
        frame->forget();
        gui::useClockForTests(nullptr);
    }
    template <class Control> Control* add(Control* control)
    {
        frame->addView(control);
        return control;
    }
    // Idles the frame every millisecond for ms milliseconds.
    void wait(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; ++i)
        {
            ++virtualNow;
            screen.idle();
        }
    }
};

inline uint32_t opaque(const VSTGUI::CColor& c)
{
    return 0xff000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
}

} // namespace controlrig
