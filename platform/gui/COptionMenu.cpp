/*
 * Keeps a menu's entries and current choice, and runs the pop-up that lets a user change it. A
 * press on the control builds a pop-up and hands it to the frame as modal view, and from then on
 * mouse, wheel and key events go to the pop-up, which keeps one column per open level. A pick runs
 * through finish, which first closes the pop-up and then has the top menu set the holder's value
 * and call its own listener. The two classes share the menu's popup pointer, which each way of
 * closing must clear, and counted references that keep menus alive while columns show them.
 * Columns refer to entries by index, so removing entries closes the pop-up first.
 */
#include "platform/gui/COptionMenu.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CControlListener.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VSTGUI
{

namespace
{

// Height at the base row height of 18. entryHeight scales it with the rows, so rows 36 high get
// separators 14 high.
constexpr CCoord kSeparatorHeight = 7;
constexpr CColor kPopupBack{240, 240, 240, 255};
constexpr CColor kPopupBorder{90, 90, 90, 255};
constexpr CColor kPopupText{0, 0, 0, 255};
constexpr CColor kPopupGreyText{140, 140, 140, 255};
constexpr CColor kPopupHighlight{60, 110, 200, 255};

} // namespace

// ---------------------------------------------------------------- COptionMenu

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                         CBitmap* background, CBitmap* bgWhenClick, int32_t style)
    : CParamDisplay(size, background, style)
{
    setListener(listener);
    setTag(tag);
    // Goes through the setter so that the bitmap gets the reference that the destructor drops.
    setBgWhenClick(bgWhenClick);
}

COptionMenu::~COptionMenu()
{
    closePopup();
    for (Entry& e : entries)
        if (e.submenu) e.submenu->forget();
    if (bgWhenClick) bgWhenClick->forget();
}

// An index equal to the count still inserts, which puts the entry at the end; negative or larger
// indices append. A null text is refused before the string is built from it.
bool COptionMenu::addEntry(const char* text, int32_t index, int32_t itemFlags)
{
    if (!text) return false;
    Entry entry;
    entry.text = text;
    entry.flags = itemFlags;
    // The text alone makes a separator, whatever flags the caller passed, and those flags are kept
    // beside it.
    if (entry.text == "-") entry.flags |= kSeparator;
    if (index < 0 || index > getNbEntries())
        entries.push_back(std::move(entry));
    else
        entries.insert(entries.begin() + index, std::move(entry));
    return true;
}

bool COptionMenu::addEntry(COptionMenu* submenu, const char* title)
{
    // A menu inside itself would hold a reference on itself, so that case is refused.
    if (!submenu || submenu == this || !title) return false;
    submenu->remember();
    Entry entry;
    entry.text = title;
    entry.submenu = submenu;
    entries.push_back(std::move(entry));
    return true;
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (index < 0 || index >= getNbEntries()) return false;
    // Must come before the erase: open columns find their rows by entry index, and one of them may
    // show the submenu released below.
    closePopup();
    if (COptionMenu* sub = entries[size_t(index)].submenu) sub->forget();
    entries.erase(entries.begin() + index);
    // Keeps current inside the list: with three entries and current 2, removing one leaves current
    // 1. Removing the last remaining entry gives -1, which means no current entry.
    if (current >= getNbEntries()) current = getNbEntries() - 1;
    setDirty(true);
    return true;
}

bool COptionMenu::removeAllEntry()
{
    closePopup(); // the open list would show entries that are gone
    for (Entry& e : entries)
        if (e.submenu) e.submenu->forget();
    entries.clear();
    current = -1;
    setDirty(true);
    return true;
}

const char* COptionMenu::getEntry(int32_t index) const
{
    if (index < 0 || index >= getNbEntries()) return nullptr;
    return entries[size_t(index)].text.c_str();
}

COptionMenu* COptionMenu::getSubMenu(int32_t index) const
{
    if (index < 0 || index >= getNbEntries()) return nullptr;
    return entries[size_t(index)].submenu;
}

bool COptionMenu::isSeparator(int32_t index) const
{
    return index >= 0 && index < getNbEntries() && (entries[size_t(index)].flags & kSeparator);
}

bool COptionMenu::setCurrent(int32_t index, bool countSeparator)
{
    // Turns a count of real entries into a list index. With "A", "-", "B" and index 1, the loop
    // passes A as number 0, skips the separator and stops at B, so real is 2. When there is no
    // such entry real stays -1 and the range check below refuses it.
    if (!countSeparator)
    {
        int32_t real = -1;
        for (int32_t i = 0, n = 0; i < getNbEntries(); ++i)
        {
            if (isSeparator(i)) continue;
            if (n++ == index)
            {
                real = i;
                break;
            }
        }
        index = real;
    }
    if (index < 0 || index >= getNbEntries()) return false;
    current = index;
    // The value follows the list index, separators included, so it matches what setValue would
    // select. No listener is called and no tick moves here.
    value = float(index);
    setDirty(true);
    return true;
}

bool COptionMenu::checkEntry(int32_t index, bool state)
{
    if (index < 0 || index >= getNbEntries() || isSeparator(index)) return false;
    int32_t& flags = entries[size_t(index)].flags;
    flags = state ? (flags | kChecked) : (flags & ~kChecked);
    return true;
}

// The old ticks go before checkEntry looks at the index, so naming a separator clears them all and
// returns false.
bool COptionMenu::checkEntryAlone(int32_t index)
{
    if (index < 0 || index >= getNbEntries()) return false;
    for (Entry& e : entries)
        e.flags &= ~kChecked;
    return checkEntry(index, true);
}

bool COptionMenu::isCheckEntry(int32_t index) const
{
    if (index < 0 || index >= getNbEntries()) return false;
    return entries[size_t(index)].flags & kChecked;
}

void COptionMenu::setValue(float newValue)
{
    if (!(newValue >= 0.0f)) return; // also NaN
    const float whole = std::trunc(newValue);
    // Compared as floats before the cast, because converting a huge or infinite float to int32_t
    // is undefined.
    if (whole >= float(getNbEntries())) return;
    current = int32_t(whole);
    // With this style the tick is kept on the current entry alone, so it has to move with each
    // accepted value.
    if (style & kCheckStyle) checkEntryAlone(current);
    value = newValue;
    setDirty(true);
}

// Before the first pick this gives a null menu and index -1.
COptionMenu* COptionMenu::getLastItemMenu(int32_t& index) const
{
    index = lastResult;
    return lastMenu;
}

void COptionMenu::setBgWhenClick(CBitmap* bitmap)
{
    // The new bitmap is taken before the old one is let go, so setting the same bitmap again can't
    // drop its last reference in between.
    if (bitmap) bitmap->remember();
    if (bgWhenClick) bgWhenClick->forget();
    bgWhenClick = bitmap;
    setDirty(true);
}

bool COptionMenu::openPopup()
{
    // A negative x stands for "no press" in the overload below.
    return openPopup(CPoint(-1, -1));
}

// The pop-up's constructor lays out its first column through this menu's frame, so the menu must
// be attached before it is built. An empty list or a frame that already has a modal view opens
// nothing.
bool COptionMenu::openPopup(const CPoint& pressPoint)
{
    CFrame* frame = getFrame();
    if (popup || !frame || !isAttached() || entries.empty() || frame->getModalView()) return false;
    auto* view = pressPoint.x < 0 ? new CMenuPopup(*this, frame->getViewSize())
                                  : new CMenuPopup(*this, frame->getViewSize(), pressPoint);
    popup = view;
    if (!frame->setModalView(view))
    {
        // The frame refused the view, so the creation reference is still held here and has to be
        // dropped.
        popup = nullptr;
        view->forget();
        return false;
    }
    // The frame took over the creation reference.
    setDirty(true);
    return true;
}

void COptionMenu::closePopup()
{
    // cancel clears popup through popupClosed and makes the frame let go of the view, so the call
    // goes through a local copy.
    CMenuPopup* open = popup;
    if (!open) return;
    open->cancel();
    popup = nullptr;
}

// Runs on the top menu, while holder may be this menu or any submenu below it. Picking the entry
// that is already current still calls the listener.
void COptionMenu::picked(COptionMenu* holder, int32_t index)
{
    // Both menus are held until the end, because the listener may remove or release either of them
    // during its call.
    holder->remember();
    remember();
    holder->setValue(float(index));
    // Stored before the listener runs, so that getLastItemMenu already gives this pick inside
    // valueChanged.
    lastMenu = holder;
    lastResult = index;
    setDirty(true);
    if (listener) listener->valueChanged(holder);
    forget();
    holder->forget();
}

// The pressed look is made by swapping the background pointer for the length of one drawText call.
// It must be put back, since background is the member that later draws start from. With no current
// entry, or a separator as current, the text is empty.
void COptionMenu::draw(CDrawContext* context)
{
    CBitmap* saved = background;
    if (popup && bgWhenClick) background = bgWhenClick;
    const char* text = getEntry(current);
    drawText(context, text && !isSeparator(current) ? text : "");
    background = saved;
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The middle button alone opens nothing.
    if (!(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    // The press counts as handled even when nothing opens. Its later moves and release are not
    // wanted here, as the modal pop-up receives them.
    openPopup(toFrame(where));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::removed(CView* parent)
{
    // Comes before the base class call because cancel reaches the frame through this menu to take
    // the pop-up out.
    closePopup();
    CParamDisplay::removed(parent);
}

bool COptionMenu::isTypeOf(const char* name) const
{
    return (name && std::strcmp(name, "COptionMenu") == 0) || CParamDisplay::isTypeOf(name);
}

std::string COptionMenu::getDumpName() const
{
    const char* text = getEntry(current);
    return text ? text : "";
}

// ----------------------------------------------------------------- CMenuPopup

CMenuPopup::CMenuPopup(COptionMenu& topMenu, const CRect& frameSize)
    : CView(CRect(0, 0, frameSize.width(), frameSize.height())), top(&topMenu)
{
    top->remember();
    setTransparency(true);
    // Rows as tall as one and a half times the font, never below the least height.
    if (const CFontDesc* font = top->getFont())
        itemHeight = std::max<CCoord>(kItemHeight, std::ceil(font->getSize() * 1.5));
    openColumn(top, top->getFrameRect(), true);
}

// The first column is already open when the press is noted. onMouseMoved then compares the pointer
// with this point to tell a drag from a plain click.
CMenuPopup::CMenuPopup(COptionMenu& topMenu, const CRect& frameSize, const CPoint& pressPoint)
    : CMenuPopup(topMenu, frameSize)
{
    openingPressDown = true;
    openingPoint = pressPoint;
}

CMenuPopup::~CMenuPopup()
{
    for (Column& c : columns)
        c.menu->forget();
    // Only clears the menu's pointer if it still names this pop-up. It reads through top, so top's
    // reference is dropped last.
    if (top->popup == this) top->popupClosed();
    top->forget();
}

// Gives nullptr past the last column, which lets callers compare getMenu(level + 1) with a submenu
// without checking the level first.
COptionMenu* CMenuPopup::getMenu(int32_t level) const
{
    if (level < 0 || level >= getLevels()) return nullptr;
    return columns[size_t(level)].menu;
}

CCoord CMenuPopup::entryHeight(const COptionMenu& menu, int32_t i) const
{
    return menu.isSeparator(i) ? std::round(kSeparatorHeight * itemHeight / kItemHeight)
                               : itemHeight;
}

CRect CMenuPopup::columnRect(int32_t level) const
{
    if (level < 0 || level >= getLevels()) return {};
    return columns[size_t(level)].rect;
}

int32_t CMenuPopup::getFirstShown(int32_t level) const
{
    return level >= 0 && level < getLevels() ? columns[size_t(level)].first : 0;
}

bool CMenuPopup::scrolls(int32_t level) const
{
    return level >= 0 && level < getLevels() && columns[size_t(level)].scrolls;
}

// Counts whole rows only, after taking off the two border lines and both arrow rows. A column 120
// high with rows of 18 has 82 left, which shows four rows and leaves 10 unused.
int32_t CMenuPopup::shownCount(int32_t level) const
{
    if (level < 0 || level >= getLevels()) return 0;
    const Column& c = columns[size_t(level)];
    const int32_t n = c.menu->getNbEntries();
    if (!c.scrolls) return n;
    CCoord room = c.rect.height() - 2 - 2 * itemHeight;
    int32_t count = 0;
    for (int32_t i = c.first; i < n; ++i)
    {
        room -= entryHeight(*c.menu, i);
        if (room < 0) break;
        ++count;
    }
    return count;
}

CRect CMenuPopup::arrowRect(int32_t level, bool up) const
{
    if (!scrolls(level)) return {};
    const CRect& r = columns[size_t(level)].rect;
    return up ? CRect(r.left + 1, r.top + 1, r.right - 1, r.top + 1 + itemHeight)
              : CRect(r.left + 1, r.bottom - 1 - itemHeight, r.right - 1, r.bottom - 1);
}

CRect CMenuPopup::itemRect(int32_t level, int32_t index) const
{
    if (level < 0 || level >= getLevels()) return {};
    const Column& c = columns[size_t(level)];
    if (index < 0 || index >= c.menu->getNbEntries()) return {};
    // Rows scrolled out give an empty rectangle, which drawing skips and find cannot hit.
    if (c.scrolls && (index < c.first || index >= c.first + shownCount(level))) return {};
    // Rows start under the border line and, when scrolling, under the up arrow. With the column's
    // top at 10, rows of 18 and first 3, entry 3 starts at 29 and entry 5 at 65. A column that
    // doesn't scroll keeps first at 0, so the same loop serves both.
    CCoord y = c.rect.top + 1 + (c.scrolls ? itemHeight : 0);
    for (int32_t i = c.first; i < index; ++i)
        y += entryHeight(*c.menu, i);
    return CRect(c.rect.left + 1, y, c.rect.right - 1, y + entryHeight(*c.menu, index));
}

int32_t CMenuPopup::getHighlighted(int32_t level) const
{
    if (level < 0 || level >= getLevels()) return -1;
    return columns[size_t(level)].highlighted;
}

// Measures the menu, finds a place for it in the frame and appends it as the last column.
// Appending may move the vector's storage, so a Column reference taken before this call must not
// be used after it.
void CMenuPopup::openColumn(COptionMenu* menu, const CRect& anchor, bool below)
{
    CFrame* frame = top->getFrame();
    CCoord width = 0;
    // The 2 is the border, one line at the top and one at the bottom.
    CCoord height = 2;
    {
        CDrawContext measure(frame ? frame->getSurface() : nullptr);
        measure.setFont(top->getFont());
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
        {
            height += entryHeight(*menu, i);
            if (!menu->isSeparator(i))
                width = std::max(width, measure.getStringWidthUTF8(menu->getEntry(i)));
        }
    }
    // drawRect takes the same two strips of one row height off each row's text, so the two must
    // change together.
    width += 2 * itemHeight + 2; // tick area left, submenu arrow right
    if (below) width = std::max(width, anchor.width());
    const CCoord frameW = size.width();
    const CCoord frameH = size.height();
    // Fewer rows than this beside the anchor: the column takes the whole height.
    const CCoord leastRoom = 2 + 5 * itemHeight;

    CCoord x, y;
    bool scrolling = false;
    if (below)
    {
        x = anchor.left;
        const CCoord roomBelow = frameH - anchor.bottom;
        const CCoord roomAbove = anchor.top;
        // Below is tried first, then above, then scrolling on the roomier side. Take a frame 200
        // high, an anchor from 120 to 140 and eleven rows of 18, so a height of 200: below has 60
        // and above 120, so the column scrolls from 0 to 120. Five rows, 92 high, would fit above
        // and start at 28.
        if (height <= roomBelow)
            y = anchor.bottom;
        else if (height <= roomAbove)
            y = anchor.top - height;
        else if (std::max(roomBelow, roomAbove) >= leastRoom)
        {
            // Too tall for either side: it scrolls on the side with more room,
            // so that it never lies under the pointer that opened it.
            scrolling = true;
            if (roomBelow >= roomAbove)
            {
                y = anchor.bottom;
                height = roomBelow;
            }
            else
            {
                y = 0;
                height = roomAbove;
            }
        }
        else
        {
            // Neither side has useful room, so the column may cover the anchor. It sits against
            // the bottom of the frame, and scrolls only if it is taller than the whole frame.
            scrolling = height > frameH;
            y = scrolling ? 0 : frameH - height;
            height = std::min(height, frameH);
        }
    }
    else
    {
        x = anchor.right;
        // No room on the right, so the submenu flips to the left of its parent item.
        if (x + width > frameW) x = anchor.left - width;
        // One up for the border line, so that the submenu's first row lines up with the item that
        // opened it.
        y = anchor.top - 1;
        if (height > frameH)
        {
            scrolling = true;
            height = frameH;
        }
        if (y + height > frameH) y = frameH - height;
    }
    if (x + width > frameW) x = frameW - width;
    // Applied after the right-edge correction, so a column wider than the frame keeps its left
    // edge visible.
    x = std::max<CCoord>(0, x);
    y = std::max<CCoord>(0, y);

    // This reference belongs to the column; closeColumnsAfter or the destructor gives it back.
    menu->remember();
    columns.push_back(Column{menu, CRect(x, y, x + width, y + height), -1, scrolling, 0});
    if (scrolling)
    {
        // The current entry is in view when the column opens.
        const int32_t level = getLevels() - 1;
        const int32_t shown = shownCount(level);
        const int32_t current = menu->getCurrent();
        // Puts the current entry about midway. With four rows shown and current 8, the column
        // starts at entry 6; scrollColumn stops at the last page if that is too far.
        if (current >= shown) scrollColumn(level, current - shown / 2);
    }
    markColumns();
}

void CMenuPopup::scrollColumn(int32_t level, int32_t rows)
{
    if (!scrolls(level) || rows == 0) return;
    Column& c = columns[size_t(level)];
    // The last page ends with the last entry: the least first entry from
    // which everything to the end fits.
    int32_t lastFirst = c.menu->getNbEntries();
    // Walks back from the end, taking off row heights while they fit. Eleven rows of 18 in a room
    // of 82 give a lastFirst of 7, so entries 7 to 10 make the last page.
    for (CCoord room = c.rect.height() - 2 - 2 * itemHeight;
         lastFirst > 0 && room - entryHeight(*c.menu, lastFirst - 1) >= 0;)
        room -= entryHeight(*c.menu, --lastFirst);
    // If not even one row fits, lastFirst is still the entry count, and this keeps first on a real
    // entry. The max in the next line keeps the clamp's bounds in order for an empty menu.
    const int32_t last = std::min(lastFirst, c.menu->getNbEntries() - 1);
    const int32_t first = std::clamp(c.first + rows, 0, std::max(last, 0));
    if (first == c.first) return;
    // Submenu columns were placed beside rows that are about to move. Only later columns are
    // removed, so c stays valid.
    closeColumnsAfter(level);
    c.first = first;
    c.highlighted = -1;
    markColumns();
}

void CMenuPopup::closeColumnsAfter(int32_t level)
{
    // Marked before removal, while the rectangles of the closing columns are still known;
    // otherwise their old area would not be redrawn.
    markColumns();
    while (getLevels() > level + 1)
    {
        columns.back().menu->forget();
        columns.pop_back();
    }
}

void CMenuPopup::markColumns()
{
    // Asks top for the frame, because the first column opens in the constructor, before the pop-up
    // itself is on a frame.
    CFrame* frame = top->getFrame();
    if (!frame) return;
    for (const Column& c : columns)
        frame->invalidRect(c.rect);
}

bool CMenuPopup::find(const CPoint& where, int32_t& level, int32_t& index) const
{
    // Goes from the last column back, matching the drawing order, so where columns overlap the one
    // on top gets the point. level and index are written only on a hit; index -1 means the border
    // or the unused strip under the last whole row.
    for (int32_t l = getLevels(); l-- > 0;)
    {
        if (!columns[size_t(l)].rect.pointInside(where)) continue;
        level = l;
        index = -1;
        if (arrowRect(l, true).pointInside(where))
            index = kUpArrow;
        else if (arrowRect(l, false).pointInside(where))
            index = kDownArrow;
        else
            for (int32_t i = 0; i < columns[size_t(l)].menu->getNbEntries(); ++i)
                if (itemRect(l, i).pointInside(where)) index = i;
        return true;
    }
    return false;
}

// Entries with a submenu pass this test too, so callers check getSubMenu to choose between opening
// and picking. The arrow codes and -1 are negative and fail.
bool CMenuPopup::pickable(const COptionMenu& menu, int32_t index) const
{
    if (index < 0 || index >= menu.getNbEntries()) return false;
    const int32_t flags = menu.entries[size_t(index)].flags;
    return !(flags & (COptionMenu::kSeparator | COptionMenu::kDisabled | COptionMenu::kTitle));
}

void CMenuPopup::finish(COptionMenu* holder, int32_t index)
{
    if (ending) return;
    ending = true;
    // cancel may destroy this pop-up and with it the columns' references, so both menus are held
    // in locals and no member is used after that call. Closing first also means the listener runs
    // with this pop-up already out of the frame.
    COptionMenu* topMenu = top;
    topMenu->remember();
    holder->remember();
    cancel();
    // A menu taken out of the window meanwhile reports nothing.
    if (topMenu->isAttached()) topMenu->picked(holder, index);
    holder->forget();
    topMenu->forget();
}

void CMenuPopup::cancel()
{
    ending = true;
    if (top->popup == this) top->popupClosed();
    // The menu may have been drawn with its pressed background, so it has to be redrawn.
    top->setDirty(true);
    CFrame* frame = top->getFrame();
    // Stays the last step, because the frame may drop the final reference to this pop-up here.
    // Callers must not touch members after cancel either.
    if (frame && frame->getModalView() == this) frame->setModalView(nullptr);
}

void CMenuPopup::removed(CView* parent)
{
    // Taken away by whoever: the pop-up ends without a pick.
    ending = true;
    if (top->popup == this) top->popupClosed();
    CView::removed(parent);
}

void CMenuPopup::draw(CDrawContext* context)
{
    drawRect(context, size);
}

namespace
{

// A filled triangle pointing up or down, centred in box.
void drawArrow(CDrawContext* context, const CRect& box, bool up, const CColor& ink)
{
    context->setFrameColor(ink);
    const CCoord cx = box.left + box.width() / 2;
    const CCoord cy = box.top + box.height() / 2;
    // A box 18 high gives half 4: five lines from a point to a width of 8, centred on cy.
    const CCoord half = std::max<CCoord>(3, std::floor(box.height() / 4));
    for (CCoord k = 0; k <= half; ++k)
    {
        const CCoord row = up ? cy - half / 2 + k : cy + half / 2 - k;
        context->drawLine(CPoint(cx - k, row), CPoint(cx + k, row));
    }
}

} // namespace

// Draws columns first to last, so submenus lie over their parents. A column touched by updateRect
// is drawn whole.
void CMenuPopup::drawRect(CDrawContext* context, const CRect& updateRect)
{
    const CCoord tickArea = itemHeight;  // left of the text
    const CCoord arrowArea = itemHeight; // right of the text
    // Is 1 at the base row height; the tick and submenu marks are multiplied by it so that they
    // grow with the font.
    const CCoord unit = itemHeight / kItemHeight;
    for (int32_t l = 0; l < getLevels(); ++l)
    {
        const Column& c = columns[size_t(l)];
        if (!c.rect.rectOverlap(updateRect)) continue;
        context->setFillColor(kPopupBack);
        context->fillRect(c.rect);
        context->setFrameColor(kPopupBorder);
        context->setLineWidth(1);
        context->drawRect(c.rect);
        context->setFont(top->getFont());
        if (c.scrolls)
        {
            const int32_t shown = shownCount(l);
            drawArrow(context, arrowRect(l, true), true, c.first > 0 ? kPopupText : kPopupGreyText);
            drawArrow(context, arrowRect(l, false), false,
                      c.first + shown < c.menu->getNbEntries() ? kPopupText : kPopupGreyText);
        }
        const bool tickCurrent = c.menu->getStyle() & kCheckStyle;
        for (int32_t i = 0; i < c.menu->getNbEntries(); ++i)
        {
            const CRect item = itemRect(l, i);
            if (item.isEmpty()) continue;
            if (c.menu->isSeparator(i))
            {
                const CCoord y = item.top + item.height() / 2;
                context->setFrameColor(kPopupGreyText);
                context->drawLine(CPoint(item.left + 4, y), CPoint(item.right - 4, y));
                continue;
            }
            // highlighted can name a disabled or title row after a move, so pickable is asked
            // again before lighting it.
            const bool lit = i == c.highlighted && pickable(*c.menu, i);
            if (lit)
            {
                context->setFillColor(kPopupHighlight);
                context->fillRect(item);
            }
            const CColor ink = lit                    ? kWhiteCColor
                               : pickable(*c.menu, i) ? kPopupText
                                                      : kPopupGreyText;
            if (c.menu->isCheckEntry(i) || (tickCurrent && i == c.menu->getCurrent()))
            {
                context->setFrameColor(ink);
                context->setLineWidth(std::max<CCoord>(1, std::round(unit)));
                const CCoord cy = item.top + item.height() / 2;
                context->drawLine(CPoint(item.left + 5 * unit, cy),
                                  CPoint(item.left + 8 * unit, cy + 3 * unit));
                context->drawLine(CPoint(item.left + 8 * unit, cy + 3 * unit),
                                  CPoint(item.left + 14 * unit, cy - 4 * unit));
                context->setLineWidth(1);
            }
            CRect text = item;
            text.left += tickArea;
            text.right -= arrowArea;
            context->setFontColor(ink);
            context->drawStringUTF8(c.menu->getEntry(i), text, kLeftText);
            if (c.menu->getSubMenu(i))
            {
                // A small right-pointing triangle.
                context->setFrameColor(ink);
                const CCoord cx = item.right - 11 * unit;
                const CCoord cy = item.top + item.height() / 2;
                const CCoord half = std::round(3.5 * unit);
                // Starts with the tallest line and shortens by one at each end. At unit 1 half is
                // 4, so the lengths go 8, 6, 4, 2, 0.
                for (CCoord k = 0; k <= half; ++k)
                    context->drawLine(CPoint(cx + k, cy - half + k), CPoint(cx + k, cy + half - k));
            }
        }
    }
    setDirty(false);
}

CMouseEventResult CMenuPopup::onMouseDown(CPoint& where, const CButtonState&)
{
    if (ending) return kMouseEventHandled;
    // Set for a press anywhere, on a column or not. From now on onMouseUp ignores releases, since
    // picks are made on the press.
    pressedInside = true;
    openingPressDown = false;
    int32_t level = -1, index = -1;
    if (!find(where, level, index))
    {
        cancel();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (index == kUpArrow || index == kDownArrow)
    {
        // A page, less one row that stays in view.
        const int32_t page = std::max(shownCount(level) - 1, 1);
        scrollColumn(level, index == kUpArrow ? -page : page);
        return kMouseEventHandled;
    }
    COptionMenu* menu = columns[size_t(level)].menu;
    if (!pickable(*menu, index)) return kMouseEventHandled;
    if (COptionMenu* sub = menu->getSubMenu(index))
    {
        // Hovering may have opened this submenu already, and then the press leaves it as it is. An
        // empty submenu only gets its row highlighted.
        if (getMenu(level + 1) != sub)
        {
            closeColumnsAfter(level);
            columns[size_t(level)].highlighted = index;
            if (sub->getNbEntries() > 0) openColumn(sub, itemRect(level, index), false);
        }
        return kMouseEventHandled;
    }
    finish(menu, index);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CMenuPopup::onMouseMoved(CPoint& where, const CButtonState&)
{
    if (ending) return kMouseEventHandled;
    if (openingPressDown && (std::abs(where.x - openingPoint.x) > kDoubleClickDistance ||
                             std::abs(where.y - openingPoint.y) > kDoubleClickDistance))
        movedSinceOpening = true;
    int32_t level = -1, index = -1;
    if (!find(where, level, index))
    {
        // Only the last column loses its highlight, so the parent rows leading to open submenus
        // stay lit while the pointer is outside.
        if (getLevels() > 0 && columns.back().highlighted >= 0)
        {
            columns.back().highlighted = -1;
            markColumns();
        }
        return kMouseEventHandled;
    }
    Column& c = columns[size_t(level)];
    COptionMenu* sub = pickable(*c.menu, index) ? c.menu->getSubMenu(index) : nullptr;
    if (c.highlighted == index && (!sub || getMenu(level + 1) == sub)) return kMouseEventHandled;
    // On an arrow row this stores a negative code, which matches no entry, so nothing is lit.
    c.highlighted = index;
    // Deeper columns go unless the one after this level already belongs to the row under the
    // pointer.
    if (!sub || getMenu(level + 1) != sub) closeColumnsAfter(level);
    if (sub && getMenu(level + 1) != sub && sub->getNbEntries() > 0)
        openColumn(sub, itemRect(level, index), false);
    // c must not be used by this point, as openColumn may have moved the columns.
    markColumns();
    return kMouseEventHandled;
}

CMouseEventResult CMenuPopup::onMouseUp(CPoint& where, const CButtonState&)
{
    // The release of the press that opened the pop-up picks what it lies on
    // (press, drag to an item, release), but only once the pointer has
    // moved: a plain click leaves the list open for a second click, even
    // where the list lies under the pointer. Later releases do nothing.
    if (ending || pressedInside) return kMouseEventHandled;
    const bool dragged = !openingPressDown || movedSinceOpening;
    openingPressDown = false;
    // Makes this the one release that can pick; a later pick needs a new press.
    pressedInside = true;
    if (!dragged) return kMouseEventHandled;
    int32_t level = -1, index = -1;
    if (!find(where, level, index)) return kMouseEventHandled;
    COptionMenu* menu = columns[size_t(level)].menu;
    // Releasing on a row with a submenu picks nothing and leaves the list open.
    if (pickable(*menu, index) && !menu->getSubMenu(index)) finish(menu, index);
    return kMouseEventHandled;
}

bool CMenuPopup::onWheel(const CPoint& where, float distance, const CButtonState&)
{
    if (ending) return true;
    // The column under the pointer, else the last one that scrolls.
    int32_t level = -1, index = -1;
    // A column under the pointer that doesn't scroll also falls through to the search, which
    // overwrites level and ends at -1 if no column scrolls.
    if (!find(where, level, index) || !scrolls(level))
        for (level = getLevels() - 1; level >= 0 && !scrolls(level);)
            --level;
    if (level < 0) return true;
    // Up (positive) shows earlier entries; a notch is a row.
    const int32_t rows =
        distance > 0 ? -int32_t(std::ceil(distance)) : int32_t(std::ceil(-distance));
    scrollColumn(level, rows);
    return true;
}

int32_t CMenuPopup::onKeyDown(VstKeyCode& key)
{
    if (!ending && key.virt == VKEY_ESCAPE) cancel();
    // Returns 1 for every key, so keys other than Escape are taken without effect while the pop-up
    // is open.
    return 1;
}

} // namespace VSTGUI
