// The plug-in object's hooks for the editor's commands and the settings
// reactions, which a product overrides; their defaults hand the work to its
// EditorCommands. Also the module presets' hook and the base folder of the
// file dialogs.
#include "shell/Synth.h"

#include "core/SysGlo_c.h"

bool Synth::handleEditorCommand(int code, int part, int value, void* note)
{
    return editorCommands_.handleEditorCommand(code, part, value, note);
}

void Synth::onParameterChanged(int part, Part_c* owner, int parameterIndex)
{
    editorCommands_.onParameterChanged(part, owner, parameterIndex);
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
