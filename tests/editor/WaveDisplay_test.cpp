// The curve display from known arrays: what each pixel column shows, the
// warp, the phase's wrap, reading inside the array, the colours drawn, and
// the command a click posts.
#include "ControlRig.h"
#include "PressSynth.h"

#include "editor/CWaveDisplay2_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace VSTGUI;
using controlrig::opaque;
using controlrig::Rig;
using Step = CWaveDisplay2_c::PathStep;

namespace
{

const CRect kRect(10, 20, 210, 120); // 200 wide, centre 70, half height 50

// The mean of v over [a, b), v read as a step function, finely sampled.
double meanOver(const std::vector<float>& v, double a, double b)
{
    double sum = 0;
    const int parts = 4000;
    for (int k = 0; k < parts; ++k)
    {
        const double x = a + (b - a) * (k + 0.5) / parts;
        sum += v[std::min<size_t>(size_t(x), v.size() - 1)];
    }
    return sum / parts;
}

std::vector<float> randomCurve(int n)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = u(random);
    return v;
}

int wraps(const std::vector<Step>& path)
{
    int count = 0;
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i].move) ++count;
    return count;
}

} // namespace

TEST(CWaveDisplay2, EachColumnShowsTheMeanOfItsPointsAcrossTheWidth)
{
    const std::vector<float> v = randomCurve(2048);
    const auto path = CWaveDisplay2_c::tracePath(v.data(), 2048, kRect, 0.5f, false, 0.0f);
    ASSERT_EQ(path.size(), 200u); // one step a column, no closing line
    const double perColumn = 2048.0 / 200.0;
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(path[size_t(i)].move, i == 0);
        EXPECT_EQ(path[size_t(i)].x, 10 + i);
        const double y = 70.0 - 50.0 * meanOver(v, i * perColumn, (i + 1) * perColumn);
        // Within the truncation to whole pixels and the drift of the
        // last-interval guard.
        EXPECT_NEAR(path[size_t(i)].y, y, 1.2) << "column " << i;
    }
}

TEST(CWaveDisplay2, WarpGivesTheFirstHalfOfTheCycleItsShareOfTheWidth)
{
    std::vector<float> v(2048, 0.5f);
    std::fill(v.begin() + 1024, v.end(), -0.5f);
    // Warp value w: s = 0.05 + 1.9 w; the first half takes s / 2 of the width.
    for (float warp : {0.0f, 0.5f, 1.0f})
    {
        const auto path = CWaveDisplay2_c::tracePath(v.data(), 2048, kRect, warp, false, 0.0f);
        int upper = 0;
        for (const Step& p : path)
            if (p.y < 70) ++upper;
        const double s = 0.05 + 1.9 * warp;
        EXPECT_NEAR(upper, s / 2 * 200, 1.0) << "warp " << warp;
        EXPECT_EQ(path.back().x, 209);
    }
}

TEST(CWaveDisplay2, APhaseShiftsTheCycleAndWrapsOnceJoinedAtTheMeanHeight)
{
    std::vector<float> v(2048);
    for (int k = 0; k < 2048; ++k)
        v[size_t(k)] = float(std::sin(2 * M_PI * k / 2048));
    const auto path = CWaveDisplay2_c::tracePath(v.data(), 2048, kRect, 0.5f, true, 0.25f);
    ASSERT_EQ(wraps(path), 1);
    // The quarter of the cycle (the peak) is drawn at the left edge.
    size_t wrap = 0;
    while (!path[wrap].move || wrap == 0)
        ++wrap;
    EXPECT_EQ(path[wrap].x, 10);
    EXPECT_NEAR(path[wrap + 1].y, 20, 1);
    // The join: from the last column's x at the mean of both heights.
    const Step before = path[wrap - 2], join = path[wrap - 1];
    EXPECT_EQ(join.x, before.x);
    EXPECT_EQ(join.y, (before.y + path[wrap + 1].y) / 2);
    EXPECT_EQ(path[wrap].y, join.y);
    // The cycle closes with a line back to its first point.
    EXPECT_EQ(path.front().x, 160);
    EXPECT_EQ(path.back(), (Step{false, path.front().x, path.front().y}));
}

TEST(CWaveDisplay2, AnUnshiftedPhaseClosesThroughTheCentreLine)
{
    std::vector<float> v(2048, 0.5f);
    const auto path = CWaveDisplay2_c::tracePath(v.data(), 2048, kRect, 0.5f, true, 0.0f);
    ASSERT_EQ(path.size(), 203u);
    EXPECT_EQ(wraps(path), 1);
    EXPECT_EQ(path[200], (Step{false, 209, 70}));
    EXPECT_EQ(path[201], (Step{true, 10, 70}));
    EXPECT_EQ(path[202], (Step{false, 10, 45}));
}

TEST(CWaveDisplay2, FewPointsOnAWideDisplayShowEachPointAndStayInTheArray)
{
    // On the heap, so the address sanitizer sees a read past the end.
    std::vector<float> v = {0.91f, -0.87f, 0.53f, -0.47f, 0.21f, -0.23f, 0.71f};
    const CRect wide(0, 0, 1000, 100);
    for (float warp : {0.0f, 0.5f, 1.0f})
    {
        const auto path = CWaveDisplay2_c::tracePath(v.data(), 7, wide, warp, true, 0.8f);
        for (const Step& p : path)
        {
            EXPECT_GE(p.x, 0);
            EXPECT_LT(p.x, 1000);
        }
    }
    // An interval inside one point gives that point's value.
    const auto path = CWaveDisplay2_c::tracePath(v.data(), 7, wide, 0.5f, false, 0.0f);
    for (int i : {10, 200, 300, 500, 990})
    {
        const int point = int(i * 7 / 1000.0);
        EXPECT_EQ(path[size_t(i)].y, int(50 - 50 * v[size_t(point)])) << "column " << i;
    }
    // The right edge reads the last point.
    EXPECT_FLOAT_EQ(CWaveDisplay2_c::area(v.data(), 7, 6.5f, 7.5f), 0.71f);
    EXPECT_FLOAT_EQ(CWaveDisplay2_c::area(v.data(), 7, 5.5f, 6.999f),
                    0.5f * -0.23f + 0.999f * 0.71f);
}

namespace
{

struct DisplayRig : Rig
{
    presstest::PressSynth synth;
    std::vector<float> curve = std::vector<float>(2048, 0.5f); // drawn at y = 70 - 25
    const float* array = curve.data();
    static constexpr CColor kCurve{250, 250, 0, 255};

    CWaveDisplay2_c* make(int phaseTag, const float* const* source, int lineMode)
    {
        return add(new CWaveDisplay2_c(kRect, &recorder, 1362, phaseTag, source, 2048, kCurve,
                                       &synth, 2, 0, lineMode));
    }
};

} // namespace

TEST(CWaveDisplay2, DrawsOutlineCurveAndCentreLineInTheirColours)
{
    DisplayRig rig;
    auto* display = rig.make(1363, &rig.array, 2);
    display->setNewValueByPara(1362, 0.5f);
    rig.screen.idle();
    const uint32_t ground = opaque(controlrig::kGround);
    EXPECT_EQ(rig.screen.pixel(100, 45), opaque(DisplayRig::kCurve));
    EXPECT_EQ(rig.screen.pixel(100, 44), opaque(CWaveDisplay2_c::kOutlineColor));
    EXPECT_EQ(rig.screen.pixel(100, 46), opaque(CWaveDisplay2_c::kOutlineColor));
    EXPECT_EQ(rig.screen.pixel(100, 70), opaque(CWaveDisplay2_c::kCentreLineColor));
    EXPECT_EQ(rig.screen.pixel(100, 100), ground);

    // One pixel wide without the outline; no centre line without a phase.
    DisplayRig plain;
    plain.make(-1, &plain.array, 1);
    plain.screen.idle();
    EXPECT_EQ(plain.screen.pixel(100, 45), opaque(DisplayRig::kCurve));
    EXPECT_EQ(plain.screen.pixel(100, 44), ground);
    EXPECT_EQ(plain.screen.pixel(100, 70), ground);
}

TEST(CWaveDisplay2, WithoutACurveNothingIsDrawnAndWithoutAnArrayOnlyTheCentreLine)
{
    DisplayRig rig;
    rig.make(1363, nullptr, 2);
    const float* notReady = nullptr;
    DisplayRig second;
    second.make(1363, &notReady, 2);
    for (DisplayRig* r : {&rig, &second})
    {
        r->screen.idle();
        EXPECT_EQ(r->screen.pixel(100, 45), opaque(controlrig::kGround));
    }
    EXPECT_EQ(rig.screen.pixel(100, 70), opaque(controlrig::kGround));
    EXPECT_EQ(second.screen.pixel(100, 70), opaque(CWaveDisplay2_c::kCentreLineColor));
}

TEST(CWaveDisplay2, EveryUpdateRedrawsAndAClickPostsTheCurveCommand)
{
    DisplayRig rig;
    auto* display = rig.make(1363, &rig.array, 2);
    EXPECT_EQ(display->getParaIndex(1), 1363);
    rig.screen.idle();
    EXPECT_FALSE(display->isDirty());
    display->setNewValueByPara(1363, display->getNewValue(1)); // same value, new curve
    EXPECT_TRUE(display->isDirty());
    rig.screen.idle();
    display->setValue(display->getNewValue(0));
    EXPECT_TRUE(display->isDirty());

    rig.screen.press(50, 50);
    rig.screen.release(50, 50);
    EXPECT_EQ(rig.synth.drainIdle(), (std::vector<presstest::Command>{{145, 2, 0}}));
    for (const std::string& line : rig.recorder.take())
        EXPECT_EQ(line.rfind("begin", 0), std::string::npos) << line;
}
