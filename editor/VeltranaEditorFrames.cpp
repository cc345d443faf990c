// The product's layout. The main page's global knobs sit in the free corner
// right of the bank and preset name bar.
#include "editor/CMIKnob.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CBitmap.h"

namespace
{

struct KnobPlace
{
    int tag;
    int image;
    int x; // base pixels, top left
    int y;
};

constexpr KnobPlace kMainKnobs[] = {
    {VeltranaEditor_c::kExactnessTag, VeltranaEditor_c::kKnobImage, 812, 618},
    {VeltranaEditor_c::kVelocityToVolumeTag, VeltranaEditor_c::kKnobImage, 862, 618},
    {VeltranaEditor_c::kMainVolumeTag, VeltranaEditor_c::kLargeKnobImage, 920, 612},
};

} // namespace

void VeltranaEditor_c::buildFrames()
{
    // The main page's own frame once it exists; until then the main edit frame.
    CModulFrameKb* mainPage = getView(1) ? getView(1) : mainEditFrame;
    if (!mainPage) return;
    for (const KnobPlace& place : kMainKnobs)
    {
        VSTGUI::CBitmap* strip = getImage(place.image);
        if (!strip) continue;
        // The image is already at the GUI size; only the place scales.
        const VSTGUI::CCoord w = strip->getWidth();
        const VSTGUI::CCoord h = strip->getHeight() / kKnobPictures;
        const VSTGUI::CCoord x = scale(place.x), y = scale(place.y);
        auto* knob = new CMIKnob(VSTGUI::CRect(x, y, x + w, y + h), this, place.tag, strip, kKnobPictures, false, 0);
        bindControl(knob, place.tag, mainPage);
    }
}
