// Phase of a simple LFO as the modulated effects use it: a phase in cycles
// and an increment per sample, with a triangle read-out.
#pragma once

#include <algorithm>
#include <cmath>

class LfoPhase_c
{
public:
    LfoPhase_c() { reset(); }

    // Phase 0.25: a fresh triangle reads 0, rising.
    void reset()
    {
        phase = 0.25;
        increment = 0.0;
    }
    void setIncrement(double x) { increment = x < 0.0 ? 0.0 : x; }
    void advance(double n)
    {
        phase += n * increment;
        if (phase >= 1.0) phase = std::fmod(phase, 1.0);
    }
    // -1..1; offset (cycles, negative read as 0) shifts the read-out.
    double triangle(double offset) const
    {
        const double b = std::fmod(phase + std::max(offset, 0.0), 1.0);
        return b >= 0.5 ? (1.0 - b) * 4.0 - 1.0 : b * 4.0 - 1.0;
    }

    double phase;     // cycles, [0, 1) after advance
    double increment; // cycles per sample, >= 0
};
