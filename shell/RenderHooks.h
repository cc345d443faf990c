// What the audio side asks of the plug-in object: the render driver's calls
// around a block (changed outputs, a new tempo, the transport, the
// instruments' render), the MIDI of an event delivery, and the fresh start
// of the modules the blocks render. Each default does the shell's own work
// (or nothing); Synth derives from this class, so a product overrides a hook
// on its plug-in object and the callers, which reach every hook through the
// object, always run the override.
//
// Threads: the host's audio thread, except where a hook says otherwise.
#pragma once

#include "platform/vst/VstAbi.h"

class MidiInput;
class ModuleTable;
class OpenTables;
class SettingsSets;
class SynthFigures;

class RenderHooks
{
public:
    virtual ~RenderHooks() = default;
    RenderHooks(const RenderHooks&) = delete;
    RenderHooks& operator=(const RenderHooks&) = delete;

    // The host handed the block's calls other output pointers than the last
    // ones (RenderDriver::outputPointerTable holds the new ones). From the
    // host's processReplacing and process, before the block is admitted, so
    // also while loading.
    virtual void outputsChanged() = 0;
    // One MIDI message for the parts listening on its channel (system
    // messages: the first part), queued at a frame of the coming block. From
    // the host's event delivery, admitted without readiness, and from the
    // random MIDI source.
    virtual void dispatchMidiMessage(VstInt32 frameOffset, const unsigned char* bytes);
    // This instance's tempo changed (a beat in minutes); the instruments and
    // the modules that follow the tempo hear of it. From an admitted block,
    // before the held writes and the audio queue run.
    virtual void setTempo(double beatPeriod);
    // The host's transport started or stopped; from an admitted block, after
    // setTempo.
    virtual void transportStarted() {}
    virtual void transportStopped() {}
    // Every instrument renders the block, denormals flushed; from an admitted
    // block, after the held writes and the audio queue. The effect-object
    // table holds groups without a render operation (and this framework's one
    // product has none), so nothing follows the instruments.
    virtual void renderInstrumentsAndEffects(VstInt32 frames);

protected:
    // The components and tables are members of the derived object: they are
    // only kept here, and used once the object is built; the tables are null
    // until open.
    RenderHooks(const SynthFigures& figures, ModuleTable& moduleTable, MidiInput& midiInput,
                SettingsSets& settingsSets, const OpenTables& tables)
        : figures_(figures), moduleTable_(moduleTable), midiInput_(midiInput),
          settingsSets_(settingsSets), tables_(tables)
    {
    }

    // The sample rate or the tempo changed. From the host's setSampleRate on
    // the user-interface side, and from setTempo's default on the audio
    // thread.
    virtual void onRateOrTempoChanged() {}
    // Resume's fresh start of every voice, instrument and effect object, on
    // the user-interface side while the audio side is kept out.
    virtual void initVoicesInstrumentsEffects();

private:
    const SynthFigures& figures_;
    ModuleTable& moduleTable_;
    MidiInput& midiInput_;
    SettingsSets& settingsSets_;
    const OpenTables& tables_;
};
