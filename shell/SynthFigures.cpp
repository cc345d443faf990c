// The plug-in object's figures and their checks.
#include "shell/SynthFigures.h"

// Holds one plug-in object's figures as a set that is checked as a whole. The names, stride and
// start-up flag are stored first, and the counts are filled in only if the check passes. Synth, a
// friend, then accepts or forgets the set while it is being constructed.
SynthFigures::SynthFigures(int instrumentProgramParts, int effectProgramSlots, int programs,
                           int totalParameters, int automatableParameters, int stride, int parts,
                           int voices, int effectSlots, const char* productName,
                           const char* uniqueIdText, const char* versionText,
                           bool startupProgramEnabled)
    : parameterStride(stride > 0 ? stride : 1), productName(productName ? productName : ""),
      uniqueIdText(uniqueIdText ? uniqueIdText : ""), versionText(versionText ? versionText : ""),
      startupProgramEnabled(startupProgramEnabled)
{
    // With a limit of 440, 439 parts pass and 440 do not; the early return leaves the header's
    // zero defaults in place and checksPassed false.
    if (totalParameters < automatableParameters || parts >= kMaxParts || parts < 0) return;
    checksPassed = true;
    this->instrumentProgramParts = instrumentProgramParts > 0 ? instrumentProgramParts : 0;
    this->effectProgramSlots = effectProgramSlots > 0 ? effectProgramSlots : 0;
    programCount = programs;
    this->totalParameters = totalParameters;
    this->automatableParameters = automatableParameters;
    partCount = parts;
    voiceCount = voices > 0 ? voices : 0;
    effectSlotCount = effectSlots > 0 ? effectSlots : 0;
}

void SynthFigures::forget()
{
    // checksPassed is left alone, so passedChecks can still be true while the counts read 0.
    instrumentProgramParts = effectProgramSlots = programCount = 0;
    totalParameters = automatableParameters = 0;
    partCount = voiceCount = effectSlotCount = 0;
}
