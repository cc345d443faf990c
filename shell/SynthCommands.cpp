// The shell's numbered editor commands and its reactions to the settings
// sets. A reaction may run on the audio thread (a learned controller sets a
// parameter), so whatever selects programs or parts is posted to the idle
// queue and the controller echo to the audio queue; the file operations of
// the text settings run where those settings change, the user-interface side.
// Also the module presets' hook and the base folder of the file dialogs.
#include "shell/Synth.h"

#include "instrument/ECS3_c.h"
#include "instrument/Instrument_c.h"
#include "core/Note_c.h"
#include "services/FilePath_c.h"
#include "services/MessageBoxes.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"

#include <algorithm>

namespace
{

constexpr int kShortenAbove = 48; // characters
constexpr size_t kShortHead = 16;
constexpr size_t kShortTail = 29;

} // namespace

bool Synth::handleEditorCommand(int code, int part, int value, void* note)
{
    HostBusyScope busy(*this);
    const int target = part == -1 ? currentPart : part;
    switch (code)
    {
    case 5:
        return mapCommandType(static_cast<signed char>(value));
    case 13:
        if (SynGloIns_c* partSettings = settingsSets_.partSettings())
        {
            FilePath_c path;
            paramService.getParameterPath(part, path);
            partSettings->setPath(currentPart, SynGloIns_c::kPresetLoadPath, path);
            paramService.afterParameterSet(part, partSettings, SynGloIns_c::kPresetLoadPath,
                                           currentPart);
        }
        return true;
    case 15:
        stepProgram(target, true);
        return true;
    case 16:
        stepProgram(target, false);
        return true;
    case 51:
        if (editorConnection().editorIsOpen()) editorConnection().editorSwapPages(target);
        return true;
    case 61:
        if (note)
        {
            const auto* n = static_cast<const Note_c*>(note);
            NoteC_c played;
            played.key = n->key;
            played.velocity = n->velocity;
            midiIn.playNote(played);
        }
        return true;
    case 62:
        if (const int learned = settingsSets_.rememberedLearnParameter(); learned != -1)
            settingsSets_.midiLearnMap()->clearParam(currentPart, learned);
        return true;
    case 91:
        return true;
    default:
        return false;
    }
}

std::string Synth::shortenedPathText(const std::string& path)
{
    if (path.size() <= static_cast<size_t>(kShortenAbove)) return path;
    return path.substr(0, kShortHead) + "..." + path.substr(path.size() - kShortTail);
}

void Synth::onParameterChanged(int part, Part_c* owner, int parameterIndex)
{
    const int index = parameterIndex;
    const bool wholeSet = index == -1;
    // Without a module only a set-wide change means anything: the settings
    // derived from the synth-wide set are computed again below.
    if (!owner && !wholeSet) return;

    if (owner && owner == settingsSets_.systemSettings() && isOpen)
    {
        if (index == SysGlo_c::kGuiResolution && editorConnection().editorIsOpen() &&
            editorConnection().editorGuiSize() != owner->getInt(0, SysGlo_c::kGuiResolution))
            commandQueues().startEditorSizeCountdown();
        if ((index == SysGlo_c::kAcceptMidiVolCc7 || wholeSet) && instruments)
        {
            const bool on = owner->isOn(0, SysGlo_c::kAcceptMidiVolCc7);
            for (int p = 0; p < figures_.getPartCount(); ++p)
                if (instruments[p]) instruments[p]->enableVolumeController(on);
        }
    }

    SynGlo_c* synthWide = settingsSets_.synthSettings();
    if (owner && owner == synthWide && index == SynGlo_c::kEditIns)
    {
        const int v = owner->getInt(0, SynGlo_c::kEditIns);
        if (hostBusyCount > 0 || initialising > 0)
            setCurrentPart(v);
        else
            commandQueues().postIdleCommand(79, v, 0, nullptr, nullptr,
                                            CommandQueues::kPushRemoveEqual);
    }
    if (synthWide && ((owner == synthWide && index == SynGlo_c::kGloTune) || wholeSet))
        settingsSets_.takeGlobalTuning();
    if (synthWide && ((owner == synthWide && index == SynGlo_c::kMidiCcMode) || wholeSet))
    {
        const int mode = synthWide->getInt(0, SynGlo_c::kMidiCcMode);
        const int before = midiIn.exchangeMidiCcMode(mode);
        // From "receive only" to "receive+send": every learned value goes out once.
        if (mode - before == 1)
            commandQueues().postAudioCommand('Y', -1, -1, nullptr, nullptr,
                                             CommandQueues::kPushUnlessQueued);
    }

    if (owner && owner == settingsSets_.partSettings())
    {
        switch (index)
        {
        case SynGloIns_c::kSolo:
            midiIn.applySoloMute(part, true, 0, figures_.getPartCount() - 1, false);
            break;
        case SynGloIns_c::kMute:
            midiIn.applySoloMute(part, false, 0, figures_.getPartCount() - 1, false);
            break;
        case SynGloIns_c::kOutputSelection:
            render.applyOutputAssignment(part);
            break;
        case SynGloIns_c::kBank:
            commandQueues().postIdleCommand(75, part, owner->getInt(part, SynGloIns_c::kBank),
                                            nullptr, nullptr, CommandQueues::kPushRemoveEqual);
            break;
        case SynGloIns_c::kProgram:
            curProgram = owner->getInt(currentPart, SynGloIns_c::kProgram);
            commandQueues().postIdleCommand(74, part, owner->getInt(part, SynGloIns_c::kProgram),
                                            nullptr, nullptr, CommandQueues::kPushRemoveEqual);
            break;
        case SynGloIns_c::kPresetSavePath:
        {
            FilePath_c path;
            owner->getPath(part, SynGloIns_c::kPresetSavePath, path);
            saveProgramFile(part, path); // a failed save shows nothing
            break;
        }
        case SynGloIns_c::kPresetLoadPath:
        {
            FilePath_c path;
            owner->getPath(part, SynGloIns_c::kPresetLoadPath, path);
            if (!path.isEmpty() && loadProgramFile(part, path) == 0)
                showErrorString("Korbeth Load Error",
                                "Could not load this preset!\n" + shortenedPathText(path.text()));
            break;
        }
        default:
            break;
        }
    }
}

bool Synth::moduleCommand(Part_c* module, int set, int command, const char* name)
{
    return modulePresets_.manager().moduleCommand(module, set, command, name, nullptr);
}

FilePath_c Synth::getDialogBaseFolder()
{
    SysGlo_c* system = settingsSets_.systemSettings();
    return system ? system->getLibraryPath() : FilePath_c();
}
