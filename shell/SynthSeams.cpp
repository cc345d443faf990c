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


Lock_c* Synth::seamEffectSlotParamSetLock(int)
{
    return nullptr;
}
