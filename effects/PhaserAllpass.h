// One first-order allpass section of the phaser: y = s - a x, s = a y + x,
// with a = (1 - w) / (1 + w) for a normalised corner w in 1e-7..1. Its phase
// turns by 90 degrees at the corner and by 180 degrees at the top of the band.
#pragma once

#include "services/SafeDivide.h"

struct PhaserAllpass
{
    float a = 0.0f; // coefficient, 0..1 for w in 0..1
    float s = 0.0f; // state

    void reset()
    {
        a = 0.0f;
        s = 0.0f;
    }
    void setCoefficient(float w) { a = safeDivide(1.0f - w, 1.0f + w); }
    float process(float x)
    {
        const float y = s - a * x;
        s = a * y + x;
        return y;
    }
};
