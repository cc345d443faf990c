/*
 * Builds a container from a position and a size, and checks its attachment from both sides: the
 * parent pointers lead upwards, and each parent must still list the view below it.
 */
#include "editor/CModulFrameKb.h"

CModulFrameKb::CModulFrameKb(VSTGUI::CCoord x, VSTGUI::CCoord y, VSTGUI::CCoord width,
                             VSTGUI::CCoord height, VSTGUI::CFrame* frame,
                             VSTGUI::CBitmap* background, const char* name)
    : VSTGUI::CViewContainer(VSTGUI::CRect(x, y, x + width, y + height), frame, background),
      name(name)
{
}

CModulFrameKb::~CModulFrameKb() = default;

bool CModulFrameKb::addView(VSTGUI::CView* view)
{
    if (!view) return false;
    return VSTGUI::CViewContainer::addView(view);
}

bool CModulFrameKb::hasAncestor(const VSTGUI::CView* view) const
{
    const VSTGUI::CView* below = this;
    // The climb starts at the parent, so a container is not its own ancestor. The listing is
    // tested before the match, so even a direct parent counts only while it lists this container.
    for (VSTGUI::CView* parent = getParentView(); parent; parent = parent->getParentView())
    {
        // A parent that forgot its child cuts the chain, whatever the child remembers.
        if (!parent->isContainer() || !static_cast<VSTGUI::CViewContainer*>(parent)->isChild(
                                          const_cast<VSTGUI::CView*>(below)))
            return false;
        if (parent == view) return true;
        below = parent;
    }
    return false;
}
