// The parameter hooks' defaults: the work of the parameter service, the
// editor connection, the editor commands and the module table.
#include "shell/ParameterHooks.h"

#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "shell/EditorCommands.h"
#include "shell/EditorConnection.h"
#include "shell/ModuleTable.h"
#include "shell/ParameterService.h"
#include "shell/SettingsSets.h"

// By default no value has a display target, whatever the arguments.
int ParameterHooks::displayTargetOf(int, float)
{
    return -1;
}

void ParameterHooks::onParameterChanged(int part, Part_c* owner, int parameterIndex)
{
    commands_.onParameterChanged(part, owner, parameterIndex);
}

void ParameterHooks::initInstrumentAfterProgram(int part)
{
    service_.initInstrumentAfterProgram(part);
}

// Both calls share one row variable, passed by address and starting at -1, so the synth settings
// must be registered before the part settings. Settings that do not exist are skipped.
void ParameterHooks::registerSettingsRows()
{
    int row = -1;
    if (SynGlo_c* synthSettings = settings_.synthSettings())
        table_.registerModuleRow(&row, synthSettings, 0, 1, ModuleTable::kSetsPerPart,
                                 ModuleTable::kNeverInPrograms);
    if (SynGloIns_c* partSettings = settings_.partSettings())
        table_.registerModuleRow(&row, partSettings, 0, 1, ModuleTable::kSetsPerPart,
                                 ModuleTable::kNeverInPrograms);
}

// Every object counts as belonging to part 0 unless an override tells them apart.
int ParameterHooks::partOfObject(const Part_c*) const
{
    return 0;
}

Lock_c* ParameterHooks::paramSetLockOf(int setCountKind, int part)
{
    return service_.paramSetLockOf(setCountKind, part);
}

void ParameterHooks::reportParameterChange(int localIndex, bool withLinks)
{
    editor_.notifyParameterAndLinks(localIndex, true, withLinks);
}

// Call this before the new value is applied: recordValue reads the old value from the owner at
// that moment, and afterwards undo would restore the new one.
void ParameterHooks::recordUndo(int g, Part_c* owner, int parameterIndex, float value)
{
    service_.getParamHistory().recordValue(g, owner, parameterIndex, value);
}
