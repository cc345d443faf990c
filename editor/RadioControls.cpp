/*
 * Turns mouse positions into normalised cell values and paints the cells from bitmaps. CRadioInfo2
 * handles a press completely in onMouseDown: it puts its entries back to the reported values,
 * changes one of them, reports it and ends the edit. CRadioButtonKb supplies the point-to-value
 * mapping and the drawing, and leaves the rest of the mouse handling to CControlKb. Both store
 * cell k as k / (cells - 1), and their draw code turns that back into k.
 */
#include "editor/RadioControls.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>

using namespace VSTGUI;

namespace
{

float clampUnit(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// Zero divisors give 0 rather than a fault.
float safeDivide(float a, float b)
{
    return b == 0.0f ? 0.0f : a / b;
}

// Empty pieces are kept so that positions stay aligned with button indices: "a;;b" gives "a", ""
// and "b". Null text gives no pieces, empty text gives one empty piece.
std::vector<std::string> splitAt(const char* text, char delimiter)
{
    std::vector<std::string> out;
    if (!text) return out;
    std::string piece;
    for (const char* p = text; *p; ++p)
    {
        if (*p == delimiter)
        {
            out.push_back(piece);
            piece.clear();
        }
        else
        {
            piece += *p;
        }
    }
    out.push_back(piece);
    return out;
}

} // namespace

// --- CRadioInfo2 -------------------------------------------------------------

CRadioInfo2::CRadioInfo2(const CRect& size, CControlListenerKb* listener, int32_t tag, int32_t n,
                         CBitmap* strip, int32_t textOffsetX, const int32_t* labelParameterIndices,
                         Synth* owner, const char* labelText, CFontDesc* font,
                         const CColor* textColours, bool vertical)
    : CControlKb(size, listener, tag, std::max<int32_t>(n, 1) + 1)
{
    // Without colours the members keep their defaults, so strip stays null and draw() stops after
    // the base class part.
    if (!textColours) return;
    this->strip = strip;
    this->vertical = vertical;
    this->n = std::max<int32_t>(n, 1);
    const int32_t w = int32_t(size.width());
    const int32_t h = int32_t(size.height());
    cellWidth = vertical ? w : w / this->n;
    cellHeight = vertical ? h / this->n : h;
    std::copy(textColours, textColours + 4, this->textColours.begin());
    this->textOffsetX = textOffsetX;
    if (font) setFont(font);
    labels = splitAt(labelText, ';');
    if (labelParameterIndices && owner)
    {
        hasLabelParameters = true;
        labelParameters.resize(size_t(this->n));
        for (int32_t i = 0; i < this->n; ++i)
            labelParameters[size_t(i)] =
                owner->parameterService().getParameterObject(labelParameterIndices[i]);
    }
}

CRadioInfo2::~CRadioInfo2() = default;

float CRadioInfo2::indexValueAt(const CPoint& point) const
{
    int32_t k = 0;
    if (vertical)
        k = cellHeight ? int32_t(point.y - size.top - 1) / cellHeight : 0;
    else
        k = cellWidth ? int32_t(point.x - size.left - 1) / cellWidth : 0;
    // One button: any click selects the whole range's end.
    if (n == 1) return 1.0f;
    // With 4 buttons, k = 2 gives 2 / 3. The clamp catches the pixels left over by the integer
    // cell size, where k can reach n.
    return clampUnit(safeDivide(float(k), float(n - 1)));
}

void CRadioInfo2::setEntryAndNotify(int32_t index, float v)
{
    // The other entries return to their reported values first, so that the chosen one is the only
    // entry carrying a change into report().
    for (int32_t i = 0; i <= n; ++i)
        if (i != index) setValueAt(getReported(i), i);
    setValueAt(v, index);
    report();
}

CMouseEventResult CRadioInfo2::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    CControlListenerKb* kb = listenerKb();
    if (kb) kb->controlTouched(this, (buttons & kRButton) != 0);
    syncReported();
    for (int32_t i = 0; i <= n; ++i)
        setValueAt(getReported(i), i);
    // The listeners test these flags before they look at values, so a flag left set would turn
    // this click into a nudge.
    stepUp = stepDown = false;
    beginEditOf(tag);
    if (buttons & kLButton)
    {
        setEntryAndNotify(0, indexValueAt(where));
    }
    else if (buttons & kRButton)
    {
        // Recovers the button from the spread value: with 4 buttons, k = 2 gives 0.667 * 4 *
        // 0.9999 = 2.67, so j = 2. The factor keeps value 1 in the last button, 3.9996 giving 3.
        const int32_t j =
            std::clamp<int32_t>(int32_t(indexValueAt(where) * float(n) * 0.9999f), 0, n - 1);
        setEntryAndNotify(j + 1, 1.0f - getNewValue(j + 1));
    }
    endEditOf(tag);
    if (kb) kb->controlReleased(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

std::string CRadioInfo2::buttonLabel(int32_t i) const
{
    if (i < 0 || i >= n) return {};
    if (hasLabelParameters)
    {
        // A missing parameter becomes -1, which like a value past the last label shows no text.
        const Parameter_c* p = labelParameters[size_t(i)];
        const int32_t at = p ? p->getValue() : -1;
        return at >= 0 && at < int32_t(labels.size()) ? labels[size_t(at)] : std::string();
    }
    return i < int32_t(labels.size()) ? labels[size_t(i)] : std::string();
}

void CRadioInfo2::draw(CDrawContext* context)
{
    // The added 0.001 keeps a product just below a whole number from selecting the button before
    // it.
    const int32_t sel = int32_t(getNewValue(0) * (float(n - 1) + 0.001f));
    CControlKb::draw(context);
    if (getFont()) context->setFont(getFont());
    if (!strip) return;
    CControlListenerKb* kb = listenerKb();
    const int32_t s = kb ? int32_t(kb->scaleCoordinate(2)) : 2;
    for (int32_t i = 0; i < n; ++i)
    {
        // Bit 0 is the light and bit 1 the selection, so a lit, selected button has state 3. The
        // state picks both the strip frame and the text colour.
        const int32_t state = (getNewValue(i + 1) > 0.5f ? 1 : 0) + (i == sel ? 2 : 0);
        const CCoord left = vertical ? size.left : size.left + i * cellWidth;
        const CCoord top = vertical ? size.top + i * cellHeight : size.top;
        const CRect cell(left, top, left + cellWidth, top + cellHeight);
        strip->draw(context, cell, CPoint(0, cellHeight * state));

        const std::string label = buttonLabel(i);
        if (label.empty()) continue;
        // With s = 2 the text box has the cell's own top and bottom; with s = 4 it reaches 2
        // beyond the cell at both ends.
        const CRect text(cell.left + textOffsetX, cell.top + 2 - s, cell.right,
                         cell.bottom - (2 - s));
        context->setFontColor(textColours[size_t(state)]);
        context->drawStringUTF8(label.c_str(), text, kCenterText);
    }
}

// --- CRadioButtonKb ----------------------------------------------------------

CRadioButtonKb::CRadioButtonKb(const CRect& size, CControlListenerKb* listener, int32_t tag,
                               int32_t columns, int32_t rows, bool rowMajor, CBitmap* bitmap)
    : CControlKb(size, listener, tag), bitmap(bitmap), columns(std::max<int32_t>(columns, 1)),
      rows(std::max<int32_t>(std::abs(rows), 1)), rowMajor(rowMajor), stripMode(rows < 0)
{
    setMode(kKindRadio);
    // The members hold the counts raised to at least 1. The parameters of the same name may still
    // be zero or negative.
    cellWidth = int32_t(size.width()) / this->columns;
    cellHeight = int32_t(size.height()) / this->rows;
}

CRadioButtonKb::~CRadioButtonKb() = default;

float CRadioButtonKb::valueAtCell(const CPoint& point) const
{
    // Outside the control the current value is returned, so a drag that leaves the grid keeps its
    // selection.
    if (!(point.x >= size.left && point.x < size.right && point.y >= size.top &&
          point.y < size.bottom))
        return getValueAt(0);
    const int32_t column = cellWidth ? int32_t(point.x - size.left - 1) / cellWidth : 0;
    const int32_t row = cellHeight ? int32_t(point.y - size.top - 1) / cellHeight : 0;
    // With 4 columns and 2 rows in row-major order, column 1 of row 1 is k = 5, stored as 5 / 7.
    const int32_t k = rowMajor ? column + row * columns : row + column * rows;
    return clampUnit(safeDivide(float(k), float(cellCount() - 1)));
}

float CRadioButtonKb::valueAt(const CPoint& point, bool fine)
{
    (void)fine;
    return valueAtCell(point);
}

int32_t CRadioButtonKb::selectedCell() const
{
    // Undoes the spread of valueAtCell(): with 8 cells, 5 / 7 * 8 * 0.99 = 5.66 gives cell 5, and
    // value 1 gives 7.92, which stays in cell 7.
    return int32_t(getNewValue(0) * float(columns) * float(rows) * 0.99f);
}

CPoint CRadioButtonKb::selectedCellOrigin() const
{
    const int32_t k = selectedCell();
    const int32_t column = rowMajor ? k % columns : k / rows;
    const int32_t row = rowMajor ? k / columns : k % rows;
    return CPoint(size.left + column * cellWidth, size.top + row * cellHeight);
}

void CRadioButtonKb::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    if (!bitmap) return;
    bitmap->draw(context, size, CPoint(0, 0));
    if (stripMode)
    {
        // Frames are stacked from the top of the bitmap: with 5 cells, 0.75 gives 3.001, so frame
        // 3 is drawn.
        const int32_t frame = int32_t(getNewValue(0) * float(cellCount() - 1) + 0.001f);
        bitmap->draw(context, size, CPoint(0, size.height() * frame));
        return;
    }
    const int32_t k = selectedCell();
    const int32_t column = rowMajor ? k % columns : k / rows;
    const int32_t row = rowMajor ? k / columns : k % rows;
    const CPoint origin = selectedCellOrigin();
    const CRect cell(origin.x, origin.y, origin.x + cellWidth, origin.y + cellHeight);
    // The picture with the cells on starts one control height down, so the same column and row are
    // read from there.
    bitmap->draw(context, cell, CPoint(column * cellWidth, size.height() + row * cellHeight));
}
