// The LFO with delay of the Brunholt module model ("ML01"): an inner simple
// LFO multiplied by an inner delay-attack-decay envelope, so the modulation
// can fade in after a delay and fade out again; the LFO's start phase is set
// at each note. Its own parameters are passed on to the inner modules, which
// act only once they have parameter sets of their own.
//
// In this plug-in the import model holds one as a parameter model; nothing
// binds its outputs or runs it.
#pragma once

#include "import/EnvDAD_c.h"
#include "import/LFOSimp_c.h"
#include "instrument/Modulator_c.h"

#include <cstdint>

class AdvLFO_c : public Modulator_c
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
        kDelay,
        kAttack,
        kDecay,
        kUndeclared9,
        kSymmetry,
        kPhase,
        kKeyTrack,
        kParamCount
    };
    static constexpr uint32_t kTypeId = makeTypeCode("ML01");
    // The note values -13 (" Off ") to 26, 40 cells of 5 characters.
    static const char kNoteValueCells[];

    AdvLFO_c();
    ~AdvLFO_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
    // The "Sync" rule of the simple LFO, then the values passed on to the
    // inner LFO and envelope.
    void onParamChanged(int set, int parameter) override;

    // Starts both inner modules and sets the LFO's start phase ("Phase";
    // not for noise and sample-and-hold).
    void noteOn(int row, Note_c note, int reuse, int legato) override;
    // Runs whichever inner module's count ran out, then follows the product.
    void run() override;
    // Rate modulation of the inner LFO.
    void setRateMod(float x);
    // Jumps the inner LFO to phase x with the envelope held at 1.
    void jumpToPhase(float x);

    LFOSimp_c& innerLfo() { return lfo_; }
    EnvDAD_c& innerEnvelope() { return envelope_; }

private:
    // The ticks the driver has counted since the last hand-over go to the inner modules.
    void catchUp();
    // One straight segment of the product up to the next corner of either module.
    void combine();

    float rateMod_ = 0.0f;
    LFOSimp_c lfo_;
    EnvDAD_c envelope_;
    // The inner modules' outputs.
    float lfoValue_ = 0.0f;
    float lfoStep_ = 0.0f;
    int lfoCount_ = 0;
    float envValue_ = 0.0f;
    float envStep_ = 0.0f;
    int envCount_ = 0;
    int lastCount_ = 0; // the count last handed to this module's own driver
};
