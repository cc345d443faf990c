// FilterSV3_c: parameters, coefficient work and lifecycle.
#include "import/FilterSV3_c.h"

#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

FilterSV3_c::FilterSV3_c() = default;

void FilterSV3_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared())
        return;
    Parameter_c* r = paraSet_->getRow(0);
    r[kVersion].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    r[kOnOff].defineOnOff("OffOn", 1);
    r[kType].defineEnum("Type ", "", 1, 9, 4, 1, "LP12LP24HP12HP24BP12BP24BR12BR24LP2+", nullptr);
    r[kCutoff].defineNumeric("Cutoff", "", 4.0f, 40, 20000, 0, 20000);
    r[kResonance].defineNumeric("Resonance", "", 0.0f, 0, 100, 0, 0);
    r[kRoutBal].defineNumeric("RoutBal", "", 0.0f, -100, 100, 2, 0);
    r[kCutKeyF].defineNumeric("Cut KeyF", "", 0.0f, 0, 100, 2, 0);
    paraSet_->finishDeclaration();
}

uint32_t FilterSV3_c::getTypeId() const { return makeTypeCode("VFS0"); }
