// The command queues: posting, the audio side's drain with its carried
// commands, the idle flush with its re-entry guard and countdowns, and the
// 25 ms timer that drives the flush under the user-interface lock.
#include "shell/CommandQueues.h"

#include "instrument/Instrument_c.h"
#include "services/MessageBoxes.h"
#include "core/Part_c.h"
#include "core/SysGlo_c.h"
#include "platform/os/Clock.h"
#include "shell/EditorIdleClock.h"
#include "shell/Synth.h"

namespace
{

// The resting value of the countdown, reached by the decrement that follows the resize at 0.
constexpr int kEditorSizeCountdownIdle = -1;

std::atomic<editoridle::MillisecondClock> gEditorIdleClock{nullptr};

} // namespace

// Passing null returns to the system's millisecond clock.
void editoridle::setClock(MillisecondClock clock)
{
    gEditorIdleClock.store(clock);
}

uint32_t editoridle::now()
{
    // Loaded once, so the pointer tested is the one called even if setClock runs in between.
    const MillisecondClock clock = gEditorIdleClock.load();
    return clock ? clock() : os::milliseconds();
}

// Only a message box command owns its data, a char array from new[]. It must pass through here
// exactly once, whether it was shown, refused or discarded; text is never freed.
void CommandQueues::freeOwnedPayload(const CmdEntry& e)
{
    if (e.type == kCmdMessageBox) delete[] static_cast<char*>(e.data);
}

void CommandQueues::postCommand(bool audio, int type, int a, int b, void* data, const char* text,
                                int mode)
{
    CmdEntry e;
    // Only the low byte is kept, so 0x151 is queued as 0x51, 'Q'.
    e.type = static_cast<uint32_t>(type) & 0xFFu;
    e.a = a;
    e.b = b;
    e.data = data;
    e.text = text;
    postRecord(audio, e, mode);
}

void CommandQueues::postRecord(bool audio, const CmdEntry& e, int mode)
{
    if (e.type == 'Y' && synth.renderDriver().nothingRendered()) return;
    CmdBuffer_c& queue = audio ? audioQueue : idleQueue;
    // A refused push leaves no one else to release the payload, so ownership passes to this call
    // whether or not the record gets queued.
    if (!queue.push(&e, mode)) freeOwnedPayload(e);
}

void CommandQueues::postIdleCommand(int type, int a, int b, void* data, const char* text, int mode)
{
    postCommand(false, type, a, b, data, text, mode);
}

void CommandQueues::postAudioCommand(int type, int a, int b, void* data, const char* text, int mode)
{
    postCommand(true, type, a, b, data, text, mode);
}

void CommandQueues::flushIdleQueue()
{
    runIdleFlush(true);
}

void CommandQueues::noteEditorIdle()
{
    const uint32_t now = editoridle::now();
    // The time is stored before the flag, and the timer reads the flag before the time, so a set
    // flag guarantees a recorded time.
    lastEditorIdleMs.store(now, std::memory_order_release);
    editorIdleSeen.store(true, std::memory_order_release);
}

// While an open editor has reported idling within kEditorIdleRecentMs, the timer leaves the
// commands queued and only advances the countdowns.
void CommandQueues::flushIdleQueueFromTimer()
{
    const uint32_t now = editoridle::now();
    const bool editorIdles =
        synth.editorConnection().editorIsOpen() && editorIdleSeen.load(std::memory_order_acquire) &&
        os::msDifference(now, lastEditorIdleMs.load(std::memory_order_acquire)) <
            kEditorIdleRecentMs;
    runIdleFlush(!editorIdles);
}

void CommandQueues::runIdleFlush(bool withCommands)
{
    // A command run below may lead back into a flush, and another thread may enter too; whoever
    // finds the depth above 0 backs out without popping or counting down.
    if (idleFlushDepth.fetch_add(1) > 0)
    {
        idleFlushDepth.fetch_sub(1);
        return;
    }
    CmdEntry e;
    // Runs until the queue is empty, so idle commands posted by a command executed here are
    // handled in the same flush.
    while (withCommands && idleQueue.pop(&e))
        synth.executeIdleCommand(e);
    if (withCommands) synth.takeIdleHandOvers();
    // A countdown of 2 falls to 1 and then 0 on two flushes; the third resizes the editor and
    // leaves -1, which stops it.
    if (editorSizeCountdown != kEditorSizeCountdownIdle)
    {
        if (editorSizeCountdown == 0) synth.editorConnection().resizeEditorToSetting();
        --editorSizeCountdown;
    }
    synth.editorConnection().tickDisplayCountdown();
    idleFlushDepth.fetch_sub(1);
}

void CommandQueues::flushAudioQueue()
{
    // The audio thread never waits for a queue lock: a command that finds
    // one busy stays, with everything behind it, for the next block, so the
    // order holds.
    bool blocked = false;
    int kept = 0;
    // Carried commands are older than anything in the queue and go first. Those that stay are
    // moved down in place: with A, B and C carried and B blocked, A runs and B and C remain, in
    // that order.
    for (int i = 0; i < carriedCount; ++i)
    {
        if (!blocked && tryAudioCommand(carriedCommands[i])) continue;
        blocked = true;
        carriedCommands[kept++] = carriedCommands[i];
    }
    carriedCount = kept;
    CmdEntry e;
    // When the carry is full, popping stops and the rest waits in the queue, still behind the
    // carried commands.
    while (carriedCount < kCommandPlaces && audioQueue.pop(&e))
    {
        if (!blocked && tryAudioCommand(e)) continue;
        blocked = true;
        carriedCommands[carriedCount++] = e;
    }
}

// Picks the range of parts whose MIDI queue locks the command needs, takes them all without
// waiting, and runs the command only if every one was free. A command that needs none, or names a
// part out of range, has an empty range and runs at once.
bool CommandQueues::tryAudioCommand(const CmdEntry& e)
{
    const int partCount = synth.figures().getPartCount();
    Instrument_c* const* instruments = synth.openTables().instruments();
    int first = 0, end = 0;
    if ((e.type == 'Q' || e.type == 'X') && instruments && e.a >= 0 && e.a < partCount)
        first = e.a, end = e.a + 1;
    else if ((e.type == 'S' && e.a == NoteRouter::kAllParts) || e.type == 'R')
        end = instruments ? partCount : 0;
    else if (e.type == 'S' && instruments && e.a >= 0 && e.a < partCount)
        first = e.a, end = e.a + 1;
    // Stops at the first busy lock. With four parts and part 2 busy, parts 0 and 1 are locked,
    // then released below, and the result is false.
    int taken = first;
    while (taken < end && (!instruments[taken] || instruments[taken]->midiQueueLock().tryLock()))
        ++taken;
    if (taken == end) synth.executeAudioCommand(e);
    for (int part = first; part < taken; ++part)
        if (instruments[part]) instruments[part]->midiQueueLock().unlock();
    return taken == end;
}

void CommandQueues::runAudioCommand(const CmdEntry& e)
{
    switch (e.type)
    {
    case 0:
        return;
    case 'Q':
    case 'X':
        // The part is checked again because tryAudioCommand lets an invalid index through without
        // locks.
        if (e.a >= 0 && e.a < synth.figures().getPartCount())
            if (Instrument_c* instrument = synth.openTables().getInstrument(e.a))
                instrument->doMidiEvent(e.midi[0], e.midi[1], e.midi[2], e.type == 'Q');
        return;
    case 'R':
        synth.noteRouter().allSoundOff();
        return;
    case 'S':
        synth.noteRouter().allNotesOff(e.a);
        return;
    case 'Y':
        // A b of -1 asks for all learned values instead of a single one.
        if (e.b == -1)
            synth.midiInput().sendAllLearnedValues();
        else
            synth.midiInput().sendLearnedFeedback(e.a, e.b);
        return;
    default:
        // Idle-side work found on the audio queue moves on whole, text
        // included (types 28 and 80 read it).
        postRecord(false, e, kPushAppend);
        return;
    }
}

void CommandQueues::runIdleCommand(const CmdEntry& e)
{
    switch (e.type)
    {
    case 0:
        return;
    case 26:
        synth.parameterService().getParamHistory().undo();
        synth.editorConnection().refreshEditor();
        return;
    case 27:
        synth.parameterService().getParamHistory().redo();
        synth.editorConnection().refreshEditor();
        return;
    case 28:
        synth.editorCommands().setModuleValueFromMeter(e.data, e.a, e.b, e.text);
        return;
    case 29:
        synth.editorCommands().setGlobalParameterFromIdle(e.a, e.b);
        return;
    case 73:
    {
        // Without system settings the host's program change is not carried out, yet the answer
        // below is settled in either case.
        if (const SysGlo_c* system = synth.settingsSets().systemSettings();
            system && system->isOn(0, SysGlo_c::kAllowHostToSetProgram))
            synth.midiInput().hostProgramChange(e.b);
        synth.midiInput().settleHostProgramAnswer(e.b);
        return;
    }
    case 74:
    case 77:
        synth.selectProgram(e.a, e.b);
        return;
    case 75:
    case 78:
        synth.selectBank(e.a, e.b);
        return;
    case 76:
        synth.onParameterChanged(e.a, static_cast<Part_c*>(e.data), e.b);
        return;
    case 79:
        synth.setCurrentPart(e.a);
        return;
    case kCmdBendRange:
        synth.midiInput().takeHeldBendRange();
        return;
    case kCmdMessageBox:
        // Either pointer may be null and is then shown as empty text. The payload is freed only
        // after the call that reads it.
        showError(e.text ? e.text : "", e.data ? static_cast<const char*>(e.data) : "");
        freeOwnedPayload(e);
        return;
    default:
        synth.handleEditorCommand(static_cast<int>(e.type), e.a, e.b, e.data);
        return;
    }
}

// Empties both queues without executing anything, releasing message texts that would otherwise
// leak.
void CommandQueues::discardQueuedCommands()
{
    synth.midiInput().clearHostProgramAnswer();
    CmdEntry e;
    while (audioQueue.pop(&e))
        freeOwnedPayload(e);
    while (idleQueue.pop(&e))
        freeOwnedPayload(e);
}

void CommandQueues::timerCallback(void* owner, uint32_t, uintptr_t, uint32_t)
{
    if (auto* queues = static_cast<CommandQueues*>(owner))
    {
        // Held for the whole flush, so the host counts as busy while the commands run.
        LifeCycle::HostBusyScope busy(queues->synth.lifeCycle());
        queues->flushIdleQueueFromTimer();
    }
}

// Calling this during a countdown starts it afresh, so the resize waits until the calls have
// ceased for the full count.
void CommandQueues::startEditorSizeCountdown()
{
    editorSizeCountdown = kEditorSizeCountdown;
}

void CommandQueues::startIdleTimer()
{
    // The lock is set before the start so that the first callback already runs under it.
    idleTimer.setCallbackLock(&synth.getUiLock());
    idleTimer.start(timerCallback, kIdleTimerMs, this);
}

void CommandQueues::stopIdleTimer()
{
    // The timer is stopped before the queues are emptied, so that it is not left running commands
    // during the discard.
    idleTimer.stop();
    discardQueuedCommands();
}

void CommandQueues::requestIdleTimerStart()
{
    // Asks for a start only when the timer is not running already, so repeated requests leave a
    // running timer alone.
    if (!idleTimer.isRunning()) idleTimer.requestStart(timerCallback, kIdleTimerMs, this);
}
