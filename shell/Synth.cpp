// Construction, life cycle (open, close, suspend, resume), sample rate and
// block size, identity answers and the vendor request of the plug-in object.
#include "shell/Synth.h"

#include "instrument/ECS3_c.h"
#include "instrument/Instrument_c.h"
#include "core/ConstantBlocks.h"
#include "platform/os/Clock.h"
#include "platform/vst/AEffEditor.h"
#include "services/FileList_c.h"
#include "services/GloLog_c.h"
#include "instrument/Tone_c.h"
#include "instrument/VoiceTable_c.h"
#include "shell/EPAS_c.h"
#include "shell/MemC_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"
#include "core/HostTempo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{

constexpr float kUsableRateAboveHz = 11000.0f;
constexpr float kDefaultRateHz = 44100.0f;
const char* const kVendorName = "Korbeth";

} // namespace

// The members are built in their declaration order, which is the order
// hosts and the product rely on; the figures are checked first, but an
// object with rejected figures still has every member, only no parts, no
// lists and no output configuration, and never opens.
Synth::Synth(audioMasterCallback audioMaster, int instrumentProgramParts, int effectProgramSlots,
             int programs, int totalParameters, int automatableParameters, int stride, int parts,
             int voices, int effectSlots, int stereoPairs, int monoOutputs, int inputs,
             const char* productName, const char* uniqueIdText, const char* versionText,
             bool synthFlag, bool startupProgramEnabled)
    : AudioEffectX(audioMaster, programs,
                   parts < 2 ? automatableParameters : stride * (parts + 1) - 1),
      ProgramHooks(programStore_),
      ParameterHooks(paramService, editorConnection_, editorCommands_, settingsSets_, moduleTable_),
      RenderHooks(figures_, moduleTable_, midiIn, settingsSets_, openTables_), QueueHooks(queues),
      figures_(instrumentProgramParts, effectProgramSlots, programs, totalParameters,
               automatableParameters, stride, parts, voices, effectSlots, productName, uniqueIdText,
               versionText, startupProgramEnabled),
      settingsSets_(moduleHost_, productName, startupProgramEnabled, programs, stereoPairs,
                    monoOutputs),
      notes_(*this, voices)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    resetSharedTempo();
    if (!figures_.passedChecks())
    {
        lifeCycle_.initialising = 0;
        return;
    }
    render.setOutputConfiguration(stereoPairs, monoOutputs, inputs);

    const size_t lists = static_cast<size_t>(parts > 0 ? parts : 1);
    const bool listsMade = programStore_.allocateBankBufferAndLists(parts);
    const bool mutesMade = midiIn.allocateSavedMutes(lists);
    if (!listsMade || !mutesMade)
    {
        // An object whose lists could not be made has no parts and no lists.
        programStore_.releaseLists();
        midiIn.releaseSavedMutes();
        figures_.forget();
        lifeCycle_.initialising = 0;
        return;
    }
    figures_.accept();
    for (auto& table : paramService.parameterGroups)
        table.fill(-1);

    if (audioMaster)
    {
        programsAreChunks(true);
        canProcessReplacing(true);
        isSynth(synthFlag);
    }
    host_.detectHost();
    lifeCycle_.initialising = 0;
}

// A class derived from Synth that may be destroyed while open closes in its
// own destructor, so the idle timer is stopped before any part of the object
// goes; this is the last stop. Nothing is stored here: the settings that
// persist are written at each change.
Synth::~Synth()
{
    gloLog().log("Synth::~Synth()", "S");
    // The editor goes first, while everything it may call is still here.
    setEditor(nullptr);
    queues.getIdleTimer().stop();
    programStore_.releaseLists();
    midiIn.releaseSavedMutes();
    gloLog().log("Synth::~Synth()", "F");
}

void Synth::open()
{
    if (lifeCycle_.isOpen) return;
    lifeCycle_.initialising = 1;
    lifeCycle_.resetStaticBuffers();
    const SynthFigures& f = figures_;
    if (!f.areAccepted() || !paramService.allocateMap() ||
        !editorConnection_.allocateLinkTable(f.getTotalParameters()) ||
        !programStore_.allocateMemories(f.getInstrumentProgramParts(), f.getEffectProgramSlots()) ||
        !openTables_.allocate())
    {
        lifeCycle_.initialising = 0;
        return;
    }
    host_.setOpenTime(os::milliseconds());
    registerSettingsRows();
    settingsSets_.attachSets(figures_.getPartCount());
    host_.detectHost();
    SysGlo_c* system = settingsSets_.systemSettings();
    system->loadSettings(); // once per process run: a loaded set stays
    // The setup page shows which build this is; a stored block may hold the other build's text.
    if (ParaSet_c* set = system->getParaSet())
        set->setText(0, SysGlo_c::kVersionStringToDisplay, figures_.getVersionText().c_str());
    commandQueues().startIdleTimer();
    lifeCycle_.initialising = 0;
}

void Synth::close()
{
    if (lifeCycle_.isOpen) lifeCycle_.freeResources();
}

void Synth::suspend()
{
    if (!lifeCycle_.isOpen) return;
    LifeCycle::HostBusyScope busy(lifeCycle_);
    PartGroup_c* const* effects = openTables_.effects();
    Instrument_c* const* instruments = openTables_.instruments();
    Tone_c* const* voices = openTables_.voices();
    for (int i = 0; effects && i < figures_.getEffectSlotCount(); ++i)
        if (effects[i]) effects[i]->suspend();
    for (int i = 0; instruments && i < figures_.getPartCount(); ++i)
        if (instruments[i]) instruments[i]->suspend();
    for (int i = 0; voices && i < figures_.getVoiceCount(); ++i)
        if (voices[i]) voices[i]->suspend();
}

void Synth::resume()
{
    if (!lifeCycle_.isOpen) open();
    if (!lifeCycle_.isOpen) return;
    {
        LifeCycle::HostBusyScope busy(lifeCycle_);
        if (!lifeCycle_.rateUsable) setSampleRate(kDefaultRateHz);
        SysGlo_c* system = settingsSets_.systemSettings();
        system->loadSettings();
        for (const int index : {SysGlo_c::kNoteDisplayType, SysGlo_c::kPadVelocity,
                                SysGlo_c::kPanMode, SysGlo_c::kAcceptMidiVolCc7})
            onParameterChanged(0, system, index);
        settingsSets_.midiLearnMap()->loadSettings();
        lifeCycle_.beginLoading();
        noteRouter().allSoundOff();
        initVoicesInstrumentsEffects();
        lifeCycle_.endLoading();
        if (!lifeCycle_.stateEstablished) programStore_.loadStartupProgram();
        wantEvents(1);
    }
    AudioEffectX::resume();
}

void Synth::setSampleRate(float rate)
{
    if (!lifeCycle_.isOpen) open();
    if (!lifeCycle_.isOpen) return;
    {
        LifeCycle::HostBusyScope busy(lifeCycle_);
        sampleRate = rate;
        render.setOwnSampleRate(rate);
        lifeCycle_.rateUsable = rate > kUsableRateAboveHz;
    }
    lifeCycle_.updateReadyState();
    moduleTable().handRateToModuleRows(rate);
    onRateOrTempoChanged();
}

void Synth::setBlockSize(VstInt32 frames)
{
    blockSize = frames;
    render.setOwnBlockSize(frames);
}

void Synth::initInstrumentRange(int start, int end)
{
    SynGloIns_c* partSettings = settingsSets_.partSettings();
    for (int part = std::max(start, 0);
         partSettings && part < std::min(end, figures_.getPartCount()); ++part)
    {
        partSettings->setInt(part, SynGloIns_c::kProgram, part);
        partSettings->setInt(part, SynGloIns_c::kEdited, part == 0 ? 1 : 0);
    }
    instrumentProgramsChanged(start, end);
}

void Synth::instrumentProgramChanged(int) {}

void Synth::instrumentProgramsChanged(int start, int end)
{
    for (int part = start; part < end; ++part)
        instrumentProgramChanged(part);
}

void Synth::setProgram(VstInt32 program)
{
    // Hosts read the program and its name back at once, while the load waits
    // for the idle flush; a change that will be refused is not announced.
    const SysGlo_c* system = settingsSets_.systemSettings();
    if (lifeCycle_.isOpen && system && system->isOn(0, SysGlo_c::kAllowHostToSetProgram) &&
        !midiIn.hostProgramChangeHeldOff())
        midiIn.setHostProgramAnswer(program);
    commandQueues().postIdleCommand(73, 0, program, nullptr, nullptr,
                                    CommandQueues::kPushRemoveEqual);
}

VstInt32 Synth::getProgram()
{
    const int asked = midiIn.getHostProgramAnswer();
    return asked >= 0 ? asked : curProgram;
}

void Synth::getProgramName(char* name)
{
    name[0] = '\0';
    if (!lifeCycle_.isOpen) return;
    LifeCycle::HostBusyScope busy(lifeCycle_);
    if (host_.getHostKind() == HostIdentity::kHostKore) commandQueues().flushIdleQueue();
    getProgramNameIndexed(0, getProgram(), name);
}

void Synth::setProgramName(char* name)
{
    LifeCycle::HostBusyScope busy(lifeCycle_);
    programStore_.setProgramNameParameter(name);
}

bool Synth::getEffectName(char* name)
{
    if (!name) return false;
    vstCopyText(name, figures_.getProductName().c_str(), kVstMaxEffectNameLen);
    return true;
}

bool Synth::getProductString(char* text)
{
    if (!text) return false;
    vstCopyText(text, figures_.getProductName().c_str(), kVstMaxProductStrLen);
    return true;
}

bool Synth::getVendorString(char* text)
{
    if (!text) return false;
    vstCopyText(text, kVendorName, kVstMaxVendorStrLen);
    return true;
}

// Digits of the version text up to its first blank or "b", scaled to four
// digits: "1.1.1 64 bit" gives 1110.
VstInt32 Synth::getVendorVersion()
{
    VstInt32 value = 0;
    for (const char c : figures_.getVersionText())
    {
        if (c == ' ' || c == 'b' || value >= 1000) break;
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    }
    if (value == 0) return 0; // a text without digits would never reach four digits
    while (value < 1000)
        value *= 10;
    return value;
}

VstInt32 Synth::canDo(char* text)
{
    static const char* const kAnswersYes[] = {"receiveVstEvents", "receiveVstMidiEvent",
                                              "sendVstEvents", "sendVstMidiEvent",
                                              "midiProgramNames"};
    if (!text) return 0;
    for (const char* yes : kAnswersYes)
        if (std::strcmp(text, yes) == 0) return 1;
    return -1;
}

VstInt32 Synth::fxIdle()
{
    LifeCycle::HostBusyScope busy(lifeCycle_);
    commandQueues().flushIdleQueue();
    return 1;
}

VstIntPtr Synth::vendorSpecific(VstInt32 index, VstIntPtr value, void*, float opt)
{
    LifeCycle::HostBusyScope busy(lifeCycle_);
    if (editor && index == vstFourCC('s', 't', 'C', 'A') && value == vstFourCC('W', 'h', 'e', 'e'))
        return editor->onWheel(opt) ? 1 : 0;
    return 0;
}
