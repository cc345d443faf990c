// Crowded MIDI blocks through the built plug-in: more events in one host
// block than the instrument's queue holds never leave a note sounding.
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::MidiList;

constexpr float kRate = 44100.0f;
constexpr int kMaxBlock = 4096;

struct Case
{
    const char* name;
    int blockFrames;
    std::function<std::vector<MidiList>()> lists; // all sent before the one block
};

std::vector<Case> crowdedBlocks()
{
    return {
        {"a note around 382 different controllers", 1024,
         []
         {
             MidiList l;
             l.add(0x90, 69, 100, 0);
             for (int i = 0; i < 382; ++i)
                 l.add(0xB0 | (i % 16), 20 + i / 16, i % 128, 1 + i * 2);
             l.add(0x80, 69, 0, 1014);
             return std::vector<MidiList>{l};
         }},
        {"250 note pairs in one list", 1024,
         []
         {
             MidiList l;
             for (int i = 0; i < 250; ++i)
             {
                 l.add(0x90, 40 + i % 40, 100, i * 4);
                 l.add(0x80, 40 + i % 40, 0, i * 4 + 2);
             }
             return std::vector<MidiList>{l};
         }},
        {"540 events in two lists", 1024,
         []
         {
             MidiList a, b;
             a.add(0x90, 69, 100, 0);
             for (int i = 0; i < 269; ++i)
                 a.add(0xB0, 1, i % 128, 1 + i);
             for (int i = 0; i < 269; ++i)
                 b.add(0xB0, 11, i % 128, 300 + i);
             b.add(0x80, 69, 0, 1000);
             return std::vector<MidiList>{a, b};
         }},
        {"a controller every 8 frames", 4096,
         []
         {
             MidiList l;
             l.add(0x90, 69, 100, 0);
             for (int f = 8; f < 4000; f += 8)
                 l.add(0xB0, 1, f / 8 % 128, f);
             l.add(0x80, 69, 0, 4000);
             for (int f = 4008; f < 4096; f += 8)
                 l.add(0xB0, 1, f / 8 % 128, f);
             return std::vector<MidiList>{l};
         }},
    };
}

TEST(MidiQueuePlugin, CrowdedBlocksEndSilentAfterTheRelease)
{
    testsupport::TempDir home;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (home.path() / "etc").string()};
    testsupport::PluginLibrary library;
    ASSERT_TRUE(library.loaded()) << library.error();
    testsupport::FakeHost host;
    for (const Case& c : crowdedBlocks())
    {
        const auto started = testsupport::startInstance(library, kRate, kMaxBlock);
        ASSERT_NE(started, nullptr);
        testsupport::PluginInstance& plugin = *started;

        for (MidiList& list : c.lists())
            plugin.dispatch(effProcessEvents, 0, 0, list.events());
        const std::vector<float> crowded = plugin.render(c.blockFrames, 0.0f)[0];
        EXPECT_GT(testsupport::rms(crowded), 1e-3) << c.name << ": the note sounded";

        // The default release is short: a quarter second later all is quiet.
        std::vector<float> after;
        while (after.size() < static_cast<size_t>(0.5 * kRate))
        {
            const std::vector<float> block = plugin.render(512, 0.0f)[0];
            after.insert(after.end(), block.begin(), block.end());
        }
        EXPECT_LT(testsupport::rms(after, after.size() / 2), 1e-5) << c.name << ": a note still sounds";
    }
}

} // namespace
