// Boxes the kit draws inside the editor's window: a message box (a text with
// OK, Yes/No or Yes/No/Cancel) and a text-entry box (a title, one edit line,
// a default button and a close box). Each is a modal view of the frame:
// opening it returns at once, every input of the window goes to it, and its
// result reaches the caller through a completion, run on the user-interface
// side after the box has left the window. Closing the window, or anything
// else that takes the box away, ends it without a completion.
//
// waitForAnswer is the one box that waits: it runs nested passes every 25 ms
// of the kit clock on the calling thread, each serving only the window's own
// input, redrawing and calling the caller's idle hook, until the person
// answers or the window goes.
#pragma once

#include "platform/gui/CViewContainer.h"
#include "platform/os/Presenter.h"

#include <functional>
#include <string>
#include <vector>

namespace VSTGUI
{

class CTextEdit;

// The panel, title bar, close box and buttons that both boxes share.
class CModalBox : public CViewContainer
{
public:
    // At the base size; a box scales every measure and its font by its
    // frame's box scale.
    static constexpr CCoord kTitleHeight = 20;
    static constexpr CCoord kButtonHeight = 24;

    const CRect& getPanel() const { return panel; }
    // Frame coordinates of button i (in the order the box shows them), of the close box.
    CRect getButtonRect(int32_t index) const;
    int32_t getNbButtons() const { return static_cast<int32_t>(buttons.size()); }
    const std::string& getTitle() const { return title; }
    CRect getCloseBoxRect() const { return closeBox; }

    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint&, float, const CButtonState&) override { return true; }
    bool hitTest(const CPoint&) const override { return true; }

protected:
    struct Button
    {
        std::string text;
        CRect rect; // frame coordinates
        int32_t id;
    };
    CModalBox(const CRect& frameSize, const CRect& panel, std::string title, bool withCloseBox,
              int32_t scalePercent);
    // Shows the box on frame; false (and the box released) when the frame
    // shows another modal view.
    static bool show(CFrame& frame, CModalBox* box);
    // Takes the box out of the window; true when it was still there.
    bool leave();
    virtual void buttonClicked(int32_t id) = 0;
    virtual void closeBoxClicked() = 0;

    // A base-size measure at the box's scale.
    CCoord scaled(CCoord v) const;

    int32_t scalePercent; // > 0, the frame's box scale when the box opened
    CRect panel;
    CRect closeBox; // empty without one
    std::string title;
    std::vector<Button> buttons;
    int32_t pressedButton = -1;
    bool pressedClose = false;
    bool ended = false;
};

class CMessageBox : public CModalBox
{
public:
    using Completion = std::function<void(os::MessageAnswer)>;

    // Opens the box; nullptr when the frame shows another modal view. The
    // box lives as long as the window shows it.
    static CMessageBox* open(CFrame& frame, const std::string& caption, const std::string& text,
                             os::MessageKind kind, Completion completion);
    // Asks and waits for the answer (see above); the safe answer when no box
    // can be shown or the window goes first.
    static os::MessageAnswer waitForAnswer(CFrame& frame, const std::string& caption,
                                           const std::string& text, os::MessageKind kind,
                                           const std::function<void()>& idleHook);
    // Where button index will lie in a box of this text on a frame of this
    // size and box scale.
    static CRect buttonRectFor(const CRect& frameSize, const std::string& caption,
                               const std::string& text, os::MessageKind kind, int32_t index,
                               int32_t scalePercent = 100);

    int32_t onKeyDown(VstKeyCode& key) override;
    // The text as the box shows it, line by line.
    const std::vector<std::string>& getLines() const { return lines; }

private:
    CMessageBox(const CRect& frameSize, const std::string& caption, const std::string& text,
                os::MessageKind kind, Completion completion, int32_t scalePercent);
    void buttonClicked(int32_t id) override;
    void closeBoxClicked() override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void answer(os::MessageAnswer a);

    std::vector<std::string> lines;
    os::MessageKind kind;
    Completion completion;
};

class CTextEntryBox : public CModalBox
{
public:
    // set: the default button or Enter (with the line); otherwise the close box.
    using Completion = std::function<void(bool set, const std::string& text)>;

    // Opens the box with text in its line, wholly selected; nullptr when the
    // frame shows another modal view.
    static CTextEntryBox* open(CFrame& frame, const std::string& title, const std::string& text,
                               const std::string& buttonText, Completion completion);

    CTextEdit* getEditLine() const { return line; }
    int32_t onKeyDown(VstKeyCode& key) override;

private:
    CTextEntryBox(const CRect& frameSize, const std::string& title, const std::string& text,
                  const std::string& buttonText, Completion completion, int32_t scalePercent);
    void buttonClicked(int32_t id) override;
    void closeBoxClicked() override;
    void finish(bool set);

    CTextEdit* line; // a child of the box
    std::string given;
    Completion completion;
};

} // namespace VSTGUI
