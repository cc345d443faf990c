/*
 * Keeps a bottom-to-top list of child views and passes drawing, mouse input and attachment down to
 * them. Drawing walks the list forwards and the pointer searches walk it backwards, so the view
 * painted last is asked first. On the way down, points and rectangles lose the container's
 * top-left corner, which is what lets containers nest. A press that a child handles stores it in
 * mouseDownView; moves and the release then go straight to it without another hit test, until the
 * release, a removal or a detach clears it.
 */
#include "platform/gui/CViewContainer.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI
{

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size)
{
    parentFrame = frame;
    setBackground(background);
}

CViewContainer::~CViewContainer()
{
    removeAll(true);
}

// Takes over the caller's reference: there is no remember() here, and the forget() in removeView
// is its counterpart. A view may be in the list only once, since removeView erases a single entry.
bool CViewContainer::addView(CView* view)
{
    if (!view || view == this || isChild(view)) return false;
    children.push_back(view);
    view->attached(this);
    view->setDirty(true);
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end()) return false;
    // A child that has been taken out must not get the moves and the release of its press.
    if (view == mouseDownView) mouseDownView = nullptr;
    // The frame is told while the view is still attached and in the list; forget() comes last
    // because it may delete the view.
    if (view->isAttached() && parentFrame) parentFrame->viewWillBeRemoved(view);
    children.erase(it);
    view->removed(this);
    if (withForget) view->forget();
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    while (!children.empty())
        removeView(children.back(), withForget);
    return true;
}

bool CViewContainer::isChild(CView* view) const
{
    return view && std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(int32_t index) const
{
    if (index < 0 || index >= getNbViews()) return nullptr;
    return children[static_cast<size_t>(index)];
}

void CViewContainer::setBackgroundColor(const CColor& color)
{
    backgroundColor = color;
    setDirty(true);
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size);
}

// The colour fills only updateRect, while the bitmap is placed against the whole rectangle; the
// clip set in drawRect limits it to the area being redrawn.
void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& updateRect)
{
    if (backgroundColor.alpha != 0)
    {
        context->setFillColor(backgroundColor);
        context->fillRect(updateRect);
    }
    if (background) background->draw(context, size, backgroundOffset);
}

// Works on the overlap of updateRect and size; without one it returns early and the dirty mark
// stays. With the container's corner at (10, 20), an area of (15, 25, 40, 40) becomes (5, 5, 30,
// 20) for the children.
void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty()) return;

    const CDrawContext::ClipState saved = context->saveClip();
    context->limitClip(area);
    drawBackgroundRect(context, area);

    // Children draw in the container's own coordinates.
    const CPoint savedOffset = context->getOffset();
    context->setOffset({savedOffset.x + size.left, savedOffset.y + size.top});
    CRect local = area;
    local.offset(-size.left, -size.top);
    for (size_t i = 0; i < children.size(); ++i)
    {
        CView* child = children[i];
        if (!child->getViewSize().rectOverlap(local)) continue;
        CRect childArea = local;
        childArea.bound(child->getViewSize());
        const CDrawContext::ClipState beforeChild = context->saveClip();
        context->limitClip(childArea);
        child->drawRect(context, childArea);
        context->restoreClip(beforeChild);
    }
    context->setOffset(savedOffset);
    context->restoreClip(saved);
    setDirty(false);
}

// Only the topmost enabled child under the point is asked: if it declines, the views below it are
// not tried.
CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    CPoint local(where.x - size.left, where.y - size.top);
    for (size_t i = children.size(); i-- > 0;)
    {
        CView* child = children[i];
        if (!child->getMouseEnabled() || !child->hitTest(local)) continue;
        CPoint point = local;
        child->remember(); // the child may remove itself while it handles the press
        const CMouseEventResult result = child->onMouseDown(point, buttons);
        // A child that took itself out during the press is no longer in the list; storing it would
        // leave a pointer to a view that may be deleted.
        if (result == kMouseEventHandled && isChild(child)) mouseDownView = child;
        child->forget();
        return result == kMouseEventNotImplemented ? kMouseEventNotHandled : result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    CView* child = mouseDownView;
    if (!child) return kMouseEventNotHandled;
    // Cleared before the call, so whatever the child does in its handler finds the press already
    // over.
    mouseDownView = nullptr;
    CPoint local(where.x - size.left, where.y - size.top);
    child->remember();
    const CMouseEventResult result = child->onMouseUp(local, buttons);
    child->forget();
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    CView* child = mouseDownView;
    if (!child) return kMouseEventNotHandled;
    CPoint local(where.x - size.left, where.y - size.top);
    child->remember();
    const CMouseEventResult result = child->onMouseMoved(local, buttons);
    child->forget();
    return result;
}

bool CViewContainer::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    CPoint local(where.x - size.left, where.y - size.top);
    for (size_t i = children.size(); i-- > 0;)
    {
        CView* child = children[i];
        if (!child->getMouseEnabled() || !child->hitTest(local)) continue;
        child->remember();
        const bool used = child->onWheel(local, distance, buttons);
        child->forget();
        return used;
    }
    return false;
}

bool CViewContainer::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CViewContainer") == 0) || CView::isTypeOf(name);
}

void CViewContainer::attached(CView* parent)
{
    CView::attached(parent);
    setChildrenAttached(attachedToFrame);
}

void CViewContainer::removed(CView* parent)
{
    CView::removed(parent);
    mouseDownView = nullptr;
    setChildrenAttached(false);
}

// Sets a child's state before descending, because the nested call reads that container's own
// parentFrame. Detaching also ends a press held further down.
void CViewContainer::setChildrenAttached(bool state)
{
    for (CView* child : children)
    {
        child->setAttachedState(state, parentFrame);
        if (child->isContainer())
        {
            auto* container = static_cast<CViewContainer*>(child);
            if (!state) container->mouseDownView = nullptr;
            container->setChildrenAttached(state);
        }
    }
}

// Does not check that where lies inside the container itself, and never returns null: a nested
// container with no child at the point returns itself.
CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    CPoint local(where.x - size.left, where.y - size.top);
    for (size_t i = children.size(); i-- > 0;)
    {
        CView* child = children[i];
        if (!child->getMouseEnabled() || !child->hitTest(local)) continue;
        if (deep && child->isContainer())
            return static_cast<CViewContainer*>(child)->getViewAt(local, true);
        return child;
    }
    return const_cast<CViewContainer*>(this);
}

} // namespace VSTGUI
