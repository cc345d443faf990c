// The patch-global module of a Brunholt sound ("SYG2"), kept as a parameter
// model for the legacy import: program name, main volume, a 24-slot
// modulation matrix, four generator slots, two filter (variator) slots,
// eight envelope types, four effect slots, voices and editor selections. Its
// record describes the structure of a stored sound; the importer reads it
// first and derives the converted program's routing from it.
//
// Older sounds stored some values at other places; the parameter reaction
// moves them to today's places (filter balance, first effect route, spread).
#pragma once

#include "core/CodedEnuData_c.h"
#include "core/Part_c.h"

#include <cstdint>

class BrunholtGlo_c : public Part_c
{
public:
    enum : int
    {
        kVersion = 0,
        kPrgName = 1,
        kMainVol = 2,
        kScaleCentre = 3,
        kFirstModSource = 4,  // slots 0..23
        kFirstModAmount = 28, // slots 0..23
        kFirstModDest = 52,   // slots 0..23
        kDmVol = 76,
        kDmVel = 77,
        kDmWheel = 78,
        kFirstUnused = 79,  // 79, 80
        kFirstLfoPerm = 81, // LFOs 0..3
        kFirstGenType = 85, // generator g at 85 + 4g
        kFirstGenOn = 86,
        kFirstGenRoute = 87,
        kFirstGenVolume = 88,
        kGenStride = 4,
        kVar0Type = 101, // filter v at 101 + 3v
        kVar0On = 102,
        kVar0Route = 103,
        kVarStride = 3,
        kOldVarBalance = 107,
        kEnvDepth0 = 108, // filter e at 108 + 2e
        kEnvInv0 = 109,
        kEnvStride = 2,
        kGenSel = 112,
        kEnvSel = 113,
        kModSel = 114,
        kFirstEnvType = 115, // envelopes 0..7
        kEff0Type = 123,
        kEff0On = 124,
        kEff1Type = 125,
        kEff1On = 126,
        kExactness = 127,
        kSv0Type = 128, // filter v at 128 + 2v
        kSv0Mode = 129,
        kVoices = 132,
        kEnvLegato = 133,
        kVar0Pan = 134, // filters 0, 1
        kVelToVol = 136,
        kVelToF1Cut = 137,
        kVelToF2Cut = 138,
        kOldSpread = 139,
        kSync1From0 = 140,
        kSync3From2 = 141,
        kVarBalance = 142,
        kCutoffF0 = 143, // filter f at 143 + 3f
        kResonanceF0 = 144,
        kKeytrackF0 = 145,
        kFirstLfoPermRetrigger = 149, // LFOs 0..3
        kOldFx0Route = 153,
        kFirstFxRoute = 154, // slots 0..2
        kLayersUsed = 157,
        kAnaSpe = 158,
        kAnaDri = 159,
        kFxSel = 160,
        kEff2Type = 161,
        kEff2On = 162,
        kEff3Type = 163,
        kEff3On = 164,
        kFirstSpread = 165, // generators 0..3
        kMatrixSel = 169,
        kParamCount = 170,
    };
    static constexpr int kModSlots = 24;
    static constexpr int kGenerators = 4;
    static constexpr int kVariators = 2;
    static constexpr int kEnvelopes = 8;
    static constexpr int kLfos = 4;
    // Stored values that stand for "not set" at the older places.
    static constexpr int kOldFx0RouteUnset = 2;
    static constexpr int kOldSpreadUnset = 5001;

    BrunholtGlo_c() = default;
    ~BrunholtGlo_c() override = default;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("SYG2"); }
    // After the base reaction, moves values of the older layout to their
    // current places (all three for the whole set, index -1).
    void onParamChanged(int set, int parameter) override;

    const CodedEnuData_c& sourceNames() const { return sourceNames_; }
    const CodedEnuData_c& destinationNames() const { return destinationNames_; }

private:
    CodedEnuData_c sourceNames_;
    CodedEnuData_c destinationNames_;
};
