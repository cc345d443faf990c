/*
 * Edits a string of cell characters through press, move and release. Press and move each reload
 * the parameter's text into the state buffer, change one cell and send the whole string back, so
 * the buffer carries nothing over between events. The press opens the edit and fixes whether
 * dragging sets or erases; the release closes it. Drawing reads the parameter's text directly, not
 * the buffer.
 */
#include "editor/COnOffBar.h"

#include "platform/gui/CBitmap.h"

#include <algorithm>
#include <cstring>

using namespace VSTGUI;

COnOffBar::COnOffBar(const CRect& size, CControlListenerKb* listener, int32_t tag, CBitmap* bitmapA,
                     CBitmap* bitmapB, int32_t cellCount, int32_t gap)
    : CControlKb(size, listener, tag), bitmapA(bitmapA), bitmapB(bitmapB), cellCount(cellCount),
      gap(gap)
{
    // Division drops the remainder, which stays empty at the right: 160 wide with 16 cells and gap
    // 2 gives (160 - 30) / 16 = 8.
    cellWidth = cellCount > 0 ? (int32_t(size.width()) - gap * (cellCount - 1)) / cellCount : 0;
    setMode(kKindOnOffBar);
    textMode = true;
    if (cellCount > 0)
    {
        state = std::make_unique<char[]>(size_t(cellCount) + 2);
        std::memset(state.get(), 0, size_t(cellCount) + 2);
    }
}

COnOffBar::~COnOffBar() = default;

// A gap belongs to the cell on its left, and positions outside the bar go to the nearest end cell.
// The clamp needs at least one cell; callers ensure that through loadState, which fails without a
// buffer.
int32_t COnOffBar::cellAt(const CPoint& where) const
{
    const int32_t pitch = cellWidth + gap;
    const int32_t cell = pitch != 0 ? int32_t(where.x - size.left) / pitch : 0;
    return std::clamp(cell, int32_t(0), cellCount - 1);
}

bool COnOffBar::loadState()
{
    if (!state || paraText.size() != size_t(cellCount)) return false;
    std::memcpy(state.get(), paraText.data(), size_t(cellCount));
    state[size_t(cellCount)] = 0;
    return true;
}

void COnOffBar::sendState()
{
    text.assign(state.get(), size_t(cellCount));
    report();
    redrawIfDirty();
}

CMouseEventResult COnOffBar::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A text of another length than the cell count stays as it is.
    if (!loadState()) return kMouseEventHandled;
    syncReported();
    stepDown = stepUp = false;
    tracking = editing = true;
    if (CControlListenerKb* kb = listenerKb()) kb->controlTouched(this, (buttons & kRButton) != 0);
    beginEditOf(tag);
    const size_t cell = size_t(cellAt(where));
    // Both flags are read before the toggle. A character other than 0 or 1 sets neither, so it
    // becomes 0 and the drag paints nothing.
    erasing = state[cell] == '1';
    setting = state[cell] == '0';
    state[cell] = state[cell] == '0' ? '1' : '0';
    sendState();
    return kMouseEventHandled;
}

CMouseEventResult COnOffBar::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    (void)buttons;
    if (!setting && !erasing) return kMouseEventHandled;
    stepDown = stepUp = false;
    if (!loadState()) return kMouseEventHandled;
    state[size_t(cellAt(where))] = setting ? '1' : '0';
    sendState();
    return kMouseEventHandled;
}

CMouseEventResult COnOffBar::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    erasing = setting = false;
    tracking = false;
    // A press refused for its text length opened no edit, so there is none to end.
    if (!editing) return kMouseEventHandled;
    editing = false;
    endEditOf(tag);
    if (CControlListenerKb* kb = listenerKb()) kb->controlReleased(this);
    return kMouseEventHandled;
}

void COnOffBar::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    if (cellCount < 1 || paraText.size() != size_t(cellCount)) return;
    const CCoord height = size.height();
    for (int32_t i = 0; i < cellCount; ++i)
    {
        // Cell 5 gives 5 / 4 = 1, an odd group, and so uses bitmapB.
        CBitmap* bitmap = (i / 4) % 2 == 0 ? bitmapA : bitmapB;
        if (!bitmap) continue;
        const CCoord left = size.left + i * (cellWidth + gap);
        const CRect place(left, size.top, left + cellWidth, size.bottom);
        const int frame = paraText[size_t(i)] >= '1' ? 1 : 0;
        bitmap->draw(context, place, CPoint(0, frame * height));
    }
}
