// The Brunholt delay effect ("VD02"), kept as a parameter model for the
// legacy import and as a whole module. The mono sum of the stereo input and
// the feedback go into one line of 0.68 s; two taps read it back, one per
// output channel, pushed apart and together by a sine modulator, and a
// one-pole filter in the loop ("Fil ": below 0 lowpass, above 0 highpass)
// darkens or thins the repeats. Delay time and modulation rate can follow
// the host tempo in note values.
//
// Older blocks: index 4 is the earlier "Fil " with the opposite sign and
// index 8 the earlier sync switch; the parameter reaction moves them into
// index 10 and the delay note value.
#pragma once

#include "instrument/VariatorInst_c.h"

#include <cstdint>

class Delay2_c : public VariatorInst_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kTime = 2,
        kFeed = 3,
        kOldFilter = 4,
        kWet = 5,
        kModRate = 6,
        kModDepth = 7,
        kSync = 8,
        kDelayNote = 9,
        kFilter = 10,
        kModNote = 11,
        kParamCount = 12,
    };
    static constexpr int kDelayNoteOff = 3;
    static constexpr int kDelayNoteLast = 17;
    static constexpr int kModNoteOff = -13;

    Delay2_c();
    ~Delay2_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
    void onParamChanged(int set, int parameter) override;
};
