// The plug-in object's side of module presets: the editor's module commands,
// the module folders seeded in the store on first use, the plug-in's folder,
// and the base folder its file dialogs resolve start folders against.
#include "shell/Synth.h"

#include "platform/os/FileReplace.h"
#include "platform/os/FileSystem.h"
#include "services/RegistryValues.h"
#include "core/SysGlo_c.h"

bool Synth::moduleCommand(Part_c* module, int set, int command, const char* name)
{
    return moduleManager.moduleCommand(module, set, command, name, nullptr);
}

FilePath_c Synth::getPlugInFolder() const
{
    if (plugInFolder.isEmpty())
        plugInFolder =
            FilePath_c(os::programPath(os::currentPluginFolder()).value_or(std::string()));
    return plugInFolder;
}

FilePath_c Synth::joinFolderText(const FilePath_c& folder, const char* text)
{
    return FilePath_c::joinText(folder, text);
}

void Synth::ensureRegistryPath(const std::string& valueName, const FilePath_c& folder)
{
    std::string existing;
    if (!readRegistryString(valueName, existing)) writeRegistryPath(valueName, folder);
}

void Synth::ensureModuleFolder(const char* name)
{
    if (!name || !*name) return;
    const std::string top =
        moduleFolderBanksSuffix ? figures_.getProductName() + " Banks" : figures_.getProductName();
    FilePath_c folder = joinFolderText(getPlugInFolder(), top.c_str());
    folder = joinFolderText(folder, "Modules");
    folder = joinFolderText(folder, name);
    ensureRegistryPath(figures_.getProductName() + "_MOD_" + name, folder);
}

FilePath_c Synth::getDialogBaseFolder()
{
    SysGlo_c* system = settingsSets_.systemSettings();
    return system ? system->getLibraryPath() : FilePath_c();
}
