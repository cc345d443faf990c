// A view holding child views, whose rectangles are relative to its own
// top-left corner. It draws its background colour and bitmap, then its
// children in the order they were added (the last on top). A press goes to
// the topmost mouse-enabled child under the point; that child then receives
// the moves and the release, unless it declined them. The container owns one
// reference on each child.
#pragma once

#include "platform/gui/CColor.h"
#include "platform/gui/CView.h"

#include <vector>

namespace VSTGUI
{

class CViewContainer : public CView
{
public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    ~CViewContainer() override;

    // Adds the view on top of the others; false for a null view or one
    // already held.
    virtual bool addView(CView* view);
    // Takes the view out; withForget drops the container's reference, which
    // deletes a view nobody else remembered.
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    // Direct children only.
    virtual bool isChild(CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(children.size()); }
    CView* getView(int32_t index) const;

    void setBackgroundColor(const CColor& color);
    const CColor& getBackgroundColor() const { return backgroundColor; }
    void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;

    bool isTypeOf(const char* name) const override;
    bool isContainer() const override { return true; }
    void attached(CView* parent) override;
    void removed(CView* parent) override;

    // The topmost mouse-enabled view under where (the container's parent
    // coordinates): with deep, searched down through nested containers; the
    // container itself when no child is there.
    CView* getViewAt(const CPoint& where, bool deep) const;
    // The child that took the current press, if any.
    CView* getMouseDownView() const { return mouseDownView; }

protected:
    void setChildrenAttached(bool state);
    void drawBackgroundRect(CDrawContext* context, const CRect& updateRect);

    std::vector<CView*> children; // bottom to top
    CView* mouseDownView = nullptr;
    CColor backgroundColor = kTransparentCColor;
    CPoint backgroundOffset;
};

} // namespace VSTGUI
