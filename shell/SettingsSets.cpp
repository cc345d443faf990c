// The settings sets (see SettingsSets.h): building the settings objects,
// the tuning table and the MIDI-learn map, declaring their sets at the first
// open, and the "Glo Tune" offset.
#include "shell/SettingsSets.h"

#include "core/NoteFreqTable_c.h"
#include "core/ParaSet_c.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"

#include <cmath>

// Built in the order the plug-in object built them when they were its own.
SettingsSets::SettingsSets(ModuleHost& host, const char* productName, bool startupProgramEnabled,
                           int programs, int stereoPairs, int monoOutputs)
    : host_(host), systemSettings_(std::make_unique<SysGlo_c>(productName ? productName : "",
                                                              startupProgramEnabled)),
      synthSettings_(std::make_unique<SynGlo_c>(stereoPairs + monoOutputs)),
      partSettings_(std::make_unique<SynGloIns_c>(programs, stereoPairs, monoOutputs, programs)),
      midiLearnMap_(&host, productName ? productName : ""),
      tuning_(std::make_unique<NoteFreqTable_c>())
{
}

SettingsSets::~SettingsSets() = default;

void SettingsSets::attachSets(int parts)
{
    if (!midiLearnSet_)
    {
        midiLearnMap_.attach(&host_, nullptr);
        midiLearnMap_.declareGlobalParameters(midiLearnSet_);
        if (midiLearnSet_) midiLearnSet_->setOrder(0);
    }
    if (!systemSettings_ || !synthSettings_ || !partSettings_ || systemSettingsSet_)
        return; // declared by an earlier open; the values stay
    systemSettings_->attach(&host_, nullptr);
    systemSettings_->declareGlobalParameters(systemSettingsSet_);
    // Registered as rows 0 and 1, the settings have declared their sets
    // already; an object that registers other rows there declares them here.
    synthSettingsSet_ = synthSettings_->getParaSet();
    if (!synthSettingsSet_)
    {
        synthSettings_->attach(&host_, nullptr);
        synthSettings_->declareParameters(synthSettingsSet_, 1);
    }
    partSettingsSet_ = partSettings_->getParaSet();
    if (!partSettingsSet_)
    {
        partSettings_->attach(&host_, nullptr);
        partSettings_->declareParameters(partSettingsSet_, parts > 0 ? parts : 1);
    }
    for (ParaSet_c* set : {systemSettingsSet_, synthSettingsSet_, partSettingsSet_})
    {
        if (!set) continue;
        set->setOrder(0);
        set->resetAll();
    }
    if (tuning_)
    {
        tuning_->attach(&host_, nullptr);
        tuning_->declareGlobalParameters(tuningSet_); // builds equal temperament
        if (tuningSet_) tuningSet_->setOrder(0);
    }
}

void SettingsSets::takeGlobalTuning()
{
    if (!synthSettings_) return;
    // Tenths of a hertz to units of four octaves from 440 Hz, exactly 0 there.
    const int v = synthSettings_->getInt(0, SynGlo_c::kGloTune);
    if (v > 0)
        globalTuningOffset_.store(static_cast<float>(std::log(v / 4400.0) / std::log(16.0)),
                                  std::memory_order_relaxed);
}
