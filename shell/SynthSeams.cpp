// Places where the plug-in object hands work to modules that are not part of
// it yet: the parameter map, the settings sets and their rows, the timer, the
// command queues, MIDI learning, voices, instruments and program lists. Each
// answers as an object without those modules would.
#include "shell/Synth.h"

bool Synth::seamAllocateParameterMap()
{
    parameterMapAllocated = true;
    return true;
}

void Synth::seamRegisterSettingsRows() {}

void Synth::seamAttachSettingsSets() {}

void Synth::seamLoadSystemSettings() {}

void Synth::seamClearModuleTable() {}

void Synth::seamSuspendModules() {}

void Synth::seamApplySystemSettingReactions() {}

void Synth::seamReloadMidiLearnMap() {}

void Synth::seamAllSoundOff() {}

void Synth::seamLoadStartupProgram() {}

void Synth::seamHandRateToModules() {}

void Synth::seamSetProgramNameParameter(const char*) {}

void Synth::seamResetOutputSelections() {}

void Synth::seamApplyOutputAssignment(int) {}

void Synth::seamSetInstrumentRangeSettings(int, int) {}
