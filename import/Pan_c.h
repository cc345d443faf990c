// The Brunholt per-voice panner ("VP02"), kept as a parameter model for the
// legacy import and as a whole module: it adds the voice's mono input to two
// output buses, the first for the left side and the second for the right,
// with a linear law from a control-rate pan stream (one value per 8 samples,
// -1 left .. +1 right): right gain (p + 1) / 2 clamped to 0..1, left gain its
// complement, so the two always sum to 1.
//
// Buses: the main input, the output bus (the variator's output) and the
// second output bus (the second buffer of the side pair).
#pragma once

#include "instrument/VariatorTone_c.h"

#include <cstdint>

class Pan_c : public VariatorTone_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kPan = 2,
        kParamCount = 3,
    };

    Pan_c() = default;
    ~Pan_c() override = default;

    // A null stream keeps the bound one.
    virtual void attach(const float* panStream);
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
    void renderEffect(int n) override;

    const float* panStream() const { return panStream_; }

private:
    const float* panStream_ = nullptr; // one value per 8 samples, -1..+1
};
