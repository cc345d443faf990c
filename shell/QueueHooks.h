// What the command queues ask of the plug-in object: what an audio or an
// idle command does, and the hand-overs a product takes after an idle flush.
// Each default does the queues' own work (or nothing); Synth derives from
// this class, so a product overrides a hook on its plug-in object and the
// queues, which call every hook through the object, always run the override.
//
// Threads: as each hook says.
#pragma once

class CommandQueues;
struct CmdEntry;

class QueueHooks
{
public:
    virtual ~QueueHooks() = default;
    QueueHooks(const QueueHooks&) = delete;
    QueueHooks& operator=(const QueueHooks&) = delete;

    // One command of the audio queue; audio thread, at the flush that starts
    // an admitted block, holding the MIDI queue lock of each part a note command touches.
    virtual void executeAudioCommand(const CmdEntry& record);
    // One command of the idle queue; user-interface side, at the idle flush,
    // under the user-interface lock.
    virtual void executeIdleCommand(const CmdEntry& record);
    // After an idle flush has run the queued commands: the product takes
    // what the audio side marked for the user-interface side and whose
    // command found the queue full.
    virtual void takeIdleHandOvers() {}

protected:
    // The queues are a member of the derived object: they are only kept
    // here, and used once the object is built.
    explicit QueueHooks(CommandQueues& queues) : queues_(queues) {}

private:
    CommandQueues& queues_;
};
