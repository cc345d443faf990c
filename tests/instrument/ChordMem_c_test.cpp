// Chord memory: Play and Learn, the produced-note memory that note-offs use,
// and a chord saved while learning.
#include "instrument/ChordMem_c.h"
#include "core/ParaSet_c.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Feeds single keys to the chord memory and collects what it produces. offKeys() answers from the
// notes that earlier on() calls produced, so the order of calls within a test matters.
struct Chord : ::testing::Test
{
    Chord() { chord.declareParameters(holder, 1); }

    std::vector<NoteC_c> on(int key, int velocity = 100, int channel = 0)
    {
        NoteC_c played;
        played.set(key, velocity, channel);
        std::vector<NoteC_c> out;
        // The loop never clears restart itself; nextNoteOn() has to do so on its first call, or
        // the chord would begin again without end.
        bool restart = true;
        NoteC_c n;
        while (chord.nextNoteOn(restart, played, n))
            out.push_back(n);
        return out;
    }
    std::vector<int> offKeys(int key, int channel = 0)
    {
        NoteC_c released;
        released.set(key, 0, channel);
        std::vector<int> out;
        bool restart = true;
        NoteC_c n;
        while (chord.nextNoteOff(restart, released, n))
        {
            EXPECT_EQ(n.velocity, 0);
            out.push_back(n.key);
        }
        return out;
    }
    static std::vector<int> keys(const std::vector<NoteC_c>& notes)
    {
        std::vector<int> k;
        for (const auto& n : notes)
            k.push_back(n.key);
        return k;
    }
    void learn(int key, int velocity = 100)
    {
        NoteC_c n;
        n.set(key, velocity, 0);
        chord.learnNote(n);
    }

    ChordMem_c chord;
    ParaSet_c* holder = nullptr;
};
} // namespace

TEST_F(Chord, PlayTransposesTheChordOntoThePlayedKey)
{
    EXPECT_EQ(keys(on(62)), std::vector<int>{62}); // Off
    chord.setInt(0, ChordMem_c::kOpMode, ChordMem_c::kModePlay);
    EXPECT_TRUE(chord.isOn(0, ChordMem_c::kOnOff));
    EXPECT_EQ(keys(on(62)), std::vector<int>{62}); // "Polyphony" 1
    chord.setInt(0, ChordMem_c::kPolyphony, 3);
    // The preset chord stands on 60, so its offsets 0, 4 and 7 are added to the played key.
    EXPECT_EQ(keys(on(62)), (std::vector<int>{62, 66, 69}));
    EXPECT_EQ(keys(on(120)), (std::vector<int>{120, 124, 127}));
    // Notes and velocities alternate from kFirstNote, so + 4 is the third note. Its offset becomes
    // 70 - 60 = 10.
    chord.setInt(0, ChordMem_c::kFirstNote + 4, 70); // Note 2 a tenth up: 130 drops an octave
    EXPECT_EQ(keys(on(120)), (std::vector<int>{120, 124, 118}));
    chord.setInt(0, ChordMem_c::kPolyphony, 0);
    EXPECT_EQ(keys(on(50)), std::vector<int>{50});
}

TEST_F(Chord, VelocityDifferencesAreAddedAndClamped)
{
    chord.setBool(0, ChordMem_c::kOnOff, true);
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kOpMode), ChordMem_c::kModePlay);
    chord.setInt(0, ChordMem_c::kPolyphony, 2);
    // + 3 is the velocity of the second note, here 20 below the first note's 100. Playing at 10
    // gives -10, which is raised to 1 because velocity 0 would mean a note-off; playing at 127
    // gives 107.
    chord.setInt(0, ChordMem_c::kFirstNote + 3, 80);
    auto soft = on(60, 10);
    ASSERT_EQ(soft.size(), 2u);
    EXPECT_EQ(soft[0].velocity, 10);
    EXPECT_EQ(soft[1].velocity, 1);
    auto loud = on(60, 127);
    EXPECT_EQ(loud[0].velocity, 127);
    EXPECT_EQ(loud[1].velocity, 107);
}

TEST_F(Chord, NoteOffReleasesExactlyTheProducedNotes)
{
    chord.setInt(0, ChordMem_c::kOpMode, ChordMem_c::kModePlay);
    chord.setInt(0, ChordMem_c::kPolyphony, 3);
    on(62, 100, 3);
    on(50, 100, 4);
    EXPECT_EQ(offKeys(62, 3), (std::vector<int>{62, 66, 69}));
    // Produced notes are kept per channel as well as per key: channel 4 only saw key 50.
    EXPECT_EQ(offKeys(62, 4), std::vector<int>{});
    EXPECT_EQ(offKeys(50, 4), (std::vector<int>{50, 54, 57}));
    // Keys and channels out of range are clamped, never out of the table.
    EXPECT_EQ(keys(on(300, 100, 40)), (std::vector<int>{127, 119, 122}));
    // The chord above was stored under key 127 and channel 15. It was produced as 127, 131 - 12
    // and 134 - 12, but the releases come in ascending key order.
    EXPECT_EQ(offKeys(127, 15), (std::vector<int>{119, 122, 127}));
    EXPECT_EQ(offKeys(-5, -2), std::vector<int>{});
}

TEST_F(Chord, LearnDropsDuplicatesAndANinthNote)
{
    chord.setInt(0, ChordMem_c::kOpMode, ChordMem_c::kModeLearn);
    // Entering Learn empties the chord, so the count starts from nothing.
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kPolyphony), 0);
    for (int k : {60, 64, 60, 67})
        learn(k);
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kPolyphony), 3);
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kFirstNote + 4), 67);
    for (int k : {70, 72, 74, 76, 77, 79})
        learn(k);
    // Three notes are already held, so five of these six fit. 77 is the eighth, at offset 14, and
    // 79 is dropped.
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kPolyphony), 8);
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kFirstNote + 14), 77);
    chord.setInt(0, ChordMem_c::kOpMode, ChordMem_c::kModePlay);
    // The offsets are taken from the first learned note, 60: 0, 4, 7, 10, 12, 14, 16 and 17.
    EXPECT_EQ(keys(on(48)), (std::vector<int>{48, 52, 55, 58, 60, 62, 64, 65}));
}

TEST_F(Chord, ASetSavedWhileLearningLoadsSwitchedOff)
{
    chord.setInt(0, ChordMem_c::kOpMode, ChordMem_c::kModeLearn);
    learn(60);
    learn(63);
    std::vector<uint8_t> block(static_cast<size_t>(holder->sizeOfSet(0)));
    holder->writeSet(block.data(), 0);
    // Play lies between saving and loading so that the Off checked below can only come from the
    // load.
    chord.setInt(0, ChordMem_c::kOpMode, ChordMem_c::kModePlay);
    holder->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    // readSet() fills the set directly, so this call makes the module act on the new values. The
    // stored Learn turns into Off, while the two learned notes stay.
    chord.onParamChanged(0, -1);
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kOpMode), ChordMem_c::kModeOff);
    EXPECT_FALSE(chord.isOn(0, ChordMem_c::kOnOff));
    EXPECT_EQ(chord.getMode(), ChordMem_c::kModeOff);
    EXPECT_EQ(chord.getInt(0, ChordMem_c::kPolyphony), 2);
}
