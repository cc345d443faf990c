// Base of the voice's control-rate modulators: output binding, the 10 ms
// all-notes-off ramp, and the module values the modulators read.
#include "instrument/Modulator_c.h"

#include "services/SafeDivide.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <atomic>
#include <cmath>

Modulator_c::Modulator_c() = default;
Modulator_c::~Modulator_c() = default;

void Modulator_c::setSampleRate(float rateHz)
{
    Part_c::setSampleRate(rateHz * 0.125f);
}

void Modulator_c::bindOutputs(float* value, float* increment, int* count)
{
    // A partial set of pointers is refused as a whole and an earlier binding stays in force.
    // bound_ is what allows allNotesOff to write through the three pointers without testing each
    // one.
    if (value == nullptr || increment == nullptr || count == nullptr) return;
    value_ = value;
    increment_ = increment;
    count_ = count;
    *value_ = 0.0f;
    *increment_ = 0.0f;
    *count_ = kNever;
    bound_ = true;
}

void Modulator_c::allNotesOff()
{
    if (!bound_) return;
    // With a voice rate of 48000 Hz the control rate is 6000, so the count becomes 60 ticks and
    // the increment minus one sixtieth of the present value.
    state_ = kStateStopping;
    targetLevel_ = 0.0f;
    *count_ = static_cast<int>(controlRateHz() * 0.01 + 0.5); // the ticks of 10 ms
    *increment_ = safeDivide(-*value_, static_cast<float>(*count_));
}

int Modulator_c::param(int index) const
{
    const Parameter_c* row = getCurrentRow();
    const ParaSet_c* set = getParaSet();
    // The index is checked against the column count before the row is touched, so a bad index
    // reads as 0.
    if (row == nullptr || set == nullptr || index < 0 || index >= set->getParamsPerSet()) return 0;
    return row[index].getValue();
}

void Modulator_c::declareFrom(ParaSet_c*& holder, int setCount, int count,
                              std::span<const ParaDecl> table, int maxInfiniteIndex)
{
    createParaSet(holder, setCount, count);
    if (paraSet_ == nullptr || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, table);
    if (maxInfiniteIndex >= 0 && maxInfiniteIndex < count)
        paraSet_->getRow(0)[maxInfiniteIndex].setMaxIsInfinite(true);
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

int Modulator_c::ticksFrom(double ticks)
{
    if (!(ticks > 0.0)) // also not a number
        return 0;
    // Compared before the cast, because converting a double beyond the int range is undefined.
    if (ticks >= static_cast<double>(kNever)) return kNever;
    return static_cast<int>(ticks);
}
