// The value display of the plug-in object: after a change from the host or
// the editor, a text parameter of the per-part settings ("Global Display")
// shows the changed parameter's name, value and unit, and "Glo Display
// Active" stays on for a countdown of idle ticks: 160 (about 4 s), held at
// 9999 while the control is grabbed and cut to at most 160 when it is let go.
#include "shell/Synth.h"

#include "shell/EPAS_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "shell/SynGloIns_c.h"

#include <algorithm>
#include <cstdio>

namespace
{

// "name value unit" (format 3 with a visible name), "value unit" (format 3
// without a name, or format 2), the value alone otherwise.
std::string composeDisplayText(int format, bool withName, const char* name,
                               const std::string& value, const char* unit)
{
    std::string text;
    if (format == 3 && withName) text.append(name).append(" ");
    text.append(value);
    if (format == 2 || format == 3) text.append(" ").append(unit);
    return text;
}

} // namespace

void Synth::addDisplayRange(int displayParameter, int firstPart, int endPart, int mode, int format)
{
    if (displayRangeCount >= kMaxDisplayRanges) return;
    displayRanges[displayRangeCount++] = {displayParameter, firstPart, endPart, mode, format};
}

void Synth::touchDisplayRange(int g)
{
    if (displayRangeCount == 0) return;
    const ParameterService::MappedParameter mapped =
        paramService.mapGlobalParameter(g % parameterStride);
    if (!mapped.owner) return;
    bool shown = false;
    for (int range = 0; range < displayRangeCount; ++range)
    {
        const DisplayRange& r = displayRanges[range];
        if (r.firstPart <= mapped.part && mapped.part < r.endPart)
            shown = updateDisplayRange(range, g) || shown;
    }
    if (!shown) return;
    displayCountdown = g == paramService.getTouchedParameter() ? kDisplayHeldTicks : kDisplayTicks;
    if (partSettingsSet) partSettingsSet->setInt(0, SynGloIns_c::kGloDisplayActive, 1);
    editorUpdateGroups();
}

bool Synth::updateDisplayRange(int range, int g)
{
    if (range < 0 || range >= displayRangeCount) return false;
    const DisplayRange& r = displayRanges[range];
    if (r.displayParameter < 0) return false;
    if (g == r.displayParameter)
    {
        displayCountdown = std::min(displayCountdown, 3);
        return false;
    }
    if (r.mode == 0) return buildRangeName(range, g);
    buildRangeNameAlt(range, g);
    return true;
}

bool Synth::buildRangeName(int range, int g)
{
    const DisplayRange& r = displayRanges[range];
    if (r.mode != 0) return false;
    char name[EPAS_c::kMaxNameChars + 1] = {};
    getParameterName(g, name);
    const bool visibleName =
        std::string_view(name).find_first_not_of(' ') != std::string_view::npos;
    const ParameterService::MappedParameter mapped = paramService.lookupParameterFlagged(g);
    if (!mapped.display || !mapped.owner) return false;
    std::string value;
    mapped.owner->formatCurrent(mapped.part, mapped.index, value);
    char unit[ParaSet_c::kNameChars + 1] = {};
    mapped.owner->getUnit(mapped.part, mapped.index, unit);
    const std::string text =
        composeDisplayText(r.format == 3 ? 3 : 2, visibleName, name, value, unit);
    if (partSettingsSet)
        partSettingsSet->setText(mapped.part, SynGloIns_c::kGlobalDisplay, text.c_str());
    notifyParameterAndLinks(r.displayParameter, hostBusyCount > 0, true);
    return true;
}

bool Synth::buildRangeNameAlt(int range, int g)
{
    const DisplayRange& r = displayRanges[range];
    const ParameterService::MappedParameter mapped = paramService.lookupParameterFlagged(g);
    if (r.mode <= 0 || !mapped.owner || !mapped.display) return false;
    char name[EPAS_c::kMaxNameChars + 1] = {};
    getParameterName(g, name);
    for (int part = r.firstPart; part < r.endPart; ++part)
    {
        std::string value;
        mapped.owner->formatCurrent(part, mapped.index, value);
        char unit[ParaSet_c::kNameChars + 1] = {};
        mapped.owner->getUnit(part, mapped.index, unit);
        const std::string text = composeDisplayText(r.format, true, name, value, unit);
        if (partSettingsSet)
            partSettingsSet->setText(part, SynGloIns_c::kGlobalDisplay, text.c_str());
    }
    refreshEditor();
    return true;
}

void Synth::tickDisplayCountdown()
{
    if (displayCountdown > 0) --displayCountdown;
    if (displayCountdown == 0)
    {
        if (partSettingsSet) partSettingsSet->setInt(0, SynGloIns_c::kGloDisplayActive, 0);
        editorUpdateGroups();
        displayCountdown = -1;
    }
}
