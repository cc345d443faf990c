// The preset shapes of a wave object's 241-point filter curve, one point per
// semitone with point 120 at the oscillator's cutoff. Every shape starts flat
// (0 dB) and adds dB amounts point by point in the level encoding, so each
// addition is rounded to the 0.002 dB grid and a point that reaches the floor
// stays there.
#pragma once

#include "instrument/LevelArray_c.h"

class FilterCurveShaper
{
public:
    static constexpr int kPoints = 241;
    static constexpr int kCentre = kPoints / 2;
    static constexpr int kPresets = 14;

    FilterCurveShaper() : curve_(kPoints, false) { flat(); }

    // Preset n: 0 flat, 1..3 lowpass 30/12/24 dB per octave, 4..6 highpass
    // 30/12/24, 7..9 band-pass with maximum step 1/2/4, 10..11 notch factor
    // 1/2, 12..13 comb depth 12/24. Numbers outside 1..13 give the flat curve.
    const LevelArray_c& build(int preset);
    const LevelArray_c& curve() const { return curve_; }

    void flat();
    void lowpass(float slopeDbPerOctave);
    void highpass(float slopeDbPerOctave);
    void bandpass(int maximumStep);
    void notch(float factor);
    void comb(int depth);

private:
    void add(int point, float db); // points outside the curve are skipped

    LevelArray_c curve_;
};
