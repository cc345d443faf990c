// Hover status texts: over the waveform display the level and phase of the
// partial under the mouse, over the filter-curve display the level of the
// band, written into the editor's status text; over the instrument's path
// buttons a running value display is cut short, over any other control the
// display shows that control's parameter.
#include "product/Veltrana_c.h"

#include "platform/gui/CControl.h"
#include "platform/os/NumberText.h"
#include "shell/SynthEditorLink.h"

#include <algorithm>

namespace
{

constexpr int kWaveformDisplayTag = WaveROMVeltrana_c::kUndoWaveNumber; // 1359
constexpr int kFilterDisplayTag = WaveROMVeltrana_c::kUndoFilterNumber; // 1360
constexpr int kStatusTextTag = 1234;
constexpr int kEditorDataDisp = 88;
// Filter bands are numbered from the curve's point 120.
constexpr int kFilterBandOrigin = 120;
constexpr int kShortDisplayTicks = 3;
constexpr int kShortDisplayTags[] = {1290, 1291, 1292, 1293, 1488, 1489, 1490, 1491};

// Whole dB, a quarter dB toward zero from rounding: 3.7 shows as 3.
int statusDecibels(float level)
{
    return static_cast<int>(level > 0.0f ? level + 0.25f : level - 0.25f);
}

} // namespace

void Veltrana_c::controlHovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point)
{
    if (control == nullptr) return;
    const int tag = control->getTag();
    const bool curve = tag == kWaveformDisplayTag || tag == kFilterDisplayTag;
    hoverTag(tag, curve ? curveStepAt(tag, point) : 0);
}

void Veltrana_c::hoverTag(int tag, int step)
{
    if (tag == kWaveformDisplayTag)
        showHarmonicStatus(step + 1);
    else if (tag == kFilterDisplayTag)
        showHarmonicStatus(step + 60);
    else if (isShortDisplayTag(tag))
        editorConnection().shortenDisplayCountdown(kShortDisplayTicks);
    else
        editorConnection().touchDisplayRange(tag);
}

bool Veltrana_c::isShortDisplayTag(int tag)
{
    return std::find(std::begin(kShortDisplayTags), std::end(kShortDisplayTags), tag) !=
           std::end(kShortDisplayTags);
}

void Veltrana_c::showHarmonicStatus(int a)
{
    const int editor = tmp_.getInt(0, VeltranaTmp_c::kEditorOffFilGen);
    int osc = 0;
    int target = 0;
    if (editor > VeltranaTmp_c::kNoEditPage)
    {
        osc = std::clamp(tmp_.getInt(0, VeltranaTmp_c::kOscFilSelect), 0, kWaveObjects - 1);
        target = editor == VeltranaTmp_c::kFilterEditPage
                     ? -1
                     : tmp_.getInt(0, VeltranaTmp_c::kShowWaveform);
    }
    const WaveROMVeltrana_c* wave = waveObject(osc);
    if (wave == nullptr) return;
    const int level = statusDecibels(wave->getLevel(target, a));
    const std::string text =
        target >= 0 ? os::formatString("Harm %3d Amp %2d dB Phase %0.2f", a, level,
                                       static_cast<double>(wave->getPhase(target, a)))
                    : os::formatString("Band %2d Amp %2d dB", a - kFilterBandOrigin, level);
    tmp_.setText(0, kEditorDataDisp, text.c_str());
    editorConnection().touchDisplayRange(kStatusTextTag);
    editorConnection().notifyParameterAndLinks(kDisplayParameter, false, true);
}

void Veltrana_c::refreshCurvePreview(int osc, int target)
{
    const int first =
        target < 0 ? WaveROMVeltrana_c::kFilterDisplayTag : WaveROMVeltrana_c::kWaveformDisplayTag;
    editorConnection().notifyParameterAndLinks(first + WaveROMVeltrana_c::kDisplayTagStride * osc,
                                               false, true);
}

int Veltrana_c::curveStepAt(int tag, const VSTGUI::CPoint& point)
{
    SynthEditorLink* link = editorConnection().getEditorLink();
    return link ? std::max(0, link->rangeSliderStepAt(tag, point.x, point.y)) : 0;
}
