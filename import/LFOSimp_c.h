// The simple LFO of the Brunholt module model ("ML02"): sine, triangle,
// sawtooth and square as chains of straight segments between breakpoints,
// noise and sample-and-hold from a table of 256 random bytes of its own. The
// rate is free in Hz or a note value at the host tempo; symmetry stretches
// the first half of the cycle against the second. Like every modulator it
// hands its driver one straight segment at a time.
//
// In this plug-in it lives only inside other imported modules (the LFO with
// delay, the chorus) and never runs there.
#pragma once

#include "instrument/Modulator_c.h"

#include <cstdint>

class LFOSimp_c : public Modulator_c
{
public:
    enum Param
    {
        kVersion,
        kOnOff,
        kWaveform,
        kFrequencyHz,
        kSync,
        kNoteValue,
        kUnused6,
        kReserve7,
        kReserve8,
        kUnused9,
        kSymmetry,
        kParamCount
    };
    enum Waveform
    {
        kSine,
        kTriangle,
        kSawtooth,
        kSquare,
        kNoise,
        kSampleHold,
        kWaveformCount
    };
    static constexpr int kNoteOff = -13;
    static constexpr int kNoteLast = 26;
    static constexpr uint32_t kTypeId = makeTypeCode("ML02");
    static const ModParamDecl kParams[kParamCount];
    // The note values -13 ("Off") to 26, 40 cells of 5 characters.
    static const char kNoteValueCells[];

    LFOSimp_c();
    ~LFOSimp_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
    // Switching "Sync" off clears the note value and "Sync" springs back on.
    void onParamChanged(int set, int parameter) override;

    // The "Sync" rule on any module whose parameters 4 and 5 are "Sync" and
    // the note value.
    static void applySyncRule(Part_c& module, int set, int parameter);
};
