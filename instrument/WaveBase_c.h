// Base of every wave source, a module like any other, with the in-place
// toolbox that table builders use on arrays of 32-bit floats: drift and DC
// removal, running integration, first difference, and peak normalisation of
// one array or of a pair. The operations keep no state, so they are static;
// a null array is ignored.
#pragma once

#include "core/Part_c.h"

#include <cstddef>

class WaveBase_c : public Part_c
{
public:
    WaveBase_c() = default;
    ~WaveBase_c() override = default;

    // Subtracts a trapezoid of area `sum` (ramping up from 0 over the first
    // samples and down to 0 over the last), then scales by 1 / (1 + |offset|),
    // so the total becomes 0 while the end samples are only scaled. Arrays of
    // 40 samples or fewer are left alone.
    static void removeDrift(float* values, int count, double sum);
    static void removeDc(float* values, int count);
    // Running sum in place, single precision; answers the final sum.
    static float integrate(float* values, int count);
    // First difference in place; values[0] stays.
    static void differentiate(float* values, int count);
    // One gain for both arrays: the larger of the positive and negative peaks
    // becomes 1 (1000 when both arrays are zero).
    static void normalizePair(float* first, float* second, int count);
    // Scales so the largest magnitude becomes 1 and answers the gain. Arrays
    // whose gain would lie in 1..1.01 are left as they are (answer 1).
    static double normalize(float* values, int count);

    // The gain `normalize` applies for a given peak: 0 when it would leave
    // the array unchanged. Shared with code that scales tables it publishes.
    static double normalizeGain(float peak);
    // Ramp length of removeDrift for a count above 40.
    static int driftRampLength(int count);
};
