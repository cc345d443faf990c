// Delay2_c: parameters and their conversion, the line, the modulator and the
// three loop variants.
#include "import/Delay2_c.h"

#include "shell/NoteLengths.h"
#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

namespace
{
constexpr auto kDelayNoteCells = cutNoteCells<Delay2_c::kDelayNoteLast - Delay2_c::kDelayNoteOff + 1>(kNoteDelayCells);
} // namespace

Delay2_c::Delay2_c() = default;

Delay2_c::~Delay2_c() = default;

void Delay2_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_)
        return;
    currentRow_ = paraSet_->getRow(0);
    if (paraSet_->isDeclared())
        return;
    Parameter_c* r = paraSet_->getRow(0);
    r[kVersion].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    r[kOnOff].defineOnOff("OffOn", 1);
    r[kTime].defineNumeric("Time", "msec", 4.0f, 2, 6800, 1, 1000);
    r[kFeed].defineNumeric("Feed", "%", 0.0f, 0, 99, 2, 0);
    r[kOldFilter].defineNumeric("Fil ", "", 0.0f, -100, 100, 2, 0);
    r[kWet].defineNumeric("Wet", "%", 0.0f, 0, 100, 2, 40);
    r[kModRate].defineNumeric("ModRate", "Hz", 4.0f, 1, 1000, 2, 50);
    r[kModDepth].defineNumeric("ModDept", "", 4.0f, 0, 990, 3, 0);
    r[kSync].defineOnOff("Sync", 0);
    r[kDelayNote].defineEnum("Frequency", "Notes", kDelayNoteOff, kDelayNoteLast, kNoteCellWidth, 13,
                             kDelayNoteCells.text, nullptr);
    r[kFilter].defineNumeric("Fil ", "", 0.0f, -100, 100, 2, 0);
    r[kModNote].defineEnum("Frequency", "Notes", kModNoteOff, kNoteRateListMax, kNoteCellWidth, kModNoteOff,
                           kNoteRateCells, nullptr);
    paraSet_->finishDeclaration();
}

uint32_t Delay2_c::getTypeId() const { return makeTypeCode("VD02"); }

void Delay2_c::onParamChanged(int set, int parameter)
{
    VariatorInst_c::onParamChanged(set, parameter);
    Parameter_c* r = getParamRow(set);
    if (!r)
        return;
    if ((parameter == -1 || parameter == kSync) && !r[kSync].isOn())
    {
        r[kDelayNote].setIntClamped(kDelayNoteOff);
        r[kSync].setIntClamped(1);
    }
    if (parameter == -1 || parameter == kOldFilter)
    {
        const int old = r[kOldFilter].getValue();
        if (old != 0)
        {
            r[kFilter].setIntClamped(-old);
            r[kOldFilter].setIntClamped(0);
        }
    }
}
