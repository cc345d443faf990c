// The master equaliser as the rack uses it: it overwrites its output bus
// (it works in place on the last effect bus) instead of mixing into it.
#pragma once

#include "effects/EQ4_c.h"

class EQ4R_c : public EQ4_c
{
public:
    EQ4R_c();
    ~EQ4R_c() override;

    bool storesSamples() const override { return true; }
};
