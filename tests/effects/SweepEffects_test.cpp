// What the filter, the phaser and the wah share: finite output at every
// parameter's ends with all modulation inputs at +-2 on noise of peak 40 at
// 22.05, 44.1 and 96 kHz; the input itself at Wet 0; the rates each works at;
// and the same output however the host splits its blocks.
#include "effects/GloFil6_c.h"
#include "effects/Phaser6_c.h"
#include "effects/WahWah6_c.h"

#include "SweepFxRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace sweepfx;

namespace
{
// Parameter `i` of the effect at its minimum or maximum by the pattern:
// 0 all at the minimum, 1 all at the maximum, 2 and 3 alternating.
template <class Fx> void corner(Rig<Fx>& rig, int pattern)
{
    for (int i = 1; i < Fx::kParamCount; ++i)
    {
        const Parameter_c* p = rig.fx.getParam(0, i);
        const bool high =
            pattern == 1 || (pattern == 2 && i % 2 == 0) || (pattern == 3 && i % 2 == 1);
        rig.set(i, high ? p->getMax() : p->getMin());
    }
}

template <class Fx> void extremesStayFinite(const char* name)
{
    const float rates[] = {22050.0f, 44100.0f, 96000.0f};
    for (float rate : rates)
        for (int pattern = 0; pattern < 4; ++pattern)
            for (float input : {-2.0f, 2.0f})
            {
                Rig<Fx> rig(rate);
                corner(rig, pattern);
                for (int i = 0; i < Fx::kInputs; ++i)
                    rig.fx.bindConstant(i, input);
                const Stereo out = rig.render(noise(static_cast<size_t>(rate), 40.0f));
                EXPECT_TRUE(allFinite(out))
                    << name << " at " << rate << " pattern " << pattern << " inputs " << input;
            }
}

template <class Fx>
Stereo renderNoise(float rate, int wetIndex, int wet, int block, size_t n = 16384)
{
    Rig<Fx> rig(rate);
    rig.set(wetIndex, wet);
    return rig.render(noise(n, 0.5f), block);
}
} // namespace

TEST(SweepEffects, EveryParameterAtItsEndsWithInputsAtTheirLimitsStaysFinite)
{
    extremesStayFinite<GloFil6_c>("filter");
    extremesStayFinite<Phaser6_c>("phaser");
    extremesStayFinite<WahWah6_c>("wah");
}

TEST(SweepEffects, WetZeroGivesTheInput)
{
    // After the phaser's dry part has faded in from its restart.
    const Stereo in = noise(16384, 0.5f);
    const Stereo outs[] = {renderNoise<GloFil6_c>(44100.0f, GloFil6_c::kWet, 0, 64),
                           renderNoise<Phaser6_c>(44100.0f, Phaser6_c::kWet, 0, 64),
                           renderNoise<WahWah6_c>(44100.0f, WahWah6_c::kWet, 0, 64)};
    for (const Stereo& out : outs)
        for (size_t i = 128; i < in.size(); ++i)
        {
            ASSERT_NEAR(out.left[i], in.left[i], 1e-6f) << i;
            ASSERT_NEAR(out.right[i], in.right[i], 1e-6f) << i;
        }
}

TEST(SweepEffects, ThePhaserWorksAtEveryRateTheFiltersAboveElevenKilohertz)
{
    struct Case
    {
        float rate;
        bool filters;
    };
    const Case cases[] = {{8000.0f, false}, {11000.0f, false}, {11025.0f, true}};
    for (const Case& c : cases)
    {
        auto sounds = [](const Stereo& s)
        { return std::any_of(s.left.begin(), s.left.end(), [](float x) { return x != 0.0f; }); };
        EXPECT_TRUE(sounds(renderNoise<Phaser6_c>(c.rate, Phaser6_c::kWet, 25, 64))) << c.rate;
        EXPECT_EQ(sounds(renderNoise<GloFil6_c>(c.rate, GloFil6_c::kWet, 100, 64)), c.filters)
            << c.rate;
        EXPECT_EQ(sounds(renderNoise<WahWah6_c>(c.rate, WahWah6_c::kWet, 100, 64)), c.filters)
            << c.rate;
    }
}

TEST(SweepEffects, BlocksOfAnyLengthRenderTheSameWhereTicksFallAlike)
{
    // Sub-blocks whose lengths are multiples of 8 keep every control tick on
    // the same sample.
    const Stereo a[] = {renderNoise<GloFil6_c>(44100.0f, GloFil6_c::kWet, 100, 64),
                        renderNoise<Phaser6_c>(44100.0f, Phaser6_c::kWet, 60, 64),
                        renderNoise<WahWah6_c>(44100.0f, WahWah6_c::kWet, 100, 64)};
    const Stereo b[] = {renderNoise<GloFil6_c>(44100.0f, GloFil6_c::kWet, 100, 24),
                        renderNoise<Phaser6_c>(44100.0f, Phaser6_c::kWet, 60, 24),
                        renderNoise<WahWah6_c>(44100.0f, WahWah6_c::kWet, 100, 24)};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(a[k].left, b[k].left) << k;
        EXPECT_EQ(a[k].right, b[k].right) << k;
    }
}
