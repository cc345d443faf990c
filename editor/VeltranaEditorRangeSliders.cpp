// The curve pages' level-bar editors as the plug-in reaches them: each
// operation finds the slider bound to its tag in the open window and does
// nothing while there is none.
#include "editor/CSliderN5.h"
#include "editor/VeltranaEditor_c.h"

// A selector of zero or more means the profile slider, a negative one the filter curve slider. The
// result is null until the controls are built, or when the tag's primary control is not such a
// slider, so callers have to test it.
CSliderN5* VeltranaEditor_c::rangeSlider(int selector) const
{
    if (!areControlsBuilt()) return nullptr;
    const int tag = selector >= 0 ? kProfileSliderTag : kFilterCurveSliderTag;
    return dynamic_cast<CSliderN5*>(getTagEntry(tag).primary);
}

void VeltranaEditor_c::setRangeSlidersFullRange(bool on)
{
    CSliderN5* profile = rangeSlider(0);
    CSliderN5* curve = rangeSlider(-1);
    // Both sliders change together or not at all, which keeps their ranges from differing when
    // just one can be found.
    if (!profile || !curve) return;
    profile->setFullRange(on);
    curve->setFullRange(on);
}

void VeltranaEditor_c::setRangeSliderZoom(int selector, float zoom, float position)
{
    if (CSliderN5* slider = rangeSlider(selector)) slider->setZoom(zoom, position);
}

void VeltranaEditor_c::setRangeSliderPattern(int selector, const EditPattern_c& pattern)
{
    if (CSliderN5* slider = rangeSlider(selector)) slider->pattern.assign(pattern);
}

void VeltranaEditor_c::setRangeSlidersCurve(float x)
{
    CSliderN5* profile = rangeSlider(0);
    CSliderN5* curve = rangeSlider(-1);
    if (!profile || !curve) return;
    profile->setCurve(x);
    curve->setCurve(x);
}

void VeltranaEditor_c::resetRangeSliders()
{
    CSliderN5* profile = rangeSlider(0);
    CSliderN5* curve = rangeSlider(-1);
    if (!profile || !curve) return;
    profile->reset();
    curve->reset();
}

int VeltranaEditor_c::rangeSliderStepAt(int tag, double x, double y)
{
    // Takes a control tag where the other operations take a selector, so the tag is translated
    // first. The answer -1 covers a foreign tag as well as a slider that is not there.
    if (tag != kProfileSliderTag && tag != kFilterCurveSliderTag) return -1;
    CSliderN5* slider = rangeSlider(tag == kProfileSliderTag ? 0 : -1);
    return slider ? slider->stepAt(VSTGUI::CPoint(x, y)) : -1;
}
