// The Brunholt per-voice multimode filter ("VXM0"), kept as a parameter
// model for the legacy import and as a whole module. Its core is a pair of
// one-pole stages whose difference is fed back through a soft saturator;
// seven types: 12 and 24 dB lowpass, highpass and bandpass, and "FLAT" (the
// input with the resonance peak added). In modulated mode (a cutoff stream
// attached) cutoff, resonance and level come as control-rate streams (one
// value per 8 samples); in fixed mode they come from the parameters.
#pragma once

#include "instrument/VariatorTone_c.h"

#include <cstdint>

class FilterXM_c : public VariatorTone_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kType = 2,
        kCutoff = 3,
        kResonance = 4,
        kCutKeyF = 5,
        kSlope = 6,
        kParamCount = 7,
    };
    enum Type
    {
        kLp12 = 1,
        kLp24 = 2,
        kHp12 = 3,
        kHp24 = 4,
        kBp12 = 5,
        kBp24 = 6,
        kFlat = 7,
    };

    FilterXM_c();
    ~FilterXM_c() override = default;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
};
