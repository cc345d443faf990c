// The Brunholt per-voice state-variable filter ("VFS0"), kept as a parameter
// model for the legacy import and as a whole module. Nine types: 12 and
// 24 dB lowpass, highpass, bandpass and band-reject, and "LP2+", a
// three-times oversampled two-stage lowpass. Each stage is a Chamberlin
// state-variable section (high = in - low - damping band; band += f high;
// low += f band) in double precision. Cutoff, resonance, level and pan
// arrive as control-rate streams (one value per 8 samples); a second input
// bus can modulate the cutoff at audio rate (the modulated path, two or
// three sub-steps per sample).
#pragma once

#include "instrument/VariatorTone_c.h"

#include <cstdint>

class FilterSV3_c : public VariatorTone_c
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
        kBr12 = 7,
        kBr24 = 8,
        kLp2Plus = 9,
    };

    FilterSV3_c();
    ~FilterSV3_c() override = default;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
};
