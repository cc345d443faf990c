/*
 * Supplies default view behaviour: paint the background, decline input, and track a place in the
 * tree of containers. attached and removed set the parent link and pass on the attached state. A
 * view's rectangle is relative to its parent, so toFrame and fromFrame walk the parent links to
 * convert, and getFrameRect builds on that to find the visible part to invalidate.
 */
#include "platform/gui/CView.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"

#include <cstring>

namespace VSTGUI
{

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::~CView()
{
    if (background) background->forget();
}

void CView::draw(CDrawContext* context)
{
    if (background) background->draw(context, size);
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    (void)updateRect;
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, float, const CButtonState&)
{
    return false;
}

int32_t CView::onKeyDown(VstKeyCode&)
{
    return -1;
}

int32_t CView::onKeyUp(VstKeyCode&)
{
    return -1;
}

void CView::setViewSize(const CRect& rect, bool invalid)
{
    // The old place is invalidated while size still holds it; the new one is covered by setDirty
    // below.
    if (invalid && attachedToFrame && parentFrame) parentFrame->invalidRect(getFrameRect());
    // The mouse area follows the view only while it matches the old size; one set separately stays
    // put.
    if (mouseableArea == size) mouseableArea = rect;
    size = rect;
    if (invalid) setDirty(true);
}

void CView::setBackground(CBitmap* bitmap)
{
    if (bitmap == background) return;
    // The new bitmap is retained before the old one is released; null just removes the background.
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    setDirty(true);
}

bool CView::isTypeOf(const char* name) const
{
    return name && std::strcmp(name, "CView") == 0;
}

void CView::attached(CView* parent)
{
    parentView = parent;
    // Copies the parent's state, so joining a container that is not yet attached leaves this view
    // unattached too.
    setAttachedState(parent->isAttached(), parent->getFrame());
}

void CView::removed(CView* parent)
{
    (void)parent;
    parentView = nullptr;
    setAttachedState(false, parentFrame);
}

void CView::setAttachedState(bool state, CFrame* frame)
{
    attachedToFrame = state;
    // A null frame keeps the previous pointer, and removed passes the current one, so parentFrame
    // alone does not prove attachment; check attachedToFrame as well.
    if (frame) parentFrame = frame;
}

// With a parent at (10, 20) in a container at (5, 5) directly on the frame, (1, 1) becomes (16,
// 26).
CPoint CView::toFrame(CPoint point) const
{
    // Each container above adds its own position; the root (the frame) is
    // the window's origin.
    for (const CView* c = parentView; c && c->parentView; c = c->parentView)
        point.offset(c->size.left, c->size.top);
    return point;
}

CPoint CView::fromFrame(CPoint point) const
{
    for (const CView* c = parentView; c && c->parentView; c = c->parentView)
        point.offset(-c->size.left, -c->size.top);
    return point;
}

CRect CView::getFrameRect() const
{
    // size is already in the parent's coordinates, so its corner converts without adding this
    // view's own position.
    const CPoint origin = toFrame({size.left, size.top});
    CRect rect(origin.x, origin.y, origin.x + size.width(), origin.y + size.height());
    // Only what the containers above show of it.
    for (const CView* c = parentView; c && c->parentView; c = c->parentView)
        rect.bound(c->getFrameRect());
    return rect;
}

} // namespace VSTGUI
