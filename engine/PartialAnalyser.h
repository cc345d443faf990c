// Fits a harmonic profile to one cycle of a sampled waveform: the 256 partial
// amplitudes (phases 0) whose sum of sines comes closest to the cycle.
//
// The cycle is first brought to 512 points (shorter ones resampled over all
// 512 as one period, longer ones through a box filter) and normalised to a
// peak of 1. The fit then runs 295 passes: in pass j partial j joins at 0.01
// (until all 256 are in), and every partial in play tries its amplitude one
// step up, else one step down (2 dB steps for the first 256 passes, then 1
// dB), keeping the move that lowers the summed absolute error. Amplitudes are
// held in the result's level encoding, so the synthesis uses the coarse
// amplitudes a wave object renders.
//
// Self-contained and off every audio path: it runs where it is constructed.
#pragma once

#include "instrument/LevelArray_c.h"

#include <array>

class PartialAnalyser
{
public:
    static constexpr int kPoints = 512;
    static constexpr int kPartials = 256;
    static constexpr int kPasses = 295;

    // No samples or a count of 0 leave the result at the floor, unfinished.
    PartialAnalyser(const float* samples, int count);

    // 257 entries with phases: entry n is partial n; entry 0 stays cleared.
    const LevelArray_c& result() const { return result_; }
    bool isFinished() const { return finished_; }

private:
    void prepareTarget(const float* samples, int count);
    void fit();
    // Summed absolute error when partial k's amplitude moves by delta.
    float errorWith(int k, float delta) const;
    void setAmplitude(int k, float amplitude);

    std::array<float, kPoints> sine_{};     // sin(2 pi i / 512)
    std::array<float, kPoints> target_{};   // the cycle, peak 1
    std::array<float, kPoints> residual_{}; // synthesis minus target
    LevelArray_c result_{kPartials + 1, true};
    bool finished_ = false;
};
