// One cycle of an engine curve (floats from -1 to 1) drawn as a line across
// the display. Sub-value 0 warps the horizontal axis: the first half of the
// cycle takes s = 0.05..1.95 of the width's half, the second half the rest.
// An optional sub-value 1 is a phase: it shifts the cycle, which then wraps
// at the right edge, and adds a centre line. Each pixel column shows the
// mean of the array points under it (the array read as a step function).
// A click posts an editor command to the plug-in. The array pointer is read
// through the source at every drawing, so the engine may swap its array.
#pragma once

#include "editor/CControlKb.h"

#include <vector>

class Synth;

class CWaveDisplay2_c : public CControlKb
{
public:
    static constexpr int32_t kClickCommand = 145;
    static constexpr VSTGUI::CColor kOutlineColor{66, 88, 99, 255};
    static constexpr VSTGUI::CColor kCentreLineColor{88, 92, 93, 255};

    // phaseTag below 0: no phase. source: where the engine keeps its array
    // pointer (null: the display draws nothing).
    CWaveDisplay2_c(const VSTGUI::CRect& size, CControlListenerKb* listener, int32_t tag,
                    int32_t phaseTag, const float* const* source, int32_t pointCount,
                    const VSTGUI::CColor& curveColor, Synth* plugin, int32_t firstArgument,
                    int32_t secondArgument, int32_t lineMode);

    void draw(VSTGUI::CDrawContext* context) override;
    void setValue(float v) override;
    void setNewValueByPara(int32_t para, float v) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    bool isTypeOf(const char* name) const override;

    // One step of the traced line: a move or a line to a point.
    struct PathStep
    {
        bool move;
        int32_t x, y;
        bool operator==(const PathStep&) const = default;
    };
    // The line for the n values v, the warp value (0..1) and, with a phase,
    // the phase value (0..1), in the coordinates of rect.
    static std::vector<PathStep> tracePath(const float* v, int32_t n, const VSTGUI::CRect& rect,
                                           float warp, bool hasPhase, float phase);
    // The integral of v over [a, b) with v read as a step function; indices
    // past the last point read the last point.
    static float area(const float* v, int32_t n, float a, float b);

    bool hasPhaseValue() const { return hasPhase; }
    int32_t getFirstArgument() const { return firstArgument; }
    int32_t getSecondArgument() const { return secondArgument; }
    int32_t getPointCount() const { return pointCount; }
    const float* const* getSource() const { return source; }

private:
    VSTGUI::CColor curveColor;
    const float* const* source;
    int32_t pointCount;
    int32_t lineMode;
    bool hasPhase;
    Synth* plugin; // not owned
    int32_t firstArgument;
    int32_t secondArgument;
    int32_t phaseTag;
};
