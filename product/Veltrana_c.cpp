// Construction and opening of the product's plug-in object.
#include "product/Veltrana_c.h"

Veltrana_c::Veltrana_c(audioMasterCallback audioMaster)
    : Synth(audioMaster, 1, 0, kPrograms, kTotalParameters, kHostParameters, kParameterStride,
            kParts, kVoices, 0, 2, 0, 0, "Veltrana", "KVT9", versionText(), true, true)
{
    setUniqueID(vstFourCC('K', 'V', 'T', '9'));
    moduleFolderBanksSuffix = false;
    compressPrograms = true;
    undoRecording = true;
    setOutputConfiguration(1, 0, 0);
}

// Closing first stops the idle timer before any part of the object goes.
Veltrana_c::~Veltrana_c() { close(); }

const char* Veltrana_c::versionText()
{
    return sizeof(void*) == 8 ? "1.1.1 64 bit" : "1.1.1 32 bit";
}

void Veltrana_c::open()
{
    if (isOpen) return;
    Synth::open();
    rebuildRouting();
    changeMarkerParameter = kChangeMarkerParameter;
    learnExcludedParameter = kLearnExcludedParameter;
    quickParameterBase = kQuickParameterBase;
    quickParameterStride = 1;
    quickSingleParameters[0] = kQuickSingleParameter;
    addDisplayRange(kDisplayParameter, 0, 1, 0, 3);
    initInstrumentRange(0, getPartCount());
    isOpen = hasResources();
}

// Until the instrument container exists, a stand-in fills its slot so the
// object reaches readiness and renders silence.
void Veltrana_c::rebuildRouting()
{
    if (instruments) seamInstallStandInInstruments();
}

void Veltrana_c::outputsChanged() {}
