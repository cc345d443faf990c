// What a module asks of the plug-in object that holds it: change notices to
// the module table and the editor, patch routes, module presets, the command
// queues between the threads, the settings sets and which thread is calling.
// The plug-in object (shell's SynthModuleHost, above this folder) implements
// it; a module holds it from its attach (PartGroup_c::getModuleHost). No call
// here is made per sample: a module calls it per change, per note or per block.
#pragma once

class Part_c;
class SynGloIns_c;
class SynGlo_c;
class SysGlo_c;

class ModuleHost
{
public:
    // Notification kinds the module table hands to objects.
    static constexpr int kNotifyChange = 1;
    static constexpr int kNotifyBlockReplaced = 2;

    // How a command joins its queue.
    enum PushMode : int
    {
        kPushRemoveEqual = 0, // queued equal commands go, then append
        kPushUnlessQueued = 1,
        kPushAppend = 2,
    };

    // The module-preset commands of a module's own load and save buttons
    // (the first two of ModuleManager_c::Command).
    enum ModuleCommand : int
    {
        kModuleLoad = 0,
        kModuleSave = 1,
    };

    virtual ~ModuleHost() = default;

    // Every module of the table that shares `object`'s set hears of a change.
    virtual void notifyObjectsOfSet(int kind, int part, Part_c* object, int parameterIndex) = 0;
    // The editor redraws the module's parameter (and its links).
    virtual void notifyModuleParameters(Part_c* owner, int parameterIndex, int part, bool immediate,
                                        bool withLinks) = 0;
    virtual void refreshQuickParameter(int i) = 0;
    virtual void refreshQuickParameters(int part) = 0;
    // The patch bay's conditional routes for the module's row.
    virtual void evaluatePatchRoutesFor(Part_c* module, int part) = 0;
    // A module-preset command for the module's set; true when it did its work.
    virtual bool moduleCommand(Part_c* module, int set, int command, const char* name) = 0;
    // The MIDI-learn map's "Edit" entry.
    virtual void learnHook() = 0;

    // Commands handed to the user-interface side (idle) or the audio side.
    virtual void postIdleCommand(int type, int a, int b, void* data, const char* text,
                                 int mode) = 0;
    virtual void postAudioCommand(int type, int a, int b, void* data, const char* text,
                                  int mode) = 0;
    // True on the thread of the latest audio call.
    virtual bool onAudioThread() const = 0;

    virtual int getPartCount() const = 0;
    // Settings sets: system (registry), synth-wide and per-part (bank).
    virtual SysGlo_c* getSystemSettings() const = 0;
    virtual SynGlo_c* getSynthSettings() const = 0;
    virtual SynGloIns_c* getPartSettings() const = 0;
};
