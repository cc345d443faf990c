// The plug-in object's side of the command queues (CommandQueues): the
// user-interface lock the dispatcher takes around every call not made on
// the audio thread. What each command does are its QueueHooks.
#include "shell/Synth.h"

VstIntPtr Synth::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Event delivery and the processing notices come on the audio thread,
    // which never takes the user-interface lock.
    if (opcode == effProcessEvents || opcode == effStartProcess || opcode == effStopProcess)
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    const bool locked = uiLock.lock();
    if (opcode == effClose)
        return AudioEffectX::dispatcher(opcode, index, value, ptr,
                                        opt); // deletes this object, lock and all
    // Running unlocked would race whoever holds the lock: the call fails.
    if (!locked) return 0;
    struct Release
    {
        Lock_c& lock;
        bool held;
        ~Release()
        {
            if (held) lock.unlock();
        }
    } release{uiLock, locked};
    if (opcode == effSetSampleRate && lifeCycle_.isOpen && !lifeCycle_.isLoading)
    {
        // Every module and voice takes the new rate while no block renders,
        // as resume re-initialises them.
        lifeCycle_.beginLoading();
        const VstIntPtr result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        lifeCycle_.endLoading();
        return result;
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}
