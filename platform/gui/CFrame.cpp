/*
 * Runs the root of the view tree: it routes window input to views, tracks hover, focus and the
 * modal view, and redraws changed areas into its own image. A modal view takes input ahead of the
 * hovered view, the focused view and the editor. Changes gather as dirty flags and in
 * pendingRegion until idle serves the timers and calls update, which paints one enclosing
 * rectangle and reports it to the backend. Handlers may remove views, so event calls hold a
 * reference with remember and forget, and viewWillBeRemoved clears the stored pointers.
 */
#include "platform/gui/CFrame.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/gui/FrameBackend.h"
#include "platform/gui/KitClock.h"
#include "platform/gui/VSTGUIEditorInterface.h"
#include "platform/os/Clock.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace VSTGUI
{

namespace
{

cairo_surface_t* makeImage(CCoord width, CCoord height)
{
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max<CCoord>(1, width),
                                      std::max<CCoord>(1, height));
}

// A view counts as within itself, and a null view is within nothing.
bool isWithin(CView* view, CView* ancestor)
{
    for (CView* v = view; v; v = v->getParentView())
        if (v == ancestor) return true;
    return false;
}

} // namespace

CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0, 0, size.width(), size.height()), this), systemWindow(systemWindow),
      editor(editor), surface(makeImage(size.width(), size.height()))
{
    backgroundColor = kBlackCColor;
    attachedToFrame = true;
}

CFrame::~CFrame()
{
    // The views go here, while the frame's own members still exist; they would be gone once the
    // base destructor runs.
    removeAll(true);
    cairo_surface_destroy(surface);
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    if (width < 1 || height < 1) return false;
    if (width == size.width() && height == size.height()) return true;
    cairo_surface_destroy(surface);
    surface = makeImage(width, height);
    size = mouseableArea = CRect(0, 0, width, height);
    // The new image starts blank, so the whole frame has to be drawn again.
    setDirty(true);
    if (backend) backend->frameResized(width, height);
    return true;
}

void CFrame::setViewSize(const CRect& rect, bool invalid)
{
    // The frame is the window: its origin stays at the window's corner.
    setSize(rect.width(), rect.height());
    // setSize marks the frame dirty only when the size changes; this also forces a redraw at an
    // unchanged size.
    if (invalid) setDirty(true);
}

void CFrame::idle()
{
    if (inIdle) return; // a timer's owner may idle the frame again
    inIdle = true;
    // Timers come before update, so what they change is painted in the same pass.
    CVSTGUITimer::serve(this);
    update();
    inIdle = false;
}

void CFrame::invalidRect(const CRect& rect)
{
    pendingRegion.unite(rect);
}

void CFrame::collectDirty(const CViewContainer* container, CRect& region) const
{
    for (int32_t i = 0; i < container->getNbViews(); ++i)
    {
        CView* child = container->getView(i);
        // A dirty view adds its whole rectangle, so its children need no search; only clean
        // containers are searched further.
        if (child->isDirty())
            region.unite(child->getFrameRect());
        else if (child->isContainer())
            collectDirty(static_cast<const CViewContainer*>(child), region);
    }
}

void CFrame::update()
{
    CRect region = pendingRegion;
    if (isDirty())
        region = size;
    else
        collectDirty(this, region);
    region.bound(size);
    // Cleared before drawing, so an invalidRect call made while views draw is kept for the next
    // update.
    pendingRegion = CRect();
    if (region.isEmpty()) return;
    {
        // The block ends the cairo context before the surface is flushed and the backend told.
        CDrawContext context(surface);
        context.limitClip(region);
        drawRect(&context, region);
    }
    cairo_surface_flush(surface);
    if (backend) backend->frameUpdated(region);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CViewContainer::drawRect(context, updateRect);
}

void CFrame::updateHover(const CPoint& where, CButtonState buttons)
{
    CView* under = size.pointInside(where) ? getViewAt(where, true) : nullptr;
    // Bare frame background counts as no hovered view.
    if (under == this) under = nullptr;
    if (under == mouseOverView) return;
    if (CView* old = mouseOverView)
    {
        // The pointer is cleared before the exit call, so a handler that gets back into
        // updateHover does not send the old view a second exit.
        mouseOverView = nullptr;
        CPoint point = old->fromFrame(where);
        old->remember();
        old->onMouseExited(point, buttons);
        old->forget();
    }
    mouseOverView = under;
    if (under)
    {
        CPoint point = under->fromFrame(where);
        under->onMouseEntered(point, buttons);
    }
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView) return;
    CView* old = focusView;
    // The new focus is stored before the old view hears of its loss, so a nested setFocusView with
    // the same view returns at once.
    focusView = view;
    if (old)
    {
        old->remember();
        old->looseFocus();
        old->forget();
    }
    // looseFocus may have moved the focus or removed the view; then it must not be told that it
    // has the focus.
    if (view && focusView == view) view->takeFocus();
}

bool CFrame::removeView(CView* view, bool withForget)
{
    // The modal view's reference is dropped on removal even when the caller passes false.
    if (view && view == modalView) withForget = true;
    return CViewContainer::removeView(view, withForget);
}

bool CFrame::setModalView(CView* view)
{
    // Only one modal view can be open: a second is refused, and null closes the current one.
    if (view && modalView) return false;
    if (!view)
    {
        if (CView* old = modalView) removeView(old, true);
        return true;
    }
    // Hover and a press in progress end where the modal view begins.
    if (getMouseDownView()) mouseUp(CPoint(-1, -1), trackedButtons);
    // The point (-1, -1) lies outside the frame, so no view is found and the hovered one gets its
    // exit.
    updateHover(CPoint(-1, -1), 0);
    setFocusView(nullptr);
    if (!addView(view)) return false;
    // Set only once addView has succeeded, so a failure leaves no modal view, though hover and
    // focus are already cleared.
    modalView = view;
    return true;
}

namespace
{

// Sends an event to the modal view, which lies at the frame's origin.
template <typename Call> CMouseEventResult toModal(CView* modal, Call call)
{
    // The handler may close the modal view; this reference keeps the object alive until the call
    // returns.
    modal->remember();
    const CMouseEventResult result = call(modal);
    modal->forget();
    return result;
}

} // namespace

CMouseEventResult CFrame::mouseDown(CPoint where, CButtonState buttons)
{
    if (modalView)
        return toModal(modalView, [&](CView* v) { return v->onMouseDown(where, buttons); });
    // A press while another is open (its release never came) ends that one first.
    if (getMouseDownView()) mouseUp(where, trackedButtons);

    if (buttons & kLButton)
    {
        const uint32_t now = gui::kitMilliseconds();
        const bool dbl = havePress && os::msDifference(now, pressTime) < kDoubleClickTimeMs &&
                         std::abs(where.x - pressPoint.x) <= kDoubleClickDistance &&
                         std::abs(where.y - pressPoint.y) <= kDoubleClickDistance;
        if (dbl)
        {
            buttons |= kDoubleClick;
            // Forgetting the press stops a third one from pairing with the second: three quick
            // presses give single, double, single.
            havePress = false;
        }
        else
        {
            havePress = true;
            pressTime = now;
            pressPoint = where;
        }
    }
    else
    {
        // A press without the left button breaks the pair, so left, right, left is no double
        // click.
        havePress = false;
    }

    // A press elsewhere takes the focus away (a text field commits its edit).
    if (focusView && focusView != this && !focusView->getFrameRect().pointInside(where))
        setFocusView(nullptr);

    updateHover(where, buttons);
    // Kept so that a press ended by the frame itself, without a real release, can still pass its
    // buttons to mouseUp.
    trackedButtons = buttons;
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::mouseMoved(CPoint where, CButtonState buttons)
{
    if (modalView)
        return toModal(modalView, [&](CView* v) { return v->onMouseMoved(where, buttons); });
    // While a press is open hover stays frozen; mouseUp brings it up to date.
    if (getMouseDownView()) return CViewContainer::onMouseMoved(where, buttons);
    updateHover(where, buttons);
    CView* over = mouseOverView;
    if (!over) return kMouseEventNotHandled;
    CPoint point = over->fromFrame(where);
    over->remember();
    const CMouseEventResult result = over->onMouseMoved(point, buttons);
    over->forget();
    return result;
}

CMouseEventResult CFrame::mouseUp(CPoint where, CButtonState buttons)
{
    // An open press still gets its release through the container, even with a modal view present.
    if (modalView && !getMouseDownView())
        return toModal(modalView, [&](CView* v) { return v->onMouseUp(where, buttons); });
    const CMouseEventResult result = CViewContainer::onMouseUp(where, buttons);
    updateHover(where, buttons);
    return result;
}

void CFrame::mouseLeft()
{
    if (modalView) return;
    if (getMouseDownView()) return; // the press keeps its view until the release
    updateHover(CPoint(-1, -1), 0);
}

bool CFrame::mouseWheel(CPoint where, float distance, CButtonState buttons)
{
    if (modalView)
    {
        modalView->remember();
        modalView->onWheel(where, distance, buttons);
        modalView->forget();
        return true; // nothing below a modal view scrolls
    }
    return CViewContainer::onWheel(where, distance, buttons);
}

bool CFrame::keyDown(VstKeyCode& key)
{
    if (modalView) return onKeyDown(key) >= 0;
    // A focused view that wants keys first may use the key; otherwise the editor decides alone,
    // and only a frame without an editor offers the key to the focused view regardless. A negative
    // result means not used.
    if (focusView && focusView != this && focusView->wantsKeysFirst() && onKeyDown(key) >= 0)
        return true;
    if (editor) return editor->onWindowKey(key, true);
    return onKeyDown(key) >= 0;
}

bool CFrame::keyUp(VstKeyCode& key)
{
    if (modalView) return onKeyUp(key) >= 0;
    if (focusView && focusView != this && focusView->wantsKeysFirst() && onKeyUp(key) >= 0)
        return true;
    if (editor) return editor->onWindowKey(key, false);
    return onKeyUp(key) >= 0;
}

int32_t CFrame::onKeyDown(VstKeyCode& key)
{
    if (CView* modal = modalView)
    {
        // Every key belongs to the modal view, used or not.
        modal->remember();
        modal->onKeyDown(key);
        modal->forget();
        return 1;
    }
    // Without the check against this, a frame holding its own focus would call itself without end.
    return focusView && focusView != this ? focusView->onKeyDown(key) : -1;
}

int32_t CFrame::onKeyUp(VstKeyCode& key)
{
    if (CView* modal = modalView)
    {
        modal->remember();
        modal->onKeyUp(key);
        modal->forget();
        return 1;
    }
    return focusView && focusView != this ? focusView->onKeyUp(key) : -1;
}

void CFrame::beginEdit(int32_t index)
{
    if (editor) editor->beginEdit(index);
}

void CFrame::endEdit(int32_t index)
{
    if (editor) editor->endEdit(index);
}

int32_t CFrame::getKnobMode() const
{
    return editor ? editor->getKnobMode() : kCircularMode;
}

bool CFrame::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CFrame") == 0) || CViewContainer::isTypeOf(name);
}

void CFrame::viewWillBeRemoved(CView* view)
{
    // Removing a container takes its descendants along, so hover or focus deep inside it is
    // dropped too, without exit or focus-loss calls.
    if (isWithin(mouseOverView, view)) mouseOverView = nullptr;
    if (isWithin(focusView, view)) focusView = nullptr;
    if (view == modalView) modalView = nullptr;
    invalidRect(view->getFrameRect());
}

} // namespace VSTGUI
