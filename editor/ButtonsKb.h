// Buttons the user presses to step through fixed states or to pick a file.
//
// COnOffButtonKb: N states shown as film-strip frames; a left click steps
// forward, any other button back, both wrapping.
// COnOffButtonFile: a two-state button that also shows the file (name only)
// or folder name held in a path parameter, with optional end zones that ask
// the plug-in for the next or previous program.
// CFileDialog4Kb: opens its own file dialog; the chosen path goes to the
// listener as the control's text. Alt+Shift runs its Alt command instead.
#pragma once

#include "editor/CControlKb.h"
#include "services/FileDialog_c.h"

class Synth;

namespace VSTGUI
{
class CBitmap;
class CVSTGUITimer;
} // namespace VSTGUI

class COnOffButtonKb : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    static constexpr int32_t kKindOnOff = 5;

    COnOffButtonKb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                   VSTGUI::CBitmap* bitmap, int32_t stateCount);
    ~COnOffButtonKb() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;

    int32_t getStateCount() const { return stateCount; }
    VSTGUI::CBitmap* getBitmap() const { return bitmap; }

protected:
    VSTGUI::CBitmap* bitmap = nullptr;
    int32_t stateCount = 2;
};

class COnOffButtonFile : public COnOffButtonKb
{
public:
    static constexpr int32_t kCmdNextProgram = 15;
    static constexpr int32_t kCmdPreviousProgram = 16;
    static constexpr int32_t kFolderCodeShift = 5;

    COnOffButtonFile(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                     VSTGUI::CBitmap* bitmap, int32_t pathParameter, Synth* plugin, bool nameOnly,
                     bool stepZones);
    ~COnOffButtonFile() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;

    // The name the button shows: the file without extension, or its folder.
    std::string shownName() const;

private:
    int32_t pathParameter = -1;
    Synth* plugin = nullptr;
    bool nameOnly = false;
    bool stepZones = false;
};

class CFileDialog4Kb : public CControlKb
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return bitmap; }
    static constexpr int32_t kPressedLookMs = 375;

    CFileDialog4Kb(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                   Synth* plugin, VSTGUI::CBitmap* bitmap);
    ~CFileDialog4Kb() override;

    virtual void setAltCommand(int32_t type, int32_t first, int32_t second);
    // The dialog's caption and filter description, copied (the dialog only
    // points at its texts); null keeps the dialog's own.
    void setTexts(const char* title, const char* description);

    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;

    FileDialog_c& dialog() { return *fileDialog; }
    bool isPressed() const { return pressed; }

private:
    FileDialog_c* fileDialog = nullptr; // owned; goes after the timer
    std::string title;                  // the dialog points at these
    std::string description;
    Synth* plugin = nullptr;
    VSTGUI::CBitmap* bitmap = nullptr;
    VSTGUI::CVSTGUITimer* releaseTimer = nullptr; // owned
    int32_t altType = -1;
    int32_t altFirst = 0;
    int32_t altSecond = 0;
    bool pressed = false;
};
