// A table of the names of a file list, in columns and rows (names run down
// the first column, then the next). Its one entry holds the selected name's
// position 0 to 1; a click selects a name, a double click (a second press
// within 2 s that the kit marks as double) also sends the plug-in idle
// command 55. With the corner-close flag a press in the top-left corner
// sends command 55 with the table's tag instead.
#pragma once

#include "editor/CControlKb.h"

#include <cstdint>

class FileList_c;
class Synth;

namespace VSTGUI
{
class CFontDesc;
}

class CFileTable_c : public CControlKb
{
public:
    static constexpr int32_t kCommand = 55;
    static constexpr int32_t kTextInset = 3;
    static constexpr uint32_t kDoubleClickMs = 2000;
    static constexpr int32_t kCornerWidth = 24;
    static constexpr int32_t kCornerHeight = 14;
    static constexpr int32_t kCornerTextShift = 22;

    CFileTable_c(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                 Synth* plugin, int32_t columns, int32_t rows, FileList_c* list,
                 VSTGUI::CFontDesc* font, const VSTGUI::CColor& normalColour,
                 const VSTGUI::CColor& selectedColour, int32_t alignment, bool cornerClose);
    ~CFileTable_c() override;

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    // True, and reported, when a name lies under the point.
    bool selectAt(const VSTGUI::CPoint& where);
    void draw(VSTGUI::CDrawContext* context) override;

    int32_t getCellWidth() const { return cellWidth; }
    int32_t getCellHeight() const { return cellHeight; }
    int32_t getShownCount() const { return shownCount; }
    float getStep() const { return step; }
    // The name index shown as selected.
    int32_t selectedIndex() const;

private:
    Synth* plugin;
    int32_t columns;
    int32_t rows;
    int32_t cellWidth;
    int32_t cellHeight;
    FileList_c* list;
    int32_t shownCount = -1;
    float step = -1.0f;
    float lastSlot = -1.0f;
    VSTGUI::CColor normalColour;
    VSTGUI::CColor selectedColour;
    bool cornerClose;
    uint32_t lastPressMs = 0xFFFFFFFFu;
};
