// The level-bar editor: a level array shown as one vertical bar per step,
// with zoom and scrolling, a range tool of five handles (move either end,
// ramp from either end, bell around the mouse), freehand drawing that fills
// skipped steps on a straight line, and an edit pattern limiting the steps an
// edit writes. Control edits phases instead of levels. Every edit leaves the
// array's byte string as the control's text; range, scroll position and a
// 100 ms tick go to the plug-in as idle commands 143, 142 and 140 (144 when
// the range tool switches itself off).
//
// Two flavours: with phases (harmonic profile, numbers from 1, bands by
// octave) and without (filter curve, numbers around step 60, bands of 12).
// User-interface thread only.
#pragma once

#include "editor/CControlKb.h"
#include "instrument/EditPattern_c.h"
#include "instrument/LevelArray_c.h"

#include <array>

namespace VSTGUI
{
class CBitmap;
class CVSTGUITimer;
} // namespace VSTGUI

class Synth;

class CSliderN5 : public CControlKb
{
public:
    static constexpr int kCmdTick = 140;
    static constexpr int kCmdScroll = 142;
    static constexpr int kCmdRange = 143;
    static constexpr int kCmdRangeOff = 144;
    static constexpr int kTickMs = 100;
    static constexpr float kMaxZoom = 8.0f;
    static constexpr int kZones = 5;

    // phaseFlag >= 0 gives the arrays phases. Without owner or strip, or with
    // fewer than 2 steps, the control stays unconfigured: it draws nothing,
    // ignores presses and runs no timer.
    CSliderN5(const VSTGUI::CRect& size, const VSTGUI::CRect& area, CControlListenerKb* listener,
              int32_t tag, int phaseFlag, int n, Synth* owner, VSTGUI::CBitmap* strip,
              int viewStart, int entryCount, int guiSize);
    ~CSliderN5() override;

    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    bool onCustomMouse(const VSTGUI::CPoint& point, VSTGUI::CButtonState buttons) override;
    // Loads the text into the levels only at the array's exact byte length.
    void setParaText(int32_t para, const std::string& newText) override;
    bool isTypeOf(const char* name) const override;

    void setFullRange(bool on);
    // Zoom 1..8 (anything else clamped, NaN as 1) and scroll position 0..1.
    void setZoom(float z, float position);
    void setCurve(float x);
    // Range tool off, pattern "all", zoom 1 at the start, a new tick timer.
    void reset();
    // The step under the point, inside the visible window; in "single" mode
    // during a drag the step the drag pinned.
    int stepAt(const VSTGUI::CPoint& point) const;

    // Written directly by the plug-in's edit-mode settings.
    EditPattern_c pattern;

    bool isConfigured() const { return configured; }
    bool hasPhases() const { return phases; }
    int getStepCount() const { return n; }
    int getViewStart() const { return viewStart; }
    int getFirst() const { return first; }
    int getLast() const { return last; }
    int getStepWidth() const { return stepWidth; }
    int getGridRight() const { return gridRight; }
    bool isRangeOn() const { return rangeOn; }
    int getRangeFirst() const { return rangeFirst; }
    int getRangeLast() const { return rangeLast; }
    const VSTGUI::CRect& getArea() const { return area; }
    // Zone i's rectangle for the current range.
    VSTGUI::CRect getZone(int i);
    const LevelArray_c& getLevels() const { return levels; }
    float getCurve() const { return curve; }
    float getBellExponent() const { return bellExponent; }
    // Weight of step k of a range of m steps with the mouse at p (0..m).
    static float bellWeight(int k, float p, int m, float exponent);
    static float rampShape(float w, float x);

private:
    int scaleForGuiSize(int v) const;
    float stepPosition(const VSTGUI::CPoint& point) const;
    void stepAndLevelAt(const VSTGUI::CPoint& point, int& step, float& level) const;
    float dragAmount(VSTGUI::CCoord y) const;
    int visibleCount() const { return last - first + 1; }
    void post(int type, int a, int b);
    void postRange();
    void setSelection(int a, int b, bool growFirst, bool postIt);
    void clampSelection();
    void updateRangeRect();
    void layoutZones();
    int hitZone(const VSTGUI::CPoint& point, VSTGUI::CButtonState buttons);
    void moveFirstHandle(const VSTGUI::CPoint& point);
    void moveLastHandle(const VSTGUI::CPoint& point);
    void applyRamp(const VSTGUI::CPoint& point, bool fromFirst, bool phase);
    void applyBell(const VSTGUI::CPoint& point, bool phase);
    void drawFreehand(const VSTGUI::CPoint& point, bool phase);
    void writeShaped(int i, float w, float amount, bool phase);
    float levelOrPhaseAt(int i, bool phase) const;
    void setLevelOrPhase(int i, float v, bool phase);
    void takeLevelsAsText();
    int columnOffset(int i, bool outside, bool lower) const;
    int band(int i) const;
    void drawSelection(VSTGUI::CDrawContext* context);
    void drawScale(VSTGUI::CDrawContext* context);
    void redraw();
    void dropTickTimer();

    Synth* owner = nullptr;
    bool phases = false;
    bool configured = false;
    VSTGUI::CRect area;
    VSTGUI::CBitmap* strip = nullptr; // held by the editor's cache
    int n = 0;
    int viewStart = 0;
    int guiSize = 0;
    int baseStepWidth = 0;
    float areaHeight = 0.0f;
    float areaHeightInv = 0.0f;
    LevelArray_c levels;
    LevelArray_c snapshot;
    int first = 0;
    int last = 0;
    int stepWidth = 1;
    int gridRight = 0;
    bool rangeOn = false;
    int rangeFirst = 0;
    int rangeLast = 0;
    VSTGUI::CRect rangeRect;
    std::array<VSTGUI::CRect, kZones> zones{};
    bool zonesDirty = true;
    int zone = -1;
    bool rightAtHit = false;
    bool altAtHit = false;
    bool mouseDown = false;
    bool scrollDrag = false;
    bool handleMoved = false;
    bool pinPending = false;
    VSTGUI::CCoord pressX = 0;
    int scrollStartFirst = 0;
    int pinnedStep = -1;
    int lastDrawStep = -1;
    float curve = 1.0f;
    float bellExponent = 1.0f;
    VSTGUI::CVSTGUITimer* tickTimer = nullptr; // owned
};
