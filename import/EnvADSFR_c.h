// The attack-decay-sustain-fade-release envelope of the Brunholt module model
// ("ME03"). After attack and decay a fade stage moves the sustain level up to
// 1, down to 0, or holds it, at a rate set by a signed fade value. Stages are
// straight or curved ("Log Decay"), timed in seconds scaled by key and
// velocity, or tempo-synced.
//
// In this plug-in the import model holds one as a parameter model; nothing
// binds its outputs or runs it.
#pragma once

#include "instrument/Envelope_c.h"

#include <cstdint>

class EnvADSFR_c : public Envelope_c
{
public:
    enum Param
    {
        kVersion,
        kATime,
        kDTime,
        kSLevel,
        kFTime,
        kRTime,
        kPitchScale,
        kVelocityScale,
        kVelocityAttack,
        kLogDecay,
        kACurve,
        kDCurve,
        kFCurve,
        kRCurve,
        kSync,
        kASync,
        kDSync,
        kFSync,
        kRSync,
        kParamCount
    };
    static constexpr uint32_t kTypeId = makeTypeCode("ME03");
    static const ModParamDecl kParams[kParamCount];

    EnvADSFR_c();
    ~EnvADSFR_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
};
