// The import model's life: construction of the Brunholt modules and their
// binding and declaration at the plug-in's open.
#include "import/ImportSourceModel.h"

#include "product/Veltrana_c.h"
#include "shell/ParaSet_c.h"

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

void ImportSourceModel::bindImportSource(Veltrana_c* owner, VeltranaTone_c* voice)
{
    plugin = owner;
    targetVoice = voice;
    glo.declareParameters(gloSet, 1);
    if (owner) stepSeq.attach(0, &owner->instrument(), kStepLimit);
    stepSeq.declareParameters(stepSeqSet, 1);
    bound = plugin != nullptr && targetVoice != nullptr;
}
