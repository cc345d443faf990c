/*
 * Draws a file list as a grid of names and turns presses into a selected value or a queued
 * command. The selection lives in value entry 0: selectAt writes it as index times step, and
 * selectedIndex turns it back into an index for drawing. Each draw with a list also stores the
 * list's count, which selectAt checks a press against, so the table must be drawn once before a
 * press can select.
 */
#include "editor/CFileTable_c.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/KitClock.h"
#include "services/FileList_c.h"
#include "services/SafeDivide.h"
#include "shell/Synth.h"

#include <algorithm>

using namespace VSTGUI;

CFileTable_c::CFileTable_c(const CRect& size, CControlListenerKb* listener, int32_t tag,
                           Synth* plugin, int32_t columns, int32_t rows, FileList_c* list,
                           CFontDesc* font, const CColor& normalColour,
                           const CColor& selectedColour, int32_t alignment, bool cornerClose)
    : CControlKb(size, listener, tag), plugin(plugin), columns(std::max(columns, int32_t(1))),
      rows(std::max(rows, int32_t(1))), list(list), normalColour(normalColour),
      selectedColour(selectedColour), cornerClose(cornerClose)
{
    // Whole pixels per cell: a width of 100 in 3 columns gives cells of 33 and leaves one pixel
    // over.
    cellWidth = int32_t(size.width()) / this->columns;
    cellHeight = int32_t(size.height()) / this->rows;
    if (font) setFont(font);
    setHoriAlign(alignment);
    if (list)
    {
        // Positions scale by the list's capacity, not its current count, so a value keeps its
        // index as the list grows. With 101 slots lastSlot is 100 and step 0.01.
        const int32_t slots = list->getMaximum();
        lastSlot = float(slots - 1);
        step = safeDivide(1.0f, float(slots - 1));
    }
}

CFileTable_c::~CFileTable_c() = default;

int32_t CFileTable_c::selectedIndex() const
{
    // The 0.25 absorbs rounding before truncation: index 7 of 101 slots may come back as 6.9999,
    // and 7.2499 still gives 7.
    return int32_t(getNewValue(0) * lastSlot + 0.25f);
}

bool CFileTable_c::selectAt(const CPoint& where)
{
    // A table smaller than its grid has zero-sized cells, which would divide by zero below.
    if (cellWidth <= 0 || cellHeight <= 0) return false;
    const int32_t column = int32_t(where.x - size.left - 1) / cellWidth;
    const int32_t row = int32_t(where.y - size.top - 1) / cellHeight;
    // With 3 rows and cells of 50 by 10, a press 60 right and 25 down gives column 1, row 2, index
    // 5.
    const int32_t index = column * rows + row;
    if (index >= shownCount) return false;
    const float v = std::clamp(float(index) * step, 0.0f, 1.0f);
    // No table value is -1, as v is clamped to 0 to 1, so the reported value differs from v even
    // when the same name is pressed again.
    setReported(-1.0f, 0);
    setValueAndNotify(0, v);
    return true;
}

CMouseEventResult CFileTable_c::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    syncReported();
    stepDown = stepUp = false;
    beginEditOf(tag); // also makes the table the frame's focus
    const bool isDouble = doubleClick && (buttons & kDoubleClick);
    const uint32_t now = gui::kitMilliseconds(); // the system clock outside tests
    // The unsigned difference stays right when the clock wraps between two presses.
    const bool quick = now - lastPressMs < kDoubleClickMs && isDouble;
    lastPressMs = now;
    if ((buttons & kLButton) || quick)
    {
        if (!quick)
        {
            if (cornerClose && where.x - size.left < kCornerWidth &&
                where.y - size.top < kCornerHeight && plugin)
                plugin->commandQueues().postIdleCommand(kCommand, -1, tag, nullptr, nullptr,
                                                        CommandQueues::kPushAppend);
            else if (selectAt(where))
                redrawIfDirty();
        }
        else if (plugin && selectAt(where))
        {
            // Sends 0 where the corner press sends the tag, so the receiver can tell the two
            // apart.
            plugin->commandQueues().postIdleCommand(kCommand, -1, 0, nullptr, nullptr,
                                                    CommandQueues::kPushAppend);
        }
    }
    endEditOf(tag);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CFileTable_c::draw(CDrawContext* context)
{
    if (list)
    {
        const int32_t selected = selectedIndex();
        shownCount = list->count();
        context->setFont(getFont());
        const CHoriTxtAlign align =
            CHoriTxtAlign(std::clamp(getHoriAlign(), int32_t(0), int32_t(2)));
        for (int32_t i = 0; i < columns; ++i)
            for (int32_t j = 0; j < rows; ++j)
            {
                const int32_t index = i * rows + j;
                CCoord left = size.left + i * cellWidth + kTextInset;
                // Moves the first name right, clear of the close corner.
                if (cornerClose && i == 0 && j == 0) left += kCornerTextShift;
                const CRect place(left, size.top + j * cellHeight,
                                  size.left + (i + 1) * cellWidth - kTextInset,
                                  size.top + (j + 1) * cellHeight - 1);
                context->setFontColor(index == selected ? selectedColour : normalColour);
                context->drawStringUTF8(list->entryStem(index).c_str(), place, align);
            }
    }
    CControlKb::draw(context);
}
