// Construction, opening and the framework overrides of the product's
// plug-in object.
#include "product/Veltrana_c.h"
#include "product/ForeignSoundImport.h"
#include "product/VeltranaEditorCreator.h"

#include "platform/os/NumberText.h"
#include "services/FileList_c.h"
#include "services/FileMaskList_c.h"
#include "services/GloLog_c.h"
#include "shell/MemC_c.h"
#include "core/ParaSet_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"
#include "shell/SynthEditorLink.h"

#include <algorithm>

namespace
{

const char* const kTraceConstruct = "Veltrana::Veltrana()";
constexpr int kListedEntries = 160; // per bank list and per program list

} // namespace

Veltrana_c::Veltrana_c(audioMasterCallback audioMaster)
    : Synth(audioMaster, 1, 0, kPrograms, kTotalParameters, kHostParameters, kParameterStride,
            kParts, kVoices, 0, 2, 0, 0, "Veltrana", "KVT9", versionText(), true, true)
{
    ++lifeCycle().initialising;
    gloLog().setProductName(FilePath_c(), "Veltrana");
    gloLog().log(kTraceConstruct, "S");
    soundIds_.setFolder(FilePath_c::joinText(modulePresets().getPlugInFolder(), "Veltrana"));
    if (SysGlo_c* system = settingsSets().systemSettings())
        system->setFactoryLibrary(FilePath_c::joinText(
            FilePath_c::joinText(modulePresets().getPlugInFolder(), "Veltrana"), "Library"));
    setUniqueID(vstFourCC('K', 'V', 'T', '9'));
    for (int part = 0; part < figures().getPartCount(); ++part)
    {
        programStore().getProgramList(part)->setMasks(FileMaskList_c("fxp"), kListedEntries);
        programStore().getBankList(part)->setMasks(FileMaskList_c(), kListedEntries);
    }
    waveFiles_.setMasks(waveMasks_, kListedShapeFiles);
    filterFiles_.setMasks(filterMasks_, kListedShapeFiles);
    for (auto& wave : waves_)
        wave = std::make_unique<WaveROMVeltrana_c>();
    modulePresets().setModuleFolderBanksSuffix(false);
    programStore().setCompressPrograms(true);
    parameterService().undoRecording = true;
    renderDriver().setOutputConfiguration(1, 0, 0);
    lastQuickStep_ = -1;
    if (ForeignSoundImportMaker make = getForeignSoundImportMaker()) importModel_ = make();
    // Last: the editor takes the images of its layout and registers itself.
    if (VeltranaEditorCreator create = getVeltranaEditorCreator()) create(*this);
    lifeCycle().initialising = 0;
    gloLog().log(kTraceConstruct, "F");
}

// Closing first stops the idle timer before any part of the object goes.
Veltrana_c::~Veltrana_c()
{
    // The editor goes first, while everything it may call is still here.
    setEditor(nullptr);
    close();
    // The wave objects go first, before the members that were built after them.
    for (auto& wave : waves_)
        wave.reset();
}

const char* Veltrana_c::versionText()
{
    return sizeof(void*) == 8 ? "1.1.1 64 bit" : "1.1.1 32 bit";
}

WaveROMVeltrana_c* Veltrana_c::waveObject(int k) const
{
    return k >= 0 && k < kWaveObjects ? waves_[static_cast<size_t>(k)].get() : nullptr;
}

void Veltrana_c::open()
{
    if (lifeCycle().isOpen) return;
    Synth::open();
    Instrument_c** instruments = openTables().instruments();
    if (!instruments) return; // the framework could not allocate its tables
    ++lifeCycle().initialising;
    parameterService().changeMarkerParameter = kChangeMarkerParameter;
    parameterService().learnExcludedParameter = kLearnExcludedParameter;
    parameterService().quickParameterBase = kQuickParameterBase;
    parameterService().quickParameterStride = 1;
    parameterService().quickSingleParameters[0] = kQuickSingleParameter;
    editorConnection().addDisplayRange(kDisplayParameter, 0, 1, 0, 3);
    instruments[0] = &rack_;
    renderDriver().setOutputConfiguration(1, 0, 0);
    rebuildRouting();
    fillHostParameters();
    fillEditorTags();
    addParameterLinks();
    addUndoExclusions();
    noteRouter().allSoundOff();
    // Program loads reset every module of the part from here on.
    openTables().setMainModule(&rack_);
    initInstrumentRange(0, figures().getPartCount());
    // Nothing renders before open ends, so the wave objects stay running:
    // this reset renders their tables, once.
    initInstrumentAfterProgram(0);
    for (auto& wave : waves_)
        wave->requestReset();
    suspend();
    lifeCycle().initialising = 0;
    lifeCycle().isOpen = lifeCycle().hasResources();
}

void Veltrana_c::setSampleRate(float rate)
{
    Synth::setSampleRate(rate);
    if (!lifeCycle().isOpen) return;
    for (VeltranaTone_c& tone : tones_)
        tone.setSampleRate(rate);
}

void Veltrana_c::setBlockSize(VstInt32 frames)
{
    Synth::setBlockSize(frames);
    // The limiter writes whole host blocks through the output bus; a larger
    // block than the bus covers is made room for while no block renders.
    if (frames > hostOutputBus_.getCapacity() && hostOutputBus_.isValid())
    {
        lifeCycle().beginLoading();
        hostOutputBus_.setCapacity(frames);
        lifeCycle().endLoading();
    }
}

void Veltrana_c::outputsChanged()
{
    if (float** outputs = renderDriver().outputPointerTable())
        hostOutputBus_.setExternalChannels(outputs);
}

std::string Veltrana_c::programChecksumText() const
{
    const MemC_c* program = programStore().getProgramMemory(0, ProgramStore::kInstrumentProgram);
    const int32_t sum = program ? std::clamp(program->checksum16(), 0, 99999) : 0;
    return os::formatString("%05d", static_cast<int>(sum));
}

void Veltrana_c::saveProgramFile(int part, const FilePath_c& path)
{
    if (soundIdStamping_)
    {
        glo_.appendSoundId();
        glo_.setSoundSetId(0);
    }
    Synth::saveProgramFile(part, path);
}

const char* Veltrana_c::soundSetName(int id)
{
    static constexpr const char* kNames[] = {"FACTORY OR UNKNOWN", "SOUND SET 1", "SOUND SET 2",
                                             "SOUND SET 3",        "SOUND SET 4", "SOUND SET 5",
                                             "SOUND SET 6"};
    return id >= 0 && id < static_cast<int>(std::size(kNames)) ? kNames[id] : "Unknown";
}

void Veltrana_c::applyFmHighPassMode(int part)
{
    if (part != 0) return;
    const int mode = glo_.getInt(0, VeltranaGlo_c::kOscFmHpMode);
    for (VeltranaTone_c& tone : tones_)
        tone.generator().setFmHighPassMode(mode);
}

// The amplitude envelopes' release starts at its longest: "R Time", "R c"
// and "R Sync" at their maximum.
void Veltrana_c::initInstrumentRange(int start, int end)
{
    Synth::initInstrumentRange(start, end);
    static constexpr int kReleaseParameters[] = {6, 12, 18};
    for (int part = std::max(start, 0); part < end && part < figures().getPartCount(); ++part)
        for (int k = 0; k < 4; ++k)
            for (int parameter : kReleaseParameters)
                tones_[0].envelope(k).setNormalized(part, parameter, 1.0f);
}

void Veltrana_c::instrumentProgramsChanged(int start, int end)
{
    Synth::instrumentProgramsChanged(start, end);
    // One instrument: there is no other part to edit.
    if (ParaSet_c* settings = settingsSets().synthSettingsSet())
        settings->setMax(0, SynGlo_c::kEditIns, 0);
    // The learn map's "Mode" keeps its last entry, "Edit": the editor's mode
    // menu opens the learn page through it, and a lower maximum would clamp
    // that choice onto "Save".
    // The curve editors' two sliders start over with the new programs.
    if (SynthEditorLink* link = editorConnection().getEditorLink()) link->resetRangeSliders();
}

void Veltrana_c::transportStarted()
{
    if (StepSeq2_c* arp = rack_.getSequencer(0)) arp->restart();
}

void Veltrana_c::onRateOrTempoChanged()
{
    for (int i = 0; i < VeltranaTone_c::kLfos; ++i)
        applyLfoMode(0, VeltranaGlo_c::kFirstLfoMode + i, i, false);
}

void Veltrana_c::refreshQuickParameter(int step)
{
    editorConnection().notifyParameterAndLinks(kQuickSingleParameter + step, false, false);
    if (lastQuickStep_ >= 0 && lastQuickStep_ != step)
        editorConnection().notifyParameterAndLinks(kQuickSingleParameter + lastQuickStep_, false,
                                                   false);
    lastQuickStep_ = step;
}

Part_c* Veltrana_c::firstVoiceModule(VoiceModule kind, int index)
{
    VeltranaTone_c& first = tones_[0];
    switch (kind)
    {
    case VoiceModule::kGenerator:
        return &first.generator();
    case VoiceModule::kEnvelope:
        return &first.envelope(index);
    case VoiceModule::kLfo:
        return &first.lfo(index);
    case VoiceModule::kGlide:
        return &first.glide();
    }
    return nullptr;
}

int Veltrana_c::matrixFxType(int slot) const
{
    return glo_.getInt(0, VeltranaGlo_c::kFirstFxType +
                              VeltranaGlo_c::kFxSlotStride * std::clamp(slot, 0, kFxSlots - 1));
}

Tone_c* Veltrana_c::matrixVoice(int i)
{
    return i >= 0 && i < kVoices ? &tones_[static_cast<size_t>(i)] : nullptr;
}

const float* Veltrana_c::effectTickStream(int n)
{
    if (n < 0 || n >= VeltranaTone_c::kTickStreams - VeltranaTone_c::kGeneratorStreams)
        return nullptr;
    return tickStreams_.data() +
           (VeltranaTone_c::kGeneratorStreams + n) * VeltranaTone_c::kTickStreamFloats;
}

InBuffer2_c* Veltrana_c::voiceBus(int j)
{
    return j >= 0 && j < kBuses ? &voiceBuses_[j] : nullptr;
}

void Veltrana_c::selectShownWave(int shown)
{
    for (auto& wave : waves_)
        wave->selectShownWave(std::clamp(shown, 0, 2));
}

const std::string& Veltrana_c::importSoundLabel() const
{
    static const std::string none;
    return importModel_ ? importModel_->soundLabel() : none;
}
