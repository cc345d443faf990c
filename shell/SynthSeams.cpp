// Places where the plug-in object hands work to modules that are not part of
// it yet: the effect slots' parameter-set locks. Each answers as an object
// without those modules would.
#include "shell/Synth.h"

Lock_c* Synth::seamEffectSlotParamSetLock(int)
{
    return nullptr;
}
