// A one-line text field of at most kMaxLength bytes of UTF-8. A left press
// takes the frame's focus and starts editing in place; typed characters,
// Backspace, Delete, the arrows, Home and End edit the line, and the edit is
// committed by Enter or by the loss of focus (a press elsewhere, the window
// losing the keyboard), which tells the listener. Escape drops the edit.
#pragma once

#include "platform/gui/CParamDisplay.h"

#include <string>

namespace VSTGUI
{

class CTextEdit : public CParamDisplay
{
public:
    static constexpr size_t kMaxLength = 319;

    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = "",
              CBitmap* background = nullptr, int32_t style = 0);

    // Cut to kMaxLength bytes, never inside a character.
    virtual void setText(const char* text);
    const char* getText() const { return text.c_str(); }
    // Copies the text with its end mark; out holds kMaxLength + 1 bytes.
    void getText(char* out) const;

    // Editing in place; withAllSelected, the first key replaces the whole text.
    void beginEditing(bool withAllSelected = false);
    // Ends editing: with commit, the edited line becomes the text and the
    // listener hears of it.
    void endEditing(bool commit);
    bool isEditing() const { return editing; }
    // The line as being edited (the text when not editing).
    const std::string& getEditedText() const { return editing ? line : text; }
    // Edits the line with one key; true when the key was one of the field's.
    bool editKey(const VstKeyCode& key);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    void takeFocus() override;
    void looseFocus() override;
    bool wantsKeysFirst() const override { return editing; }
    bool isTypeOf(const char* name) const override;
    std::string getDumpName() const override { return text; }

private:
    std::string text;
    std::string line;  // while editing
    size_t cursor = 0; // byte position in line
    bool editing = false;
    bool allSelected = false;
};

} // namespace VSTGUI
