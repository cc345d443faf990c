// What an LFO asks of its instrument for its random values: the pair shared
// by the voices of a part ("Mon" mode), or a fresh one. The instrument
// container implements it; an LFO without one draws its own pairs.
#pragma once

class LfoRandomSource_c
{
public:
    virtual ~LfoRandomSource_c() = default;
    // LFO lfo (0..4): a and b in -1..1. force takes the stored pair without
    // checking that it was drawn at the current sample time.
    virtual void getLfoRandomPair(int lfo, bool force, float& a, float& b) = 0;
};
