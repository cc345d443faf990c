// The plug-in object's settings sets: the system settings (stored in the
// registry, shared by the process's instances), the synth-wide and per-part
// settings (the module table's rows 0 and 1, saved in the bank), the tuning
// table ("TUN0", saved in the bank), the MIDI-learn map (stored in the
// registry), the parameter sets they declare at the first open, and the
// "Glo Tune" offset derived from the synth-wide settings.
//
// Threads: the objects are made at construction and live as long as the
// plug-in object; their values are parameter sets, which both threads reach
// through the sets' own rules. The set pointers are written once, at the
// first open on the user-interface side before any block, and only read
// after. The tuning table object never changes: a new tuning is published
// whole inside it (NoteFreqTable_c), so the modules keep its pointer. The
// "Glo Tune" offset is an atomic: the settings' reaction writes it on the
// thread that set the parameter (a learned controller's is the audio
// thread), and any thread reads it.
#pragma once

#include "instrument/ECS3_c.h"

#include <atomic>
#include <memory>

class ModuleHost;
class NoteFreqTable_c;
class ParaSet_c;
class SynGloIns_c;
class SynGlo_c;
class SysGlo_c;

class SettingsSets
{
public:
    SettingsSets(ModuleHost& host, const char* productName, bool startupProgramEnabled,
                 int programs, int stereoPairs, int monoOutputs);
    ~SettingsSets();
    SettingsSets(const SettingsSets&) = delete;
    SettingsSets& operator=(const SettingsSets&) = delete;

    // The settings, the tuning table and the MIDI-learn map declare their
    // sets at the first open (the per-part set with one set per part);
    // later opens keep their values.
    void attachSets(int parts);

    // System (registry), synth-wide and per-part (bank).
    SysGlo_c* systemSettings() const { return systemSettings_.get(); }
    SynGlo_c* synthSettings() const { return synthSettings_.get(); }
    SynGloIns_c* partSettings() const { return partSettings_.get(); }
    // The tuning table every module reads.
    NoteFreqTable_c* tuningTable() const { return tuning_.get(); }
    // The MIDI-learn map: learns while its "Mode" is Learn (the touched
    // parameter becomes its target), reloaded from the registry at resume.
    ECS3_c* midiLearnMap() { return &midiLearnMap_; }
    const ECS3_c* midiLearnMap() const { return &midiLearnMap_; }

    // The sets the objects above declared; null before the first open.
    ParaSet_c* systemSettingsSet() const { return systemSettingsSet_; }
    ParaSet_c* synthSettingsSet() const { return synthSettingsSet_; }
    ParaSet_c* partSettingsSet() const { return partSettingsSet_; }
    ParaSet_c* tuningSet() const { return tuningSet_; } // "TUN0", saved in the bank
    ParaSet_c* midiLearnSet() const { return midiLearnSet_; }

    // "Glo Tune" as an offset in units of four octaves (0 at 440 Hz).
    float globalTuningOffset() const { return globalTuningOffset_.load(std::memory_order_relaxed); }
    // Takes the synth-wide "Glo Tune" (tenths of a hertz) into the offset;
    // a value of 0 or below leaves the offset as it was.
    void takeGlobalTuning();

    // The parameter whose assignments the editor's command 62 clears (-1:
    // none); nothing in the shell sets it.
    int rememberedLearnParameter() const { return rememberedLearnParameter_; }
    void setRememberedLearnParameter(int parameter) { rememberedLearnParameter_ = parameter; }

private:
    // set at construction, read-only after
    ModuleHost& host_;
    std::unique_ptr<SysGlo_c> systemSettings_;
    std::unique_ptr<SynGlo_c> synthSettings_;
    std::unique_ptr<SynGloIns_c> partSettings_;
    ECS3_c midiLearnMap_;
    std::unique_ptr<NoteFreqTable_c> tuning_;

    // user-interface side: written at the first open, before any block; read by both after
    ParaSet_c* systemSettingsSet_ = nullptr;
    ParaSet_c* synthSettingsSet_ = nullptr;
    ParaSet_c* partSettingsSet_ = nullptr;
    ParaSet_c* tuningSet_ = nullptr;
    ParaSet_c* midiLearnSet_ = nullptr;

    // user-interface side
    int rememberedLearnParameter_ = -1;

    // shared: atomics
    std::atomic<float> globalTuningOffset_{0.0f};
};
