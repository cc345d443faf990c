// Stands in for the fourteen effect objects of one effect slot until the
// effect kinds exist: switched on or off, the slot passes its input bus to
// its output bus unchanged, so the chain behind it keeps sounding.
#pragma once

#include "instrument/VariatorInst_c.h"

class EffectStandIn_c : public VariatorInst_c
{
public:
    void renderEffect(int n) override { bypass(n); }
    void idle(int n) override { bypass(n); }
};
