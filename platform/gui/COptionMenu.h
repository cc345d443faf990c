// A control that shows its current entry and opens a pop-up list of its
// entries on a left or right press. Entries are texts, separators ("-") or
// submenus (other option menus under a title). The pop-up is drawn by the kit
// inside the editor's window as a modal view of the frame: the press that
// opens it returns at once, and the pick arrives later. A pick sets the value
// of the menu that holds the item (the entry index) and calls the top menu's
// listener with that menu; a press outside the pop-up or Escape closes it and
// calls nothing. Closing the window or taking the menu away closes it too,
// again without a call.
#pragma once

#include "platform/gui/CParamDisplay.h"

#include <string>
#include <vector>

namespace VSTGUI
{

class CMenuPopup;

enum COptionMenuStyle : int32_t
{
    // The current entry shows a tick mark in the pop-up.
    kCheckStyle = 1 << 6,
    // Entries show their own tick marks (checkEntry) and nothing else.
    kMultipleCheckStyle = 1 << 10,
};

class COptionMenu : public CParamDisplay
{
public:
    enum ItemFlags : int32_t
    {
        kNoFlags = 0,
        kDisabled = 1 << 0,
        kTitle = 1 << 1, // shown, never picked
        kChecked = 1 << 2,
        kSeparator = 1 << 3,
    };

    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr, int32_t style = 0);
    ~COptionMenu() override;

    // Adds a text at index (-1: at the end); "-" adds a separator.
    virtual bool addEntry(const char* text, int32_t index = -1, int32_t itemFlags = kNoFlags);
    // Adds a submenu under title at the end; the menu keeps a reference on it.
    virtual bool addEntry(COptionMenu* submenu, const char* title);
    virtual bool removeEntry(int32_t index);
    virtual bool removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    // The entry's text (a submenu's title); nullptr outside the list.
    const char* getEntry(int32_t index) const;
    COptionMenu* getSubMenu(int32_t index) const;
    bool isSeparator(int32_t index) const;

    // Makes index the current entry; without countSeparator the index counts
    // only the entries that are not separators.
    virtual bool setCurrent(int32_t index, bool countSeparator = true);
    int32_t getCurrent() const { return current; }
    virtual bool checkEntry(int32_t index, bool state);
    // Ticks index and clears every other tick of this menu.
    virtual bool checkEntryAlone(int32_t index);
    bool isCheckEntry(int32_t index) const;

    // Selects entry trunc(value) when there is such an entry; the value is kept as given.
    void setValue(float newValue) override;

    // The menu that held the last picked item, and that item's index.
    COptionMenu* getLastItemMenu(int32_t& index) const;

    // Opens the pop-up below the menu (kit coordinates of its frame); false
    // when the menu is not on a frame, is empty or the frame shows another
    // modal view. Opened by a press at pressPoint (frame coordinates), the
    // release of that press picks only after the pointer has moved.
    bool openPopup();
    bool openPopup(const CPoint& pressPoint);
    bool isPopupOpen() const { return popup != nullptr; }
    // Closes an open pop-up without a pick.
    void closePopup();
    CMenuPopup* getPopup() const { return popup; }

    void setBgWhenClick(CBitmap* bitmap);
    CBitmap* getBgWhenClick() const { return bgWhenClick; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void removed(CView* parent) override;
    bool isTypeOf(const char* name) const override;
    std::string getDumpName() const override;

private:
    friend class CMenuPopup;

    struct Entry
    {
        std::string text;
        COptionMenu* submenu = nullptr; // one reference held
        int32_t flags = kNoFlags;
    };
    // Called by the pop-up when the person picks index of this menu's entries.
    void picked(COptionMenu* holder, int32_t index);
    void popupClosed() { popup = nullptr; }

    std::vector<Entry> entries;
    int32_t current = -1;
    CBitmap* bgWhenClick = nullptr;  // one reference held
    CMenuPopup* popup = nullptr;     // the frame's modal view while open
    COptionMenu* lastMenu = nullptr; // not owned; compared, never dereferenced later
    int32_t lastResult = -1;
};

// The pop-up of an option menu: one column per open menu level, the top
// menu's first. It covers the whole frame so that a press anywhere reaches
// it; only its columns are drawn. Rows grow with the menu's font. A column
// taller than the room it gets shows a window of its entries between two
// arrow rows: a press on an arrow row turns a page, the wheel a row.
class CMenuPopup : public CView
{
public:
    // The least row height, that of fonts up to kItemHeight / 1.5.
    static constexpr CCoord kItemHeight = 18;
    // Where a point lies on a column's arrow rows (find's index).
    static constexpr int32_t kUpArrow = -2;
    static constexpr int32_t kDownArrow = -3;

    // pressPoint: the opening press (frame coordinates); without one, no
    // release is the opening press's.
    CMenuPopup(COptionMenu& top, const CRect& frameSize);
    CMenuPopup(COptionMenu& top, const CRect& frameSize, const CPoint& pressPoint);
    ~CMenuPopup() override;

    int32_t getLevels() const { return static_cast<int32_t>(columns.size()); }
    COptionMenu* getMenu(int32_t level) const;
    // Where item index of the column at level lies, in frame coordinates
    // (empty when there is no such item).
    // (empty also while the item is scrolled out of the column).
    CRect itemRect(int32_t level, int32_t index) const;
    CRect columnRect(int32_t level) const;
    int32_t getHighlighted(int32_t level) const;
    CCoord getItemHeight() const { return itemHeight; }
    // A scrolling column's arrow rows (empty when the column shows all entries).
    CRect arrowRect(int32_t level, bool up) const;
    // The first entry a column shows, and whether it scrolls at all.
    int32_t getFirstShown(int32_t level) const;
    bool scrolls(int32_t level) const;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    bool hitTest(const CPoint&) const override { return true; }
    void removed(CView* parent) override;

    // Ends the pop-up without a pick (also what the menu's closePopup does).
    void cancel();

private:
    struct Column
    {
        COptionMenu* menu; // one reference held
        CRect rect;        // frame coordinates
        int32_t highlighted = -1;
        bool scrolls = false; // entries first.. between arrow rows
        int32_t first = 0;    // first entry shown
    };
    // Adds a column for menu, placed beside the anchor (an item rectangle),
    // never over it while there is room elsewhere.
    void openColumn(COptionMenu* menu, const CRect& anchor, bool below);
    void closeColumnsAfter(int32_t level);
    // Column and item under a point (an entry, kUpArrow, kDownArrow or -1);
    // false when the point is on no column.
    bool find(const CPoint& where, int32_t& level, int32_t& index) const;
    bool pickable(const COptionMenu& menu, int32_t index) const;
    void finish(COptionMenu* holder, int32_t index);
    void markColumns();
    CCoord entryHeight(const COptionMenu& menu, int32_t index) const;
    // Scrolls a column by rows (negative: up); submenus opened from it close.
    void scrollColumn(int32_t level, int32_t rows);
    // Entries that fit in a scrolling column from its first shown entry.
    int32_t shownCount(int32_t level) const;

    COptionMenu* top; // one reference held
    std::vector<Column> columns;
    CCoord itemHeight = kItemHeight;
    bool pressedInside = false;
    bool ending = false;
    // The press that opened the pop-up: its release picks only after a move.
    bool openingPressDown = false;
    bool movedSinceOpening = false;
    CPoint openingPoint;
};

} // namespace VSTGUI
