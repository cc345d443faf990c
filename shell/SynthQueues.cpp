// The command queues between the host's threads: posting, the audio-side
// and idle-side executors, the idle flush with its re-entry guard, and the
// 25 ms timer that drives the flush under the user-interface lock.
//
// Ownership: a message-box command (80) owns its message text (allocated with
// new[] by the poster): it is freed after the box is shown, when the queue
// refuses it, and when it is discarded at close. No other command owns what
// its pointers point to.
#include "shell/Synth.h"

#include <algorithm>

#include "instrument/Instrument_c.h"
#include "platform/os/Clock.h"
#include "services/MessageBoxes.h"
#include "shell/EditorIdleClock.h"
#include "shell/ParaSet_c.h"
#include "shell/Part_c.h"
#include "shell/SysGlo_c.h"

#include <cstring>

namespace
{

constexpr int kEditorSizeCountdownIdle = -1;

void freeOwnedPayload(const CmdEntry& e)
{
    if (e.type == Synth::kCmdMessageBox) delete[] static_cast<char*>(e.data);
}

} // namespace

void Synth::postCommand(bool audio, int type, int a, int b, void* data, const char* text, int mode)
{
    CmdEntry e;
    e.type = static_cast<uint32_t>(type) & 0xFFu;
    e.a = a;
    e.b = b;
    e.data = data;
    e.text = text;
    postRecord(audio, e, mode);
}

void Synth::postRecord(bool audio, const CmdEntry& e, int mode)
{
    if (e.type == 'Y' && render.nothingRendered()) return;
    CmdBuffer_c& queue = audio ? audioQueue : idleQueue;
    if (!queue.push(&e, mode)) freeOwnedPayload(e);
}

void Synth::postIdleCommand(int type, int a, int b, void* data, const char* text, int mode)
{
    postCommand(false, type, a, b, data, text, mode);
}

void Synth::postAudioCommand(int type, int a, int b, void* data, const char* text, int mode)
{
    postCommand(true, type, a, b, data, text, mode);
}

void Synth::flushIdleQueue()
{
    runIdleFlush(true);
}

namespace
{
std::atomic<editoridle::MillisecondClock> gEditorIdleClock{nullptr};
} // namespace

void editoridle::setClock(MillisecondClock clock)
{
    gEditorIdleClock.store(clock);
}

uint32_t editoridle::now()
{
    const MillisecondClock clock = gEditorIdleClock.load();
    return clock ? clock() : os::milliseconds();
}

void Synth::noteEditorIdle()
{
    const uint32_t now = editoridle::now();
    lastEditorIdleMs.store(now, std::memory_order_release);
    editorIdleSeen.store(true, std::memory_order_release);
}

void Synth::flushIdleQueueFromTimer()
{
    const uint32_t now = editoridle::now();
    const bool editorIdles =
        editorIsOpen() && editorIdleSeen.load(std::memory_order_acquire) &&
        os::msDifference(now, lastEditorIdleMs.load(std::memory_order_acquire)) <
            kEditorIdleRecentMs;
    runIdleFlush(!editorIdles);
}

void Synth::runIdleFlush(bool withCommands)
{
    if (idleFlushDepth.fetch_add(1) > 0)
    {
        idleFlushDepth.fetch_sub(1);
        return;
    }
    CmdEntry e;
    while (withCommands && idleQueue.pop(&e))
        executeIdleCommand(e);
    if (withCommands) takeIdleHandOvers();
    if (editorSizeCountdown != kEditorSizeCountdownIdle)
    {
        if (editorSizeCountdown == 0) resizeEditorToSetting();
        --editorSizeCountdown;
    }
    tickDisplayCountdown();
    idleFlushDepth.fetch_sub(1);
}

void Synth::flushAudioQueue()
{
    // The audio thread never waits for a queue lock: a command that finds
    // one busy stays, with everything behind it, for the next block, so the
    // order holds.
    bool blocked = false;
    int kept = 0;
    for (int i = 0; i < carriedCount; ++i)
    {
        if (!blocked && tryAudioCommand(carriedCommands[i])) continue;
        blocked = true;
        carriedCommands[kept++] = carriedCommands[i];
    }
    carriedCount = kept;
    CmdEntry e;
    while (carriedCount < kCommandPlaces && audioQueue.pop(&e))
    {
        if (!blocked && tryAudioCommand(e)) continue;
        blocked = true;
        carriedCommands[carriedCount++] = e;
    }
}

bool Synth::tryAudioCommand(const CmdEntry& e)
{
    int first = 0, end = 0;
    if ((e.type == 'Q' || e.type == 'X') && instruments && e.a >= 0 && e.a < partCount)
        first = e.a, end = e.a + 1;
    else if ((e.type == 'S' && e.a == kAllParts) || e.type == 'R')
        end = instruments ? partCount : 0;
    else if (e.type == 'S' && instruments && e.a >= 0 && e.a < partCount)
        first = e.a, end = e.a + 1;
    int taken = first;
    while (taken < end && (!instruments[taken] || instruments[taken]->midiQueueLock().tryLock()))
        ++taken;
    if (taken == end) executeAudioCommand(e);
    for (int part = first; part < taken; ++part)
        if (instruments[part]) instruments[part]->midiQueueLock().unlock();
    return taken == end;
}

void Synth::discardQueuedCommands()
{
    hostProgramAnswer.store(-1, std::memory_order_relaxed);
    CmdEntry e;
    while (audioQueue.pop(&e))
        freeOwnedPayload(e);
    while (idleQueue.pop(&e))
        freeOwnedPayload(e);
}

void Synth::executeAudioCommand(const CmdEntry& e)
{
    switch (e.type)
    {
    case 0:
        return;
    case 'Q':
    case 'X':
        if (instruments && e.a >= 0 && e.a < partCount && instruments[e.a])
            instruments[e.a]->doMidiEvent(e.midi[0], e.midi[1], e.midi[2], e.type == 'Q');
        return;
    case 'R':
        allSoundOff();
        return;
    case 'S':
        allNotesOff(e.a);
        return;
    case 'Y':
        if (e.b == -1)
            sendAllLearnedValues();
        else
            sendLearnedFeedback(e.a, e.b);
        return;
    default:
        // Idle-side work found on the audio queue moves on whole, text
        // included (types 28 and 80 read it).
        postRecord(false, e, kPushAppend);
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
        refreshEditor();
        return;
    case 27:
        paramService.getParamHistory().redo();
        refreshEditor();
        return;
    case 28:
        setModuleValueFromMeter(e.data, e.a, e.b, e.text);
        return;
    case 29:
        setGlobalParameterFromIdle(e.a, e.b);
        return;
    case 73:
    {
        if (systemSettings && systemSettings->isOn(0, SysGlo_c::kAllowHostToSetProgram))
            hostProgramChange(e.b);
        // Loaded or refused, the program is answered as it now stands,
        // unless a later request is still queued.
        int asked = e.b;
        hostProgramAnswer.compare_exchange_strong(asked, -1, std::memory_order_relaxed);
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
    case kCmdMessageBox:
        showError(e.text ? e.text : "", e.data ? static_cast<const char*>(e.data) : "");
        freeOwnedPayload(e);
        return;
    default:
        handleEditorCommand(static_cast<int>(e.type), e.a, e.b, e.data);
        return;
    }
}

void Synth::setModuleValueFromMeter(void* set, int row, int parameter, const char* valueAddress)
{
    if (!set || !valueAddress) return;
    // Only a set of the module table is written; its row names the module
    // the editor is told about.
    Part_c* module = nullptr;
    for (int r = 0; r < moduleRowCount && !module; ++r)
    {
        const ModuleRow& m = moduleRows[static_cast<size_t>(r)];
        if (!m.objects || !m.objects[0]) continue;
        if (m.sharedSet == set || m.objects[0]->getParaSet() == set) module = m.objects[0];
    }
    if (!module) return;
    auto* paraSet = static_cast<ParaSet_c*>(set);
    if (!paraSet->isValidSet(row) || parameter < 0 || parameter >= paraSet->getParamsPerSet())
        return;
    double level = 0.0;
    std::memcpy(&level, valueAddress, sizeof level);
    // Written by the audio thread while this runs: keep a torn value in range.
    if (!(level >= 0.0)) level = 0.0;
    if (level > 1.0) level = 1.0;
    paraSet->setNormalized(row, parameter, static_cast<float>(level));
    notifyModuleParameters(module, parameter, row, false, true);
}

void Synth::setGlobalParameterFromIdle(int localIndex, int value)
{
    const ParameterService::MappedParameter mapped = paramService.mapGlobalParameter(localIndex);
    if (!mapped.owner) return;
    mapped.owner->setInt(mapped.part, mapped.index, value);
    onParameterChanged(mapped.part, mapped.owner, mapped.index);
    notifyParameterAndLinks(localIndex, false, true);
}

bool Synth::mapCommandType(int type)
{
    if (type == 11 || type == 12)
        handleEditorCommand(16, 0, 0, nullptr);
    else if (type == 13 || type == 14)
        handleEditorCommand(15, 0, 0, nullptr);
    else
        return false;
    return true;
}

void Synth::timerCallback(void* owner, uint32_t, uintptr_t, uint32_t)
{
    if (auto* synth = static_cast<Synth*>(owner))
    {
        HostBusyScope busy(*synth);
        synth->flushIdleQueueFromTimer();
    }
}

void Synth::startEditorSizeCountdown()
{
    editorSizeCountdown = kEditorSizeCountdown;
}

void Synth::startIdleTimer()
{
    idleTimer.setCallbackLock(&uiLock);
    idleTimer.start(timerCallback, kIdleTimerMs, this);
}

void Synth::stopIdleTimer()
{
    idleTimer.stop();
    discardQueuedCommands();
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
    if (opcode == effSetSampleRate && isOpen && !isLoading)
    {
        // Every module and voice takes the new rate while no block renders,
        // as resume re-initialises them.
        beginLoading();
        const VstIntPtr result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        endLoading();
        return result;
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}
