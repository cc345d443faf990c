// FilterXM_c: parameters, note start and the filter loops.
#include "import/FilterXM_c.h"

#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

FilterXM_c::FilterXM_c() = default;

void FilterXM_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared())
        return;
    Parameter_c* r = paraSet_->getRow(0);
    r[kVersion].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    r[kOnOff].defineOnOff("OffOn", 1);
    r[kType].defineEnum("Type ", "", 1, 7, 4, 1, "LP12LP24HP12HP24BP12BP24FLAT", nullptr);
    r[kCutoff].defineNumeric("Cutoff", "", 4.0f, 25, 22000, 0, 22000);
    r[kResonance].defineNumeric("Resonance", "", 0.0f, 0, 100, 0, 0);
    r[kCutKeyF].defineNumeric("Cut KeyF", "", 0.0f, 0, 100, 2, 0);
    r[kSlope].defineNumeric("Slope", "", 4.0f, 0, 100, 2, 100);
    paraSet_->finishDeclaration();
}

uint32_t FilterXM_c::getTypeId() const { return makeTypeCode("VXM0"); }
