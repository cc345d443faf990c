// The plug-in object the host talks to. Synth keeps its life cycle (open,
// resume, suspend, close) and the output configuration with pin probing;
// the flags and counters that keep the host's user-interface thread and
// audio thread apart are its LifeCycle, its figures a SynthFigures, what it
// knows of its host a HostIdentity. Its modules and instruments reach it only
// through its SynthModuleHost (InstrumentHost, ModuleHost). A product
// derives from it and customises it through its virtual operations.
#pragma once

#include "platform/vst/AudioEffectX.h"
#include "services/FilePath_c.h"
#include "services/FileDialogOwner.h"
#include "shell/CommandQueues.h"
#include "core/Lock_c.h"
#include "shell/EditorCommands.h"
#include "shell/EditorConnection.h"
#include "shell/HostIdentity.h"
#include "shell/LifeCycle.h"
#include "shell/MidiInput.h"
#include "shell/ModulePresets.h"
#include "shell/ModuleTable.h"
#include "shell/NoteRouter.h"
#include "shell/OpenTables.h"
#include "shell/ParameterHooks.h"
#include "shell/ParameterService.h"
#include "shell/ProgramHooks.h"
#include "shell/ProgramStore.h"
#include "shell/QueueHooks.h"
#include "shell/RenderHooks.h"
#include "shell/RenderDriver.h"
#include "shell/SettingsSets.h"
#include "shell/SynthFigures.h"
#include "shell/SynthModuleHost.h"

class Part_c;
namespace VSTGUI
{
class CControl;
struct CPoint;
} // namespace VSTGUI

class Synth : public AudioEffectX,
              public FileDialogOwner,
              public ProgramHooks,
              public ParameterHooks,
              public RenderHooks,
              public QueueHooks
{
    friend class ParameterService; // calls the hooks of the set path
    friend class EditorConnection; // reads the settings it writes the display into

public:
    Synth(audioMasterCallback audioMaster, int instrumentProgramParts, int effectProgramSlots,
          int programs, int totalParameters, int automatableParameters, int stride, int parts,
          int voices, int effectSlots, int stereoPairs, int monoOutputs, int inputs,
          const char* productName, const char* uniqueIdText, const char* versionText,
          bool synthFlag, bool startupProgramEnabled);
    ~Synth() override;

    // Interface operations.
    void open() override;
    void close() override;
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    VstInt32 processEvents(VstEvents* events) override;
    // The change runs at the next idle flush; getProgram and getProgramName
    // answer the requested program from the call on.
    void setProgram(VstInt32 program) override;
    VstInt32 getProgram() override;
    void getProgramName(char* name) override;
    void setProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 getNumMidiInputChannels() override { return MidiInput::kMidiChannels; }
    VstInt32 getNumMidiOutputChannels() override { return MidiInput::kMidiChannels; }
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }
    VstInt32 fxIdle() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Life cycle and readiness (LifeCycle): the flags the host's threads
    // share, loading, and the life cycle's own work. The hooks below are
    // the ones a product extends, on the user-interface side.
    LifeCycle& lifeCycle() { return lifeCycle_; }
    const LifeCycle& lifeCycle() const { return lifeCycle_; }
    // The host's display, once a sound is established; also from a block
    // that configures the outputs.
    virtual void updateDisplayIfOpen();
    // Each part's settings to its own program (part 0 the edited one), then
    // the parts' programs announced.
    virtual void initInstrumentRange(int start, int end);
    virtual void instrumentProgramChanged(int part);
    virtual void instrumentProgramsChanged(int start, int end);

    // What the modules, instruments and voices are handed to ask of this
    // object (SynthModuleHost answers from the owning components).
    InstrumentHost& moduleHost() { return moduleHost_; }

    // Rendering: the render driver (RenderDriver) runs the audio side and
    // keeps the output configuration, clocks, tempo and peak meter; what it
    // asks of the object are the RenderHooks this object derives from.
    RenderDriver& renderDriver() { return render; }
    const RenderDriver& renderDriver() const { return render; }

    // MIDI input (MidiInput): channels, controllers with the NRPN program
    // and bank steps and the learned assignments, system messages, program
    // changes, notes from the editor, MIDI out to the host, solo and mute.
    MidiInput& midiInput() { return midiIn; }
    const MidiInput& midiInput() const { return midiIn; }
    friend class MidiInput; // reads the settings and the edited part
    // The current part's program one up or down its program list
    // (SynthMidiInput.cpp).
    virtual void stepProgram(int part, bool up);

    // Note routing between the parts' instruments and the voice table
    // (NoteRouter); audio thread. The modules' host hands the instruments'
    // calls on to it.
    NoteRouter& noteRouter() { return notes_; }
    const NoteRouter& noteRouter() const { return notes_; }

    // Command queues between the threads and the idle timer (CommandQueues);
    // what each command does are the QueueHooks this object derives from.
    CommandQueues& commandQueues() { return queues; }
    // Numbered editor commands and the settings reactions (EditorCommands);
    // the hooks handleEditorCommand and onParameterChanged call it.
    EditorCommands& editorCommands() { return editorCommands_; }
    friend class EditorCommands; // reads the settings' state, sets the host's program number
    // Part -1 is the current part; note (code 61) points at {key, velocity}.
    // True when handled.
    virtual bool handleEditorCommand(int code, int part, int value, void* note);
    // The user-interface lock: held around every dispatcher call that does
    // not come from the audio thread, and by the idle timer's callbacks.
    Lock_c& getUiLock() { return uiLock; }
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // The figures the object was built with, checked by the constructor.
    const SynthFigures& figures() const { return figures_; }
    // The host's texts and kind, and when it opened the object and last set a chunk.
    HostIdentity& hostIdentity() { return host_; }
    const HostIdentity& hostIdentity() const { return host_; }

    // Module table: one row per kind of module, holding every object of
    // that kind and the parameter set they share, with the bus buffers and
    // the patch bay's routes over the rows.
    ModuleTable& moduleTable() { return moduleTable_; }
    const ModuleTable& moduleTable() const { return moduleTable_; }
    // The tables of open (OpenTables): the voices, the parts' instruments,
    // the effect slots with their locks and the main module; written on the
    // user-interface side while no block runs, read by the audio thread.
    OpenTables& openTables() { return openTables_; }
    const OpenTables& openTables() const { return openTables_; }

    // Parameter operations: a global index g addresses part g / stride and
    // local entry g % stride; the host sees local entries 0..automatable-1.
    // The map, its lookups and the set path (ParameterService.h); the hooks
    // it calls are the ParameterHooks this object derives from.
    ParameterService& parameterService() { return paramService; }
    const ParameterService& parameterService() const { return paramService; }
    int programOfPart(int part) const;
    int programOfCurrentPart() const { return programOfPart(currentPart); }
    void setProgramOfCurrentPart(int program);

    // Programs, banks, program files and lists, the compare snapshot: the
    // program store's (user-interface side). The product's places in them
    // are the ProgramHooks this object derives from.
    ProgramStore& programStore() { return programStore_; }
    const ProgramStore& programStore() const { return programStore_; }

    void setParameter(VstInt32 index, float value) override;
    // True while the calling thread renders a block of this object or makes a
    // parameter write for the audio side (host automation on the audio
    // thread, a held write): work that belongs to the user-interface side is
    // handed over then, even where the write holds the user-interface lock.
    bool onAudioSide() const;
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 index, float value) override;
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;

    void setCurrentPart(int part);

    // Program chunks (SynthPrograms.cpp; the work is the program store's).
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    void getParameterName(VstInt32 index, char* text) override;
    int getCurrentPart() const { return currentPart; }

    // Settings sets (SettingsSets): system (registry), synth-wide and
    // per-part (bank), the tuning table, the MIDI-learn map, their sets and
    // the "Glo Tune" offset.
    SettingsSets& settingsSets() { return settingsSets_; }
    const SettingsSets& settingsSets() const { return settingsSets_; }
    // Called by the MIDI-learn map for its "Edit" entry; the product opens its assignment page.
    virtual void learnHook() {}

    // Module presets and the plug-in's folder (ModulePresets).
    ModulePresets& modulePresets() { return modulePresets_; }
    const ModulePresets& modulePresets() const { return modulePresets_; }
    // An editor command of ModuleManager_c::Command for a module's set, named
    // by the module's kind ("Envelope"); a product may start the dialog in a
    // folder of its own. True when the command did its work.
    virtual bool moduleCommand(Part_c* module, int set, int command, const char* name);
    // The system settings' library folder.
    FilePath_c getDialogBaseFolder() override;

    // The editor's side: its registered link and open flag, the notification
    // calls, the parameter link table and the value display.
    EditorConnection& editorConnection() { return editorConnection_; }
    const EditorConnection& editorConnection() const { return editorConnection_; }
    // Quick parameters are redrawn after note activity.
    virtual void refreshQuickParameter(int i);
    void refreshQuickParameters(int part);
    // A command click on a control; the product reacts.
    virtual void controlCommand(VSTGUI::CControl* control, int argument)
    {
        (void)control, (void)argument;
    }
    // The editor's control listener while the mouse rests over a control.
    virtual void controlHovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point)
    {
        (void)control, (void)point;
    }

protected:
    // The object's own members, built by the constructor in this order and
    // torn down by the destructor in the reverse one. The tables of open come
    // later; they are null until open.
    SynthFigures figures_; // first: checked before anything reads them
    // Next: its flags are read until the last member goes.
    LifeCycle lifeCycle_{*this};
    HostIdentity host_{*this};
    SynthModuleHost moduleHost_{*this}; // the members below are handed it
    ProgramStore programStore_{*this};
    friend class ProgramStore; // reads the module table and settings, calls the hooks of a load
    // Before midiIn, which is handed its MIDI-learn map.
    SettingsSets settingsSets_;
    MidiInput midiIn{*this, *settingsSets_.midiLearnMap()};
    NoteRouter notes_;
    ModulePresets modulePresets_{*this};
    ParameterService paramService{*this};
    EditorConnection editorConnection_{*this};
    ModuleTable moduleTable_{*this};
    friend class ModuleTable; // reads the tuning table, calls partOfObject
    // The idle timer uses the lock; it is stopped before anything goes.
    Lock_c uiLock;
    CommandQueues queues{*this};
    EditorCommands editorCommands_{*this};

    // The audio side: admission, outputs, clocks, tempo, peak meter.
    RenderDriver render{*this};

    int currentPart = 0; // the edited part

    // The voice, instrument and effect tables, null until open and released
    // by close; the effect-slot locks, made here.
    OpenTables openTables_{figures_};

    // The bank list entry last selected for the current part.
    int currentBank = 0;
};
