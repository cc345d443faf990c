// FilterCM_c: parameters, the line, the note start and the comb loop.
#include "import/FilterCM_c.h"

#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

FilterCM_c::FilterCM_c() = default;

FilterCM_c::~FilterCM_c() = default;

void FilterCM_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared())
        return;
    Parameter_c* r = paraSet_->getRow(0);
    r[kVersion].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    r[kCutoff].defineNumeric("Cutoff", "", 4.0f, 20, 20480, 0, 20480);
    r[kResonance].defineNumeric("Resonance", "", 0.0f, 0, 100, 0, 0);
    r[kCutKeyF].defineNumeric("Cut KeyF", "", 0.0f, 0, 100, 2, 0);
    r[kStereo].defineNumeric("Stereo", "", 4.0f, 0, 100, 2, 0);
    paraSet_->finishDeclaration();
}

uint32_t FilterCM_c::getTypeId() const { return makeTypeCode("VCM0"); }
