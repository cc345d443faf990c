// One arpeggiator step on a pad: note offset, velocity, length and count as
// four text cells and the step switch as a picture, all edited in a copy of
// the step's 7-byte text (each byte its value plus 1) that goes back whole
// through the listener. A drag sets a cell's value from its row's middle
// (3 pixels a step, 6 for count and switch), the wheel steps the cell under
// the pointer, Control-click restores the cell's default, a click on the
// switch flips it. No host edit is begun or ended. A pad without its 7-byte
// text draws nothing and sends nothing.
#pragma once

#include "editor/CControlKb.h"

#include <string>

class Synth;

namespace VSTGUI
{
class CBitmap;
}

class CStepSeqPad : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return background; }
    static constexpr int32_t kTextBytes = 7;
    // Byte positions of the text; the zones number the same.
    enum Zone : int32_t
    {
        kPlaying = 0,
        kInUse = 1,
        kNote = 2,
        kVelocity = 3,
        kLength = 4,
        kCount = 5,
        kSwitch = 6,
    };

    // colours: velocity cell in use, other cells in use (not Off or Tie),
    // everything else. Without plug-in, bitmaps or colours the pad stays blank.
    CStepSeqPad(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag, int32_t step,
                Synth* plugin, VSTGUI::CBitmap* background, VSTGUI::CBitmap* switchBitmap,
                const VSTGUI::CColor* colors);
    ~CStepSeqPad() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, float distance,
                 const VSTGUI::CButtonState& buttons) override;
    void setParaText(int32_t para, const std::string& newText) override;
    bool isTypeOf(const char* name) const override;

    // Writes value (clamped to the zone's range) into a copy of the step
    // text and hands it to the listener; only while the text has 7 bytes.
    void setZone(int32_t value, int32_t zone);
    // The zone under point (the pad's parent coordinates).
    int32_t zoneAt(const VSTGUI::CPoint& point) const;
    // The texts of the four cells for a step text, as drawn.
    static std::string cellText(const std::string& stepText, int32_t zone);
    static int32_t zoneDefault(int32_t zone);

    int32_t getStep() const { return step; }
    Synth* getPlugin() const { return plugin; }
    const std::string& getStepText() const { return paraText; }

private:
    int32_t zoneValue(int32_t zone) const;
    bool hasStepText() const { return paraText.size() == size_t(kTextBytes); }

    VSTGUI::CColor colors[3]{};
    Synth* plugin = nullptr;                 // not used
    VSTGUI::CBitmap* background = nullptr;   // one reference; frames: unused, in use, playing
    VSTGUI::CBitmap* switchBitmap = nullptr; // one reference; frames: off, on
    VSTGUI::CCoord rowHeight = 0;
    VSTGUI::CCoord leftWidth = 0;
    VSTGUI::CCoord rightWidth = 0;
    VSTGUI::CCoord switchWidth = 0;
    VSTGUI::CRect switchRect;
    int32_t step = 0;
    // The drag under way.
    int32_t dragZone = kNote;
    int32_t valueAtPress = 0;
    VSTGUI::CCoord referenceY = 0;
};
