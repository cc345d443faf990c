// The Brunholt per-voice comb filter ("VCM0"), kept as a parameter model for
// the legacy import and as a whole module. The voice's mono input goes
// through a 1/20 s line with inverted, soft-clipped feedback; two
// interpolated taps read it back around a delay inversely proportional to a
// smoothed frequency that follows the cutoff stream, "Stereo" spreads the
// taps apart, and a quarter of the dry signal plus the mean of the taps goes
// to the output. Cutoff, resonance, level and pan arrive as control-rate
// streams (one value per 8 samples).
#pragma once

#include "instrument/VariatorTone_c.h"

#include <cstdint>

class FilterCM_c : public VariatorTone_c
{
public:
    enum Param
    {
        kVersion = 0,
        kCutoff = 1,
        kResonance = 2,
        kCutKeyF = 3,
        kStereo = 4,
        kParamCount = 5,
    };

    FilterCM_c();
    ~FilterCM_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
};
