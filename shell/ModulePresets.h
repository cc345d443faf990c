// The plug-in object's module presets: its ModuleManager_c (a module's set
// to and from ".mod" files, the process's two clipboards, reset, and the
// same for module groups), the plug-in's folder found on first use, and the
// module folders seeded in the store on a kind's first preset command:
// "<product>_MOD_<kind>" names "<plug-in folder>\<product>[ Banks]\Modules\<kind>"
// unless the person chose another folder already.
//
// Threads: the user-interface side only (the editor's module commands, the
// product's construction, the program lists and the importer asking for the
// plug-in's folder). Rendering never reads these fields; a preset reaches
// the renderer through the module's set under the part's program lock.
//
// Synth::moduleCommand is the hook a product overrides to start the dialog
// in a folder of its own; its default calls the manager without one.
#pragma once

#include "services/FilePath_c.h"
#include "shell/ModuleManager_c.h"

#include <string>

class Synth;

class ModulePresets
{
public:
    explicit ModulePresets(Synth& synth);
    ModulePresets(const ModulePresets&) = delete;
    ModulePresets& operator=(const ModulePresets&) = delete;

    ModuleManager_c& manager() { return manager_; }
    const ModuleManager_c& manager() const { return manager_; }

    // The folder the plug-in's library was loaded from.
    FilePath_c getPlugInFolder() const;
    // Seeds "<product>_MOD_<name>" with the kind's folder below the plug-in's
    // folder when the store holds no such value.
    void ensureModuleFolder(const char* name);
    // Whether that folder's top is "<product> Banks" (true) or "<product>".
    void setModuleFolderBanksSuffix(bool on) { moduleFolderBanksSuffix_ = on; }

private:
    // set at construction, read-only after
    Synth& synth_;

    // user-interface side
    ModuleManager_c manager_;
    mutable FilePath_c plugInFolder_; // empty until first asked for
    bool moduleFolderBanksSuffix_ = true;
};
