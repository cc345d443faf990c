// A named view container: the editor's main frames and the layout's panels.
// Its add refuses a missing view, and it can tell whether it still hangs
// under a given view (the editor's frame), counting a container whose parent
// no longer lists it as detached. The name is not copied: the caller keeps
// the text alive as long as the container.
#pragma once

#include "platform/gui/CViewContainer.h"

#include <string>

class CModulFrameKb : public VSTGUI::CViewContainer
{
public:
    // The rectangle runs from (x, y) to (x + width, y + height) in the
    // parent's coordinates; background may be null.
    CModulFrameKb(VSTGUI::CCoord x, VSTGUI::CCoord y, VSTGUI::CCoord width, VSTGUI::CCoord height,
                  VSTGUI::CFrame* frame, VSTGUI::CBitmap* background, const char* name);
    ~CModulFrameKb() override;

    // Adds the view on top; false for a null view.
    bool addView(VSTGUI::CView* view) override;
    // True when view is one of the container's ancestors, each step of the
    // climb still listed as a child by its parent.
    virtual bool hasAncestor(const VSTGUI::CView* view) const;

    const char* getName() const { return name; }
    std::string getDumpName() const override { return name ? name : ""; }

private:
    const char* name;
};
