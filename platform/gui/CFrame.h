// The root view of an editor's window. It owns the cairo image the whole tree
// draws into; a back end only shows that image. Events arrive in frame
// coordinates through the mouse and key entries below, which add the double
// click, hover (enter and exit) and the rule that a press's moves and release
// go to the view that took it. The idle pass fires due timers and redraws
// what became dirty since the last pass. beginEdit and endEdit of controls,
// and keys no view used, go to the editor. A modal view (a pop-up menu or a
// box drawn in the window) lies on top of everything and takes all input
// while it is set; opening one never waits, so the host's call returns.
#pragma once

#include "platform/gui/CViewContainer.h"

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI
{

class FrameBackend;
class VSTGUIEditorInterface;

class CFrame : public CViewContainer
{
public:
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    VSTGUIEditorInterface* getEditor() const { return editor; }
    void* getSystemWindow() const { return systemWindow; }
    void setBackend(FrameBackend* newBackend) { backend = newBackend; }
    FrameBackend* getBackend() const { return backend; }

    // Resizes the window and its image; the whole frame redraws.
    bool setSize(CCoord width, CCoord height);
    void setViewSize(const CRect& rect, bool invalid = true) override;

    // Timers, then the redraw of dirty views and invalidated areas.
    void idle();
    // Redraws what is dirty now (part of idle).
    void update();
    // An area (frame coordinates) to redraw at the next idle pass.
    void invalidRect(const CRect& rect);

    // Input from the back end, in frame coordinates.
    CMouseEventResult mouseDown(CPoint where, CButtonState buttons);
    CMouseEventResult mouseMoved(CPoint where, CButtonState buttons);
    CMouseEventResult mouseUp(CPoint where, CButtonState buttons);
    // The pointer left the window.
    void mouseLeft();
    bool mouseWheel(CPoint where, float distance, CButtonState buttons);
    // Keys typed into the window: the editor first, then the focus view.
    bool keyDown(VstKeyCode& key);
    bool keyUp(VstKeyCode& key);

    // Keys for the focus view (what an editor's own key handling falls back on).
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;

    // Puts view on top of the frame (which keeps a reference) and sends it
    // every mouse and key event, in frame coordinates, until it is taken
    // away; nullptr takes the current one away. False while another is set.
    bool setModalView(CView* view);
    // The frame owns its modal view: taking it out releases it even without withForget.
    bool removeView(CView* view, bool withForget = true) override;
    CView* getModalView() const { return modalView; }
    // How large the kit's own boxes (messages, text entry) and their fonts
    // are drawn, in percent of the base size: the editor's size, so they grow
    // with its panels. Whole percent keeps the pixel arithmetic exact.
    void setBoxScalePercent(int32_t percent) { boxScalePercent = percent > 0 ? percent : 100; }
    int32_t getBoxScalePercent() const { return boxScalePercent; }

    // The old focus view is told it lost the focus, the new one that it has it.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    CView* getMouseOverView() const { return mouseOverView; }

    void beginEdit(int32_t index);
    void endEdit(int32_t index);
    int32_t getKnobMode() const;

    bool isTypeOf(const char* name) const override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;

    // The image: premultiplied ARGB words, one row every getStride() bytes.
    cairo_surface_t* getSurface() const { return surface; }

    // A container calls this before it takes an attached view out.
    void viewWillBeRemoved(CView* view);

private:
    void collectDirty(const CViewContainer* container, CRect& region) const;
    void updateHover(const CPoint& where, CButtonState buttons);

    void* systemWindow;
    VSTGUIEditorInterface* editor;   // not owned; may be null
    FrameBackend* backend = nullptr; // not owned
    cairo_surface_t* surface = nullptr;
    CRect pendingRegion; // frame coordinates, redrawn at the next pass
    CView* focusView = nullptr;
    CView* mouseOverView = nullptr;
    CView* modalView = nullptr;    // a child of the frame while set
    int32_t boxScalePercent = 100; // > 0
    bool inIdle = false;
    // Double-click detection: the last left press.
    bool havePress = false;
    uint32_t pressTime = 0;
    CPoint pressPoint;
    CButtonState trackedButtons = 0;
};

} // namespace VSTGUI
