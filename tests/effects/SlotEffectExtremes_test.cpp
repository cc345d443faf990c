// The slot effects stay finite with every parameter at
// either end, every modulation input at -2 or +2 and loud noise, at low,
// common and high sample rates.
#include "effects/Compressor6_c.h"
#include "effects/Crush6_c.h"
#include "effects/EQ6_c.h"
#include "effects/Flanger6_c.h"
#include "effects/Gator6_c.h"

#include "effects/SlotEffectRig.h"

#include <gtest/gtest.h>

namespace
{
// Renders noise through a fresh rig for 3 rates x 2 parameter ends x 2 modulation values, 12 runs
// per effect, and fails if a sample on either side is infinite or NaN. The rig is built inside the
// loops so that state left by one run cannot reach the next.
template <class Effect> void expectFiniteAtExtremes()
{
    for (const float rate : {22050.0f, 44100.0f, 96000.0f})
        for (const bool maximum : {false, true})
            for (const float input : {-2.0f, 2.0f})
            {
                testsupport::SlotEffectRig<Effect> rig(rate);
                rig.setAllTo(maximum);
                for (int i = 0; i < Effect::kInputs; ++i)
                    rig.modulate(i, input);
                // Half a second of input: 11025 samples at 22050 Hz, which the rig cuts into 172
                // blocks of 64 and one of 17.
                const testsupport::StereoSignal y =
                    rig.render(testsupport::noise(static_cast<size_t>(rate / 2), 40.0f));
                EXPECT_TRUE(testsupport::allFinite(y)) << rate << " " << maximum << " " << input;
            }
}
} // namespace

TEST(SlotEffectExtremes, ParametricEqStaysFinite)
{
    expectFiniteAtExtremes<EQ6_c>();
}
TEST(SlotEffectExtremes, FlangerStaysFinite)
{
    expectFiniteAtExtremes<Flanger6_c>();
}
TEST(SlotEffectExtremes, GatorStaysFinite)
{
    expectFiniteAtExtremes<Gator6_c>();
}
TEST(SlotEffectExtremes, CompressorStaysFinite)
{
    expectFiniteAtExtremes<Compressor6_c>();
}
TEST(SlotEffectExtremes, CrusherStaysFinite)
{
    expectFiniteAtExtremes<Crush6_c>();
}
