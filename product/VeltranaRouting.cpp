// The product's audio routing graph, built once at open: the module rows
// under fixed route numbers (their registration order is the order of the
// modules' records in program chunks), the fifteen buses, the input
// connections and the patch routes. Each effect slot's output goes where the
// slot's "Fx Route" says: a later slot's bus or the mix bus; conditional
// routes follow that parameter whenever the routes are evaluated.
#include "product/Veltrana_c.h"

#include "product/ForeignSoundImport.h"

#include "core/ConstantBlocks.h"
#include "shell/SynthEditorLink.h"
#include "shell/RowIndexTable.h"

#include <algorithm>

namespace
{

// Route numbers of the module rows.
constexpr int kRouteNumbers = 800;
constexpr int kGlobalRoute = 0;
constexpr int kEditorStateRoute = 1;
constexpr int kMatrixRoute = 2;
constexpr int kFirstWaveRoute = 3;
constexpr int kFirstLfoRoute = 40;      // LFO i at 40 + i, one object per voice
constexpr int kFirstEnvelopeRoute = 50; // envelope k at 50 + k
constexpr int kGeneratorRoute = 69;
constexpr int kGlideRoute = 70;
constexpr int kFirstEffectRoute = 120; // slot s, object k at 120 + 32s + k
constexpr int kEffectRouteStride = 32;
// The effect type of row k within a slot's rows, in registration order.
constexpr int kEffectRowTypes[Veltrana_c::kFxTypes] = {4,  6, 5, 0,  1,  9, 11,
                                                       12, 3, 8, 13, 10, 2, 7};
constexpr int kMasterEqRoute = 590;
constexpr int kLimiterRoute = 591;
constexpr int kArpeggiatorRoute = 592;
constexpr int kChordMemoryRoute = 593;
constexpr int kFirstDecimatorRoute = 594;

// Bus lengths: whole sub-blocks, the length of core's constant blocks.
constexpr int kVoiceBusFrames = 2 * kConstantBlockFrames;
constexpr int kEffectBusFrames = kConstantBlockFrames;

} // namespace

void Veltrana_c::rebuildRouting()
{
    for (int v = 0; v < kVoices; ++v)
    {
        VeltranaTone_c& tone = tones_[static_cast<size_t>(v)];
        tone.setTickStreams(tickStreams_.data());
        tone.bindVoice(this, &glo_, v);
        openTables().voices()[v] = &tone;
    }
    buildAudioRouting();
    InBuffer2_c* voiceBuses[kBuses];
    for (int j = 0; j < kBuses; ++j)
        voiceBuses[j] = &voiceBuses_[j];
    rack_.bindBuses(voiceBuses, &hostOutputBus_);
    // Starts every child, the slots' effect objects included, so the
    // conditional routes of part 0 reach them.
    rack_.init(this, &glo_);
    // Foreign records convert into the first voice, whose module sets every
    // voice shares.
    if (importModel_) importModel_->bindImportSource(this, &tones_[0]);
}

void Veltrana_c::buildAudioRouting()
{
    ModuleTable& table = moduleTable();
    RowIndexTable rows(kRouteNumbers);
    table.registerModuleRow(rows.at(kGlobalRoute), &glo_, 0, 1, ModuleTable::kSetsPerPart,
                            ModuleTable::kStoredInPrograms);
    table.registerModuleRow(rows.at(kEditorStateRoute), &tmp_, 0, 1, ModuleTable::kSetsPerPart,
                            ModuleTable::kNeverInPrograms);
    // The wave objects know their owner before their rows exist, so every
    // reset of the part (open, program loads) renders their tables.
    for (int k = 0; k < kWaveObjects; ++k)
        waves_[static_cast<size_t>(k)]->bindOwner(k, this, tmp_.getParaSet());
    table.registerModuleRow(rows.at(kMatrixRoute), &matrix_, 0, 1, ModuleTable::kSetsPerPart,
                            ModuleTable::kStoredInPrograms);
    for (int k = 0; k < kWaveObjects; ++k)
        table.registerModuleRow(rows.at(kFirstWaveRoute + k), waves_[static_cast<size_t>(k)].get(),
                                k, 1, ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    // A slot's effect objects are stored in programs only while active.
    for (int s = 0; s < kFxSlots; ++s)
        for (int k = 0; k < kFxTypes; ++k)
            table.registerModuleRow(rows.at(kFirstEffectRoute + kEffectRouteStride * s + k),
                                    effectModule(kEffectRowTypes[k], s), s, 1,
                                    ModuleTable::kSetsPerPart, ModuleTable::kStoredWhileActive);
    table.registerModuleRow(rows.at(kMasterEqRoute), &rack_.masterEqualiser(), 0, 1,
                            ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    table.registerModuleRow(rows.at(kLimiterRoute), &rack_.limiter(), 0, 1,
                            ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    if (StepSeq2_c* arp = rack_.getSequencer(0))
        table.registerModuleRow(rows.at(kArpeggiatorRoute), arp, 0, 1, ModuleTable::kSetsPerPart,
                                ModuleTable::kStoredInPrograms);
    table.registerModuleRow(rows.at(kChordMemoryRoute), &rack_.chordMemory(), 0, 1,
                            ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    for (int j = 0; j < kBuses; ++j)
        table.registerModuleRow(rows.at(kFirstDecimatorRoute + j), &rack_.decimator(j), j, 1,
                                ModuleTable::kSetsPerPart, ModuleTable::kNeverInPrograms);
    // The modules every voice has: voice 0's in column 0, the others'
    // follow; a row is complete with its last column.
    VeltranaTone_c& first = tones_[0];
    for (int i = 0; i < VeltranaTone_c::kLfos; ++i)
        table.registerModuleRow(rows.at(kFirstLfoRoute + i), &first.lfo(i), i, kVoices,
                                ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    for (int k = 0; k < VeltranaTone_c::kEnvelopes; ++k)
        table.registerModuleRow(rows.at(kFirstEnvelopeRoute + k), &first.envelope(k), k, kVoices,
                                ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    table.registerModuleRow(rows.at(kGeneratorRoute), &first.generator(), 0, kVoices,
                            ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    table.registerModuleRow(rows.at(kGlideRoute), &first.glide(), 0, kVoices,
                            ModuleTable::kSetsPerPart, ModuleTable::kStoredInPrograms);
    for (int v = 1; v < kVoices; ++v)
    {
        VeltranaTone_c& tone = tones_[static_cast<size_t>(v)];
        for (int i = 0; i < VeltranaTone_c::kLfos; ++i)
            table.setModuleRowObject(rows.get(kFirstLfoRoute + i), v, &tone.lfo(i));
        for (int k = 0; k < VeltranaTone_c::kEnvelopes; ++k)
            table.setModuleRowObject(rows.get(kFirstEnvelopeRoute + k), v, &tone.envelope(k));
        table.setModuleRowObject(rows.get(kGeneratorRoute), v, &tone.generator());
        table.setModuleRowObject(rows.get(kGlideRoute), v, &tone.glide());
    }

    const float* silence = silenceBlock();
    for (int j = 0; j < kBuses; ++j)
    {
        voiceBuses_[j].init("DS Buf 0..5/L", kVoiceBusFrames, 2, silence, false, false);
        effectBuses_[j].init("Fx Buf 0..5/L", kEffectBusFrames, 2, silence, false, true);
    }
    hostOutputBus_.initExternal("Host Out Buf",
                                std::max<int>(kHostOutputFrames, renderDriver().getOwnBlockSize()),
                                2, silence);
    if (float** outputs = renderDriver().outputPointerTable())
        hostOutputBus_.setExternalChannels(outputs);

    for (int j = 0; j < kBuses; ++j)
        table.connectBufferToRow(rows.get(kFirstDecimatorRoute + j), &voiceBuses_[j], false, -1);
    for (int s = 0; s < kFxSlots; ++s)
        for (int k = 0; k < kFxTypes; ++k)
            table.connectBufferToRow(rows.get(kFirstEffectRoute + kEffectRouteStride * s + k),
                                     &effectBuses_[s], false, -1);
    table.connectBufferToRow(rows.get(kMasterEqRoute), &effectBuses_[kMixBus], false, -1);
    table.connectBufferToRow(rows.get(kLimiterRoute), &effectBuses_[kMixBus], false, -1);

    table.addPatchRoute("Osc Fil Route 0..3", rows.get(kGeneratorRoute), &voiceBuses_[0], nullptr);
    for (int j = 0; j < kBuses; ++j)
        table.addPatchRoute("Downsampler Route 0..6", rows.get(kFirstDecimatorRoute + j),
                            &effectBuses_[j], nullptr);
    for (int s = 0; s < kFxSlots; ++s)
    {
        const int routeParameter = VeltranaGlo_c::kFirstFxRoute + VeltranaGlo_c::kFxSlotStride * s;
        for (int k = 0; k < kFxTypes; ++k)
            for (int r = s + 1; r <= kMixBus; ++r)
                table.addConditionalPatchRoute(
                    "Effect Route", rows.get(kFirstEffectRoute + kEffectRouteStride * s + k), -1,
                    -1, &effectBuses_[r], nullptr, &glo_, routeParameter, r);
    }
    table.addPatchRoute("MasEQ", rows.get(kMasterEqRoute), &effectBuses_[kMixBus], nullptr);
    table.addPatchRoute("Limiter", rows.get(kLimiterRoute), &hostOutputBus_, nullptr);

    // Every effect object starts switched off; the slots' "Fx Type" switch
    // one per slot on.
    for (int type = 0; type < kFxTypes; ++type)
        for (int s = 0; s < kFxSlots; ++s)
            effectModule(type, s)->stopAndWait();
}

VariatorInst_c* Veltrana_c::effectModule(int type, int slot)
{
    return rack_.effectObject(std::clamp(type, 0, kFxTypes - 1), std::clamp(slot, 0, kFxSlots - 1));
}

void Veltrana_c::setEffectType(int slot, int type)
{
    if (!lifeCycle().hasResources()) return;
    slot = std::clamp(slot, 0, kFxSlots - 1);
    type = std::clamp(type, 0, kFxTypes - 1);
    // On the audio side (host automation or a learned controller, even one
    // that holds the user-interface lock) and off that lock the switch waits
    // for the idle flush: it sleeps, allocates rings and rebuilds menus. The
    // slot's mark and one record per slot hand it over.
    if (onUserInterfaceSide())
    {
        switchPending_[static_cast<size_t>(slot)].store(false, std::memory_order_relaxed);
        switchEffect(slot, type);
        return;
    }
    switchPending_[static_cast<size_t>(slot)].store(true, std::memory_order_release);
    commandQueues().postIdleCommand(kCmdSwitchEffect, slot, 0, nullptr, nullptr,
                                    CommandQueues::kPushUnlessQueued);
}

void Veltrana_c::runPendingEffectSwitches()
{
    if (!lifeCycle().hasResources() || !onUserInterfaceSide()) return;
    for (int slot = 0; slot < kFxSlots; ++slot)
        if (switchPending_[static_cast<size_t>(slot)].exchange(false, std::memory_order_acq_rel))
            switchEffect(slot, matrixFxType(slot));
}

void Veltrana_c::writePartChunk(int index, int kind)
{
    runPendingEffectSwitches();
    Synth::writePartChunk(index, kind);
}

int Veltrana_c::writeBankChunk(void** data, int firstPart, int lastPart, int firstSlot,
                               int lastSlot, bool withSynthSettings, bool withGlobalRows,
                               bool withTuning)
{
    runPendingEffectSwitches();
    return Synth::writeBankChunk(data, firstPart, lastPart, firstSlot, lastSlot, withSynthSettings,
                                 withGlobalRows, withTuning);
}

void Veltrana_c::executeIdleCommand(const CmdEntry& record)
{
    if (record.type == static_cast<uint32_t>(kCmdDeferredReaction) ||
        record.type == static_cast<uint32_t>(kCmdDeferredEditorState))
    {
        runDeferredRecord(record);
        return;
    }
    if (record.type != static_cast<uint32_t>(kCmdSwitchEffect))
    {
        Synth::executeIdleCommand(record);
        return;
    }
    // The slot's type as it is now: later changes of a queued slot merged
    // into this one record. A chunk writer may have made it already.
    const int slot = std::clamp(static_cast<int>(record.a), 0, kFxSlots - 1);
    if (!lifeCycle().hasResources() ||
        !switchPending_[static_cast<size_t>(slot)].exchange(false, std::memory_order_acq_rel))
        return;
    switchEffect(slot, matrixFxType(slot));
}

void Veltrana_c::takeHandOvers(int part)
{
    if (part == 0) matrix_.takeFxDestinations();
}

void Veltrana_c::switchEffect(int slot, int type)
{
    slot = std::clamp(slot, 0, kFxSlots - 1);
    type = std::clamp(type, 0, kFxTypes - 1);
    VariatorInst_c* chosen = effectModule(type, slot);
    VariatorInst_c* active = rack_.getCurrentEffect(slot);
    if (chosen != active)
    {
        if (active) active->stopAndWait();
        rack_.setCurrentEffect(slot, chosen);
        chosen->requestReset();
    }
    {
        // The audio thread reads the destination names when it takes the
        // matrix's hand-over, which it does only holding this lock.
        const bool locked = rack_.paramSetLock().lock();
        matrix_.toggleDestinationPage();
        if (locked) rack_.paramSetLock().unlock();
    }
    updateUsageIndicators();
    updateUsageSwitches();
    if (SynthEditorLink* link = editorConnection().getEditorLink())
        link->refreshMatrixDestinationMenus();
    editorConnection().refreshEditor();
}

void Veltrana_c::setEffectTypeByCode(int slot, uint32_t code)
{
    if (!lifeCycle().hasResources()) return;
    for (int type = 0; type < kFxTypes; ++type)
    {
        if (effectModule(type, 0)->getTypeId() != code) continue;
        glo_.setInt(0,
                    VeltranaGlo_c::kFirstFxType +
                        VeltranaGlo_c::kFxSlotStride * std::clamp(slot, 0, kFxSlots - 1),
                    type);
        setEffectType(slot, type);
        return;
    }
}
