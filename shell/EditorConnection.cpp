// The plug-in object's side of its editor: the calls into the editor through
// the editor registered as its link (refreshes reach it only while its window
// is open; the editor itself decides what each thread may do with them), the
// parameter link table, and the value display: after a change from the host
// or the editor, a text parameter of the per-part settings ("Global Display")
// shows the changed parameter's name, value and unit, and "Glo Display
// Active" stays on for a countdown of idle ticks: 160 (about 4 s), held at
// 9999 while the control is grabbed and cut to at most 160 when it is let go.
#include "shell/EditorConnection.h"

#include "shell/EPAS_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"
#include "shell/Synth.h"
#include "shell/SynthEditorLink.h"
#include "core/SysGlo_c.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace
{

// Any value below -1 marks a free place; -1 itself is a link that asks for a full refresh, and 0
// or more is a parameter index.
constexpr int16_t kNoLink = -9999;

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

bool EditorConnection::editorIsOpen() const
{
    return editorOpen.load(std::memory_order_acquire) && getEditorLink() != nullptr;
}

void EditorConnection::editorQueueRefresh(int l, bool immediate)
{
    // Fetched once and tested, so the call uses the very pointer that was checked. Whether the
    // window is open is not asked here; notifyParameterAndLinks tests that before calling.
    if (SynthEditorLink* editor = getEditorLink()) editor->queueParameterUpdate(l, immediate);
}

void EditorConnection::editorRequestFullRefresh()
{
    if (SynthEditorLink* editor = getEditorLink()) editor->requestFullRefresh();
}

void EditorConnection::editorUpdateGroups()
{
    if (SynthEditorLink* editor = getEditorLink()) editor->updateControlGroups(-1);
}

void EditorConnection::editorUpdateControlEnables()
{
    if (SynthEditorLink* editor = getEditorLink()) editor->updateControlEnables();
}

void EditorConnection::editorReleaseControls(int a, int b, int c)
{
    (void)a, (void)b, (void)c;
    if (SynthEditorLink* editor = getEditorLink()) editor->releaseControls();
}

int EditorConnection::editorGuiSize() const
{
    const SynthEditorLink* editor = getEditorLink();
    return editor ? editor->getGuiSize() : -1;
}

void EditorConnection::editorSwapPages(int part)
{
    (void)part;
    if (SynthEditorLink* editor = getEditorLink()) editor->swapMainFrames();
}

void EditorConnection::resizeEditorToSetting()
{
    // The size is read from the settings now, so several changes before this call end in one
    // request for the latest value.
    SynthEditorLink* editor = getEditorLink();
    if (const SysGlo_c* system = synth.settingsSets().systemSettings(); editor && system)
        editor->requestGuiSize(system->getInt(0, SysGlo_c::kGuiResolution));
}

void EditorConnection::tellEditorEditedPart(int part)
{
    (void)part;
    if (SynthEditorLink* editor = getEditorLink()) editor->onCurrentPartChanged();
}

bool EditorConnection::allocateLinkTable(int entries)
{
    const size_t places = (static_cast<size_t>(entries) + 1) * kLinksPerEntry;
    linkTable.reset(new (std::nothrow) int16_t[places]);
    if (!linkTable) return false;
    // The new array starts with unset numbers; without this fill, leftovers of -1 or more would be
    // followed as links.
    for (size_t i = 0; i < places; ++i)
        linkTable[i] = kNoLink;
    return true;
}

int EditorConnection::getParameterLink(int l, int place) const
{
    // Out of range reads like a free place, so a caller walking the list simply stops. With 16
    // places per entry, parameter 3, place 2 is number 3 * 16 + 2 = 50.
    if (!linkTable || l < 0 || l >= synth.figures().getTotalParameters() || place < 0 ||
        place >= kLinksPerEntry)
        return kNoLink;
    return linkTable[static_cast<size_t>(l) * kLinksPerEntry + static_cast<size_t>(place)];
}

bool EditorConnection::hasFreeLinkPlace(int l) const
{
    for (int place = 0; place < kLinksPerEntry; ++place)
        if (getParameterLink(l, place) < -1) return true;
    return false;
}

void EditorConnection::addParameterLink(int a, int b)
{
    // b = -1 asks for a full editor refresh whenever a changes.
    if (!linkTable || a < 0 || b < -1 || a >= synth.figures().getTotalParameters() ||
        b >= synth.figures().getTotalParameters())
        return;
    int16_t* list = &linkTable[static_cast<size_t>(a) * kLinksPerEntry];
    // Links fill the list from the front without gaps, which notifyParameterAndLinks relies on
    // when it stops at the first free place. A link that finds the list full is dropped; one
    // already present is stored again.
    for (int i = 0; i < kLinksPerEntry; ++i)
    {
        if (list[i] < -1)
        {
            list[i] = static_cast<int16_t>(b);
            return;
        }
    }
}

void EditorConnection::linkTwoParameters(int a, int b)
{
    addParameterLink(a, b);
    addParameterLink(b, a);
}

void EditorConnection::linkThreeParameters(int a, int b, int c)
{
    // Three pairs make six one-way links, two places in each parameter's list.
    linkTwoParameters(a, b);
    linkTwoParameters(a, c);
    linkTwoParameters(b, c);
}

void EditorConnection::linkParameterList(const int* list)
{
    if (!list) return;
    // Any negative number ends the list. Four parameters give 4 * 3 = 12 links, three in each
    // one's list; i and j compare positions, not values.
    for (int i = 0; list[i] >= 0; ++i)
        for (int j = 0; list[j] >= 0; ++j)
            if (i != j) addParameterLink(list[i], list[j]);
}

void EditorConnection::findLinkedParameters(Part_c* owner, int part, int parameterIndex, int l)
{
    if (!synth.paramService.hasMap() || !linkTable) return;
    for (int i = 0; i < synth.figures().getTotalParameters(); ++i)
    {
        const EPAS_c& entry = *synth.paramService.parameterMapEntry(i);
        // Other entries bound to the same module, part and parameter stand for the same value as
        // l, so each gets a link towards l; the opposite direction is not added here.
        if (i == l || entry.getOwner() != owner || entry.getPart() != part ||
            entry.getParamIndex() != parameterIndex)
            continue;
        if (!hasFreeLinkPlace(i)) return;
        addParameterLink(i, l);
    }
}

void EditorConnection::notifyParameterAndLinks(int l, bool immediate, bool withLinks)
{
    if (!editorIsOpen()) return;
    editorQueueRefresh(l, immediate);
    if (!withLinks) return;
    // At most the list's 16 places are read, terminated or not.
    for (int place = 0; place < kLinksPerEntry; ++place)
    {
        // Links are followed one level deep: a linked parameter is refreshed without its own
        // links, so a pair linked both ways cannot loop.
        const int link = getParameterLink(l, place);
        if (link < -1) break;
        if (link == -1)
            refreshEditor();
        else
            editorQueueRefresh(link, immediate);
    }
}

void EditorConnection::notifyModuleParameters(Part_c* owner, int parameterIndex, int part,
                                              bool immediate, bool withLinks)
{
    if (!synth.paramService.hasMap()) return;
    for (int i = 0; i < synth.figures().getTotalParameters(); ++i)
    {
        const EPAS_c& entry = *synth.paramService.parameterMapEntry(i);
        if (entry.getOwner() != owner || entry.getParamIndex() != parameterIndex) continue;
        // Part -1 in an entry means the current part: a change in part 2 refreshes the entries for
        // part 2, and those with -1 only while part 2 is current.
        if (entry.getPart() == part || (entry.getPart() == -1 && part == synth.currentPart))
            notifyParameterAndLinks(i, immediate, withLinks);
    }
}

void EditorConnection::refreshEditor()
{
    if (editorIsOpen()) editorRequestFullRefresh();
}

void EditorConnection::notifyEditor(int a, int b, int c)
{
    if (editorIsOpen()) editorReleaseControls(a, b, c);
}

void EditorConnection::setStatusText(std::string& target, const char* text)
{
    // Null clears the text; the flag is raised even if the text is the same as before.
    target = text ? text : "";
    statusTextNew = true;
}

void EditorConnection::addDisplayRange(int displayParameter, int firstPart, int endPart, int mode,
                                       int format)
{
    // Ranges beyond the table's size are ignored. endPart is exclusive: 0 and 4 cover parts 0 to
    // 3.
    if (displayRangeCount >= kMaxDisplayRanges) return;
    displayRanges[displayRangeCount++] = {displayParameter, firstPart, endPart, mode, format};
}

void EditorConnection::touchDisplayRange(int g)
{
    if (displayRangeCount == 0) return;
    const ParameterService::MappedParameter mapped =
        synth.paramService.mapGlobalParameter(g % synth.figures().getStride());
    if (!mapped.owner) return;
    bool shown = false;
    for (int range = 0; range < displayRangeCount; ++range)
    {
        const DisplayRange& r = displayRanges[range];
        // The update stands left of the || so that each range covering the part is written, even
        // after an earlier one has shown something.
        if (r.firstPart <= mapped.part && mapped.part < r.endPart)
            shown = updateDisplayRange(range, g) || shown;
    }
    if (!shown) return;
    displayCountdown =
        g == synth.paramService.getTouchedParameter() ? kDisplayHeldTicks : kDisplayTicks;
    if (synth.settingsSets().partSettingsSet())
        synth.settingsSets().partSettingsSet()->setInt(0, SynGloIns_c::kGloDisplayActive, 1);
    editorUpdateGroups();
}

bool EditorConnection::updateDisplayRange(int range, int g)
{
    if (range < 0 || range >= displayRangeCount) return false;
    const DisplayRange& r = displayRanges[range];
    if (r.displayParameter < 0) return false;
    // A change of the display parameter itself is not displayed; it cuts the countdown to at most
    // 3 ticks, and an idle -1 stays -1. Returning false keeps this range from making
    // touchDisplayRange start the countdown afresh.
    if (g == r.displayParameter)
    {
        displayCountdown = std::min(displayCountdown, 3);
        return false;
    }
    if (r.mode == 0) return buildRangeName(range, g);
    buildRangeNameAlt(range, g);
    return true;
}

bool EditorConnection::buildRangeName(int range, int g)
{
    const DisplayRange& r = displayRanges[range];
    if (r.mode != 0) return false;
    char name[EPAS_c::kMaxNameChars + 1] = {};
    synth.getParameterName(g, name);
    // A name of nothing but spaces counts as no name, so the text starts with the value and not
    // with blanks.
    const bool visibleName =
        std::string_view(name).find_first_not_of(' ') != std::string_view::npos;
    const ParameterService::MappedParameter mapped = synth.paramService.lookupParameterFlagged(g);
    if (!mapped.display || !mapped.owner) return false;
    std::string value;
    mapped.owner->formatCurrent(mapped.part, mapped.index, value);
    char unit[ParaSet_c::kNameChars + 1] = {};
    mapped.owner->getUnit(mapped.part, mapped.index, unit);
    // Any format but 3 is treated as 2 here, so the unit follows in either case: value 50 with
    // unit % and format 1 gives "50 %". buildRangeNameAlt passes the format through and would give
    // "50".
    const std::string text =
        composeDisplayText(r.format == 3 ? 3 : 2, visibleName, name, value, unit);
    if (synth.settingsSets().partSettingsSet())
        synth.settingsSets().partSettingsSet()->setText(mapped.part, SynGloIns_c::kGlobalDisplay,
                                                        text.c_str());
    // Refreshes the display parameter, not the one that changed.
    notifyParameterAndLinks(r.displayParameter, synth.lifeCycle().hostBusyCount > 0, true);
    return true;
}

bool EditorConnection::buildRangeNameAlt(int range, int g)
{
    const DisplayRange& r = displayRanges[range];
    const ParameterService::MappedParameter mapped = synth.paramService.lookupParameterFlagged(g);
    if (r.mode <= 0 || !mapped.owner || !mapped.display) return false;
    char name[EPAS_c::kMaxNameChars + 1] = {};
    synth.getParameterName(g, name);
    // The same parameter is formatted for every part of the range, each text going to that part's
    // row, so one change rewrites the whole range.
    for (int part = r.firstPart; part < r.endPart; ++part)
    {
        std::string value;
        mapped.owner->formatCurrent(part, mapped.index, value);
        char unit[ParaSet_c::kNameChars + 1] = {};
        mapped.owner->getUnit(part, mapped.index, unit);
        const std::string text = composeDisplayText(r.format, true, name, value, unit);
        if (synth.settingsSets().partSettingsSet())
            synth.settingsSets().partSettingsSet()->setText(part, SynGloIns_c::kGlobalDisplay,
                                                            text.c_str());
    }
    // One full refresh after the loop is enough, since the rows of several parts may have changed.
    refreshEditor();
    return true;
}

void EditorConnection::tickDisplayCountdown()
{
    if (displayCountdown > 0) --displayCountdown;
    // The tick that reaches 0 also switches the display off, and -1 then parks the countdown so
    // that this runs once. From 3, the third tick ends it; a parked -1 passes both tests
    // untouched.
    if (displayCountdown == 0)
    {
        if (synth.settingsSets().partSettingsSet())
            synth.settingsSets().partSettingsSet()->setInt(0, SynGloIns_c::kGloDisplayActive, 0);
        editorUpdateGroups();
        displayCountdown = -1;
    }
}

void EditorConnection::shortenDisplayCountdown(int ticks)
{
    // Shortens, never lengthens: with ticks at 160, 9999 becomes 160, 40 stays 40 and a parked -1
    // stays -1, so a finished display is not revived.
    displayCountdown = std::min(displayCountdown, ticks);
}
