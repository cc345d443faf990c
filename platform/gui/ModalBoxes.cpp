/*
 * Builds boxes that cover the whole frame, draw a centred panel and hold the input until they are
 * answered. An open() call makes the box and hands it to the frame through show(). Clicks and keys
 * end in answer() or finish(), which take the box off the frame with leave() and then run the
 * completion; the ended flag lets that happen at most once. waitForAnswer wraps the same path in a
 * loop that serves the window's events until there is an answer. Layout measures are base sizes
 * scaled by the box's percentage.
 */
#include "platform/gui/ModalBoxes.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/FrameBackend.h"
#include "platform/gui/KitClock.h"

#include <cairo.h>

#include <algorithm>

namespace VSTGUI
{

namespace
{

constexpr CColor kPanelBack{236, 236, 236, 255};
constexpr CColor kPanelBorder{60, 60, 60, 255};
constexpr CColor kTitleBack{70, 90, 130, 255};
constexpr CColor kButtonBack{212, 212, 212, 255};
constexpr CColor kButtonPressed{170, 170, 170, 255};
constexpr CColor kInk{0, 0, 0, 255};
constexpr CCoord kLineHeight = 16;
constexpr CCoord kButtonWidth = 70;
constexpr CCoord kButtonGap = 10;
constexpr CCoord kMargin = 12;
// The pause between two passes of the loop in waitForAnswer.
constexpr int32_t kNestedPassMs = 25;

// A base-size measure at a box's scale (percent).
CCoord scaledBy(CCoord v, int32_t percent)
{
    return v * percent / 100;
}

// The kit's standard font at a box's scale.
CCoord fontSize(int32_t percent)
{
    return scaledBy(kNormalFont->getSize(), percent);
}

// Text widths in the kit's standard font, measured without a window.
class Measure
{
public:
    explicit Measure(int32_t percent)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), context(surface)
    {
        context.setFont(kNormalFont, fontSize(percent));
    }
    ~Measure() { cairo_surface_destroy(surface); }
    CCoord width(const std::string& s) { return context.getStringWidthUTF8(s.c_str()); }

private:
    // Must stay declared before context: members are initialised in declaration order, and context
    // is built from surface.
    cairo_surface_t* surface;
    CDrawContext context;
};

// The result counts from the frame's own corner, whatever the position of frameSize. A 200 by 100
// panel in a 400 by 300 frame gives (100, 100, 300, 200); a panel larger than the frame is cut to
// the frame's size and starts at 0.
CRect centred(const CRect& frameSize, CCoord width, CCoord height)
{
    width = std::min(width, frameSize.width());
    height = std::min(height, frameSize.height());
    const CCoord left = std::max<CCoord>(0, (frameSize.width() - width) / 2);
    const CCoord top = std::max<CCoord>(0, (frameSize.height() - height) / 2);
    return CRect(left, top, left + width, top + height);
}

// For a panel with its top right corner at (300, 100), the box at 100 percent is (282, 103, 296,
// 117).
CRect closeBoxIn(const CRect& panel, int32_t percent)
{
    auto s = [percent](CCoord v) { return scaledBy(v, percent); };
    return CRect(panel.right - s(18), panel.top + s(3), panel.right - s(4), panel.top + s(17));
}

// Empty lines in the middle are kept and trailing ones dropped: "a\n\nb\n" gives "a", "" and "b".
// An empty text still gives one empty line, so the result is never empty.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

struct ButtonSpec
{
    const char* text;
    os::MessageAnswer answer;
};

// The order matters: buttons are laid out left to right in it, and the first one is the default
// that the Return key picks. Error, like any other kind not listed, gets the single OK button.
std::vector<ButtonSpec> buttonsOf(os::MessageKind kind)
{
    switch (kind)
    {
    case os::MessageKind::YesNo:
        return {{"Yes", os::MessageAnswer::Yes}, {"No", os::MessageAnswer::No}};
    case os::MessageKind::YesNoCancel:
        return {{"Yes", os::MessageAnswer::Yes},
                {"No", os::MessageAnswer::No},
                {"Cancel", os::MessageAnswer::Cancel}};
    case os::MessageKind::Error:
        break;
    }
    return {{"OK", os::MessageAnswer::Ok}};
}

struct MessageLayout
{
    CRect panel;
    std::vector<CRect> buttons;
    std::vector<std::string> lines;
};

// Sizes the panel for the widest of caption, text lines and button row, then centres the row near
// the bottom. Three buttons at 100 percent need 3 * 70 + 2 * 10 = 230, so with short texts the
// panel is 230 + 24 + 8 = 262 wide and the first button starts 16 from its left edge.
MessageLayout layoutMessage(const CRect& frameSize, const std::string& caption,
                            const std::string& text, os::MessageKind kind, int32_t percent)
{
    auto s = [percent](CCoord v) { return scaledBy(v, percent); };
    MessageLayout layout;
    layout.lines = splitLines(text);
    const size_t count = buttonsOf(kind).size();
    Measure measure(percent);
    const CCoord margin = s(kMargin), buttonWidth = s(kButtonWidth), gap = s(kButtonGap);
    const CCoord buttonHeight = s(CModalBox::kButtonHeight);
    // The extra 30 leaves room beside the caption, where the close box sits.
    CCoord inner = measure.width(caption) + s(30);
    for (const std::string& line : layout.lines)
        inner = std::max(inner, measure.width(line));
    const CCoord row = CCoord(count) * buttonWidth + CCoord(count - 1) * gap;
    inner = std::max(inner, row);
    const CCoord width = std::max<CCoord>(s(200), inner + 2 * margin + s(8));
    const CCoord height = s(CModalBox::kTitleHeight) + margin +
                          CCoord(layout.lines.size()) * s(kLineHeight) + margin + buttonHeight +
                          margin;
    layout.panel = centred(frameSize, width, height);
    // Uses the width the panel really got, which is smaller than width when the frame is narrow.
    CCoord x = layout.panel.left + (layout.panel.width() - row) / 2;
    const CCoord y = layout.panel.bottom - margin - buttonHeight;
    for (size_t i = 0; i < count; ++i, x += buttonWidth + gap)
        layout.buttons.push_back(CRect(x, y, x + buttonWidth, y + buttonHeight));
    return layout;
}

} // namespace

// ------------------------------------------------------------------ CModalBox

CModalBox::CModalBox(const CRect& frameSize, const CRect& panel, std::string title,
                     bool withCloseBox, int32_t scalePercent)
    : CViewContainer(CRect(0, 0, frameSize.width(), frameSize.height()), nullptr),
      scalePercent(scalePercent), panel(panel),
      closeBox(withCloseBox ? closeBoxIn(panel, scalePercent) : CRect()), title(std::move(title))
{
}

CCoord CModalBox::scaled(CCoord v) const
{
    return scaledBy(v, scalePercent);
}

CRect CModalBox::getButtonRect(int32_t index) const
{
    if (index < 0 || index >= getNbButtons()) return {};
    return buttons[size_t(index)].rect;
}

// Takes over the new box. When the frame refuses it, the box's reference is dropped here, so the
// caller must not touch the pointer after a false result.
bool CModalBox::show(CFrame& frame, CModalBox* box)
{
    // The container was built with a null frame; leave() needs this pointer to find the frame
    // again.
    box->parentFrame = &frame;
    if (!frame.setModalView(box))
    {
        box->forget();
        return false;
    }
    return true;
}

// Ends the box, and returns true only for the call that really took it off the frame. Callers run
// the completion on true alone, so a second click, or a box that another one has replaced, reports
// nothing. The frame may drop its reference in setModalView, so a caller that goes on using the
// box must hold one of its own.
bool CModalBox::leave()
{
    if (ended) return false;
    ended = true;
    CFrame* frame = getFrame();
    if (frame && frame->getModalView() == this)
    {
        frame->setModalView(nullptr);
        return true;
    }
    return false;
}

// Repaints the whole panel as soon as any part of it is touched, the buttons after the title bar
// so that they lie on top.
void CModalBox::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (panel.rectOverlap(updateRect))
    {
        context->setFillColor(kPanelBack);
        context->fillRect(panel);
        CRect bar = panel;
        bar.bottom = bar.top + scaled(kTitleHeight);
        context->setFillColor(kTitleBack);
        context->fillRect(bar);
        context->setFrameColor(kPanelBorder);
        context->setLineWidth(1);
        context->drawRect(panel);
        context->setFont(kNormalFont, fontSize(scalePercent));
        context->setFontColor(kWhiteCColor);
        CRect titleText = bar;
        titleText.left += scaled(6);
        // The title stops short of the close box when there is one.
        titleText.right = closeBox.isEmpty() ? bar.right - scaled(4) : closeBox.left - scaled(2);
        context->drawStringUTF8(title.c_str(), titleText, kLeftText);
        if (!closeBox.isEmpty())
        {
            context->setFillColor(pressedClose ? kButtonPressed : kButtonBack);
            context->fillRect(closeBox);
            context->setFrameColor(kInk);
            CRect x = closeBox;
            x.inset(scaled(3), scaled(3));
            context->drawLine(CPoint(x.left, x.top), CPoint(x.right, x.bottom));
            context->drawLine(CPoint(x.left, x.bottom - 1), CPoint(x.right, x.top - 1));
        }
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const Button& b = buttons[i];
            context->setFillColor(int32_t(i) == pressedButton ? kButtonPressed : kButtonBack);
            context->fillRect(b.rect);
            context->setFrameColor(kPanelBorder);
            context->drawRect(b.rect);
            if (i == 0) // the default button
            {
                CRect inner = b.rect;
                inner.inset(1, 1);
                context->drawRect(inner);
            }
            context->setFontColor(kInk);
            context->drawStringUTF8(b.text.c_str(), b.rect, kCenterText);
        }
    }
    // Comes last so that child views, such as the text field of an entry box, are painted over the
    // panel. It also clears the dirty mark.
    CViewContainer::drawRect(context, updateRect);
}

// Reports every press as handled, even one outside the panel, so a press never counts as declined
// while the box is up. A press only marks its target; the action waits for the release in
// onMouseUp.
CMouseEventResult CModalBox::onMouseDown(CPoint& where, const CButtonState& state)
{
    if (ended) return kMouseEventHandled;
    pressedButton = -1;
    pressedClose = false;
    // Other buttons are swallowed, but the marks above are already reset, so they cancel a pending
    // click.
    if (!(state & kLButton)) return kMouseEventHandled;
    if (!closeBox.isEmpty() && closeBox.pointInside(where))
    {
        pressedClose = true;
        setDirty(true);
        return kMouseEventHandled;
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].rect.pointInside(where))
        {
            pressedButton = int32_t(i);
            setDirty(true);
            return kMouseEventHandled;
        }
    // Children come after the close box and the buttons, and their result does not change the
    // answer.
    CViewContainer::onMouseDown(where, state);
    return kMouseEventHandled;
}

CMouseEventResult CModalBox::onMouseUp(CPoint& where, const CButtonState& state)
{
    if (ended) return kMouseEventHandled;
    // A click counts when the release lands where the press did.
    if (pressedClose)
    {
        pressedClose = false;
        setDirty(true);
        // The handler may end the box, so the mark is reset beforehand and no member is used
        // afterwards.
        if (closeBox.pointInside(where)) closeBoxClicked();
        return kMouseEventHandled;
    }
    if (pressedButton >= 0)
    {
        // A copy, because the click may end the box and delete it together with its list of
        // buttons.
        const Button b = buttons[size_t(pressedButton)];
        pressedButton = -1;
        setDirty(true);
        if (b.rect.pointInside(where)) buttonClicked(b.id);
        return kMouseEventHandled;
    }
    CViewContainer::onMouseUp(where, state);
    return kMouseEventHandled;
}

// ---------------------------------------------------------------- CMessageBox

CMessageBox::CMessageBox(const CRect& frameSize, const std::string& caption,
                         const std::string& text, os::MessageKind kind, Completion completion,
                         int32_t scalePercent)
    : CModalBox(frameSize, layoutMessage(frameSize, caption, text, kind, scalePercent).panel,
                caption, kind != os::MessageKind::YesNo, scalePercent),
      kind(kind), completion(std::move(completion))
{
    // The layout is worked out a second time: the base class needed the panel before this object's
    // members existed. Both calls get the same arguments, so the button rectangles fit the panel.
    MessageLayout layout = layoutMessage(frameSize, caption, text, kind, scalePercent);
    lines = std::move(layout.lines);
    const std::vector<ButtonSpec> specs = buttonsOf(kind);
    for (size_t i = 0; i < specs.size(); ++i)
        buttons.push_back({specs[i].text, layout.buttons[i], int32_t(specs[i].answer)});
}

// Tells where a button would be without opening a box, by running the layout the constructor uses.
// A scale of 0 or less counts as 100 percent, and an index out of range gives an empty rectangle.
CRect CMessageBox::buttonRectFor(const CRect& frameSize, const std::string& caption,
                                 const std::string& text, os::MessageKind kind, int32_t index,
                                 int32_t scalePercent)
{
    const MessageLayout layout =
        layoutMessage(CRect(0, 0, frameSize.width(), frameSize.height()), caption, text, kind,
                      scalePercent > 0 ? scalePercent : 100);
    if (index < 0 || size_t(index) >= layout.buttons.size()) return {};
    return layout.buttons[size_t(index)];
}

// The pointer returned is borrowed: the box may be deleted once it is answered, so keep it longer
// only with remember(). Null means that the frame did not take the box.
CMessageBox* CMessageBox::open(CFrame& frame, const std::string& caption, const std::string& text,
                               os::MessageKind kind, Completion completion)
{
    auto* box = new CMessageBox(frame.getViewSize(), caption, text, kind, std::move(completion),
                                frame.getBoxScalePercent());
    return show(frame, box) ? box : nullptr;
}

void CMessageBox::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CModalBox::drawRect(context, updateRect);
    // Needed again here, since the check in the base method skips only its own drawing.
    if (!panel.rectOverlap(updateRect)) return;
    context->setFont(kNormalFont, fontSize(scalePercent));
    context->setFontColor(kInk);
    CCoord y = panel.top + scaled(kTitleHeight) + scaled(kMargin);
    for (const std::string& line : lines)
    {
        const CRect row(panel.left + scaled(kMargin), y, panel.right - scaled(kMargin),
                        y + scaled(kLineHeight));
        context->drawStringUTF8(line.c_str(), row, kLeftText);
        y += scaled(kLineHeight);
    }
}

// The extra reference keeps the box, and the completion stored in it, alive while leave() takes it
// off the frame. The completion runs after that, so it no longer finds this box as the modal view.
void CMessageBox::answer(os::MessageAnswer a)
{
    remember();
    if (leave() && completion) completion(a);
    forget();
}

void CMessageBox::buttonClicked(int32_t id)
{
    answer(os::MessageAnswer(id));
}

// YesNo has no close box, so this arises for Error, where closing equals OK, and for YesNoCancel,
// where it equals Cancel.
void CMessageBox::closeBoxClicked()
{
    answer(kind == os::MessageKind::Error ? os::MessageAnswer::Ok : os::MessageAnswer::Cancel);
}

// Reports every key as used, so none counts as unused while the box is up. Escape works only where
// there is a close box; a YesNo question ignores it.
int32_t CMessageBox::onKeyDown(VstKeyCode& key)
{
    if (ended) return 1;
    if (key.virt == VKEY_RETURN || key.virt == VKEY_ENTER)
        buttonClicked(buttons.front().id);
    else if (key.virt == VKEY_ESCAPE && !closeBox.isEmpty())
        closeBoxClicked();
    return 1;
}

// Blocks its caller by running nested passes: serve input, redraw, call the hook, sleep. The
// result starts as the safe answer for the kind and keeps it when there is no window, the box
// cannot open, or the window goes away while waiting.
os::MessageAnswer CMessageBox::waitForAnswer(CFrame& frame, const std::string& caption,
                                             const std::string& text, os::MessageKind kind,
                                             const std::function<void()>& idleHook)
{
    os::MessageAnswer result = os::safeAnswer(kind);
    if (!frame.getBackend()) return result; // no window: nobody could answer
    bool answered = false;
    // The events served below can run code that lets go of the frame or the box, so both are held
    // until the loop is done.
    frame.remember();
    CMessageBox* box = open(frame, caption, text, kind,
                            [&](os::MessageAnswer a)
                            {
                                result = a;
                                answered = true;
                            });
    if (box)
    {
        box->remember();
        // Input, redrawing and the hook can each answer the box or replace it, hence the repeated
        // checks; without them an answered box would still cost another sleep. The back end is
        // fetched anew on each pass because it may disappear.
        while (!answered && frame.getModalView() == box)
        {
            FrameBackend* backend = frame.getBackend();
            if (!backend || !backend->serveEvents()) break;
            if (answered || frame.getModalView() != box) break;
            frame.update();
            if (idleHook) idleHook();
            if (answered || frame.getModalView() != box) break;
            gui::kitSleep(kNestedPassMs);
        }
        // Also marks the box as ended, so the completion, which refers to locals of this call,
        // cannot run after the return.
        if (!answered) box->leave(); // the window went: the safe answer stands
        box->forget();
    }
    frame.forget();
    return result;
}

// -------------------------------------------------------------- CTextEntryBox

namespace
{

constexpr CCoord kEntryWidth = 240;
// Title bar, then one row with the field and the button side by side, with a margin above and
// below it.
constexpr CCoord kEntryHeight = CModalBox::kTitleHeight + 2 * kMargin + CModalBox::kButtonHeight;

} // namespace

CTextEntryBox::CTextEntryBox(const CRect& frameSize, const std::string& title,
                             const std::string& text, const std::string& buttonText,
                             Completion completion, int32_t scalePercent)
    : CModalBox(frameSize,
                centred(frameSize, scaledBy(kEntryWidth, scalePercent),
                        scaledBy(kEntryHeight, scalePercent)),
                title, true, scalePercent),
      line(nullptr), given(text), completion(std::move(completion))
{
    const CCoord top = panel.top + scaled(kTitleHeight) + scaled(kMargin);
    const CRect lineRect(panel.left + scaled(kMargin), top, panel.left + scaled(140),
                         top + scaled(kButtonHeight));
    // At 100 percent the field spans 12 to 140 and the button 150 to 228 of the panel's 240.
    const CRect buttonRect(panel.left + scaled(150), top, panel.right - scaled(kMargin),
                           top + scaled(kButtonHeight));
    buttons.push_back({buttonText, buttonRect, 1});
    line = new CTextEdit(lineRect, nullptr, 0, text.c_str());
    auto* font = new CFontDesc(kNormalFont->getName().c_str(), fontSize(scalePercent),
                               kNormalFont->getStyle());
    line->setFont(font);
    font->forget();
    line->setBackColor(kWhiteCColor);
    line->setFontColor(kInk);
    line->setFrameColor(kPanelBorder);
    line->setHoriAlign(kLeftText);
    // The container now owns the field; line is a plain pointer that stays valid while the field
    // is a child.
    addView(line);
    line->beginEditing(true);
}

CTextEntryBox* CTextEntryBox::open(CFrame& frame, const std::string& title, const std::string& text,
                                   const std::string& buttonText, Completion completion)
{
    auto* box = new CTextEntryBox(frame.getViewSize(), title, text, buttonText,
                                  std::move(completion), frame.getBoxScalePercent());
    return show(frame, box) ? box : nullptr;
}

// Both ways out pass through here. The text is read before leave(), while the field is still in
// the frame; closing without setting hands back the text the box was opened with.
void CTextEntryBox::finish(bool set)
{
    remember();
    const std::string text = set ? line->getEditedText() : given;
    if (leave() && completion) completion(set, text);
    forget();
}

// There is only one button, so its id is not looked at.
void CTextEntryBox::buttonClicked(int32_t)
{
    finish(true);
}

void CTextEntryBox::closeBoxClicked()
{
    finish(false);
}

// Return takes the text, and every other key goes to the field, Escape included. If editing had
// stopped, it is started again first, so that the key is not lost.
int32_t CTextEntryBox::onKeyDown(VstKeyCode& key)
{
    if (ended) return 1;
    if (key.virt == VKEY_RETURN || key.virt == VKEY_ENTER)
        finish(true);
    else if (!line->isEditing())
        line->beginEditing(false), line->editKey(key);
    else
        line->editKey(key);
    return 1;
}

} // namespace VSTGUI
