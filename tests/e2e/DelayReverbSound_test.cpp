// The modulated delay and the reverb heard at the host outputs: the
// command-line host renders a note with the last slot showing the effect at
// full wet and every other slot off (the note starts once the wet level has
// settled), so it first sounds after the delay time, or after the predelay
// and the first comb.
#include "support/AudioAnalysis.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kFxOn = 491; // slot s at 491 + 117 s
constexpr int kFxType = 492;
constexpr int kSlotStride = 117;
constexpr int kLastSlot = 5;

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}
std::string param(int index, double value)
{
    return " --param " + std::to_string(index) + "=" + std::to_string(value);
}

// First sample index of the left channel above 1e-3; -1 when none.
long onset(int type, int wetTag, double wet)
{
    std::string p = param(kFxOn + kSlotStride * kLastSlot, 1.0) +
                    param(kFxType + kSlotStride * kLastSlot, (type + 0.3) / 13.0) +
                    param(wetTag + kSlotStride * kLastSlot, wet);
    for (int s = 0; s < kLastSlot; ++s)
        p += param(kFxOn + kSlotStride * s, 0.0);
    testsupport::TempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    std::string command = std::string(VELTRANA_EMULATOR);
    if (!command.empty()) command += " ";
    command += quoted(VELTRANA_VHOST_PATH) + " render " + quoted(VELTRANA_PLUGIN_PATH) +
               " --notes 69@0.1:0.3 --seconds 0.5 --out " + quoted(wav) + p + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    testsupport::WavData data;
    EXPECT_TRUE(testsupport::readWav(wav, data)) << wav;
    if (data.samples.empty()) return -1;
    const std::vector<float>& x = data.samples[0];
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > 1e-3f) return static_cast<long>(i);
    return -1;
}
} // namespace

TEST(DelayReverbSound, AtFullWetTheNoteArrivesAfterTheDelayOrTheFirstReflection)
{
    struct Case
    {
        int type;
        int wetTag;                     // in slot 1
        long lag;                       // samples at 44.1 kHz
    } cases[] = {{4, 494, 5512},        // "1/16" at 120 bpm
                 {12, 491 + 43, 2218}}; // 25 ms predelay + the first comb
    for (const Case& c : cases)
    {
        const long dry = onset(c.type, c.wetTag, 0.0);
        const long wet = onset(c.type, c.wetTag, 1.0);
        ASSERT_GE(dry, 0) << c.type;
        ASSERT_GE(wet, 0) << c.type;
        EXPECT_NEAR(static_cast<double>(wet - dry), static_cast<double>(c.lag), 64.0) << c.type;
    }
}
