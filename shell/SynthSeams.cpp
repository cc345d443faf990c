// Places where the plug-in object hands work to modules that are not part of
// it yet: the parameter map, the settings sets and their rows, the timer, the
// command queues, MIDI learning, voices, instruments and program lists. Each
// answers as an object without those modules would.
#include "shell/Synth.h"

#include "instrument/ECS3_c.h"
#include "instrument/NoteFreqTable_c.h"
#include "shell/EPAS_c.h"
#include "shell/ParaSet_c.h"
#include "shell/SynGloIns_c.h"
#include "shell/SynGlo_c.h"
#include "shell/SysGlo_c.h"

#include <new>

bool Synth::seamAllocateParameterMap()
{
    parameterMap.reset(new (std::nothrow) EPAS_c[static_cast<size_t>(totalParameters)]);
    parameterMapAllocated = parameterMap != nullptr;
    return parameterMapAllocated;
}

void Synth::seamAttachSettingsSets()
{
    if (midiLearnMap && !midiLearnSet)
    {
        midiLearnMap->attach(this, nullptr);
        midiLearnMap->declareGlobalParameters(midiLearnSet);
        if (midiLearnSet) midiLearnSet->setOrder(0);
    }
    if (!systemSettings || !synthSettings || !partSettings || systemSettingsSet)
        return; // declared by an earlier open; the values stay
    systemSettings->attach(this, nullptr);
    systemSettings->declareGlobalParameters(systemSettingsSet);
    // Registered as rows 0 and 1, the settings have declared their sets
    // already; an object that registers other rows there declares them here.
    synthSettingsSet = synthSettings->getParaSet();
    if (!synthSettingsSet)
    {
        synthSettings->attach(this, nullptr);
        synthSettings->declareParameters(synthSettingsSet, 1);
    }
    partSettingsSet = partSettings->getParaSet();
    if (!partSettingsSet)
    {
        partSettings->attach(this, nullptr);
        partSettings->declareParameters(partSettingsSet, partCount > 0 ? partCount : 1);
    }
    for (ParaSet_c* set : {systemSettingsSet, synthSettingsSet, partSettingsSet})
    {
        if (!set) continue;
        set->setOrder(0);
        set->resetAll();
    }
    if (tuning)
    {
        tuning->attach(this, nullptr);
        tuning->declareGlobalParameters(tuningSet); // builds equal temperament
        if (tuningSet) tuningSet->setOrder(0);
    }
}

void Synth::seamLoadSystemSettings()
{
    if (systemSettings) systemSettings->loadSettings();
}

void Synth::seamSuspendModules() {}

void Synth::seamApplySystemSettingReactions() {}

void Synth::seamResetOutputSelections() {}

void Synth::seamApplyOutputAssignment(int) {}

void Synth::seamSetInstrumentRangeSettings(int, int) {}

Lock_c* Synth::seamEffectSlotParamSetLock(int)
{
    return nullptr;
}
