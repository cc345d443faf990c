/*
 * Keeps a committed string and a working copy, line, that keys change while editing is on. A press
 * or the arrival of focus copies text into line; endEditing either copies it back and reports the
 * change, or leaves text as it was. Starting and ending both touch the frame's focus, so the
 * editing flag guards against a step running twice. Lengths and the cursor count bytes, and the
 * cursor moves by whole UTF-8 characters.
 */
#include "platform/gui/CTextEdit.h"

#include "platform/gui/CControlListener.h"
#include "platform/gui/CFrame.h"

#include <cstring>

namespace VSTGUI
{

namespace
{

bool isContinuation(unsigned char c)
{
    // Bytes after the first in a UTF-8 character have the form 10xxxxxx.
    return (c & 0xC0) == 0x80;
}

// Cuts s to at most limit bytes at a character boundary.
void cutUtf8(std::string& s, size_t limit)
{
    if (s.size() <= limit) return;
    size_t n = limit;
    // s[n] is the first byte to go. If it continues a character, that character straddles the
    // limit, so the cut moves back to its start: a two-byte character at 318 and 319 with limit
    // 319 cuts at 318.
    while (n > 0 && isContinuation(static_cast<unsigned char>(s[n])))
        --n;
    s.resize(n);
}

// The UTF-8 bytes of one code point.
std::string encode(uint32_t c)
{
    // Stays empty for values past 0x10FFFF. As an example, 0xE9 takes the two-byte branch and
    // gives 0xC3 0xA9.
    std::string out;
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x110000)
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, int32_t tag,
                     const char* initial, CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style)
{
    setListener(listener);
    setTag(tag);
    setText(initial);
}

void CTextEdit::setText(const char* newText)
{
    std::string s = newText ? newText : "";
    cutUtf8(s, kMaxLength);
    // Compared after the cut, so setting the same text again causes no redraw. A running edit
    // keeps its own line, and a later commit replaces what was set here.
    if (s == text) return;
    text = std::move(s);
    setDirty(true);
}

void CTextEdit::getText(char* out) const
{
    if (!out) return;
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void CTextEdit::beginEditing(bool withAllSelected)
{
    // Restarts from the committed text, so calling this during an edit drops the changes made so
    // far; the callers here check editing first.
    line = text;
    cursor = line.size();
    allSelected = withAllSelected;
    editing = true;
    setDirty(true);
}

void CTextEdit::endEditing(bool commit)
{
    if (!editing) return;
    // Cleared before the focus is given up: if that leads to looseFocus, its endEditing(true)
    // returns at once instead of committing an edit that Escape dropped.
    editing = false;
    allSelected = false;
    setDirty(true);
    CFrame* frame = getFrame();
    if (frame && frame->getFocusView() == this) frame->setFocusView(nullptr);
    if (!commit) return;
    text = line;
    // Holds a reference across the callback, in case the listener releases this field.
    remember();
    valueChanged();
    forget();
}

bool CTextEdit::editKey(const VstKeyCode& key)
{
    if (!editing) return false;
    // Steps back one byte, then on past continuation bytes: in "a" plus a two-byte character, 3
    // goes to 1. Returns 0 at the start.
    auto prevBoundary = [&](size_t at)
    {
        while (at > 0 && isContinuation(static_cast<unsigned char>(line[--at])))
        {
        }
        return at;
    };
    auto nextBoundary = [&](size_t at)
    {
        if (at >= line.size()) return line.size();
        ++at;
        while (at < line.size() && isContinuation(static_cast<unsigned char>(line[at])))
            ++at;
        return at;
    };
    // A handled key ends the selection; the old state is kept to decide what to erase and to
    // restore if the key is refused.
    const bool wasAll = allSelected;
    allSelected = false;
    setDirty(true);
    switch (key.virt)
    {
    case VKEY_BACK:
        if (wasAll)
            line.clear(), cursor = 0;
        else if (cursor > 0)
        {
            const size_t from = prevBoundary(cursor);
            line.erase(from, cursor - from);
            cursor = from;
        }
        return true;
    case VKEY_DELETE:
        if (wasAll)
            line.clear(), cursor = 0;
        else if (cursor < line.size())
            line.erase(cursor, nextBoundary(cursor) - cursor);
        return true;
    case VKEY_LEFT:
        cursor = prevBoundary(cursor);
        return true;
    case VKEY_RIGHT:
        cursor = nextBoundary(cursor);
        return true;
    case VKEY_HOME:
        cursor = 0;
        return true;
    case VKEY_END:
        cursor = line.size();
        return true;
    default:
        break;
    }
    // Space can come as a virtual key, so its character field is not relied on.
    const bool space = key.virt == VKEY_SPACE;
    if ((key.virt != 0 && !space) || (!space && (key.character < 0x20 || key.character == 0x7F)))
    {
        allSelected = wasAll;
        return false;
    }
    // Emptied before the length check, so typing over a fully selected line works even when it was
    // full.
    if (wasAll) line.clear(), cursor = 0;
    const std::string bytes = encode(space ? uint32_t(' ') : uint32_t(key.character));
    if (line.size() + bytes.size() > kMaxLength) return true; // full: the key is swallowed
    line.insert(cursor, bytes);
    cursor += bytes.size();
    return true;
}

int32_t CTextEdit::onKeyDown(VstKeyCode& key)
{
    if (!editing) return -1;
    if (key.virt == VKEY_RETURN || key.virt == VKEY_ENTER)
    {
        endEditing(true);
        return 1;
    }
    if (key.virt == VKEY_ESCAPE)
    {
        endEditing(false);
        return 1;
    }
    return editKey(key) ? 1 : -1;
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    if (!editing)
    {
        if (frame) frame->setFocusView(this);
        // Setting the focus may already have begun the edit through takeFocus; this covers the
        // case where it did not, or where there is no frame.
        if (!editing) beginEditing();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus()
{
    if (!editing) beginEditing();
}

void CTextEdit::looseFocus()
{
    endEditing(true);
}

void CTextEdit::draw(CDrawContext* context)
{
    if (!editing)
    {
        drawText(context, text.c_str());
        setDirty(false);
        return;
    }
    // While editing: the line from the left edge, selected or with its cursor.
    drawText(context, nullptr);
    // drawText returns before choosing the font when given no text, so it is set here, ahead of
    // the width measurements.
    context->setFont(font);
    CRect area = size;
    area.left += 2;
    const CCoord textWidth = context->getStringWidthUTF8(line.c_str());
    if (allSelected && !line.empty())
    {
        CRect mark(area.left, size.top + 2, area.left + textWidth, size.bottom - 2);
        context->setFillColor(CColor{60, 110, 200, 255});
        context->fillRect(mark);
    }
    context->setFontColor(fontColor);
    context->drawStringUTF8(line.c_str(), area, kLeftText);
    if (!allSelected)
    {
        // The cursor stands after the measured width of the bytes before it; at position 0 that is
        // the left edge.
        const CCoord x = area.left + context->getStringWidthUTF8(line.substr(0, cursor).c_str());
        context->setFrameColor(fontColor);
        context->drawLine(CPoint(x, size.top + 2), CPoint(x, size.bottom - 2));
    }
    setDirty(false);
}

bool CTextEdit::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "CTextEdit") == 0) || CParamDisplay::isTypeOf(name);
}

} // namespace VSTGUI
