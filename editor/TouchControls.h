// Small controls that act on a press rather than on a dragged value.
//
// CTouchAreaKb: sends a command (or its Alt command) at the next draw after a
// press; with auto-repeat, again while held, from 600 ms apart speeding up by
// 40 ms down to 200 ms. May be invisible and may show its parameter's text.
// CTouchOnOff: sends its command only while its parameter is on (or always).
// CTouchState: a two-state picture of its parameter; a press sends its
// command unless an equal one is still queued.
// CTriggerPad: plays key 60 while held, the velocity from the press's x.
// Without a plug-in they change their look and send nothing.
#pragma once

#include "editor/CControlKb.h"
#include "core/Note_c.h"

#include <array>

class Synth;

namespace VSTGUI
{
class CBitmap;
class CVSTGUITimer;
} // namespace VSTGUI

class CTouchAreaKb : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    static constexpr int32_t kPressedLookMs = 375;
    static constexpr int32_t kFirstRepeatMs = 600;
    static constexpr int32_t kRepeatSpeedUpMs = 40;
    static constexpr int32_t kFastestRepeatMs = 200;

    CTouchAreaKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                 Synth* plugin, int32_t type, int32_t first, int32_t second, bool autoRepeat,
                 VSTGUI::CBitmap* bitmap, int32_t frameCount);
    ~CTouchAreaKb() override;

    void setAltCommand(int32_t type, int32_t first, int32_t second);
    void showText();
    bool isOn() const { return getNewValue(0) > 0.5f; }

    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, float distance,
                 const VSTGUI::CButtonState& buttons) override;

    int32_t getRepeatInterval() const { return repeatInterval; }
    bool showsPressedLook() const { return pressedLook != 0; }
    // The command a press posts: type and its two values.
    std::array<int32_t, 3> getCommand() const { return {type, first, second}; }

private:
    void post(int32_t which);

    Synth* plugin = nullptr;
    VSTGUI::CBitmap* bitmap = nullptr;
    int32_t type = 0, first = 0, second = 0;
    int32_t altType = -1, altFirst = 0, altSecond = 0;
    int32_t repeatInterval = kFirstRepeatMs;
    VSTGUI::CVSTGUITimer* releaseTimer = nullptr; // owned
    bool autoRepeat = false;
    bool withText = false;
    int32_t pendingPost = 0; // 1 the command, 2 the Alt command
    int32_t pressedLook = 0;
    int32_t frameCount = 0;
};

class CTouchOnOff : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    static constexpr int32_t kFlashMs = 375;

    CTouchOnOff(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag, Synth* plugin,
                int32_t type, int32_t first, int32_t second, VSTGUI::CBitmap* bitmap);
    ~CTouchOnOff() override;

    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;

    // The command a press posts: type and its two values.
    std::array<int32_t, 3> getCommand() const { return {type, first, second}; }

    bool alwaysActive = false;

private:
    Synth* plugin = nullptr;
    VSTGUI::CBitmap* bitmap = nullptr;
    int32_t type = 0, first = 0, second = 0;
    bool postPending = false;
    bool flash = false;
    VSTGUI::CVSTGUITimer* flashTimer = nullptr; // owned
};

class CTouchState : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    CTouchState(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag, Synth* plugin,
                VSTGUI::CBitmap* bitmap, int32_t type, int32_t first, int32_t second);
    ~CTouchState() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;

private:
    Synth* plugin = nullptr;
    VSTGUI::CBitmap* bitmap = nullptr;
    int32_t type = 0, first = 0, second = 0;
};

class CTriggerPad : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    static constexpr int32_t kKey = 60;
    static constexpr int32_t kCmdPlayNote = 61;

    CTriggerPad(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                VSTGUI::CBitmap* bitmap, Synth* plugin);
    // A note still sounding ends first: a closed editor leaves no hanging note.
    ~CTriggerPad() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    // Ends a sounding note; sends nothing at rest.
    void releaseMouse() override;

    int32_t velocityAt(const VSTGUI::CPoint& where) const;
    bool isSounding() const { return sounding; }

private:
    void play(int32_t velocity);
    void noteOff();

    VSTGUI::CBitmap* bitmap = nullptr;
    Synth* plugin = nullptr;
    bool sounding = false; // a note-on sent and its note-off not yet
};
