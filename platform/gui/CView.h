// A rectangle of the editor's window that draws itself and may take mouse
// and key events. Its rectangle is given in its parent container's
// coordinates, and so are the points of the mouse events it receives and the
// coordinates it draws with. A view marked dirty is redrawn at the frame's
// next idle pass.
#pragma once

#include "platform/gui/CBaseObject.h"
#include "platform/gui/CRect.h"
#include "platform/gui/MouseEvents.h"
#include "platform/vst/VstAbi.h"

#include <string>

namespace VSTGUI
{

class CBitmap;
class CDrawContext;
class CFrame;

class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Draws the background bitmap, if any, and clears the dirty mark.
    virtual void draw(CDrawContext* context);
    // Draws the part of the view inside updateRect (same coordinates as the
    // view's rectangle); plain views draw whole.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    // distance in wheel steps, positive away from the user; true when used.
    virtual bool onWheel(const CPoint& where, float distance, const CButtonState& buttons);
    // 1 when the key was used, -1 when not.
    virtual int32_t onKeyDown(VstKeyCode& key);
    virtual int32_t onKeyUp(VstKeyCode& key);

    // The frame's key focus arrives and leaves.
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    // While true, the focus view sees typed keys before the editor does.
    virtual bool wantsKeysFirst() const { return false; }

    virtual void setDirty(bool state = true) { dirty = state; }
    virtual bool isDirty() const { return dirty; }
    // Asks for a redraw of the whole view.
    virtual void invalid() { setDirty(true); }

    // Moves or resizes the view; with invalid, the old and the new area are redrawn.
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    const CRect& getViewSize() const { return size; }
    CRect& getViewSize(CRect& rect) const { return rect = size; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    const CRect& getMouseableArea() const { return mouseableArea; }
    // A view that is not mouse-enabled lets events through to what lies below.
    void setMouseEnabled(bool enabled) { mouseEnabled = enabled; }
    bool getMouseEnabled() const { return mouseEnabled; }
    // True when a press at where (parent coordinates) falls on the view.
    virtual bool hitTest(const CPoint& where) const { return mouseableArea.pointInside(where); }

    // The view keeps a reference on its background.
    virtual void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    virtual void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }

    virtual bool isTypeOf(const char* name) const;
    virtual bool isContainer() const { return false; }

    CView* getParentView() const { return parentView; }
    CFrame* getFrame() const { return parentFrame; }
    // True while the view hangs (through its containers) under a frame.
    bool isAttached() const { return attachedToFrame; }
    // Called by a container when the view is added to it or taken out of it.
    virtual void attached(CView* parent);
    virtual void removed(CView* parent);

    // Converts a point from the view's parent coordinates to the frame's, and back.
    CPoint toFrame(CPoint point) const;
    CPoint fromFrame(CPoint point) const;
    // The view's rectangle in the frame's coordinates.
    CRect getFrameRect() const;

    // For the structural dump: a name to show, and the picture the view draws.
    virtual std::string getDumpName() const { return {}; }
    virtual CBitmap* getDumpBitmap() const { return background; }

protected:
    friend class CViewContainer;
    friend class CFrame;
    void setAttachedState(bool state, CFrame* frame);

    CRect size;                    // parent coordinates
    CRect mouseableArea;           // parent coordinates; follows size unless set apart
    CBitmap* background = nullptr; // one reference held
    CView* parentView = nullptr;
    CFrame* parentFrame = nullptr;
    bool dirty = true;
    bool mouseEnabled = true;
    bool transparent = false;
    bool attachedToFrame = false;
};

} // namespace VSTGUI
