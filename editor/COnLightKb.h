// An indicator light, lit while its parameter differs from a rest value
// (mode % 4: 0 rests at 0, 1 at 1, 2 at 0.5, 3 never lights). Modes 4 to 7
// also put the parameter back to its rest value 500 ms after the last change.
// The bitmap holds two frames: dark above, lit below.
#pragma once

#include "editor/CControlKb.h"

namespace VSTGUI
{
class CBitmap;
class CVSTGUITimer;
} // namespace VSTGUI

class COnLightKb : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    static constexpr int32_t kReturnMs = 500;
    // Differs from every rest value, so the return always counts as a change.
    static constexpr float kNoReport = 0.31415927f;

    COnLightKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
               VSTGUI::CBitmap* bitmap, int32_t lightMode);
    ~COnLightKb() override;

    void setValue(float v) override;
    void setNewValueByPara(int32_t para, float v) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;

    bool isLit() const;
    int32_t getLightMode() const { return lightMode; }

private:
    void restartTimer();

    VSTGUI::CBitmap* bitmap;
    int32_t lightMode;
    VSTGUI::CVSTGUITimer* returnTimer = nullptr; // owned, modes 4 and up
};
