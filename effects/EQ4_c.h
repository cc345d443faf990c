// The master equaliser. It runs flat until the effects piece gives it its
// bands: n samples from its input bus go to its output bus. Its tail is
// 0.01 s. EQ4R_c stores its output instead of adding it, so that it can
// work in place on the last effect bus.
#pragma once

#include "instrument/VariatorInst_c.h"

class EQ4_c : public VariatorInst_c
{
public:
    EQ4_c();
    ~EQ4_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VEQ4"); }
    void renderEffect(int n) override;
    float getTailSeconds() const override { return 0.01f; }
};
