// The instrument played by a real host: a headless Ardour session (dummy audio
// engine) holds a MIDI track with the plug-in as its instrument and a region
// with one note, and an audio track records the instrument's outputs; the
// test measures the recordings. tests/e2e/ardour_play.lua drives Ardour.
#include "ArdourHost.h"
#include "support/AudioAnalysis.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr double kRateHz = 48000.0;

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Runs a shell command; its exit status and what it printed.
int run(const std::string& command, std::string& output)
{
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    return pclose(pipe);
}

std::vector<float> slice(const std::vector<float>& x, double fromSec, double toSec)
{
    const size_t a = std::min(x.size(), static_cast<size_t>(fromSec * kRateHz));
    const size_t b = std::min(x.size(), static_cast<size_t>(toSec * kRateHz));
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(a),
                              x.begin() + static_cast<std::ptrdiff_t>(b));
}

// Seconds to the first sample whose magnitude reaches level; -1 if none does.
double onsetSeconds(const std::vector<float>& x, float level)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) >= level) return static_cast<double>(i) / kRateHz;
    return -1.0;
}

class ArdourPlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ardourhost::pluginLoadable() || !std::filesystem::exists(ardourhost::kScanner) ||
            !std::filesystem::exists(ardourhost::kLua))
            GTEST_SKIP() << "needs Ardour 7 (64-bit) and an uninstrumented plug-in";
        std::filesystem::create_directories(pluginFolder());
        std::filesystem::create_directories(work());
        const std::filesystem::path plugin = pluginFolder() / "Veltrana.so";
        std::filesystem::copy_file(VELTRANA_PLUGIN_PATH, plugin);
        // Ardour's sessions find LXVST plug-ins through the scanner's cache,
        // which counts only when it is newer than the plug-in (whole seconds).
        std::filesystem::last_write_time(plugin, std::filesystem::last_write_time(plugin) -
                                                     std::chrono::hours(1));
        std::string output;
        ASSERT_EQ(run(environment() + " LD_LIBRARY_PATH=" + ardourhost::kLibraries + " " +
                          ardourhost::kScanner + " -f " + quoted(plugin.string()),
                      output),
                  0)
            << output;
    }

    // Ardour and the plug-in keep their settings, caches and data in the
    // scratch home, away from the other tests'.
    std::string environment() const
    {
        const std::string root = home.str();
        return "HOME=" + quoted(root) + " XDG_CONFIG_HOME=" + quoted(root + "/.config") +
               " XDG_CACHE_HOME=" + quoted(root + "/.cache") +
               " XDG_DATA_HOME=" + quoted(root + "/.local/share");
    }

    std::filesystem::path pluginFolder() const { return home.path() / "vst"; }
    std::filesystem::path work() const { return home.path() / "work"; }

    // One step of the Lua script; Ardour's output goes into the failure text.
    void ardour(const char* step)
    {
        std::string output;
        const std::string script = std::string(VELTRANA_SOURCE_DIR) + "/tests/e2e/ardour_play.lua";
        const int status = run(environment() + " LXVST_PATH=" + quoted(pluginFolder().string()) +
                                   " timeout 120 " + ardourhost::kLua + " " + quoted(script) + " " +
                                   quoted(work().string()) + " " + step,
                               output);
        ASSERT_EQ(status, 0) << step << ":\n" << output;
    }

    // One recorded channel ("L" or "R") of a pass.
    std::vector<float> recorded(const std::string& pass, const char* channel)
    {
        testsupport::WavData data;
        const std::string name = pass + "-" + channel + ".wav";
        EXPECT_TRUE(testsupport::readWav((work() / name).string(), data)) << name;
        EXPECT_EQ(data.rateHz, static_cast<int>(kRateHz)) << name;
        EXPECT_EQ(data.channels, 1) << name;
        return data.samples.empty() ? std::vector<float>{} : data.samples[0];
    }

    testsupport::TempDir home;
};

TEST_F(ArdourPlay, ARegionsNoteSoundsAtItsPitchAndTheParameterAndStateReachThePlugin)
{
    for (const char* step : {"create", "held", "octave", "reloaded"})
        ASSERT_NO_FATAL_FAILURE(ardour(step));

    // The note is A4 from 0.5 s to 1.5 s. Ardour set "Osc 1 Semi" to +12
    // before the octave pass; the reloaded session brings that setting back.
    struct Case
    {
        const char* pass;
        double hz;
    };
    for (const Case c : {Case{"held", 440.0}, Case{"octave", 880.0}, Case{"reloaded", 880.0}})
        for (const char* channel : {"L", "R"})
        {
            const std::vector<float> x = recorded(c.pass, channel);
            const std::vector<float> held = slice(x, 0.6, 1.4);
            ASSERT_GT(testsupport::rms(held), 0.01) << c.pass << " " << channel;
            EXPECT_NEAR(testsupport::peakFrequencyHz(held, kRateHz), c.hz, 0.05)
                << c.pass << " " << channel;
            EXPECT_LT(testsupport::rms(slice(x, 0.0, 0.45)), 1e-5)
                << "sound before the note in " << c.pass;
            // A take may sit up to one engine period (1024 samples) late:
            // Ardour's capture alignment, not the plug-in.
            const double onset = onsetSeconds(x, 1e-3f);
            EXPECT_GE(onset, 0.5) << c.pass << " " << channel;
            EXPECT_LT(onset, 0.5 + 1100 / kRateHz) << c.pass << " " << channel;
            EXPECT_LT(testsupport::rms(slice(x, 2.2, 2.5)), 1e-4)
                << "no release to silence in " << c.pass;
        }
}

} // namespace
