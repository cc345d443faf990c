// A played note at the host outputs: the command-line host renders notes of
// the built plug-in at its built-in defaults into a WAV file, and the test
// measures the file's pitch and level.
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Renders with vhost; the left channel of the written file.
std::vector<float> renderNotes(const std::string& notes, double seconds,
                               const std::string& extra = "")
{
    testsupport::TempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    std::string command = std::string(VELTRANA_EMULATOR);
    if (!command.empty()) command += " ";
    command += quoted(VELTRANA_VHOST_PATH) + " render " + quoted(VELTRANA_PLUGIN_PATH) +
               " --notes " + notes + " --seconds " + std::to_string(seconds) + " --out " +
               quoted(wav) + " " + extra + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    testsupport::WavData data;
    EXPECT_TRUE(testsupport::readWav(wav, data)) << wav;
    EXPECT_EQ(data.rateHz, 44100);
    return data.samples.empty() ? std::vector<float>{} : data.samples[0];
}

std::vector<float> slice(const std::vector<float>& x, double fromSec, double toSec)
{
    const size_t a = std::min(x.size(), static_cast<size_t>(fromSec * 44100.0));
    const size_t b = std::min(x.size(), static_cast<size_t>(toSec * 44100.0));
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(a),
                              x.begin() + static_cast<std::ptrdiff_t>(b));
}

TEST(VoiceRender, KeysSoundAtTheirPitchAtTheHostOutputs)
{
    // Host parameter 1 is "Osc 1 Semi" (-72..72 semitones): 84/144 is +12.
    struct Case
    {
        int key;
        const char* parameters;
        double hz;
    };
    for (const Case c :
         {Case{69, "", 440.0}, Case{60, "", 261.63}, Case{69, "--param 1=0.5833333", 880.0}})
    {
        const std::vector<float> out =
            renderNotes(std::to_string(c.key) + "@0:1.2", 1.2, c.parameters);
        const std::vector<float> held = slice(out, 0.2, 1.2);
        ASSERT_GT(testsupport::rms(held), 1e-3) << "key " << c.key << " " << c.parameters;
        EXPECT_NEAR(testsupport::peakFrequencyHz(held, 44100.0), c.hz, 0.05)
            << "key " << c.key << " " << c.parameters;
    }
}

TEST(VoiceRender, TheNoteEndsThroughItsRelease)
{
    const std::vector<float> out = renderNotes("69@0:0.5", 1.0);
    const double held = testsupport::rms(slice(out, 0.3, 0.5));
    ASSERT_GT(held, 1e-3);
    // The default release takes 40 ms: falling through it, silent after it.
    const double falling = testsupport::rms(slice(out, 0.51, 0.53));
    EXPECT_LT(falling, held);
    EXPECT_GT(falling, held * 0.01);
    EXPECT_LT(testsupport::rms(slice(out, 0.6, 1.0)), 1e-6);
}

} // namespace

// Three overlapping notes rendered block by block, once as fast as the machine
// goes and once with the host pausing between blocks as a loaded machine
// does: an offline render gives the same bytes at any speed.
TEST(VoiceRender, OverlappingNotesRenderTheSameAtAnyHostSpeed)
{
    testsupport::FakeHost host;
    testsupport::PluginLibrary library;
    auto renderWithPauses = [&](int pauseMs)
    {
        std::vector<float> out;
        const auto plugin = testsupport::startInstance(library, 44100.0f, 64);
        if (!plugin) return out;
        for (int block = 0; block < 400; ++block)
        {
            if (block == 0 || block == 3 || block == 6)
            {
                testsupport::MidiMessage note(0x90, 60 + block, 100);
                plugin->dispatch(effProcessEvents, 0, 0, note.events());
            }
            const auto channels = plugin->render(64, 0.0f);
            out.insert(out.end(), channels[0].begin(), channels[0].end());
            if (pauseMs > 0 && block < 6)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        return out;
    };
    const std::vector<float> fast = renderWithPauses(0);
    ASSERT_EQ(fast.size(), 400u * 64u);
    ASSERT_GT(testsupport::rms(fast), 1e-3);
    const std::vector<float> slow = renderWithPauses(4);
    ASSERT_EQ(slow.size(), fast.size());
    size_t firstDifference = 0;
    while (firstDifference < fast.size() && fast[firstDifference] == slow[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, fast.size()) << "first differing frame";
}

// In mono legato, releasing the top key returns to the newest key still held.
// Keys pressed a few blocks apart are told apart by rendered time, so a host
// that renders faster than the wall clock ticks hears the same return.
TEST(VoiceRender, MonoLegatoReturnsToTheNewestHeldKeyAtAnyHostSpeed)
{
    testsupport::FakeHost host;
    testsupport::PluginLibrary library;
    const auto plugin = testsupport::startInstance(library, 44100.0f, 64);
    ASSERT_TRUE(plugin);
    plugin->get()->setParameter(plugin->get(), 1225, 0.0f); // "Voices": mono (legato)
    auto press = [&](int status, int key)
    {
        testsupport::MidiMessage message(status, key, 100);
        plugin->dispatch(effProcessEvents, 0, 0, message.events());
    };
    std::vector<float> tail;
    for (int block = 0; block < 120; ++block)
    {
        if (block == 0) press(0x90, 57); // A3
        if (block == 2) press(0x90, 69); // A4, 440 Hz: the newest held key
        if (block == 4) press(0x90, 81); // A5 on top
        if (block == 6) press(0x80, 81); // back to the newest held key
        const auto channels = plugin->render(64, 0.0f);
        if (block >= 40) tail.insert(tail.end(), channels[0].begin(), channels[0].end());
    }
    ASSERT_GT(testsupport::rms(tail), 1e-3);
    EXPECT_NEAR(testsupport::peakFrequencyHz(tail, 44100.0), 440.0, 3.0);
}
