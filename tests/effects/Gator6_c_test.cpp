// The gator measured on rendered audio: its step grid from init, levels,
// smoothing and look-ahead, pattern links and pattern texts of any length.
#include "effects/Gator6_c.h"

#include "effects/SlotEffectRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::SlotEffectRig;
using testsupport::StereoSignal;
using G = Gator6_c;

namespace
{
constexpr double kStep = 5512.5; // a sixteenth at 120 bpm and 44.1 kHz

struct GatorRig : SlotEffectRig<Gator6_c>
{
    GatorRig() : SlotEffectRig(44100.0f) { resetSharedTempo(); }
    // The gain curve: the output of a constant 1.
    std::vector<float> gains(size_t n) { return render(std::vector<float>(n, 1.0f)).left; }
};

// Position of the first crossing of 0.5 at or after `from`, interpolated.
double crossing(const std::vector<float>& g, size_t from)
{
    for (size_t i = from + 1; i < g.size(); ++i)
        if ((g[i - 1] - 0.5f) * (g[i] - 0.5f) <= 0.0f && g[i - 1] != g[i])
            return static_cast<double>(i - 1) + (0.5 - g[i - 1]) / (g[i] - g[i - 1]);
    return -1.0;
}

// Steps 0..15 as rendered: true where the gain mid-step is above 0.5.
std::string stepsHeard(const std::vector<float>& g)
{
    std::string s;
    for (int k = 0; k < 16; ++k)
        s += g[static_cast<size_t>((k + 0.5) * kStep)] > 0.5f ? '1' : '0';
    return s;
}
} // namespace

TEST(Gator, StepsOfASixteenthFromInitWithLevelsAndCrossings)
{
    GatorRig rig;
    const std::vector<float> g = rig.gains(static_cast<size_t>(16 * kStep) + 100);
    EXPECT_EQ(g[0], 0.0f); // opens from silence after init
    for (int k = 0; k < 16; ++k)
    {
        const float mid = g[static_cast<size_t>((k + 0.5) * kStep)];
        EXPECT_NEAR(mid, k % 2 == 0 ? 1.0f : 0.0f, 1e-5f) << k;
        if (k == 0) continue;
        const double grid = k * kStep;
        const double at = crossing(g, static_cast<size_t>(grid) - 200);
        EXPECT_GE(at - grid, 20.0) << k;
        EXPECT_LE(at - grid, 35.0) << k;
    }
}

TEST(Gator, WetDepthAndSmoothLookahead)
{
    {
        GatorRig rig;
        rig.set(G::kWet, 50);
        const std::vector<float> g = rig.gains(static_cast<size_t>(4 * kStep));
        EXPECT_NEAR(g[static_cast<size_t>(1.5 * kStep)], 0.25f, 1e-5f);
        EXPECT_NEAR(g[static_cast<size_t>(2.5 * kStep)], 1.0f, 1e-5f);
    }
    {
        // Slow smoothing: the gain turns round well before each grid point.
        GatorRig rig;
        rig.set(G::kSmooth, 100);
        const std::vector<float> g = rig.gains(static_cast<size_t>(9 * kStep));
        for (int k = 2; k < 9; ++k)
        {
            const size_t grid = static_cast<size_t>(k * kStep);
            const bool wasRising = k % 2 == 1; // an on-step ends at an odd grid point
            size_t turn = grid - 3000;
            for (size_t i = grid - 3000; i < grid; ++i)
                if (wasRising ? g[i] > g[turn] : g[i] < g[turn]) turn = i;
            EXPECT_NEAR(static_cast<double>(turn), k * kStep - 1378.0, 10.0) << k;
        }
    }
}

TEST(Gator, NoteStartFlagsNeverMoveTheGrid)
{
    GatorRig plain, flagged;
    const std::vector<float> a = plain.gains(8192);
    std::vector<float> b;
    for (int i = 0; i < 4; ++i)
    {
        flagged.fx.raiseResync();
        const std::vector<float> part = flagged.gains(2048);
        b.insert(b.end(), part.begin(), part.end());
    }
    EXPECT_EQ(a, b);
    EXPECT_TRUE(flagged.fx.isResyncRaised());
}

TEST(Gator, LinkModesCopyPatterns)
{
    {
        GatorRig rig;
        rig.set(G::kLink, G::kLinkInverted);
        rig.setText(G::kStepsLeft, "1100110011001100");
        EXPECT_EQ(rig.text(G::kStepsRight), "0011001100110011");
        const StereoSignal y =
            rig.render(std::vector<float>(static_cast<size_t>(16 * kStep), 1.0f));
        EXPECT_EQ(stepsHeard(y.left), "1100110011001100");
        EXPECT_EQ(stepsHeard(y.right), "0011001100110011");
    }
    {
        GatorRig rig;
        rig.set(G::kLink, G::kLinkOn);
        rig.setText(G::kStepsRight, "1111000011110000");
        EXPECT_EQ(rig.text(G::kStepsLeft), "1111000011110000");
        // A loaded block: the values change without a reaction, then the
        // whole set is announced; the left pattern wins.
        Parameter_c* row = rig.fx.getParamRow(0);
        row[G::kStepsLeft].setText("1000100010001000");
        row[G::kStepsRight].setText("0000000000000001");
        rig.fx.onParamChanged(0, -1);
        EXPECT_EQ(rig.text(G::kStepsRight), "1000100010001000");
        EXPECT_EQ(rig.text(G::kStepsLeft), "1000100010001000");
    }
}

TEST(Gator, PatternTextsOfAnyLengthAndCharacter)
{
    struct Case
    {
        const char* text;
        const char* heard;
    };
    const std::string longText = std::string("1x1x1x1x1x1x1x1x") + std::string(24, '1');
    const Case cases[] = {{longText.c_str(), "1010101010101010"},
                          {"11111", "1111100000000000"},
                          {"", "0000000000000000"}};
    for (const Case& c : cases)
    {
        GatorRig rig;
        rig.setText(G::kStepsLeft, c.text);
        const std::vector<float> g = rig.gains(static_cast<size_t>(16 * kStep));
        EXPECT_EQ(stepsHeard(g), c.heard) << c.text;
    }
}

TEST(Gator, StillStepsAfterTwoToTheThirtySamples)
{
    GatorRig rig;
    rig.gains(8);                            // takes the init
    rig.fx.setRenderedSamples(1073741824.0); // 2^30: step 194783 and a bit, an odd step
    const std::vector<float> g = rig.gains(static_cast<size_t>(4 * kStep));
    const double into = std::fmod(1073741824.0, kStep);
    const double nextGrid = kStep - into;
    // The gate opens after the next grid point and closes after the one after.
    EXPECT_LT(g[static_cast<size_t>(nextGrid - 200)], 0.01f);
    EXPECT_NEAR(g[static_cast<size_t>(nextGrid + kStep / 2)], 1.0f, 1e-5f);
    EXPECT_LT(g[static_cast<size_t>(nextGrid + 1.5 * kStep)], 1e-5f);
}
