// The plug-in object's module presets: the manager bound to the process's
// clipboards, the plug-in's folder asked of the system once, and the module
// folders seeded in the store on first use.
#include "shell/ModulePresets.h"

#include "platform/os/FileReplace.h"
#include "platform/os/FileSystem.h"
#include "services/RegistryValues.h"
#include "shell/Synth.h"

ModulePresets::ModulePresets(Synth& synth)
    : synth_(synth),
      manager_(&synth, ModuleManager_c::processClipboardA(), ModuleManager_c::processClipboardB())
{
}

FilePath_c ModulePresets::getPlugInFolder() const
{
    if (plugInFolder_.isEmpty())
        plugInFolder_ =
            FilePath_c(os::programPath(os::currentPluginFolder()).value_or(std::string()));
    return plugInFolder_;
}

void ModulePresets::ensureModuleFolder(const char* name)
{
    if (!name || !*name) return;
    const std::string& product = synth_.figures().getProductName();
    const std::string top = moduleFolderBanksSuffix_ ? product + " Banks" : product;
    FilePath_c folder = FilePath_c::joinText(getPlugInFolder(), top.c_str());
    folder = FilePath_c::joinText(folder, "Modules");
    folder = FilePath_c::joinText(folder, name);
    const std::string valueName = product + "_MOD_" + name;
    std::string existing;
    if (!readRegistryString(valueName, existing)) writeRegistryPath(valueName, folder);
}
