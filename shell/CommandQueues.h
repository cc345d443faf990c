// The plug-in object's command queues between the host's threads: the audio
// queue the audio thread drains at each block, the idle queue the
// user-interface side drains at each idle flush, the commands a block had to
// carry to the next one, and the 25 ms idle timer that flushes when neither
// the host nor the editor idles. Any thread posts; the audio thread runs the
// audio side (flushAudioQueue); the idle flush runs under the user-interface
// lock (the dispatcher's or the timer's). What a command does is the plug-in
// object's QueueHooks, whose defaults run the commands here
// (runAudioCommand, runIdleCommand) and reach the object's hooks through it.
//
// Ownership: a message-box command (kCmdMessageBox) owns its message text
// (allocated with new[] by the poster): it is freed after the box is shown,
// when the queue refuses it, and when it is discarded at close. No other
// command owns what its pointers point to.
#pragma once

#include "core/ModuleHost.h"
#include "shell/CmdBuffer_c.h"
#include "shell/Timer_c.h"

#include <atomic>
#include <cstdint>

class Synth;

class CommandQueues
{
public:
    static constexpr int kCommandPlaces = 640;
    static constexpr int kIdleTimerMs = 25;
    static constexpr int kEditorSizeCountdown = 20; // idle flushes until the editor is resized
    // Message box: text = title, data = message allocated with new[]; the
    // queue side frees it once shown, refused or discarded.
    static constexpr int kCmdMessageBox = 80;
    // The pitch-bend range RPN 0 asked for while the audio thread could not
    // have the user-interface lock (MidiInput::takeHeldBendRange).
    static constexpr int kCmdBendRange = 81;
    // How a command joins its queue: the modules' push modes, named here too
    // for whoever posts through the queues.
    using enum ModuleHost::PushMode;
    // While the editor is open and idles (a call within kEditorIdleRecentMs),
    // the timer's pass runs only the countdowns.
    static constexpr int kEditorIdleRecentMs = 200;

    explicit CommandQueues(Synth& synth) : synth(synth) {}
    CommandQueues(const CommandQueues&) = delete;
    CommandQueues& operator=(const CommandQueues&) = delete;

    // Posting (any thread). A learned-value echo ('Y') before the first
    // rendered block is dropped; a refused message box frees its text.
    void postIdleCommand(int type, int a, int b, void* data, const char* text, int mode);
    void postAudioCommand(int type, int a, int b, void* data, const char* text, int mode);
    void postCommand(bool audio, int type, int a, int b, void* data, const char* text, int mode);
    void postRecord(bool audio, const CmdEntry& record, int mode);

    // The user-interface side's flush: the queued commands, the product's
    // hand-overs, then the editor-size and value-display countdowns. A flush
    // called from inside one (a command's reaction) returns at once.
    void flushIdleQueue();
    // The idle timer's pass: while the editor is open and idles, only the
    // countdowns run, so queued commands (and the questions they may ask) run
    // in the editor's idle on the host's user-interface thread; otherwise the
    // whole flush.
    void flushIdleQueueFromTimer();
    // The editor's idle call says it is here (any thread).
    void noteEditorIdle();
    // Audio thread, at the start of an admitted block: the carried commands
    // first, then the queue; a command whose part's MIDI queue is busy stays,
    // with everything behind it, for the next block.
    void flushAudioQueue();
    // Audio thread: queued note commands are cancelled (all sound off).
    void cancelQueuedNotes() { audioQueue.cancelNotes(); }

    void startEditorSizeCountdown();
    int getEditorSizeCountdown() const { return editorSizeCountdown; }
    // Commands waiting for the idle flush (equal ones a push replaced count once).
    int queuedIdleCommands() const { return idleQueue.count(); }

    // The idle timer: started at open with the user-interface lock as its
    // callback lock; stopping it discards what is queued. A block that finds
    // it stopped asks the timer thread to start it (never waits).
    void startIdleTimer();
    void stopIdleTimer();
    void requestIdleTimerStart();
    Timer_c& getIdleTimer() { return idleTimer; }
    // What a command does unless a product's hook says otherwise: the audio
    // commands on the audio thread ('Q' and 'X' a part's MIDI event, 'R' all
    // sound off, 'S' a part's notes off, 'Y' the learned values sent out;
    // any other moves on to the idle queue), the idle commands at the idle
    // flush (undo and redo, a meter's value, a global parameter, the host's
    // program change, program and bank selection, a settings reaction, the
    // edited part, a message box; any other is an editor command).
    void runAudioCommand(const CmdEntry& record);
    void runIdleCommand(const CmdEntry& record);
    // Frees what a command owns (a message box's text), once it is done with.
    static void freeOwnedPayload(const CmdEntry& record);
    // owner: the CommandQueues; runs the timer's pass as host work.
    static void timerCallback(void* owner, uint32_t message, uintptr_t timerId, uint32_t timeMs);

private:
    // Runs one audio command holding the MIDI-queue locks of the parts whose
    // voices it changes; false, having run nothing, when one is busy.
    bool tryAudioCommand(const CmdEntry& record);
    void runIdleFlush(bool withCommands);
    // Commands left when the object closes go unrun, their texts freed, and
    // the host's program request with them.
    void discardQueuedCommands();

    // set at open, read-only after (from construction)
    Synth& synth;

    // shared: lock-free queues; any thread posts, the audio thread pops
    // audioQueue, the user-interface side idleQueue
    CmdBuffer_c audioQueue{kCommandPlaces};
    CmdBuffer_c idleQueue{kCommandPlaces};

    // audio thread
    // Audio commands that found a part's MIDI queue busy, with the ones
    // behind them, run first at the next block.
    CmdEntry carriedCommands[kCommandPlaces];
    int carriedCount = 0;

    // user-interface side (under the user-interface lock)
    int editorSizeCountdown = -1; // idle flushes, -1 when idle

    // shared: atomics
    std::atomic<int> idleFlushDepth{0};        // flushes running; the guard against re-entry
    std::atomic<uint32_t> lastEditorIdleMs{0}; // editoridle clock, ms
    std::atomic<bool> editorIdleSeen{false};   // the editor has idled at least once

    // shared: the timer keeps its own state; the user-interface side starts
    // and stops it, the audio thread only requests a start
    Timer_c idleTimer;
};
