// The built plug-in's editor as the window tests reach it: its editor
// object, a view's rectangle in window coordinates, and the pointer move
// an xdotool script starts a gesture with.
#pragma once

#include "editor/SynthEditor_c.h"
#include "platform/gui/CView.h"
#include "platform/vst/AudioEffect.h"

#include <string>
#include <vector>

namespace testsupport
{

inline SynthEditor_c* libraryEditor(AEffect* effect)
{
    return static_cast<SynthEditor_c*>(static_cast<AudioEffect*>(effect->object)->getEditor());
}

inline VSTGUI::CRect inWindow(const VSTGUI::CView& view)
{
    VSTGUI::CRect r = view.getViewSize();
    for (const VSTGUI::CView* up = view.getParentView(); up; up = up->getParentView())
        r.offset(up->getViewSize().left, up->getViewSize().top);
    return r;
}

inline std::vector<std::string> moveTo(unsigned long window, int x, int y)
{
    return {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
            "sleep",     "0.1"};
}

} // namespace testsupport
