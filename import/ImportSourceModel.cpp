// The import model's life: construction of the Brunholt modules and their
// binding and declaration at the plug-in's open.
#include "import/ImportSourceModel.h"

#include "product/Veltrana_c.h"
#include "core/ParaSet_c.h"

ImportSourceModel::ImportSourceModel()
{
    routeGenerator.fill(kNoRoute);
    routeFilter.fill(kNoRoute);
    generatorKind.fill(kUnknownKind);
    variatorKind.fill(kUnknownKind);
}

// The modules go in the reverse order of their construction, each with its
// own buffers; the parameter sets go with the modules that own them.
ImportSourceModel::~ImportSourceModel() = default;

std::unique_ptr<ForeignSoundImport> ImportSourceModel::make()
{
    return std::make_unique<ImportSourceModel>();
}

void ImportSourceModel::bindImportSource(Veltrana_c* owner, VeltranaTone_c* voice)
{
    plugin = owner;
    targetVoice = voice;
    constexpr int kResetRequest = 3;
    const float* scratch = scratchStream_.data();
    glo.declareParameters(gloSet, 1);
    advLfo.declareParameters(advLfoSet, 1);
    waveSet.buildKeyTable();
    waveSet.declareParameters(waveSetSet, 1);
    oscDigital.attach(owner, &waveSet, scratch, scratch, scratch);
    oscDigital.activateAndNotify(kResetRequest);
    oscDigital.declareParameters(oscDigitalSet, 1);
    oscAnalog.attach(owner, scratch, scratch, scratch);
    oscAnalog.declareParameters(oscAnalogSet, 1);
    oscNoise.attach(owner, scratch);
    oscNoise.activateAndNotify(kResetRequest);
    oscNoise.declareParameters(oscNoiseSet, 1);
    if (owner) stepSeq.attach(0, &owner->instrument(), kStepLimit);
    stepSeq.declareParameters(stepSeqSet, 1);
    chorus.declareParameters(chorusSet, 1);
    pan.declareParameters(panSet, 1);
    saturator.declareParameters(saturatorSet, 1);
    filterMoog.declareParameters(filterMoogSet, 1);
    filterSv.declareParameters(filterSvSet, 1);
    filterXm.declareParameters(filterXmSet, 1);
    filterComb.declareParameters(filterCombSet, 1);
    envAdsfr.declareParameters(envAdsfrSet, 1);
    env5s.declareParameters(env5sSet, 1);
    delay.declareParameters(delaySet, 1);
    bound = plugin != nullptr && targetVoice != nullptr;
}

void ImportSourceModel::readRecord(ParaSet_c* set, const uint8_t* data, int size)
{
    if (!set) return;
    set->resetSet(0);
    set->readSet(data, size, 0);
}
