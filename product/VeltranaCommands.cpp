// The product's editor commands and the small overrides beside them:
// stepping programs (closing the curve editor first), opening the MIDI-learn
// page, the value shown by the learn rows, default folders of module
// presets, and the level check, which plays test notes, measures the peak
// and offers to bring the program's main volume to about -3 dB and save it
// back to its file. Every command runs on the user-interface side.
#include "product/Veltrana_c.h"

#include "instrument/ECS3_c.h"
#include "platform/os/NumberText.h"
#include "services/MessageBoxes.h"
#include "services/RegistryValues.h"
#include "services/ShowInExplorer.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

constexpr int kEditorOffFilGenTag = VeltranaTmp_c::kEditorOffFilGenTag;
constexpr int kMatrixSelectTag = 1251;
constexpr int kPresetSavePathTag = 1290;
constexpr int kMainVolumeTag = 1222;
constexpr int kFirstLearnRowTag = 1626;
constexpr int kLastLearnRowTag = 2521;
// Each learn row owns seven consecutive tags: 1626 to 2521 is 896 tags, which makes 128 rows.
constexpr int kLearnRowTags = 7;
constexpr int kLearnedParameterOffset = 2; // "EditIdx": the row's learned tag
constexpr int kLearnPage = 2;
constexpr int kSoundInfoPage = 9;
// Command 60's tools, by the tag of the button that sends it.
constexpr int kCollectSoundIdsTag = 2555;
constexpr int kSetBankSoundSetTag = 2556;
constexpr int kRemoveUnknownSoundIdsTag = 2558;
constexpr int kMatrixSelect = 118;
constexpr int kPrevGenEnabled = 107;
constexpr int kNextGenEnabled = 108;
constexpr int kPrevFilEnabled = 109;
constexpr int kNextFilEnabled = 110;

const char* const kLevelCheckTitle = "Adjust Volume and Save to Disk";

struct TestNote
{
    int key;
    int velocity;
};

// levelCheck holds the lengths of both lists as literals, 1 and 3, so a changed list needs a
// change there too.
constexpr TestNote kMonoNotes[] = {{57, 120}};
constexpr TestNote kPolyNotes[] = {{55, 100}, {60, 100}, {64, 100}};

} // namespace

// Codes not listed here go to curveCommand first and then to the base class, whose result is
// returned; everything else reports handled, even when a case leaves early because its part does
// not apply.
bool Veltrana_c::handleEditorCommand(int code, int part, int value, void* note)
{
    // Held until the function returns, so it also covers the notification sent at the end.
    LifeCycle::HostBusyScope guard(lifeCycle());
    const int a = part, b = value;
    bool handled = true;
    switch (code)
    {
    case 12:
        if (a != 0) break;
        settingsSets().midiLearnMap()->deleteEntry(b);
        editorConnection().editorUpdateControlEnables();
        editorConnection().refreshEditor();
        break;
    case 25:
        // Works on the currently selected part, not on the part passed with the command.
        initUnusedModules(currentPart);
        break;
    case 48:
        levelCheck(false);
        break;
    case 49:
        levelCheck(true);
        break;
    case 55:
        // The extra work depends on the tag in b and is done for part 0 only; closing the page
        // below happens for every part.
        if (a == 0)
        {
            if (b == 1306 || b == 1307)
            {
                parameterService().setParameterInternal(kEditorOffFilGenTag, 0.0f, true);
                editorConnection().refreshEditor();
            }
            else if (b == 1332 || b == 1336)
                programStore().programListChanged(0, b);
            else if (b == 1340 || b == 1351)
                cancelLoadPage();
        }
        tmp_.setInt(0, VeltranaTmp_c::kGuiEditPage, 0);
        syncPageFlags();
        editorConnection().refreshEditor();
        break;
    case 58:
        if (SysGlo_c* settings = settingsSets().systemSettings())
            showInExplorer(settings->getLibraryPath().text().c_str());
        break;
    case 60:
        if (b == kCollectSoundIdsTag)
            collectSoundIds();
        else if (b == kSetBankSoundSetTag)
            setBankSoundSet(tmp_.getInt(0, VeltranaTmp_c::kSoundIdValueToSet));
        else if (b == kRemoveUnknownSoundIdsTag)
            removeUnknownSoundIds();
        break;
    // Taken and ignored, so that it does not fall through to curveCommand or the base class.
    case 126:
        break;
    case 127:
        exportSoundBank();
        break;
    case 155:
        // Here the part argument is a signed step added to the current selection.
        tmp_.setInt(0, kMatrixSelect, tmp_.getInt(0, kMatrixSelect) + a);
        editorConnection().notifyParameterAndLinks(kMatrixSelectTag, false, true);
        break;
    case 160:
        // Works as a toggle: a second press returns to page 0. The text is prepared before the
        // page is switched on.
        if (tmp_.getInt(0, VeltranaTmp_c::kGuiEditPage) == kSoundInfoPage)
            tmp_.setInt(0, VeltranaTmp_c::kGuiEditPage, 0);
        else
        {
            showSoundInfo();
            tmp_.setInt(0, VeltranaTmp_c::kGuiEditPage, kSoundInfoPage);
        }
        syncPageFlags();
        editorConnection().refreshEditor();
        break;
    default:
        if (!curveCommand(code, a, b))
            handled = Synth::handleEditorCommand(code, part, value, note);
        break;
    }
    // The flag is cleared before the call, so a request raised while the editor is being notified
    // stays pending for the next command.
    if (editorNotificationPending_)
    {
        editorNotificationPending_ = false;
        editorConnection().notifyEditor(0, 0, 0);
    }
    return handled;
}

// Works in two presses. The first finds the meter unarmed, starts the notes, arms it and returns;
// the second releases the notes, reads the peak and offers the correction. The armed state of the
// render driver is the only memory between them.
void Veltrana_c::levelCheck(bool poly)
{
    auto queueNotes = [this, poly](bool on)
    {
        const TestNote* notes = poly ? kPolyNotes : kMonoNotes;
        const int count = poly ? 3 : 1;
        for (int i = 0; i < count; ++i)
        {
            NoteC_c n;
            n.key = notes[i].key;
            n.velocity = on ? notes[i].velocity : 0;
            n.channel = 0;
            midiInput().queueGuiNote(0, n, on);
        }
    };
    if (!renderDriver().isPeakMeterArmed())
    {
        queueNotes(true);
        renderDriver().armPeakMeter();
        return;
    }
    // Released before anything can return early, so no message box or refusal leaves the notes
    // sounding.
    queueNotes(false);
    // The test below is written as a negation so that NaN is refused too; a zero peak would give
    // minus infinity, which cannot be converted to a step count.
    const float peak = renderDriver().readPeakMeter();
    // Silence has no level to adjust from.
    if (!(peak > 0.0f) || !std::isfinite(peak))
    {
        showError(kLevelCheckTitle, "No signal measured");
        return;
    }
    // A peak of 0.5 gives about -6.02 dB, then -6.02 * -5 - 15 = 15.1, cut to 15 steps or +3.0 dB,
    // which lands near -3 dB. A peak of 1.0 gives 0 dB and -15 steps.
    const float level = 20.0f * std::log10(peak);
    const std::string question =
        os::formatString("Adjust %s from %2.1f dB ?", poly ? "Poly" : "Mono", level);
    if (!askYesNo(kLevelCheckTitle, question.c_str())) return;
    // Steps of 0.2 dB that bring the peak to about -3 dB.
    const int steps = static_cast<int>(level * -5.0f - 15.0f);
    // The new value is written straight into the module, so afterParameterSet has to follow to
    // carry out what a normal parameter change would trigger.
    glo_.setInt(0, VeltranaGlo_c::kMainVolume, glo_.getInt(0, VeltranaGlo_c::kMainVolume) + steps);
    parameterService().afterParameterSet(kMainVolumeTag, &glo_, VeltranaGlo_c::kMainVolume, 0);
    const FilePath_c path = programStore().getPresetLoadPath(0);
    // Stepping away would throw the adjusted volume away unsaved.
    if (path.isEmpty())
    {
        showError(kLevelCheckTitle, "No program file to save to");
        return;
    }
    // The save path gets the file the program was loaded from, and this must come before the step
    // that leaves the program.
    parameterService().setParameterValue(kPresetSavePathTag, path);
    stepProgram(0, true);
}

// The curve editor parameter is set to 0, the value setCurveEditor gives for state -2, before the
// base class changes the program.
void Veltrana_c::stepProgram(int part, bool up)
{
    parameterService().setParameterInternal(kEditorOffFilGenTag, 0.0f, true);
    editorConnection().refreshEditor();
    Synth::stepProgram(part, up);
}

// The page number and the visible flag are stored before syncPageFlags, which follows them;
// control enables are updated only while an editor is open.
void Veltrana_c::learnHook()
{
    tmp_.setInt(0, VeltranaTmp_c::kGuiEditPage, kLearnPage);
    tmp_.setBool(0, VeltranaTmp_c::kEcsEditorVisible, true);
    syncPageFlags();
    if (editorConnection().editorIsOpen()) editorConnection().editorUpdateControlEnables();
    editorConnection().refreshEditor();
}

// Arpeggiator and ECS presets get a folder of their own, such as "../Modules/ECS MIDI Learn";
// other names pass a null folder. A null name is refused before it reaches strcmp.
bool Veltrana_c::moduleCommand(Part_c* module, int set, int command, const char* name)
{
    if (name == nullptr) return false;
    const char* folderName = nullptr;
    if (std::strcmp(name, "Arpeggiator") == 0)
        folderName = "Arpeggiator";
    else if (std::strcmp(name, "ECS") == 0)
        folderName = "ECS MIDI Learn";
    if (folderName == nullptr)
        return modulePresets().manager().moduleCommand(module, set, command, name, nullptr);
    const FilePath_c folder =
        FilePath_c::joinText(FilePath_c::joinText(FilePath_c(".."), "Modules"), folderName);
    return modulePresets().manager().moduleCommand(module, set, command, name, &folder);
}

// A learn row's controls show their values in the format of the row's
// learned parameter; any other tag has no such target.
int Veltrana_c::displayTargetOf(int displayId, float)
{
    if (displayId < kFirstLearnRowTag || displayId > kLastLearnRowTag) return -1;
    // Integer division maps all seven tags of a row to the same row: tag 1640 gives (1640 - 1626)
    // / 7 = 2, and the learned tag is read from 1626 + 14 + 2 = 1642.
    const int row = (displayId - kFirstLearnRowTag) / kLearnRowTags;
    return parameterService().getParameterInt(kFirstLearnRowTag + kLearnRowTags * row +
                                              kLearnedParameterOffset);
}

// Maps the state to a parameter value: -2 gives 0, -1 gives 0.5 and 0 gives 1. The curve display
// is bound from -1 upwards, so not for -2.
void Veltrana_c::setCurveEditor(int state)
{
    parameterService().setParameterInternal(kEditorOffFilGenTag,
                                            static_cast<float>(state + 2) * 0.5f, true);
    if (state >= -1) bindCurveDisplay();
    editorConnection().refreshEditor();
}

// Returns when nothing changes, which keeps the editor from being notified needlessly.
void Veltrana_c::setEditorSwitch(int index, bool value, int hostParameter)
{
    if (tmp_.isOn(0, index) == value) return;
    tmp_.setBool(0, index, value);
    editorConnection().notifyParameterAndLinks(hostParameter, false, true);
}

// Clears the flags silently; unlike setEditorSwitch it sends no notification.
void Veltrana_c::clearBrowseFlags()
{
    for (int index : {kPrevFilEnabled, kNextFilEnabled, kPrevGenEnabled, kNextGenEnabled})
        tmp_.setBool(0, index, false);
}

// Without write, the value serves as a default: it is stored only when the registry has none, and
// text already there is kept but not handed back.
void Veltrana_c::syncRegistryString(const char* valueName, const char* value, bool write)
{
    if (valueName == nullptr || value == nullptr) return;
    std::string stored;
    if (write || !readRegistryString(valueName, stored)) writeRegistryString(valueName, value);
}
