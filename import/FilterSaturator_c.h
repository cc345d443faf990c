// The Brunholt per-voice saturator ("VD01"), kept as a parameter model for
// the legacy import and as a whole module. It shapes the voice's mono signal
// in place with one of four curves, its amount from a control-rate intensity
// stream (one value per 8 samples, 0..2):
//   Hard   x (e 0.4 / (|x| + 1.001 - e) + 1 - e), e the fourth root of i / 2
//          from a 100-entry table: limits towards +-0.4 as e reaches 1;
//   Soft   a blend towards a clipper at +-0.5 that clips from |x| = 1/256;
//   Modula gain 1 + 8 i^2, folded back into -1..1 by reflection at +-1;
//   cubic  a blend towards 1.6818 x^3.
// It works only when input and output are the same buffer; other layouts
// leave the output as it was.
#pragma once

#include "instrument/VariatorTone_c.h"

#include <cstdint>

class FilterSaturator_c : public VariatorTone_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kIntense = 2,
        kType = 3,
        kParamCount = 4,
    };
    enum Type
    {
        kHard = 0,
        kSoft = 1,
        kModula = 2,
        kCubic = 3,
    };
    static constexpr int kCurveEntries = 100;

    FilterSaturator_c();
    ~FilterSaturator_c() override = default;

    virtual bool attach(const float* intensityStream);
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void onSuspend() override {}
    uint32_t getTypeId() const override;
    // Index 0: "Intense" x 2, the base of the intensity stream.
    virtual float getModBase(int index) const;
    void renderEffect(int n) override;

    float curveEntry(int i) const { return curve_[i]; }

private:
    const float* intensity_ = nullptr; // one value per 8 samples, 0..2
    float curve_[kCurveEntries];       // entry i: (i / 100)^0.25
};
