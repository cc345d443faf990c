// The decimator's pass band and stop band, and the limiter's gain glide,
// ceiling and silence clock, measured on rendered audio.
#include "effects/Downsample_c.h"
#include "effects/LimiterR_c.h"
#include "instrument/InBuffer2_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const float kSilence[128] = {};
constexpr double kPi = 3.14159265358979323846;

// RMS of the decimator's output for a sine of `hz` at twice the output rate.
double decimatedRms(double hz, double outputRate)
{
    // The input bus holds 128 frames for each 64 of output, the two-to-one ratio of the decimator.
    InBuffer2_c in, out;
    in.init("in", 128, 2, kSilence, false, true);
    out.init("out", 64, 2, kSilence, false, true);
    Downsample_c d;
    d.setSampleRate(static_cast<float>(outputRate));
    d.setPendingInput(&in);
    d.setPendingSideBuffers(&out, nullptr);
    double sum = 0.0;
    int count = 0;
    std::vector<float> x(128);
    for (int block = 0; block < 200; ++block)
    {
        in.beginBlock(128);
        out.beginBlock(64);
        // The phase comes from the running sample index, so the sine continues across blocks
        // without a step that would add other frequencies.
        for (int i = 0; i < 128; ++i)
            x[static_cast<size_t>(i)] =
                static_cast<float>(std::sin(2.0 * kPi * hz * (block * 128 + i) / (2.0 * outputRate)));
        in.writeStereo(x.data(), x.data(), 128);
        d.renderEffect(64);
        // The first 640 output samples are left out while the filter fills. The remaining 190
        // blocks give 12160 samples.
        if (block >= 10)
            for (int i = 0; i < 64; ++i)
            {
                sum += out.getArray(InBuffer2_c::kChannelArray[0])[i] * out.getArray(InBuffer2_c::kChannelArray[0])[i];
                ++count;
            }
    }
    return std::sqrt(sum / count);
}
} // namespace

TEST(Downsample, PassesTheAudioBandAndStopsWhatWouldFoldBack)
{
    const double rate = 44100.0;
    // A sine of amplitude 1 has an RMS of sqrt(0.5), so this means unity gain.
    EXPECT_NEAR(decimatedRms(1000.0, rate), std::sqrt(0.5), 0.01);
    EXPECT_NEAR(decimatedRms(15000.0, rate), std::sqrt(0.5), 0.05);
    // At an output rate of 44100 Hz, 33000 Hz would fold to 11100 Hz, well inside the audible
    // band.
    EXPECT_LT(20.0 * std::log10(decimatedRms(33000.0, rate) / std::sqrt(0.5)), -50.0);
}

TEST(Limiter, GainGlidesLimitsToTheCeilingAndCountsSilence)
{
    InBuffer2_c in, out;
    in.init("in", 64, 2, kSilence, false, true);
    out.init("out", 64, 2, kSilence, false, true);
    LimiterR_c lim;
    EXPECT_FLOAT_EQ(lim.getCeiling(), 1.0f);
    EXPECT_FLOAT_EQ(lim.getPeakEnvelope(), 0.1f);
    EXPECT_FLOAT_EQ(lim.getAppliedGain(), -1.0f);
    lim.setSampleRate(44100.0f);
    lim.setPendingInput(&in);
    lim.setPendingSideBuffers(&out, nullptr);
    std::vector<float> x(64, 0.5f);
    // Feeds one constant block with the gain to arrive at by its end; the limiter keeps its gain
    // and envelope from call to call, so the order of the blocks below matters.
    auto block = [&](float level, float gain) {
        std::fill(x.begin(), x.end(), level);
        in.beginBlock(64);
        out.beginBlock(64);
        in.writeStereo(x.data(), x.data(), 64);
        lim.processWithGainGlide(64, gain);
    };
    block(0.5f, 1.0f); // the first call starts at its gain
    EXPECT_FLOAT_EQ(out.getArray(InBuffer2_c::kChannelArray[0])[0], 0.5f);
    // The glide starts from the previous block's gain of 1, so the first sample is still near 0.5
    // and the last reaches 0.
    block(0.5f, 0.0f); // glides down across the block
    EXPECT_GT(out.getArray(InBuffer2_c::kChannelArray[0])[0], 0.45f);
    EXPECT_NEAR(out.getArray(InBuffer2_c::kChannelArray[0])[63], 0.0f, 1e-6f);
    // The gain climbs from 0 back to 1, so the last sample would be 4.0 without limiting. The two
    // bounds demand that it is held under the ceiling but not pushed far below it.
    block(4.0f, 1.0f);
    EXPECT_LE(out.getArray(InBuffer2_c::kChannelArray[1])[63], 1.0f);
    EXPECT_GT(out.getArray(InBuffer2_c::kChannelArray[1])[63], 0.95f);
    EXPECT_EQ(lim.getSilenceSeconds(), 0.0);
    int blocks = 0;
    // Half a second is about 345 blocks. The block limit ends the loop if the clock never
    // advances.
    while (lim.getSilenceSeconds() < 0.5 && blocks < 100000)
    {
        block(0.0f, 1.0f);
        ++blocks;
    }
    EXPECT_LT(blocks * 64 / 44100.0, 1.0); // the envelope falls well within half a second
    // A single quiet but audible block must set the clock back to zero.
    block(0.01f, 1.0f);
    EXPECT_EQ(lim.getSilenceSeconds(), 0.0);
}
