// What the parameter service asks of the plug-in object: the module-table
// rows of the settings and the part a row's object serves, the
// parameter-set lock a write takes, the undo step it records, the reactions
// and the report after it, the parameter a display text shows, and the
// hand-overs the audio side takes under the lock. Each default does the
// owning component's work (or nothing); Synth derives from this class, so a
// product or a test overrides a hook on its plug-in object, and every caller
// calls the hook through the object, so the override always runs.
//
// Threads: the set path runs on the user-interface side (under the
// user-interface lock) and, for host automation, learned controllers and
// held writes, on the audio thread. Each hook below names where it may run;
// one that may run on the audio thread never allocates or waits.
#pragma once

class EditorCommands;
class EditorConnection;
class Lock_c;
class ModuleTable;
class ParameterService;
class Part_c;
class SettingsSets;

class ParameterHooks
{
public:
    virtual ~ParameterHooks() = default;
    ParameterHooks(const ParameterHooks&) = delete;
    ParameterHooks& operator=(const ParameterHooks&) = delete;

    // The parameter a display text parameter shows (-1: none). User-interface
    // side.
    virtual int displayTargetOf(int displayId, float value);
    // After a write of a parameter of the part's instrument modules or of
    // the settings (owner null with parameterIndex -1: every parameter).
    // Either thread: a write of the set path calls it under the part's set
    // lock, on the audio thread too (automation, learned controllers, held
    // writes); program loads, idle commands and text writes call it on the
    // user-interface side.
    virtual void onParameterChanged(int part, Part_c* owner, int parameterIndex);
    // Every module of the part after all of its parameters changed at once
    // (a program load, randomised parameters). User-interface side.
    virtual void initInstrumentAfterProgram(int part);
    // Audio thread: the part's instrument calls it holding the part's set
    // lock, before a stretch of sub-blocks; the product takes the state
    // other threads handed over.
    virtual void takeHandOvers(int part) { (void)part; }

protected:
    // The components are members of the derived object: they are only kept
    // here, and used once the object is built.
    ParameterHooks(ParameterService& service, EditorConnection& editor, EditorCommands& commands,
                   SettingsSets& settings, ModuleTable& table)
        : service_(service), editor_(editor), commands_(commands), settings_(settings),
          table_(table)
    {
    }

    // Rows 0 and 1 of the module table: the synth-wide and the per-part
    // settings. Called by open, user-interface side.
    virtual void registerSettingsRows();
    // The instrument part a row object serves; every object serves part 0
    // until the product's parts tell their objects apart. The module table's
    // lookups, on either thread.
    virtual int partOfObject(const Part_c* object) const;
    // The parameter-set mutex that guards a module of this set-count kind
    // (ModuleTable::kSetsPerPart: the part's instrument; kSetsPerEffectSlot:
    // the effect slot) for part; null when nothing renders it. Either thread;
    // the audio thread only tries it.
    virtual Lock_c* paramSetLockOf(int setCountKind, int part);
    // What the set path reports after a write: the editor, with or without
    // the parameter's links. Either thread.
    virtual void reportParameterChange(int localIndex, bool withLinks);
    // The undo step of a write (when undo is recorded). User-interface side
    // only: automation on the audio thread records no step.
    virtual void recordUndo(int g, Part_c* owner, int parameterIndex, float value);

private:
    ParameterService& service_;
    EditorConnection& editor_;
    EditorCommands& commands_;
    SettingsSets& settings_;
    ModuleTable& table_;
};
