// The two curve edit pages below the oscillator panel: the harmonic profile
// (frame 30) and the filter curve (frame 31). Both share one layout around
// their level-bar editor (PanelTable.h): processing and edit-mode menus, the
// pattern panel, step shifts, the editing curve, the edit tool, the blend
// controls, zoom with its scroll bar and the close button. The edits
// themselves are the plug-in's commands and editor-state actions.
#include "editor/CSliderN5.h"
#include "editor/VeltranaEditor_c.h"

using namespace VSTGUI;

namespace
{

// The level-bar editor of a page: its steps, the first and last shown at
// the start, and the bars' area inside the common outer rectangle.
struct LevelBars
{
    int tag, selector, steps, first, last;
    int left, right;
};

constexpr LevelBars kProfileBars = {1359, 0, 256, 1, 257, 16, 1040};
constexpr LevelBars kFilterCurveBars = {1360, -1, 121, 60, 241, 44, 1012};

} // namespace

void VeltranaEditor_c::buildCurvePage(CModulFrameKb* frame, bool profile)
{
    if (!frame || !synth) return;
    const int page = profile ? 0 : 1;
    const LevelBars& bars = profile ? kProfileBars : kFilterCurveBars;

    placeControls(frame, panel::kCurvePageHead, page);

    // makeRect answers one rectangle it reuses: the outer is copied before the inner is made.
    const CRect outer = makeRect(14, 30, 1042, 312);
    const CRect inner = makeRect(bars.left, 42, bars.right, 310);
    auto* slider =
        new CSliderN5(outer, inner, this, bars.tag, bars.selector, bars.steps, synth,
                      getImage(panel::image::kLevelStrip), bars.first, bars.last, getGuiSize());
    slider->setFont(getFont(int(scale(12))));
    bindControl(slider, bars.tag, frame);

    placeControls(frame,
                  profile ? std::span<const panel::Control>(panel::kProfilePage)
                          : std::span<const panel::Control>(panel::kFilterCurvePage),
                  0);
}

void VeltranaEditor_c::buildProfileEditPage(CModulFrameKb* frame)
{
    buildCurvePage(frame, true);
}

void VeltranaEditor_c::buildFilterCurveEditPage(CModulFrameKb* frame)
{
    buildCurvePage(frame, false);
}
