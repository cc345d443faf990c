/*
 * Checks the random MIDI source by statistics and by replaying what it sends. The chance test
 * measures hit rates over many draws, and the block test keeps its own list of sounding keys
 * beside the generator's count, so a lost or invented note shows at the block where it happens.
 * Fixed seeds make each run draw the same sequence on a given C library.
 */
#include "shell/RandomMidiGenerator.h"

#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

struct Event
{
    int offset;
    int status, data1, data2;
};

// Takes the place of the synth that plays the messages: it stores the offset and the three bytes,
// widened to int so that comparisons are plain.
class MidiRecorder : public testsupport::StandInSynth
{
public:
    MidiRecorder() : StandInSynth(nullptr) {}
    void dispatchMidiMessage(VstInt32 offset, const unsigned char* bytes) override
    {
        events.push_back({offset, bytes[0], bytes[1], bytes[2]});
    }
    std::vector<Event> events;
};

TEST(RandomMidiGenerator, ChanceFollowsTheRatePerMinuteAtTheFixedRate)
{
    struct Case
    {
        int frames, perMinute;
        double probability;
    };
    const Case cases[] = {
        {64, 750, 1.0 / 55},  // 2646000 / 48000 = 55
        {512, 150, 1.0 / 34}, // 2646000 / 76800 = 34.45, whole steps only
        {2646000, 1, 1.0},    // one event per block: always
        {4000000, 750, 1.0},  // more than one: always
        {0, 750, 0.0},        {64, 0, 0.0},
    };
    std::srand(7);
    constexpr int kTrials = 40000;
    for (const Case& c : cases)
    {
        int hits = 0;
        for (int i = 0; i < kTrials; ++i)
            hits += RandomMidiGenerator::chance(c.frames, c.perMinute) ? 1 : 0;
        // The tolerance is 15 percent of the expected rate; the added 1e-9 leaves the zero cases
        // no room for even one hit in 40000.
        EXPECT_NEAR(hits / double(kTrials), c.probability, 0.15 * c.probability + 1e-9)
            << c.frames << " frames, " << c.perMinute << " per minute";
    }
}

TEST(RandomMidiGenerator, BlocksCarryValidNotesForHeldKeysAndProgramChanges)
{
    MidiRecorder owner;
    RandomMidiGenerator generator(&owner, 2, 10);
    std::srand(11);
    constexpr int kBlocks = 30000, kFrames = 64;
    // Keys from note-ons that have had no note-off yet. It outlives the blocks, since a note
    // usually ends in a later block than it began.
    std::vector<int> held;
    int noteOns = 0, noteOffs = 0, programChanges = 0;
    for (int b = 0; b < kBlocks; ++b)
    {
        owner.events.clear();
        generator.step(kFrames);
        for (const Event& e : owner.events)
        {
            EXPECT_GE(e.offset, 0);
            EXPECT_LT(e.offset, kFrames);
            if (e.status == 0x90)
            {
                ++noteOns;
                EXPECT_GE(e.data1, 36);
                EXPECT_LE(e.data1, 96);
                EXPECT_GE(e.data2, 1);
                EXPECT_LE(e.data2, 127);
                held.push_back(e.data1);
                ASSERT_LE(held.size(), 2u);
            }
            else if (e.status == 0x80)
            {
                ++noteOffs;
                EXPECT_GE(e.data2, 1);
                EXPECT_LE(e.data2, 127);
                // One entry is removed per note-off, so a second note-off for the same key fails
                // unless the key was started twice.
                const auto it = std::find(held.begin(), held.end(), e.data1);
                ASSERT_NE(it, held.end()) << "note-off for a key not held: " << e.data1;
                held.erase(it);
            }
            else
            {
                ASSERT_EQ(e.status, 0xC0);
                ++programChanges;
                EXPECT_GE(e.data1, 0);
                EXPECT_LT(e.data1, 10);
            }
        }
        ASSERT_EQ(generator.getHeldCount(), static_cast<int>(held.size()));
    }
    // 1/55 per block while below two held notes; 1/275 for programs.
    EXPECT_GT(noteOns, kBlocks / 55 / 3);
    EXPECT_LE(noteOffs, noteOns);
    // Notes may still sound when the loop ends, but at most the two that the generator was allowed
    // to hold.
    EXPECT_GE(noteOffs, noteOns - 2);
    // About 109 program changes are expected in 30000 blocks, give or take 33.
    EXPECT_NEAR(programChanges, kBlocks / 275.0, kBlocks / 275.0 * 0.3);
}

TEST(RandomMidiGenerator, HeldNotesAreLimitedToSixteenAndNoOwnerIsHarmless)
{
    MidiRecorder owner;
    RandomMidiGenerator many(&owner, 40, 10);
    std::srand(3);
    int most = 0;
    for (int b = 0; b < 20000; ++b)
    {
        many.step(1764); // a chance of 1/2 for each kind of note event
        most = std::max(most, many.getHeldCount());
        ASSERT_LE(many.getHeldCount(), 16);
    }
    // The limit of 40 asked for is cut to 16, and reaching exactly 16 shows that the generator
    // does fill up to the cut limit.
    EXPECT_EQ(most, 16);
    RandomMidiGenerator none(nullptr, 2, 10);
    for (int b = 0; b < 100; ++b)
        none.step(4096);
    // A negative limit becomes 0 instead of being kept.
    EXPECT_EQ(RandomMidiGenerator(&owner, -1, 10).getMaxHeldNotes(), 0);
}

} // namespace
