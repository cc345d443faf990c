// Stands in for an effect kind whose class is not built yet: it reports the
// kind's type code and, switched on or off, passes its input bus to its
// output bus unchanged, so the chain behind its slot keeps sounding.
#pragma once

#include "instrument/VariatorInst_c.h"

#include <cstdint>

class EffectStandIn_c : public VariatorInst_c
{
public:
    explicit EffectStandIn_c(uint32_t typeCode = 0) : typeCode_(typeCode) {}

    uint32_t getTypeId() const override { return typeCode_; }
    void renderEffect(int n) override { bypass(n); }
    void idle(int n) override { bypass(n); }

private:
    uint32_t typeCode_;
};

// A stand-in built with one kind's code, so arrays of it need no arguments.
template <uint32_t TypeCode> class EffectStandInFor_c : public EffectStandIn_c
{
public:
    EffectStandInFor_c() : EffectStandIn_c(TypeCode) {}
};
