// The Brunholt per-voice ladder filter ("VF01"), kept as a parameter model
// for the legacy import and as a whole module. "Type " picks one of four
// loops: "LP 12" and "LP 24", the second and fourth tap of a four-stage
// resonant ladder with cubic soft clipping; "BP 24", a chain of one-pole
// stages; "HP 12", two one-pole highpass stages with resonant feedback
// through a short tuned ring. With "OffOn" off only the output level acts.
// Cutoff, resonance, level and pan arrive as control-rate streams (one value
// per 8 samples).
#pragma once

#include "instrument/VariatorTone_c.h"

#include <cstdint>

class FilterMoog_c : public VariatorTone_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kType = 2,
        kCutoff = 3,
        kResonance = 4,
        kRoutBal = 5,
        kCutKeyF = 6,
        kParamCount = 8, // index 7 is not declared
    };
    enum Type
    {
        kLp12 = -1,
        kLp24 = 0,
        kBp24 = 1,
        kHp12 = 2,
    };

    FilterMoog_c();
    ~FilterMoog_c() override = default;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
};
