// The plug-in object's side of the command queues (CommandQueues): what
// each audio and idle command does, and the user-interface lock the
// dispatcher takes around every call not made on the audio thread.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "services/MessageBoxes.h"
#include "core/Part_c.h"
#include "core/SysGlo_c.h"

void Synth::executeAudioCommand(const CmdEntry& e)
{
    switch (e.type)
    {
    case 0:
        return;
    case 'Q':
    case 'X':
        if (Instrument_c* const* instruments = openTables_.instruments();
            instruments && e.a >= 0 && e.a < figures_.getPartCount() && instruments[e.a])
            instruments[e.a]->doMidiEvent(e.midi[0], e.midi[1], e.midi[2], e.type == 'Q');
        return;
    case 'R':
        noteRouter().allSoundOff();
        return;
    case 'S':
        noteRouter().allNotesOff(e.a);
        return;
    case 'Y':
        if (e.b == -1)
            midiIn.sendAllLearnedValues();
        else
            midiIn.sendLearnedFeedback(e.a, e.b);
        return;
    default:
        // Idle-side work found on the audio queue moves on whole, text
        // included (types 28 and 80 read it).
        queues.postRecord(false, e, CommandQueues::kPushAppend);
        return;
    }
}

void Synth::executeIdleCommand(const CmdEntry& e)
{
    switch (e.type)
    {
    case 0:
        return;
    case 26:
        paramService.getParamHistory().undo();
        editorConnection().refreshEditor();
        return;
    case 27:
        paramService.getParamHistory().redo();
        editorConnection().refreshEditor();
        return;
    case 28:
        editorCommands_.setModuleValueFromMeter(e.data, e.a, e.b, e.text);
        return;
    case 29:
        editorCommands_.setGlobalParameterFromIdle(e.a, e.b);
        return;
    case 73:
    {
        if (const SysGlo_c* system = settingsSets_.systemSettings();
            system && system->isOn(0, SysGlo_c::kAllowHostToSetProgram))
            midiIn.hostProgramChange(e.b);
        midiIn.settleHostProgramAnswer(e.b);
        return;
    }
    case 74:
    case 77:
        selectProgram(e.a, e.b);
        return;
    case 75:
    case 78:
        selectBank(e.a, e.b);
        return;
    case 76:
        onParameterChanged(e.a, static_cast<Part_c*>(e.data), e.b);
        return;
    case 79:
        setCurrentPart(e.a);
        return;
    case CommandQueues::kCmdMessageBox:
        showError(e.text ? e.text : "", e.data ? static_cast<const char*>(e.data) : "");
        CommandQueues::freeOwnedPayload(e);
        return;
    default:
        handleEditorCommand(static_cast<int>(e.type), e.a, e.b, e.data);
        return;
    }
}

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
