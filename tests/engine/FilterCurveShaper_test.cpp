// Filter-curve presets, read back point by point in dB.
#include "engine/FilterCurveShaper.h"

#include <gtest/gtest.h>

namespace
{

// One expected level: the curve of a preset read at one point, where 120 is the middle of the
// range 0 to 240.
struct Point
{
    int preset;
    int point;
    float db;
    float tolerance;
};

// Each addition truncates a negative level by one 0.002 dB code, so two
// additions may land 0.004 dB short; the margin covers float rounding.
constexpr float kExact = 0.0041f;
// For levels noted to a tenth of a dB, where the rounding alone can be 0.05 dB off.
constexpr float kAbout = 0.05f;

// Past point 120 the 12 dB lowpass loses 1 dB a point, so 12 points make an octave: point 140 lies
// 20 points on, at -12 - 20 = -32 dB.
TEST(FilterCurveShaper, PresetPoints)
{
    const Point points[] = {
        // lowpass 12 dB per octave
        {2, 120, -12.0f, kExact},
        {2, 121, -13.0f, kExact},
        {2, 140, -32.0f, kExact},
        {2, 180, -72.0f, kExact},
        {2, 119, -11.38f, 0.01f},
        {2, 100, -3.25f, 0.01f},
        {2, 60, 0.0f, kExact},
        // band-pass
        {7, 119, -2.0f, kExact},
        {7, 120, -2.0f, kExact},
        {7, 121, -2.0f, kExact},
        {8, 120, -2.0f, kExact},
        {9, 120, -2.0f, kExact},
        // notch
        {10, 120, -55.7f, kAbout},
        {10, 119, -33.9f, kAbout},
        {10, 121, -33.9f, kAbout},
        {10, 101, 0.0f, kExact},
        {10, 139, 0.0f, kExact},
        {11, 120, -96.8f, kAbout},
        // comb depth 12
        {12, 115, 0.0f, kExact},
        {12, 114, -2.0f, kExact},
        {12, 113, -6.0f, kExact},
        {12, 0, -97.0f, kExact},
        {12, 132, -96.0f, kExact},
        {12, 156, -96.0f, kExact},
        {12, 168, -96.0f, kExact},
        {12, 174, -96.0f, kExact},
        {12, 177, -96.0f, kExact},
        {12, 179, -96.0f, kExact},
    };
    FilterCurveShaper shaper;
    // One shaper builds all the presets in turn, so a level left over from the preset before would
    // show up here.
    for (const Point& p : points)
        EXPECT_NEAR(shaper.build(p.preset).getLevel(p.point), p.db, p.tolerance)
            << "preset " << p.preset << " point " << p.point;
}

TEST(FilterCurveShaper, LowpassThirtyReachesTheFloor)
{
    FilterCurveShaper shaper;
    const LevelArray_c& curve = shaper.build(1);
    // Still more than 1 dB above the floor at 153, so the floor begins exactly at point 154.
    EXPECT_GT(curve.getLevel(153), -97.0f + 1.0f);
    for (int i = 154; i < FilterCurveShaper::kPoints; ++i)
        EXPECT_NEAR(curve.getLevel(i), -97.0f, kExact) << i;
}

// Presets 1 to 3 and 4 to 6 list their slopes in the same order. Point i answers to 240 - i, and
// 120 to itself.
TEST(FilterCurveShaper, HighpassMirrorsLowpass)
{
    for (int slope = 0; slope < 3; ++slope)
    {
        // Both curves are read side by side through references, so each has a shaper of its own.
        FilterCurveShaper low, high;
        const LevelArray_c& l = low.build(1 + slope);
        const LevelArray_c& h = high.build(4 + slope);
        for (int i = 0; i < FilterCurveShaper::kPoints; ++i)
            EXPECT_NEAR(h.getLevel(240 - i), l.getLevel(i), kExact) << slope << " " << i;
    }
}

TEST(FilterCurveShaper, FlatForOtherNumbers)
{
    FilterCurveShaper shaper;
    for (int preset : {0, 14, -1, 1000})
    {
        const LevelArray_c& curve = shaper.build(preset);
        // The level must be exactly zero, with no tolerance. ASSERT leaves the test at the first
        // wrong point instead of reporting every one.
        for (int i = 0; i < FilterCurveShaper::kPoints; ++i)
            ASSERT_EQ(curve.getLevel(i), 0.0f) << preset;
    }
}

} // namespace
