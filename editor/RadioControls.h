// Press controls that choose one of several cells.
//
// CRadioInfo2: a row (or column) of n buttons editing n + 1 parameters: entry
// 0 the selection (button / (n - 1)), entries 1..n one light per button. Left
// click selects, right click toggles the light under the mouse. Labels are
// fixed (split at ";") or chosen per button by the integer value of a label
// parameter.
//
// CRadioButtonKb: a grid of cells, one selected; the value is spread evenly
// over the cells and follows a drag. Its bitmap holds the grid with no cell
// on above and every cell on below, or, given a negative row count, one
// whole-control frame per cell.
#pragma once

#include "editor/CControlKb.h"

#include <array>
#include <string>
#include <vector>

class Parameter_c;
class Synth;

namespace VSTGUI
{
class CBitmap;
}

class CRadioInfo2 : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return strip; }
    // Configured only when textColours is given; labelParameterIndices (n
    // local parameter indices) are used only with an owner.
    CRadioInfo2(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag, int32_t n,
                VSTGUI::CBitmap* strip, int32_t textOffsetX, const int32_t* labelParameterIndices,
                Synth* owner, const char* labelText, VSTGUI::CFontDesc* font,
                const VSTGUI::CColor* textColours, bool vertical);
    ~CRadioInfo2() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;

    float indexValueAt(const VSTGUI::CPoint& point) const;
    int32_t getButtonCount() const { return n; }
    // The label button i shows now ("" for none).
    std::string buttonLabel(int32_t i) const;

private:
    void setEntryAndNotify(int32_t index, float v);

    VSTGUI::CBitmap* strip = nullptr;
    bool vertical = false;
    int32_t n = 1;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    std::array<VSTGUI::CColor, 4> textColours{};
    int32_t textOffsetX = 0;
    std::vector<Parameter_c*> labelParameters;
    std::vector<std::string> labels;
    bool hasLabelParameters = false;
};

class CRadioButtonKb : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    static constexpr int32_t kKindRadio = 7;

    CRadioButtonKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                   int32_t columns, int32_t rows, bool rowMajor, VSTGUI::CBitmap* bitmap);
    ~CRadioButtonKb() override;

    void draw(VSTGUI::CDrawContext* context) override;
    float valueAt(const VSTGUI::CPoint& point, bool fine) override;

    float valueAtCell(const VSTGUI::CPoint& point) const;
    // Top-left corner of the selected cell in the control's coordinates' parent.
    VSTGUI::CPoint selectedCellOrigin() const;
    int32_t cellCount() const { return columns * rows; }

private:
    int32_t selectedCell() const;

    VSTGUI::CBitmap* bitmap = nullptr;
    int32_t columns = 1;
    int32_t rows = 1;
    bool rowMajor = true;
    bool stripMode = false;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
};
