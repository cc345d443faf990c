// The delay-attack-decay envelope of the Brunholt module model ("ME06"):
// after a delay at 0 it rises to 1 and falls back to 0; the fall can be
// switched off (an infinite decay holds 1). No sustain, no release: a
// note-off leaves it alone.
//
// In this plug-in it lives only inside the LFO with delay and never runs.
#pragma once

#include "instrument/Envelope_c.h"

#include <cstdint>

class EnvDAD_c : public Envelope_c
{
public:
    enum Param
    {
        kVersion,
        kDelayTime,
        kAttackTime,
        kDecayTime,
        kPitchScale,
        kVelocityScale,
        kParamCount
    };
    static constexpr uint32_t kTypeId = makeTypeCode("ME06");
    static const ModParamDecl kParams[kParamCount];

    EnvDAD_c();
    ~EnvDAD_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
};
