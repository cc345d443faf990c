// The parameter binding: controls to the plug-in through its host-facing
// operations (so the host, undo and MIDI learning see every edit), and the
// plug-in's values and texts back to every control bound to a tag. Every call
// into the plug-in holds its host-busy count so its tables stay while we read.
#include "editor/CControlKb.h"
#include "editor/CMenuKb.h"
#include "editor/CModDepthDisp.h"
#include "editor/SynthEditor_c.h"
#include "editor/TextDisplays.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CViewContainer.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

constexpr int kTextFieldShown = 318;  // characters of a parameter text a text field shows
constexpr int kTextFieldRead = 319;   // characters of a text field sent to the plug-in
constexpr int32_t kModeNoForward = 9; // controls that report through their own path

// Gives null for a plain toolkit control as well as for null, so callers must test the result.
CControlKb* asKb(VSTGUI::CControl* control)
{
    return dynamic_cast<CControlKb*>(control);
}

// Types whose control sits in the entry's secondary pointer and takes its font and alignment as a
// CParamDisplay.
bool isKitTextType(int type)
{
    return type == BindingTagEntry::kOptionMenu || type == BindingTagEntry::kProgramMenu ||
           type == BindingTagEntry::kTextField;
}

// Types whose control sits in the primary pointer. A type in neither group, such as the level
// meter, is passed over by the font and alignment setters.
bool isKbTextType(int type)
{
    return type == BindingTagEntry::kValueDisplay || type == BindingTagEntry::kPlusMinus ||
           type == BindingTagEntry::kDepthDisplay;
}

} // namespace

// --- Edit -------------------------------------------------------------------

void Edit::bind(CControlKb* newControl, int newParameter, Synth* newSynth,
                VSTGUI::CViewContainer* container)
{
    if (!newControl || !newSynth) return;
    // The parameter and the plug-in must be stored before attach(), which reads both and gives up
    // without a plug-in.
    parameter = newParameter;
    synth = newSynth;
    attach(container, newControl);
}

// Relies on the parameter and plug-in that bind() stored. The default, value and text are all in
// place before the view joins the container.
void Edit::attach(VSTGUI::CViewContainer* container, CControlKb* newControl)
{
    if (!container || !newControl || !synth) return;
    control = newControl;
    float x = 0.0f;
    {
        LifeCycle::HostBusyScope busy(synth->lifeCycle());
        control->setDefaultValue(synth->parameterService().getParameterDefaultNormalized(parameter),
                                 0);
        x = synth->parameterService().getParameterRaw(parameter);
    }
    update(x);
    container->addView(control);
}

void Edit::addLabel(VSTGUI::CViewContainer* container, int x, int y, int w, int h,
                    const VSTGUI::CColor& colour, int alignment, VSTGUI::CFontDesc* font)
{
    if (!synth || !container) return;
    // x and y are the centre: x = 100 with w = 40 spans 80 to 120. The halves are whole numbers,
    // so an odd size loses one pixel.
    const VSTGUI::CRect rect(x - w / 2, y - h / 2, x + w / 2, y + h / 2);
    const VSTGUI::CColor colours[4] = {colour, colour, colour, colour};
    label =
        new CLabelKb(rect, this, 0, -1, font ? font : VSTGUI::kNormalFontSmall, colours, alignment);
    std::string text = kNoText;
    {
        LifeCycle::HostBusyScope busy(synth->lifeCycle());
        synth->parameterService().getParameterText(parameter, text);
    }
    // The text is filed under the label's own first parameter index, not under this Edit's
    // parameter, because the label was created without that parameter.
    label->setParaText(label->getParaIndex(0), text);
    label->setMouseEnabled(false);
    container->addView(label);
}

// Brings the label and the control up to date with x and the parameter's current text. Either may
// be absent, and the host-busy scope ends before the controls are changed.
void Edit::update(float x)
{
    if (!synth) return;
    std::string text = kNoText;
    {
        LifeCycle::HostBusyScope busy(synth->lifeCycle());
        synth->parameterService().getParameterText(parameter, text);
    }
    if (label)
    {
        label->setParaText(label->getParaIndex(0), text);
        label->setDirty(true);
    }
    if (control)
    {
        // An Edit without a parameter shows 0 whatever x is.
        control->setValue(parameter >= 0 ? x : 0.0f);
        control->setParaText(parameter, text);
        control->setDirty(true);
    }
}

// Step flags take precedence over the value: a step button nudges the parameter by one and x is
// ignored. Otherwise x goes out as an automated change.
void Edit::apply(float x)
{
    if (!synth) return;
    LifeCycle::HostBusyScope busy(synth->lifeCycle());
    if (control && control->stepUp)
        synth->parameterService().nudgeParameter(parameter, 1);
    else if (control && control->stepDown)
        synth->parameterService().nudgeParameter(parameter, -1);
    else
        synth->setParameterAutomated(parameter, x);
}

void Edit::valueChanged(VSTGUI::CControl* changed)
{
    CControlKb* kb = asKb(changed);
    if (!kb) return;
    int32_t para = -1;
    float v = 0.0f;
    // Read before the test below so that v is filled when apply() needs it. The index in para is
    // not used, since an Edit writes to its own parameter.
    const bool entryChanged = kb->getChangedValue(para, v);
    if (kb->stepUp || kb->stepDown || entryChanged) apply(v);
    if (label) label->setDirty(true);
    if (control) control->setDirty(true);
}

void Edit::controlTouched(VSTGUI::CControl*, bool rightButton)
{
    (void)rightButton; // the plug-in takes the index only
    if (synth) synth->parameterService().parameterTouched(parameter);
}

void Edit::controlReleased(VSTGUI::CControl*)
{
    if (synth) synth->parameterService().parameterReleased(parameter);
}

// --- The editor's binding ---------------------------------------------------

int SynthEditor_c::clampToCount(int tag) const
{
    // Admits a tag equal to parameterCount, one past the last parameter: with 200 parameters, 250
    // becomes 200. The kTags - 1 limit keeps the result inside tagTable.
    return std::clamp(tag, 0, std::min(parameterCount, kTags - 1));
}

int SynthEditor_c::clampBelowCount(int tag) const
{
    // Stops at the last parameter: with 200 parameters, 250 becomes 199. The inner clamp keeps the
    // upper bound at 0 or more when there are no parameters, as std::clamp needs a low bound no
    // greater than the high one.
    return std::clamp(tag, 0, std::clamp(parameterCount - 1, 0, kTags - 1));
}

// The caller must have checked synth and control, as neither is tested here.
void SynthEditor_c::giveDefault(CControlKb* control, int entry, int tag)
{
    LifeCycle::HostBusyScope busy(synth->lifeCycle());
    control->setDefaultValue(synth->parameterService().getParameterDefaultNormalized(tag), entry);
}

void SynthEditor_c::bindControl(CControlKb* control, int tag, VSTGUI::CViewContainer* container)
{
    if (!synth || !control || !container) return;
    tag = clampToCount(tag);
    // The entry is filled before the refresh because bindingUpdateParameter finds controls through
    // tagTable. A control bound earlier to the same tag loses its place and gets no more updates
    // through it.
    tagTable[tag].primary = control;
    giveDefault(control, 0, tag);
    updateParameter(tag, false);
    container->addView(control);
}

void SynthEditor_c::bindControlToTags(CControlKb* control, const int* tags, int n,
                                      VSTGUI::CViewContainer* container)
{
    if (!synth || !control || !container || !tags) return;
    // At least one round runs, so tags must hold one element even when n is 0 or less.
    for (int i = 0; i < std::max(n, 1); ++i)
    {
        const int tag = clampToCount(tags[i]);
        tagTable[tag].primary = control;
        // Gives entry i its parameter index, which the later update by parameter uses to reach the
        // right entry.
        control->setParaIndex(tag, i);
        giveDefault(control, i, tag);
    }
    // Refreshing the first tag is enough for a kKindMulti control, since bindingUpdateParameter
    // then reads the values of its remaining entries too.
    updateParameter(clampTag(tags[0]), false);
    container->addView(control);
}

void SynthEditor_c::bindControlRun(CControlKb* control, int firstTag, int n,
                                   VSTGUI::CViewContainer* container)
{
    if (!synth || !control || !container) return;
    for (int i = 0; i < std::max(n, 1); ++i)
    {
        // Consecutive tags go to consecutive entries: firstTag = 10 and n = 3 bind 10, 11 and 12
        // to entries 0, 1 and 2. Each tag is refreshed once its index is set.
        const int tag = clampToCount(firstTag + i);
        tagTable[tag].primary = control;
        giveDefault(control, 0, tag);
        control->setParaIndex(tag, i);
        updateParameter(tag, false);
    }
    container->addView(control);
}

void SynthEditor_c::bindControlFirstAndTags(CControlKb* control, int firstTag, const int* tags,
                                            int n, VSTGUI::CViewContainer* container)
{
    if (!synth || !control || !container || !tags) return;
    firstTag = clampTag(firstTag);
    // Entry 0 takes firstTag and entry i takes tags[i - 1], so n = 4 fills five entries. That is
    // the layout of CRadioInfo2, a selection followed by one light per button.
    for (int i = 0; i < std::max(n, 1) + 1; ++i)
    {
        const int tag = clampToCount(i == 0 ? firstTag : tags[i - 1]);
        tagTable[tag].primary = control;
        giveDefault(control, 0, tag);
        control->setParaIndex(tag, i);
    }
    updateParameter(firstTag, false);
    container->addView(control);
}

void SynthEditor_c::bindSecondaryControl(VSTGUI::CControl* control, int tag,
                                         VSTGUI::CViewContainer* container)
{
    if (!synth || !control || !container) return;
    tag = clampTag(tag);
    // Clearing the primary pointer leaves the secondary control as the tag's sole target, so an
    // earlier primary no longer receives its updates.
    tagTable[tag].primary = nullptr;
    tagTable[tag].secondary = control;
    {
        LifeCycle::HostBusyScope busy(synth->lifeCycle());
        control->setDefaultValue(synth->parameterService().getParameterDefaultNormalized(tag));
    }
    updateParameter(tag, false);
    container->addView(control);
}

// The type decides how a secondary control is read and written. A secondary control whose type has
// no case in bindingUpdateParameter gets no value there, so the type has to be set before a
// refresh can show one.
void SynthEditor_c::setTagType(int tag, int type)
{
    tagTable[clampTag(tag)].type = type;
}

void SynthEditor_c::setParameterEnabled(int tag, bool enabled)
{
    const BindingTagEntry& entry = tagTable[clampTag(tag)];
    // This affects mouse input alone; the control stays bound and goes on showing the parameter.
    if (entry.primary) entry.primary->setMouseEnabled(enabled);
    if (entry.secondary) entry.secondary->setMouseEnabled(enabled);
}

void SynthEditor_c::setControlFont(int tag, VSTGUI::CFontDesc* font)
{
    const BindingTagEntry& entry = tagTable[clampTag(tag)];
    if (isKitTextType(entry.type))
    {
        // The secondary pointer is a plain CControl, so the cast finds out whether it can take a
        // font. A null or unsuitable control is skipped.
        if (auto* display = dynamic_cast<VSTGUI::CParamDisplay*>(entry.secondary))
            display->setFont(font);
    }
    else if (isKbTextType(entry.type) && entry.primary)
        entry.primary->setFont(font);
}

void SynthEditor_c::setControlAlignment(int tag, int alignment)
{
    const BindingTagEntry& entry = tagTable[clampTag(tag)];
    if (isKitTextType(entry.type))
    {
        // The number is passed on as a CHoriTxtAlign without a range check, so the caller must
        // give one of its values.
        if (auto* display = dynamic_cast<VSTGUI::CParamDisplay*>(entry.secondary))
            display->setHoriAlign(static_cast<VSTGUI::CHoriTxtAlign>(alignment));
    }
    else if (isKbTextType(entry.type) && entry.primary)
        entry.primary->setHoriAlign(alignment);
}

void SynthEditor_c::setDepthRange(int tag, int range)
{
    // The cast also yields null for an unbound tag, so the call then does nothing.
    auto* display = dynamic_cast<CModDepthDisp*>(tagTable[clampTag(tag)].primary);
    if (!display) return;
    display->setDepthRange(range);
    display->setDirty(true);
}

// Sends a control's edit to the plug-in in the form its tag's type calls for: a value, a program
// position or a text. Other types go through applyControlChanges, which can forward several
// entries.
void SynthEditor_c::bindingValueChanged(VSTGUI::CControl* control)
{
    if (!synth || !control) return;
    LifeCycle::HostBusyScope busy(synth->lifeCycle());
    const int tag = clampBelowCount(control->getTag());
    const BindingTagEntry& entry = tagTable[tag];
    switch (entry.type)
    {
    case BindingTagEntry::kOptionMenu:
        synth->setParameterAutomated(tag, control->getValue());
        break;
    case BindingTagEntry::kProgramMenu:
        // A menu with exactly one entry has nothing to choose, so it sends nothing.
        if (auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(control);
            menu && menu->getNbEntries() != 1)
        {
            const int programs = synth->figures().getProgramCount();
            // Spreads the programs over 0 to 1: with 128 programs, entry 64 sends 64 / 127, about
            // 0.504. With one program or none the step is 0, which avoids dividing by zero.
            const float step = programs > 1 ? 1.0f / static_cast<float>(programs - 1) : 0.0f;
            synth->setParameterAutomated(tag, static_cast<float>(menu->getCurrent()) * step);
        }
        break;
    case BindingTagEntry::kTextField:
        if (auto* field = dynamic_cast<VSTGUI::CTextEdit*>(control))
        {
            // The length is cut to the limit while the string is built, so longer input is
            // shortened and not refused.
            const std::string text(field->getText(),
                                   std::min<size_t>(std::strlen(field->getText()), kTextFieldRead));
            synth->parameterService().setParameterFromValue(tag, text.c_str());
        }
        break;
    default:
        // Leaves before both the forwarding and the redraw request.
        if (CControlKb* kb = asKb(control); kb && kb->getMode() == kModeNoForward) break;
        applyControlChanges(control);
        control->setDirty(true);
        break;
    }
}

// Forwards one kind of change, tested in this order: step, text, values. A control that is not a
// CControlKb sends nothing here. The host-busy scope may nest inside the one held by
// bindingValueChanged.
void SynthEditor_c::applyControlChanges(VSTGUI::CControl* control)
{
    if (!synth || !control) return;
    LifeCycle::HostBusyScope busy(synth->lifeCycle());
    const int tag = control->getTag();
    CControlKb* kb = asKb(control);
    if (kb && kb->stepUp)
        synth->parameterService().nudgeParameter(tag, 1);
    else if (kb && kb->stepDown)
        synth->parameterService().nudgeParameter(tag, -1);
    else if (kb && kb->textMode)
        synth->parameterService().setParameterFromValue(tag, kb->getText().c_str());
    else if (kb)
    {
        int32_t para = -1;
        float v = 0.0f;
        // Takes changed entries one by one until none is left, so a control with several
        // parameters sends each change under its own index. The loop ends only when
        // getChangedValue returns false.
        while (kb->getChangedValue(para, v))
            synth->setParameterAutomated(para, std::clamp(v, 0.0f, 1.0f));
    }
}

void SynthEditor_c::controlTouched(VSTGUI::CControl* control, bool rightButton)
{
    (void)rightButton; // the plug-in takes the index only
    if (!control) return;
    // Clamped in the same way as in controlReleased, so that touch and release name the same
    // parameter.
    const int tag = clampBelowCount(control->getTag());
    if (synth) synth->parameterService().parameterTouched(tag);
}

void SynthEditor_c::controlReleased(VSTGUI::CControl* control)
{
    if (!control) return;
    const int tag = clampBelowCount(control->getTag());
    if (synth) synth->parameterService().parameterReleased(tag);
}

void SynthEditor_c::controlCommand(VSTGUI::CControl* control, int argument)
{
    if (synth) synth->controlCommand(control, argument);
}

void SynthEditor_c::hovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point)
{
    if (synth) synth->controlHovered(control, point);
}

// Carries a parameter's value and text to whatever is bound to the tag. An Edit comes first and
// ends the update; otherwise the secondary and the primary control of the table entry are served.
void SynthEditor_c::bindingUpdateParameter(int tag, bool fromIdle)
{
    if (!synth) return;
    tag = clampBelowCount(tag);
    if (fromIdle) updateControlGroups(tag);
    LifeCycle::HostBusyScope busy(synth->lifeCycle());
    Edit& edit = edits[tag];
    // A non-negative parameter marks the Edit as in use. It may differ from the tag, so the value
    // is read by the Edit's own index and passed on unclamped.
    if (edit.getParameter() >= 0)
    {
        edit.update(synth->parameterService().getParameterRaw(edit.getParameter()));
        return;
    }
    const BindingTagEntry& entry = tagTable[tag];
    // Leaves before the text is fetched when nothing is bound to the tag.
    if (!entry.secondary && !entry.primary) return;
    std::string text;
    synth->parameterService().getParameterText(tag, text);
    const float x = std::clamp(synth->parameterService().getParameterRaw(tag), 0.0f, 1.0f);
    if (entry.secondary)
    {
        switch (entry.type)
        {
        case BindingTagEntry::kOptionMenu:
            // The maker's menus select their entry from the normalised value.
            if (auto* menu = dynamic_cast<CMenuSimple*>(entry.secondary))
                menu->setNormalized(x);
            else
                entry.secondary->setValue(x);
            break;
        case BindingTagEntry::kLevelMeter:
            entry.secondary->setValue(x);
            break;
        case BindingTagEntry::kProgramMenu:
            if (auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(entry.secondary))
            {
                const int last = std::max(synth->figures().getProgramCount() - 1, 0);
                menu->setCurrent(std::clamp(static_cast<int>(x), 0, last));
            }
            break;
        case BindingTagEntry::kTextField:
            // The text is cut to the display limit before it reaches the field; the numeric value
            // is set separately below.
            if (auto* field = dynamic_cast<VSTGUI::CTextEdit*>(entry.secondary))
                field->setText(text.substr(0, kTextFieldShown).c_str());
            entry.secondary->setValue(x);
            break;
        default:
            break;
        }
    }
    if (CControlKb* primary = entry.primary)
    {
        primary->setParaText(tag, text);
        // The entry is found by parameter index, so a control shared by several tags changes just
        // the one that belongs to this tag.
        primary->setNewValueByPara(tag, x);
        // The tag in entry 0 speaks for the whole control: its update also reads the other
        // entries' values, from 1 upwards. An update of another tag changes its own entry alone.
        if (primary->getMode() == CControlKb::kKindMulti && primary->getParaIndex(0) == tag)
            for (int i = 1; i < primary->getSubValueCount(); ++i)
            {
                const int p = clampTag(primary->getParaIndex(i));
                primary->setNewValueByPara(p, synth->parameterService().getParameterRaw(p));
            }
    }
}

void SynthEditor_c::bindingRefreshAll()
{
    if (!synth) return;
    for (int tag = 0; tag < std::min(parameterCount, kTags); ++tag)
    {
        // A kKindMulti control is refreshed through its first tag and skipped at the others. If
        // entries 0 to 2 hold tags 10, 11 and 12, tag 10 updates all three values and 11 and 12
        // are passed over.
        const CControlKb* primary = tagTable[tag].primary;
        if (primary && primary->getMode() == CControlKb::kKindMulti &&
            primary->getParaIndex(0) != tag)
            continue;
        updateParameter(tag, false);
    }
    updateControlGroups(-1);
    refreshExtraDisplays();
}

// Ends a drag in progress on the Edit controls and primary controls. Secondary controls are not
// visited, and without built controls there is nothing to release.
void SynthEditor_c::bindingReleaseControls()
{
    if (!controlsBuilt) return;
    for (int tag = 0; tag < std::min(parameterCount, kTags); ++tag)
    {
        if (CControlKb* control = edits[tag].getControl(); control && control->isTracking())
            control->releaseMouse();
        if (CControlKb* primary = tagTable[tag].primary; primary && primary->isTracking())
            primary->releaseMouse();
    }
}

void SynthEditor_c::bindingResetTables()
{
    // Runs over the full table and not just parameterCount, because clampToCount can bind a
    // control one place past the last parameter.
    for (int tag = 0; tag < kTags; ++tag)
    {
        // This drops the pointers and the type together, so setTagType has to be called again
        // after a reset. The controls themselves are not deleted here.
        tagTable[tag] = BindingTagEntry{};
        edits[tag].clearControls();
    }
}
