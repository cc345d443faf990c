// The plug-in object's hook for the editor's commands, which a product
// overrides; its default hands the work to its EditorCommands (the settings
// reactions are its ParameterHooks). Also the module presets' hook and the
// base folder of the file dialogs.
#include "shell/Synth.h"

#include "core/SysGlo_c.h"

bool Synth::handleEditorCommand(int code, int part, int value, void* note)
{
    return editorCommands_.handleEditorCommand(code, part, value, note);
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
