// The gator, the parametric equaliser and the flanger heard at the host outputs: the
// command-line host renders a held note with the last slot showing the
// effect and every other slot off (the whole voice signal passes the last
// slot), and the test measures the written file.
#include "support/AudioAnalysis.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kFxOn = 491; // slot s at 491 + 117 s
constexpr int kFxType = 492;
constexpr int kSlotStride = 117;
constexpr int kLastSlot = 5;
constexpr int kEqGain1 = 566 + kSlotStride * kLastSlot; // -18..18 dB, linear
constexpr int kFlangerWet = 584 + kSlotStride * kLastSlot;
constexpr int kFlangerTime = kFlangerWet + 1;
constexpr int kFlangerFeed = kFlangerWet + 2;
constexpr int kFlangerInvert = kFlangerWet + 3;
constexpr int kFlangerDepth = kFlangerWet + 7;

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string param(int index, double value)
{
    return " --param " + std::to_string(index) + "=" + std::to_string(value);
}

// The last slot on showing `type`, the other five off.
std::string onlyLastSlotShows(int type)
{
    std::string p = param(kFxOn + kSlotStride * kLastSlot, 1.0) +
                    param(kFxType + kSlotStride * kLastSlot, (type + 0.3) / 13.0);
    for (int s = 0; s < kLastSlot; ++s)
        p += param(kFxOn + kSlotStride * s, 0.0);
    return p;
}

std::vector<float> renderHeldNote(const std::string& extra, double seconds, int key = 69)
{
    testsupport::TempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    std::string command = std::string(VELTRANA_EMULATOR);
    if (!command.empty()) command += " ";
    command += quoted(VELTRANA_VHOST_PATH) + " render " + quoted(VELTRANA_PLUGIN_PATH) +
               " --notes " + std::to_string(key) + "@0:" + std::to_string(seconds) + " --seconds " +
               std::to_string(seconds) + " --out " + quoted(wav) + extra + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    testsupport::WavData data;
    EXPECT_TRUE(testsupport::readWav(wav, data)) << wav;
    return data.samples.empty() ? std::vector<float>{} : data.samples[0];
}

double windowRms(const std::vector<float>& x, double centre, double half = 400.0)
{
    return testsupport::rms(x, static_cast<size_t>(centre - half),
                            static_cast<size_t>(centre + half));
}
} // namespace

TEST(SlotEffectSound, TheGatorGatesAHeldNoteInSixteenths)
{
    const std::vector<float> out = renderHeldNote(onlyLastSlotShows(10), 2.0);
    ASSERT_GT(out.size(), static_cast<size_t>(1.9 * kRate));
    const double step = 5512.5; // a sixteenth at 120 bpm
    // The first closing after the attack: loud before, silent after.
    double loud = 0.0;
    for (size_t i = 2048; i + 1024 < out.size(); i += 64)
        loud = std::max(loud, windowRms(out, static_cast<double>(i), 256.0));
    ASSERT_GT(loud, 1e-3);
    size_t closing = 0;
    for (size_t i = 4096; i + 1024 < out.size() && closing == 0; i += 16)
        if (windowRms(out, static_cast<double>(i) - 300.0, 200.0) > 0.3 * loud &&
            windowRms(out, static_cast<double>(i) + 300.0, 200.0) < 1e-3 * loud)
            closing = i;
    ASSERT_GT(closing, 0u);
    for (int k = 0; k < 8; ++k)
    {
        const double mid = static_cast<double>(closing) + (k + 0.5) * step;
        if (mid + 500.0 >= static_cast<double>(out.size())) break;
        if (k % 2 == 0)
            EXPECT_LT(windowRms(out, mid), 1e-3 * loud) << k;
        else
            EXPECT_GT(windowRms(out, mid), 0.3 * loud) << k;
    }
}

TEST(SlotEffectSound, TheEqualiserCutsTheNoteNearItsBand)
{
    // Band 1 at its default 400 Hz (398.5 Hz), Q 1: a bell of -12 dB there
    // is -11.41 dB at 440 Hz and under 1 dB at 1760 Hz. The default sound is
    // a sine, so each is measured on a note of its own (A4 and A6).
    auto change = [](int key, double hz)
    {
        const std::vector<float> flat = renderHeldNote(onlyLastSlotShows(7), 1.0, key);
        const std::vector<float> cut =
            renderHeldNote(onlyLastSlotShows(7) + param(kEqGain1, 6.0 / 36.0), 1.0, key);
        const std::vector<float> a(flat.begin() + 11025, flat.end());
        const std::vector<float> b(cut.begin() + 11025, cut.end());
        return 20.0 * std::log10(testsupport::componentAmplitude(b, kRate, hz) /
                                 testsupport::componentAmplitude(a, kRate, hz));
    };
    EXPECT_NEAR(change(69, 440.0), -11.41, 0.1);
    EXPECT_GT(change(93, 1760.0), -3.0);
}

TEST(SlotEffectSound, TheInvertedFlangerCombCancelsANoteAtItsPitch)
{
    // "Time" 2.09 ms is 92.2 samples, read 8 behind: a comb of 100.2
    // samples, whose inverted notches fall on 440 Hz and its harmonics.
    // Normalized 0.20977 is the middle of 2.09 ms on the exponential curve.
    const std::string comb = onlyLastSlotShows(9) + param(kFlangerWet, 0.5) +
                             param(kFlangerTime, 0.2097725) + param(kFlangerFeed, 0.0) +
                             param(kFlangerDepth, 0.0);
    const std::vector<float> plain = renderHeldNote(comb + param(kFlangerInvert, 0.0), 1.0);
    const std::vector<float> inverted = renderHeldNote(comb + param(kFlangerInvert, 1.0), 1.0);
    const std::vector<float> a(plain.begin() + 11025, plain.end());
    const std::vector<float> b(inverted.begin() + 11025, inverted.end());
    ASSERT_GT(testsupport::componentAmplitude(a, kRate, 440.0), 0.05);
    EXPECT_LT(20.0 * std::log10(testsupport::componentAmplitude(b, kRate, 440.0) /
                                testsupport::componentAmplitude(a, kRate, 440.0)),
              -30.0);
}
