// The output limiter as the rack uses it: it overwrites the host output bus
// instead of mixing into it.
#pragma once

#include "effects/Limiter_c.h"

class LimiterR_c : public Limiter_c
{
public:
    LimiterR_c();
    ~LimiterR_c() override;

    bool storesSamples() const override { return true; }
};
