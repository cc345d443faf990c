// Parameter links and editor notification of the plug-in object. Each map
// entry has a list of up to 16 entries that the editor redraws with it (-1:
// the whole editor); a change posts the entry and its links to the editor's
// refresh list. Quick parameters are redrawn after note activity.
#include "shell/Synth.h"

#include "instrument/ECS3_c.h"
#include "shell/EPAS_c.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int16_t kNoLink = -9999;

} // namespace

int Synth::getParameterLink(int l, int place) const
{
    if (!linkTable || l < 0 || l >= totalParameters || place < 0 || place >= kLinksPerEntry)
        return kNoLink;
    return linkTable[static_cast<size_t>(l) * kLinksPerEntry + static_cast<size_t>(place)];
}

bool Synth::hasFreeLinkPlace(int l) const
{
    for (int place = 0; place < kLinksPerEntry; ++place)
        if (getParameterLink(l, place) < -1) return true;
    return false;
}

void Synth::addParameterLink(int a, int b)
{
    // b = -1 asks for a full editor refresh whenever a changes.
    if (!linkTable || a < 0 || b < -1 || a >= totalParameters || b >= totalParameters) return;
    int16_t* list = &linkTable[static_cast<size_t>(a) * kLinksPerEntry];
    for (int i = 0; i < kLinksPerEntry; ++i)
    {
        if (list[i] < -1)
        {
            list[i] = static_cast<int16_t>(b);
            return;
        }
    }
}

void Synth::linkTwoParameters(int a, int b)
{
    addParameterLink(a, b);
    addParameterLink(b, a);
}

void Synth::linkThreeParameters(int a, int b, int c)
{
    linkTwoParameters(a, b);
    linkTwoParameters(a, c);
    linkTwoParameters(b, c);
}

void Synth::linkParameterList(const int* list)
{
    if (!list) return;
    for (int i = 0; list[i] >= 0; ++i)
        for (int j = 0; list[j] >= 0; ++j)
            if (i != j) addParameterLink(list[i], list[j]);
}

void Synth::findLinkedParameters(Part_c* owner, int part, int parameterIndex, int l)
{
    if (!paramService.hasMap() || !linkTable) return;
    for (int i = 0; i < totalParameters; ++i)
    {
        const EPAS_c& entry = *paramService.parameterMapEntry(i);
        if (i == l || entry.getOwner() != owner || entry.getPart() != part ||
            entry.getParamIndex() != parameterIndex)
            continue;
        if (!hasFreeLinkPlace(i)) return;
        addParameterLink(i, l);
    }
}

void Synth::notifyParameterAndLinks(int l, bool immediate, bool withLinks)
{
    if (!editorIsOpen()) return;
    editorQueueRefresh(l, immediate);
    if (!withLinks) return;
    // At most the list's 16 places are read, terminated or not.
    for (int place = 0; place < kLinksPerEntry; ++place)
    {
        const int link = getParameterLink(l, place);
        if (link < -1) break;
        if (link == -1)
            refreshEditor();
        else
            editorQueueRefresh(link, immediate);
    }
}

void Synth::notifyModuleParameters(Part_c* owner, int parameterIndex, int part, bool immediate,
                                   bool withLinks)
{
    if (!paramService.hasMap()) return;
    for (int i = 0; i < totalParameters; ++i)
    {
        const EPAS_c& entry = *paramService.parameterMapEntry(i);
        if (entry.getOwner() != owner || entry.getParamIndex() != parameterIndex) continue;
        if (entry.getPart() == part || (entry.getPart() == -1 && part == currentPart))
            notifyParameterAndLinks(i, immediate, withLinks);
    }
}

void Synth::refreshEditor()
{
    if (editorIsOpen()) editorRequestFullRefresh();
}

void Synth::refreshQuickParameter(int i)
{
    i = std::clamp(i, 0, 3);
    if (paramService.quickSingleParameters[i] >= 0)
        notifyParameterAndLinks(paramService.quickSingleParameters[i], false, true);
}

void Synth::refreshQuickParameters(int part)
{
    if (paramService.quickParameterStride < 0) return;
    for (const int base : {paramService.quickParameterBase, paramService.quickParameterBaseB})
        if (base >= 0)
            notifyParameterAndLinks(base + part * paramService.quickParameterStride, false, true);
}

void Synth::notifyEditor(int a, int b, int c)
{
    if (editorIsOpen()) editorReleaseControls(a, b, c);
}

void Synth::setStatusText(std::string& target, const char* text)
{
    target = text ? text : "";
    statusTextNew = true;
}
