// The shell's numbered editor commands and its reactions to the settings
// sets, and the two idle commands that write a module or a global parameter
// for the editor. A reaction may run on the audio thread (a learned
// controller sets a parameter), so whatever selects programs or parts is
// posted to the idle queue and the controller echo to the audio queue; the
// file operations of the text settings run where those settings change, the
// user-interface side.
#include "shell/EditorCommands.h"

#include "instrument/ECS3_c.h"
#include "instrument/Instrument_c.h"
#include "instrument/NoteC_c.h"
#include "core/Note_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "services/FilePath_c.h"
#include "services/MessageBoxes.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"
#include "shell/Synth.h"

#include <cstring>

namespace
{

// Head, dots and tail add up to 16 + 3 + 29 = 48, so a shortened path is exactly as long as the
// longest one left whole; change the three constants together.
constexpr int kShortenAbove = 48; // characters
constexpr size_t kShortHead = 16;
constexpr size_t kShortTail = 29;

} // namespace

bool EditorCommands::handleEditorCommand(int code, int part, int value, void* note)
{
    LifeCycle::HostBusyScope busy(synth_.lifeCycle());
    const int currentPart = synth_.getCurrentPart();
    // The program steps and the page swap use this resolved part; code 13 passes part on as it
    // came.
    const int target = part == -1 ? currentPart : part;
    switch (code)
    {
    case 5:
        // Just the low byte of value counts, read as signed: 267 becomes 11 and steps the program,
        // 255 becomes -1 and is reported as not handled.
        return mapCommandType(static_cast<signed char>(value));
    case 13:
        if (SynGloIns_c* partSettings = synth_.settingsSets().partSettings())
        {
            FilePath_c path;
            synth_.parameterService().getParameterPath(part, path);
            partSettings->setPath(currentPart, SynGloIns_c::kPresetLoadPath, path);
            synth_.parameterService().afterParameterSet(part, partSettings,
                                                        SynGloIns_c::kPresetLoadPath, currentPart);
        }
        return true;
    case 15:
        synth_.stepProgram(target, true);
        return true;
    case 16:
        synth_.stepProgram(target, false);
        return true;
    case 51:
        if (synth_.editorConnection().editorIsOpen())
            synth_.editorConnection().editorSwapPages(target);
        return true;
    case 61:
        // Without a note nothing sounds, yet the code counts as handled. Key and velocity are all
        // that is copied.
        if (note)
        {
            const auto* n = static_cast<const Note_c*>(note);
            NoteC_c played;
            played.key = n->key;
            played.velocity = n->velocity;
            synth_.midiInput().playNote(played);
        }
        return true;
    case 62:
        // -1 means no parameter is remembered, and then no mapping is cleared.
        if (const int learned = synth_.settingsSets().rememberedLearnParameter(); learned != -1)
            synth_.settingsSets().midiLearnMap()->clearParam(currentPart, learned);
        return true;
    case 91:
        return true;
    default:
        return false;
    }
}

bool EditorCommands::mapCommandType(int type)
{
    // The step goes back in through the Synth, so an override of the hook sees it. Part 0 is
    // passed outright, not -1, so it does not follow the edited part.
    if (type == 11 || type == 12)
        synth_.handleEditorCommand(16, 0, 0, nullptr);
    else if (type == 13 || type == 14)
        synth_.handleEditorCommand(15, 0, 0, nullptr);
    else
        return false;
    return true;
}

std::string EditorCommands::shortenedPathText(const std::string& path)
{
    // The test also keeps the start of the tail, size minus 29, from falling below zero. Sizes are
    // in bytes.
    if (path.size() <= static_cast<size_t>(kShortenAbove)) return path;
    return path.substr(0, kShortHead) + "..." + path.substr(path.size() - kShortTail);
}

void EditorCommands::onParameterChanged(int part, Part_c* owner, int parameterIndex)
{
    const int index = parameterIndex;
    // The blocks below are separate tests, so one call can run several: a whole-set change of the
    // system settings also takes the tuning and the CC mode again.
    const bool wholeSet = index == -1;
    // Without a module only a set-wide change means anything: the settings
    // derived from the synth-wide set are computed again below.
    if (!owner && !wholeSet) return;

    Synth& synth = synth_;
    const int partCount = synth.figures().getPartCount();
    if (owner && owner == synth.settingsSets().systemSettings() && synth.lifeCycle().isOpen)
    {
        EditorConnection& editor = synth.editorConnection();
        // Compared with the editor's present size, so writing the same size again starts nothing.
        // The resize waits for the countdown instead of happening inside the reaction.
        if (index == SysGlo_c::kGuiResolution && editor.editorIsOpen() &&
            editor.editorGuiSize() != owner->getInt(0, SysGlo_c::kGuiResolution))
            synth.commandQueues().startEditorSizeCountdown();
        if (index == SysGlo_c::kAcceptMidiVolCc7 || wholeSet)
        {
            const bool on = owner->isOn(0, SysGlo_c::kAcceptMidiVolCc7);
            for (int p = 0; p < partCount; ++p)
                if (Instrument_c* instrument = synth.openTables().getInstrument(p))
                    instrument->enableVolumeController(on);
        }
    }

    SynGlo_c* synthWide = synth.settingsSets().synthSettings();
    if (owner && owner == synthWide && index == SynGlo_c::kEditIns)
    {
        const int v = owner->getInt(0, SynGlo_c::kEditIns);
        // While host work is counted or the object initialises, the part is selected at once;
        // otherwise idle command 79 does it later, and an equal command still queued is replaced,
        // so repeats do not pile up.
        if (synth.lifeCycle().hostBusyCount > 0 || synth.lifeCycle().initialising > 0)
            synth.setCurrentPart(v);
        else
            synth.commandQueues().postIdleCommand(79, v, 0, nullptr, nullptr,
                                                  CommandQueues::kPushRemoveEqual);
    }
    if (synthWide && ((owner == synthWide && index == SynGlo_c::kGloTune) || wholeSet))
        synth.settingsSets().takeGlobalTuning();
    if (synthWide && ((owner == synthWide && index == SynGlo_c::kMidiCcMode) || wholeSet))
    {
        const int mode = synthWide->getInt(0, SynGlo_c::kMidiCcMode);
        // The exchange stores the new mode and returns the old one, so a repeated notification
        // sees a difference of 0 and sends nothing. 0 to 1 gives 1 and posts the echo; 1 to 0
        // gives -1 and does not.
        const int before = synth.midiInput().exchangeMidiCcMode(mode);
        // From "receive only" to "receive+send": every learned value goes out once.
        if (mode - before == 1)
            synth.commandQueues().postAudioCommand('Y', -1, -1, nullptr, nullptr,
                                                   CommandQueues::kPushUnlessQueued);
    }

    if (owner && owner == synth.settingsSets().partSettings())
    {
        switch (index)
        {
        case SynGloIns_c::kSolo:
            synth.midiInput().applySoloMute(part, true, 0, partCount - 1, false);
            break;
        case SynGloIns_c::kMute:
            synth.midiInput().applySoloMute(part, false, 0, partCount - 1, false);
            break;
        case SynGloIns_c::kOutputSelection:
            synth.renderDriver().applyOutputAssignment(part);
            break;
        case SynGloIns_c::kBank:
            synth.commandQueues().postIdleCommand(75, part, owner->getInt(part, SynGloIns_c::kBank),
                                                  nullptr, nullptr,
                                                  CommandQueues::kPushRemoveEqual);
            break;
        case SynGloIns_c::kProgram:
            // curProgram follows the current part, the posted command the part that changed: with
            // part 0 current on program 5 and part 3 set to 12, curProgram becomes 5 while the
            // command carries 3 and 12.
            synth.curProgram = owner->getInt(synth.getCurrentPart(), SynGloIns_c::kProgram);
            synth.commandQueues().postIdleCommand(
                74, part, owner->getInt(part, SynGloIns_c::kProgram), nullptr, nullptr,
                CommandQueues::kPushRemoveEqual);
            break;
        case SynGloIns_c::kPresetSavePath:
        {
            FilePath_c path;
            owner->getPath(part, SynGloIns_c::kPresetSavePath, path);
            synth.saveProgramFile(part, path); // a failed save shows nothing
            break;
        }
        case SynGloIns_c::kPresetLoadPath:
        {
            FilePath_c path;
            owner->getPath(part, SynGloIns_c::kPresetLoadPath, path);
            // An empty path means there is nothing to load, so clearing the setting raises no
            // error; a result of 0 from the load is the failure that is reported.
            if (!path.isEmpty() && synth.loadProgramFile(part, path) == 0)
                showErrorString("Korbeth Load Error",
                                "Could not load this preset!\n" + shortenedPathText(path.text()));
            break;
        }
        default:
            break;
        }
    }
}

void EditorCommands::setModuleValueFromMeter(void* set, int row, int parameter,
                                             const char* valueAddress)
{
    // set is a bare address here, so it is first compared with the sets of the table, and cast and
    // used only after a match.
    if (!set || !valueAddress) return;
    // Only a set of the module table is written; its row names the module
    // the editor is told about.
    const ModuleTable& table = synth_.moduleTable();
    Part_c* module = nullptr;
    for (int r = 0; r < table.getModuleRowCount() && !module; ++r)
    {
        const ModuleTable::ModuleRow& m = *table.getModuleRow(r);
        if (!m.objects || !m.objects[0]) continue;
        // A row matches by its shared set or by its first object's own set; the first matching row
        // wins, and its first object is the module named to the editor.
        if (m.sharedSet == set || m.objects[0]->getParaSet() == set) module = m.objects[0];
    }
    if (!module) return;
    auto* paraSet = static_cast<ParaSet_c*>(set);
    if (!paraSet->isValidSet(row) || parameter < 0 || parameter >= paraSet->getParamsPerSet())
        return;
    double level = 0.0;
    std::memcpy(&level, valueAddress, sizeof level);
    // Written by the audio thread while this runs: keep a torn value in range.
    if (!(level >= 0.0)) level = 0.0;
    // The negated test before this one also catches NaN, which fails every such comparison, and
    // turns it into 0; a level of 1.7 ends as 1.0 here.
    if (level > 1.0) level = 1.0;
    paraSet->setNormalized(row, parameter, static_cast<float>(level));
    synth_.editorConnection().notifyModuleParameters(module, parameter, row, false, true);
}

void EditorCommands::setGlobalParameterFromIdle(int localIndex, int value)
{
    const ParameterService::MappedParameter mapped =
        synth_.parameterService().mapGlobalParameter(localIndex);
    if (!mapped.owner) return;
    // The reaction can read the value back from the set, so the write has to come before it; the
    // editor is told last, once the reaction has run.
    mapped.owner->setInt(mapped.part, mapped.index, value);
    synth_.onParameterChanged(mapped.part, mapped.owner, mapped.index);
    synth_.editorConnection().notifyParameterAndLinks(localIndex, false, true);
}
