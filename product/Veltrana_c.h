// The product: Veltrana's plug-in object. It hands the framework its fixed
// figures (160 programs, 1229 host parameters out of 2559, 32 voices, one
// instrument part, unique identifier "KVT9") and one stereo output pair, and
// completes open with its own modules.
#pragma once

#include "shell/Synth.h"

class Veltrana_c : public Synth
{
public:
    static constexpr int kPrograms = 160;
    static constexpr int kTotalParameters = 2559;
    static constexpr int kHostParameters = 1229;
    static constexpr int kParameterStride = 4096;
    static constexpr int kParts = 1;
    static constexpr int kVoices = 32;
    static constexpr int kChangeMarkerParameter = 1228;
    static constexpr int kLearnExcludedParameter = 1278;
    static constexpr int kQuickParameterBase = 1487;
    static constexpr int kQuickSingleParameter = 1526;
    static constexpr int kDisplayParameter = 1233;

    // "1.1.1 64 bit" in the x64 build, "1.1.1 32 bit" in the x86 build.
    static const char* versionText();

    explicit Veltrana_c(audioMasterCallback audioMaster);
    ~Veltrana_c() override;

    void open() override;
    void rebuildRouting() override;
    void outputsChanged() override;
};
