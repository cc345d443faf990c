// The 101 built-in harmonic profiles: 256 linear partial amplitudes each,
// partial 1 first. Profiles 0..29 follow formulas (sine, triangle, saw,
// square and their relatives), each amplitude rounded to six decimals, so the
// weakest partials of the steep ones become 0. Profiles 30..100 are sparse
// hand-made tables of at most 32 partials, the highest between 16 and 32.
// Every partial loads phase 0, except the triangle's (profile 1) partials
// 3, 7, 11, ..., which carry half a cycle.
#pragma once

#include <array>

class BuiltinProfiles
{
public:
    static constexpr int kCount = 101;
    static constexpr int kRuleProfiles = 30; // 0..29 are formulas
    static constexpr int kPartials = 256;

    // Profile numbers outside 0..100 clamp.
    static int clampProfile(int profile);
    // Partial n (1..256) of a profile; 0 outside. The triangle's partials
    // 3, 7, 11, ... come out negative: their half-cycle phase.
    static float amplitude(int profile, int partial);
    // Phase of partial n in cycles.
    static float phase(int profile, int partial);
    // All 256 amplitudes, partial n at index n - 1.
    static void fill(int profile, std::array<float, kPartials>& amplitudes);
};
