// Loading, readiness and the life cycle's own work of the plug-in object.
#include "shell/LifeCycle.h"

#include "core/ConstantBlocks.h"
#include "core/Part_c.h"
#include "shell/Synth.h"

void LifeCycle::resetStaticBuffers()
{
    // Both blocks are constants built on first use; touching them here makes
    // sure that happens on the user-interface side, never in a block.
    (void)silenceBlock();
    (void)unityBlock();
}

bool LifeCycle::hasResources() const
{
    return synth.parameterService().hasMap() && synth.editorConnection().holdsLinkTable() &&
           synth.programStore().hasMemories(synth.figures().getEffectProgramSlots()) &&
           synth.openTables().instruments() &&
           (synth.figures().getEffectSlotCount() == 0 || synth.openTables().effects()) &&
           synth.renderDriver().hasOutputTables();
}

void LifeCycle::freeResources()
{
    beginLoading();
    synth.commandQueues().stopIdleTimer();
    synth.moduleTable().clearModuleTable();
    synth.programStore().releaseMemories();
    synth.openTables().release();
    synth.parameterService().freeMap();
    synth.editorConnection().releaseLinkTable();
    isOpen = false;
    endLoading();
}

void LifeCycle::beginLoading()
{
    isLoading = true;
    isReady = false;
    synth.renderDriver().waitForBlocks();
}

void LifeCycle::endLoading()
{
    isLoading = false;
    updateReadyState();
}

void LifeCycle::updateReadyState()
{
    bool ready = !isLoading && synth.renderDriver().outputsAreConfigured() && rateUsable;
    for (int i = 0; ready && i < synth.figures().getPartCount(); ++i)
        ready = synth.openTables().instrumentPresent(i);
    PartGroup_c* const* effects = synth.openTables().effects();
    for (int i = 0; ready && i < synth.figures().getEffectSlotCount(); ++i)
        ready = effects && effects[i] != nullptr;
    isReady = ready;
}

void LifeCycle::initModules()
{
    // Every set back to its defaults first, so what a bank leaves out (a
    // missing record, parameters beyond a shorter block) reads as defaults.
    const ModuleTable& table = synth.moduleTable();
    for (int row = 0; row < table.getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow& r = *table.getModuleRow(row);
        if (r.sharedSet && r.objects && r.objects[0]) r.objects[0]->prepareReset();
    }
    synth.initInstrumentRange(0, synth.figures().getPartCount());
}
