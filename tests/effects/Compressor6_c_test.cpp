// The slot compressor measured on rendered sines: its static curve at two
// settings, the level at the default attack, ratio 1 after a restart, the
// release and volume inputs, wet 0, and the activation rate.
#include "effects/Compressor6_c.h"

#include "SlotEffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Rig = testsupport::SlotEffectRig<Compressor6_c>;

double peakDb(const std::vector<float>& y, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < y.size(); ++i)
        p = std::max(p, std::fabs(y[i]));
    return 20.0 * std::log10(p);
}

// Output peak in dB of a 1 kHz sine of the given peak level, once settled.
double outputPeakDb(Rig& rig, double inputDb)
{
    const std::vector<float> x =
        testsupport::sine(1000.0, 44100.0, 44100, std::pow(10.0, inputDb / 20.0));
    return peakDb(rig.render(x).left, 22050);
}

TEST(Compressor, StaticCurveWithInstantAttack)
{
    struct Case
    {
        int thresholdRaw;
        int ratioRaw;
        double inDb;
        double outDb;
    };
    for (const Case c : {Case{-360, 4000, 0.0, 0.0}, Case{-360, 4000, -36.0, -0.90},
                         Case{-200, 400, -10.0, -2.50}, Case{-200, 400, -30.0, -15.00}})
    {
        Rig rig(44100.0f);
        rig.set(Compressor6_c::kAttack, 0);
        rig.set(Compressor6_c::kThreshold, c.thresholdRaw);
        rig.set(Compressor6_c::kRatio, c.ratioRaw);
        EXPECT_NEAR(outputPeakDb(rig, c.inDb), c.outDb, 0.05)
            << "threshold " << c.thresholdRaw << " ratio " << c.ratioRaw << " in " << c.inDb;
    }
    // At the default attack the envelope does not reach the peaks: the same
    // full-scale sine through the hardest setting comes out louder.
    Rig rig(44100.0f);
    rig.set(Compressor6_c::kThreshold, -360);
    rig.set(Compressor6_c::kRatio, 4000);
    EXPECT_NEAR(outputPeakDb(rig, 0.0), 9.9, 0.1);
}

TEST(Compressor, RatioOnePassesTheInputOnceTheVolumeHasRisen)
{
    Rig rig(44100.0f);
    const std::vector<float> x(4096, 0.25f);
    const testsupport::StereoSignal y = rig.render(x);
    EXPECT_NEAR(y.left[80] / 0.25f, 1.0, 0.06);
    EXPECT_LT(y.left[40] / 0.25f, 0.94);
    EXPECT_NEAR(y.left.back(), 0.25f, 1e-6f);
}

TEST(Compressor, ReleaseDrivenToZeroStaysFinite)
{
    Rig rig(44100.0f);
    rig.set(Compressor6_c::kThreshold, -360);
    rig.modulate(4, -2.0f);
    const testsupport::StereoSignal y = rig.render(testsupport::sine(440.0, 44100.0, 8192, 0.5));
    EXPECT_TRUE(testsupport::allFinite(y));
    EXPECT_GT(peakDb(y.left, 4096), -20.0);
}

TEST(Compressor, VolumeInputAtZeroSilencesAndWetZeroPassesTheInput)
{
    Rig muted(44100.0f);
    muted.modulate(Compressor6_c::kVolumeInput, 0.0f);
    const testsupport::StereoSignal y = muted.render(testsupport::sine(440.0, 44100.0, 44100, 0.5));
    EXPECT_LT(peakDb(y.left, 22050), -120.0);

    Rig dry(44100.0f);
    dry.set(Compressor6_c::kWet, 0);
    dry.set(Compressor6_c::kThreshold, -360);
    dry.set(Compressor6_c::kRatio, 4000);
    const std::vector<float> x = testsupport::noise(4096, 0.8f);
    EXPECT_EQ(dry.render(x).left, x);
}

TEST(Compressor, ActiveOnlyAbove22000Hz)
{
    const std::vector<float> x = testsupport::sine(440.0, 22000.0, 4096, 0.5);
    Rig slow(22000.0f);
    for (const float y : slow.render(x).left)
        ASSERT_EQ(y, 0.0f);
    Rig fast(22050.0f);
    EXPECT_GT(peakDb(fast.render(x).left, 2048), -7.0);
}

} // namespace
