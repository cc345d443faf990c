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
// The block size each instance is started with, so no render may ask for more. The last crowded
// case uses all 4096 frames; the others use 1024, and later renders 512.
constexpr int kMaxBlock = 4096;

struct Case
{
    const char* name;
    int blockFrames;
    // Frame offsets in all the lists count from the start of the same block, so a later list
    // continues the earlier one's timeline.
    std::function<std::vector<MidiList>()> lists; // all sent before the one block
};

// In each case a note's release comes late in the crowd, where a full queue would be most likely
// to lose it. Each release lies inside the block, so one render must deal with it.
std::vector<Case> crowdedBlocks()
{
    return {
        {"a note around 382 different controllers", 1024,
         []
         {
             MidiList l;
             l.add(0x90, 69, 100, 0);
             // No controller repeats: the channel is i % 16 and the number 20 + i / 16, so i = 17
             // gives controller 21 on channel index 1 and the last, i = 381, controller 43.
             // Merging repeated values of one controller therefore cannot shrink this crowd.
             for (int i = 0; i < 382; ++i)
                 l.add(0xB0 | (i % 16), 20 + i / 16, i % 128, 1 + i * 2);
             l.add(0x80, 69, 0, 1014);
             return std::vector<MidiList>{l};
         }},
        {"250 note pairs in one list", 1024,
         []
         {
             MidiList l;
             // A key returns only after 40 pairs, 160 frames later, long after its own release 2
             // frames in. The last pair is at frames 996 and 998.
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
             // Starts at frame 300, behind the first list's last event at 269, so the two lists
             // stay in time order when joined.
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
             // Eleven more controllers follow the release, so it is not the last event; with them
             // the list comes to 512 events.
             for (int f = 4008; f < 4096; f += 8)
                 l.add(0xB0, 1, f / 8 % 128, f);
             return std::vector<MidiList>{l};
         }},
    };
}

TEST(MidiQueuePlugin, CrowdedBlocksEndSilentAfterTheRelease)
{
    // Declared first because both variables take their paths from it and, destroyed in reverse
    // order, are restored before the directory goes.
    testsupport::TempDir home;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (home.path() / "etc").string()};
    testsupport::PluginLibrary library;
    ASSERT_TRUE(library.loaded()) << library.error();
    testsupport::FakeHost host;
    for (const Case& c : crowdedBlocks())
    {
        // A new instance for each case, so a note left hanging in one cannot sound in the next.
        const auto started = testsupport::startInstance(library, kRate, kMaxBlock);
        ASSERT_NE(started, nullptr);
        testsupport::PluginInstance& plugin = *started;

        // The lists are temporaries that end with this loop, before the render, so the plug-in has
        // to take the events over during each dispatch.
        for (MidiList& list : c.lists())
            plugin.dispatch(effProcessEvents, 0, 0, list.events());
        const std::vector<float> crowded = plugin.render(c.blockFrames, 0.0f)[0];
        EXPECT_GT(testsupport::rms(crowded), 1e-3) << c.name << ": the note sounded";

        // The default release is short: a quarter second later all is quiet.
        std::vector<float> after;
        // 22050 frames are reached after 44 blocks, 22528 samples; the level is then measured from
        // sample 11264 on, which leaves the release about 0.26 s to fade.
        while (after.size() < static_cast<size_t>(0.5 * kRate))
        {
            const std::vector<float> block = plugin.render(512, 0.0f)[0];
            after.insert(after.end(), block.begin(), block.end());
        }
        EXPECT_LT(testsupport::rms(after, after.size() / 2), 1e-5)
            << c.name << ": a note still sounds";
    }
}

} // namespace

namespace
{

// Note-offs for keys that are up (a host's panic, a flood of them) never push
// the note-ons among them out of the queue: the notes sound and hold until
// their own note-offs.
TEST(MidiQueuePlugin, NoteOffsOfKeysThatAreUpLeaveTheNoteOnsTheirPlaces)
{
    testsupport::TempDir home;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (home.path() / "etc").string()};
    testsupport::PluginLibrary library;
    ASSERT_TRUE(library.loaded()) << library.error();
    testsupport::FakeHost host;
    struct Flood
    {
        const char* name;
        std::vector<int> keys; // the notes that must sound, all on channel 0
        std::function<MidiList()> list;
    };
    const std::vector<Flood> floods = {
        {"a panic at frame 0, then a chord at frame 10",
         {60, 64, 67},
         []
         {
             MidiList l;
             // 16 channels of 128 keys make 2048 note-offs, all ahead of the chord in the list.
             for (int c = 0; c < 16; ++c)
                 for (int key = 0; key < 128; ++key)
                     l.add(0x80 | c, key, 0, 0);
             for (const int key : {60, 64, 67})
                 l.add(0x90, key, 100, 10);
             return l;
         }},
        {"note-on 60, then 1000 note-offs",
         {60},
         []
         {
             MidiList l;
             l.add(0x90, 60, 100, 0);
             // Keys run from 61 to 120 and never touch 60, so nothing in the flood may end the
             // held note.
             for (int i = 0; i < 1000; ++i)
                 l.add(0x80 | (i % 16), 61 + i % 60, 0, 1 + i);
             return l;
         }},
    };
    for (const Flood& f : floods)
    {
        const auto started = testsupport::startInstance(library, kRate, kMaxBlock);
        ASSERT_NE(started, nullptr);
        testsupport::PluginInstance& plugin = *started;
        MidiList list = f.list();
        plugin.dispatch(effProcessEvents, 0, 0, list.events());
        std::vector<float> held = plugin.render(1024, 0.0f)[0];
        // With the first 1024 samples this makes 11264, about 0.26 s; the level is taken over the
        // last 2048, the final four blocks.
        for (int b = 0; b < 20; ++b)
        {
            const std::vector<float> block = plugin.render(512, 0.0f)[0];
            held.insert(held.end(), block.begin(), block.end());
        }
        // Still sounding half a second on: held, not released at the block's end.
        EXPECT_GT(testsupport::rms(held, held.size() - 2048), 1e-3) << f.name;

        // Sent only after the hold was measured, so the silence that follows is due to these
        // releases.
        MidiList offs;
        for (const int key : f.keys)
            offs.add(0x80, key, 0, 0);
        plugin.dispatch(effProcessEvents, 0, 0, offs.events());
        std::vector<float> after;
        while (after.size() < static_cast<size_t>(0.5 * kRate))
        {
            const std::vector<float> block = plugin.render(512, 0.0f)[0];
            after.insert(after.end(), block.begin(), block.end());
        }
        EXPECT_LT(testsupport::rms(after, after.size() / 2), 1e-5)
            << f.name << ": a note still sounds";
    }
}

} // namespace
