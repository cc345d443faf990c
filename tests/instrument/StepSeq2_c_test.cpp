// The arpeggiator: step timing, the play modes, steps with rests, ties and
// transposes, the pattern's life cycle, mode changes and the rendering split.
#include "ArpTestInstrument.h"
#include "support/ScriptedPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace
{
using Seq = ArpTestInstrument::Seq;

// Builds a step's text in its stored form. Each field is shifted so that no byte is 0, which would
// end the text early: transpose -48 becomes 13 and velocity 0 becomes 1. Velocity 0 makes a rest
// and 128 a tie; note index 0 leaves the choice of note to the play mode.
std::string stepText(int transpose, int velocity, int lengthPercent = 50, int noteIndex = 0,
                     bool legato = false)
{
    const char bytes[] = {1,
                          17,
                          static_cast<char>(transpose + 61),
                          static_cast<char>(velocity + 1),
                          static_cast<char>(lengthPercent + 1),
                          static_cast<char>(noteIndex + 1),
                          static_cast<char>(legato ? 2 : 1),
                          0};
    // Reads up to the closing 0, so the string holds exactly the seven bytes of a step.
    return std::string(bytes);
}

struct Arp : ::testing::Test
{
    // Must stay above seq, which is bound to a part of it; members are initialized in the order of
    // their declaration.
    ArpTestInstrument inst;
    Seq& seq = inst.seq();

    void set(int param, int value) { seq.setInt(0, param, value); }
    void setStep(int step, const std::string& text)
    {
        seq.setText(0, StepSeq2_c::kFirstStepData + step, text.c_str());
    }
    // Renders whole steps of the default "1/16 " at 120 BPM in host-sized blocks.
    void runSteps(int steps)
    {
        // A sixteenth at 120 BPM is 5512.5 frames. The added 0.5 rounds half frames up, so that
        // one step runs 5513 frames and three run 16538; without it an odd count would stop just
        // short of the step end.
        int64_t left = static_cast<int64_t>(steps * 5512.5 + 0.5);
        while (left > 0)
        {
            const int n = static_cast<int>(std::min<int64_t>(left, 512));
            inst.run(n);
            left -= n;
        }
    }
    std::vector<int> sequenceOf(int mode, int octaves, std::initializer_list<int> keys, int steps)
    {
        set(StepSeq2_c::kOpMode, mode);
        set(StepSeq2_c::kOctaves, octaves);
        for (int k : keys)
            inst.play(k);
        runSteps(steps);
        std::vector<int> played = inst.playedKeys();
        played.resize(std::min<size_t>(played.size(), static_cast<size_t>(steps)));
        return played;
    }
};
} // namespace

TEST_F(Arp, DefaultStepTimingAt120Bpm)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    inst.play(60);
    // One frame is enough: the step's length, gate and rest can be read once rendering has entered
    // the step.
    inst.run(1);
    EXPECT_FLOAT_EQ(seq.getStepLength(), 5512.5f);
    // Half of 5512.5 is 2756.25, cut to 2756. The rest fills the step up to 5513 whole frames,
    // which is where the next note starts.
    EXPECT_EQ(seq.getGate(), 2756);
    EXPECT_EQ(seq.getRest(), 2757);
    runSteps(2);
    ASSERT_GE(inst.events.size(), 3u);
    EXPECT_TRUE(inst.events[0].on);
    EXPECT_EQ(inst.events[0].frame, 0);
    EXPECT_FALSE(inst.events[1].on);
    EXPECT_EQ(inst.events[1].frame, 2756);
    EXPECT_TRUE(inst.events[2].on);
    EXPECT_EQ(inst.events[2].frame, 5513);
}

TEST_F(Arp, SwingLengthensEvenAndShortensOddSteps)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    set(StepSeq2_c::kSwing, 100);
    inst.play(60);
    inst.run(1);
    // At full swing an even step lasts 8268.75 frames and an odd one 2756.25. Together they make
    // 11025, two straight steps, so the pattern keeps its tempo.
    EXPECT_FLOAT_EQ(seq.getStepLength(), 5512.5f * 1.5f);
    // With the frame already rendered this makes 8270, just past the 8269 frames of step 0.
    inst.run(8269);
    EXPECT_EQ(seq.getCurrentStep(), 1);
    EXPECT_FLOAT_EQ(seq.getStepLength(), 5512.5f * 0.5f);
}

TEST_F(Arp, SongPositionSyncMovesTheFirstStepOntoTheGrid)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    struct Case
    {
        double offsetInBar;
        float firstStep;
    };
    // Less than half a step past the grid shortens it, more lengthens it.
    for (const Case c :
         {Case{1000.0, 4512.5f}, Case{4000.0, 5512.5f + 1512.5f}, Case{5512.0, 5513.0f}})
    {
        // Each case needs a fresh start, because only the first step of a pattern is fitted to the
        // song position.
        seq.reset(true);
        inst.songBarLength = 88200.0;
        inst.songOffset = c.offsetInBar;
        inst.songBar = 3;
        inst.play(60);
        inst.run(1);
        EXPECT_FLOAT_EQ(seq.getStepLength(), c.firstStep) << c.offsetInBar;
        inst.release(60);
    }
    // Unlocked, the first step keeps its length.
    seq.reset(true);
    // The song offset is still 5512 from the last case, so a full-length step shows that it is
    // ignored.
    seq.setLockToSongPosition(false);
    inst.play(60);
    inst.run(1);
    EXPECT_FLOAT_EQ(seq.getStepLength(), 5512.5f);
}

TEST_F(Arp, PlayModeSequences)
{
    struct Case
    {
        int mode, octaves;
        std::initializer_list<int> keys;
        std::vector<int> expected;
    };
    // The first note is chosen while only the first key is down, so Down over two octaves starts
    // at 60 + 12 = 72, not at 79; the other keys join from the next step. Up-down plays its end
    // notes once per turn, and the plus form plays them twice.
    const Case cases[] = {
        {StepSeq2_c::kUp, 1, {60, 64, 67}, {60, 64, 67, 60, 64, 67}},
        {StepSeq2_c::kUpDown, 1, {60, 64, 67}, {60, 64, 67, 64, 60, 64, 67, 64}},
        {StepSeq2_c::kUpDownPlus, 1, {60, 64, 67}, {60, 64, 67, 67, 64, 60, 60, 64, 67, 67}},
        {StepSeq2_c::kUpDown, 2, {60, 64, 67}, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
        {StepSeq2_c::kUpDown, 3, {60}, {60, 72, 84, 72, 60, 72, 84}},
        {StepSeq2_c::kUpDownPlus, 3, {60}, {60, 72, 84, 84, 72, 60, 60, 72, 84}},
        {StepSeq2_c::kDown, 2, {60, 64, 67}, {72, 67, 64, 60, 79, 76, 72, 67}},
        {StepSeq2_c::kDownUp, 2, {60, 64, 67}, {72, 67, 64, 60, 64, 67, 72, 76}},
        {StepSeq2_c::kAsPlayed, 1, {67, 60, 64}, {67, 60, 64, 67, 60, 64}},
    };
    for (const Case& c : cases)
    {
        // Held keys and the pattern position would carry over between cases, so each gets its own
        // instrument.
        ArpTestInstrument fresh;
        inst.events.clear();
        Arp* self = this;
        (void)self;
        Seq& s = fresh.seq();
        s.setInt(0, StepSeq2_c::kOpMode, c.mode);
        s.setInt(0, StepSeq2_c::kOctaves, c.octaves);
        for (int k : c.keys)
            fresh.play(k);
        const int steps = static_cast<int>(c.expected.size());
        int64_t left = static_cast<int64_t>(steps * 5512.5);
        while (left > 0)
        {
            // Blocks of 700 frames do not line up with the steps, so notes also have to start in
            // the middle of a block.
            const int n = static_cast<int>(std::min<int64_t>(left, 700));
            fresh.run(n);
            left -= n;
        }
        std::vector<int> played = fresh.playedKeys();
        // Drops a note that may have started beyond the steps compared. A list that is too short
        // stays short and fails the comparison.
        played.resize(std::min(played.size(), c.expected.size()));
        EXPECT_EQ(played, c.expected) << "mode " << c.mode << " octaves " << c.octaves;
    }
}

TEST_F(Arp, ChordPlaysEveryHeldNoteAndALateNoteJoinsInsideTheGate)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kChord);
    inst.play(60);
    inst.play(64);
    inst.run(100);
    inst.play(67); // inside the gate of step 0
    const std::vector<int> expected{60, 64, 67};
    EXPECT_EQ(inst.playedKeys(), expected);
    // 100 + 2656 = 2756 frames, exactly the gate. The late note shares the gate end of the step it
    // joined and gets no gate of its own.
    inst.run(2656);
    EXPECT_EQ(seq.getSoundingCount(), 0); // all three released at the gate end
}

TEST_F(Arp, RestStepPlaysNothingButPublishesAndATieKeepsTheNote)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    // Velocity 0 makes step 1 a rest, but its transpose and length are still set so that they can
    // be seen in the modulation values: 12 / 48 = 0.25 and 30 / 100 = 0.3.
    setStep(1, stepText(12, 0, 30));
    setStep(2, stepText(0, 128));
    setStep(3, stepText(0, 128));
    inst.play(60);
    inst.run(5513 + 10); // into the rest step
    EXPECT_EQ(inst.playedKeys().size(), 1u);
    EXPECT_FLOAT_EQ(inst.getArpModValue(0), 0.0f);
    EXPECT_FLOAT_EQ(inst.getArpModValue(1), 12 * 0.020833334f);
    EXPECT_FLOAT_EQ(inst.getArpModValue(2), 0.3f);
    // Step 4 follows the ties: step 3's gate end (before a tie) releases
    // nothing, and no note starts in the tied steps.
    inst.events.clear();
    setStep(1, stepText(0, 100));
    seq.reset(true);
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    inst.play(60);
    // Ends exactly where step 2 begins. Step 0's note has been released by now, and step 1's is
    // held because a tie follows.
    runSteps(2);
    const size_t offsBefore =
        std::count_if(inst.events.begin(), inst.events.end(), [](auto& e) { return !e.on; });
    // Counts again at each call, since events grows with every run.
    auto offs = [&] {
        return std::count_if(inst.events.begin(), inst.events.end(), [](auto& e) { return !e.on; });
    };
    // From the start of step 2 this reaches 8000 - 5512.5 = 2487.5 frames into step 3, short of
    // its gate of 2756. The 400 frames below then pass the gate end.
    inst.run(8000); // step 1's gate end and into the second tied step
    EXPECT_EQ(inst.playedKeys().size(), 2u);
    EXPECT_EQ(static_cast<size_t>(offs()), offsBefore);
    EXPECT_EQ(seq.getSoundingCount(), 1);
    inst.run(400); // the last tied step's gate end lets it go
    EXPECT_EQ(static_cast<size_t>(offs()), offsBefore + 1);
}

TEST_F(Arp, StepTransposeIsAddedAfterFoldingOutsideChordAndFoldedInChord)
{
    setStep(0, stepText(12, 100));
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    // 120 + 12 = 132 lies above the key range. Outside chord mode the transpose comes after the
    // folding, so the sum is cut off at 127 and the pitch class changes; folding would have given
    // 120.
    inst.play(120);
    inst.run(10);
    ASSERT_EQ(inst.playedKeys().size(), 1u);
    EXPECT_EQ(inst.playedKeys()[0], 127);

    ArpTestInstrument chord;
    chord.seq().setText(0, StepSeq2_c::kFirstStepData, stepText(12, 100).c_str());
    chord.seq().setInt(0, StepSeq2_c::kOpMode, StepSeq2_c::kChord);
    chord.play(120);
    chord.run(10);
    ASSERT_EQ(chord.playedKeys().size(), 1u);
    EXPECT_EQ(chord.playedKeys()[0], 120); // 132 folds into the top octave
}

TEST(ArpFold, KeysOutsideTheRangeFoldIntoTheOuterOctaves)
{
    // Keys move by whole octaves until they are back in 0 to 127, so the note name is kept: 140 -
    // 24 = 116 and -30 + 36 = 6. Keys already in range, such as 127 and 0, stay put.
    const std::map<int, int> cases{{127, 127}, {128, 116}, {139, 127}, {140, 116}, {175, 127},
                                   {0, 0},     {-1, 11},   {-12, 0},   {-13, 11},  {-30, 6}};
    for (auto [in, out] : cases)
    {
        EXPECT_EQ(StepSeq2_c::foldKey(in), out) << in;
        // The remainder is 0 for negative differences as well, so one check serves both
        // directions.
        EXPECT_EQ((StepSeq2_c::foldKey(in) - in) % 12, 0) << in;
    }
}

TEST(ArpSteps, ResolutionsAndStepTexts)
{
    // Results are in beats. A quarter of a beat at 120 BPM is the step of 5512.5 frames used by
    // the tests above.
    EXPECT_FLOAT_EQ(StepSeq2_c::resolutionBeats(13), 0.25f);
    EXPECT_FLOAT_EQ(StepSeq2_c::resolutionBeats(2), 2.6666f);
    EXPECT_FLOAT_EQ(StepSeq2_c::resolutionBeats(-12), 96.0f);
    EXPECT_FLOAT_EQ(StepSeq2_c::resolutionBeats(26), 3.75f);
    EXPECT_FLOAT_EQ(StepSeq2_c::resolutionBeats(27), 1.0f);
    StepSeq2_c::Step s;
    // Decoding undoes the shifts of stepText: 0x49 is 73 - 61 = 12, 0x41 is 65 - 1 = 64, and a
    // last byte of 2 means legato.
    EXPECT_TRUE(StepSeq2_c::parseStep("\x05\x11\x49\x41\x1f\x03\x02", s));
    EXPECT_EQ(s.transpose, 12);
    EXPECT_EQ(s.velocity, 64);
    EXPECT_EQ(s.length, 30);
    EXPECT_EQ(s.noteIndex, 2);
    EXPECT_TRUE(s.legato);
    // A text that is too short is refused as a whole; the step keeps the values from the parse
    // before.
    EXPECT_FALSE(StepSeq2_c::parseStep("\x05\x11\x49\x41\x1f\x03", s)); // six bytes
    EXPECT_EQ(s.velocity, 64);
}

TEST_F(Arp, StepTextsShowTheRunningStepAndOlderModeNamesReadBack)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    inst.play(60);
    // Exactly 11025 frames, so step 2 has not been entered yet and step 1 still counts as running.
    runSteps(2);
    char text[Parameter_c::kMaxTextLength + 1];
    // Step 5 is asked for, but the first byte tells which step of the pattern runs. It changes as
    // the pattern plays, so two reads of an unchanged step can differ.
    seq.getText(0, StepSeq2_c::kFirstStepData + 5, text);
    EXPECT_EQ(text[0], 2); // step 1 runs
    EXPECT_EQ(text[1], 17);
    // A change writes the not-running mark.
    set(StepSeq2_c::kSwing, 10);
    seq.getText(0, StepSeq2_c::kFirstStepData + 5, text);
    EXPECT_EQ(text[0], 1);
    // The text setter has to accept this spelling and map it to the same mode number.
    seq.setText(0, StepSeq2_c::kOpMode, "Mod-Only");
    EXPECT_EQ(seq.getInt(0, StepSeq2_c::kOpMode), StepSeq2_c::kModOnly);
}

TEST_F(Arp, ReleasingAllKeysFinishesTheStepAndANewKeyRestartsAtStepZero)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    inst.play(60);
    runSteps(3);
    inst.run(100);
    EXPECT_EQ(seq.getCurrentStep(), 3);
    // Releasing the last key must not stop the step at once, so the position is expected to go on
    // by exactly the 100 frames rendered.
    const int position = seq.getPosition();
    inst.release(60);
    inst.run(100);
    EXPECT_EQ(seq.getPosition(), position + 100);
    inst.play(64); // the old pattern still runs: restart at step 0
    EXPECT_EQ(seq.getCurrentStep(), 0);
    EXPECT_EQ(seq.getPosition(), 0);
    inst.release(64);
    runSteps(2);
    EXPECT_EQ(seq.getPosition(), -1); // idle at the next step end
    // Once the position is -1 the count of started notes must stay as it is, however long
    // rendering goes on.
    const size_t ons = inst.playedKeys().size();
    runSteps(2);
    EXPECT_EQ(inst.playedKeys().size(), ons);
}

TEST_F(Arp, WithoutRestartANewKeyContinuesTheRunningStep)
{
    set(StepSeq2_c::kRestartSwitch, 0);
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    inst.play(60);
    runSteps(2);
    inst.run(100);
    inst.release(60);
    inst.play(64);
    EXPECT_EQ(seq.getCurrentStep(), 2);
    EXPECT_GT(seq.getPosition(), 0);
}

TEST_F(Arp, NoteIndexPicksTheNthPlayedNoteAndWrapsAnOctaveUp)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    set(StepSeq2_c::kOctaves, 2);
    // Indices count from 1 in the order the keys were pressed. Index 2 is 60; index 3 runs past
    // the two held keys, starts over at 67 and adds an octave, 79.
    setStep(1, stepText(0, 100, 50, 2));
    setStep(2, stepText(0, 100, 50, 3));
    inst.play(67);
    inst.play(60);
    runSteps(3);
    const std::vector<int> expected{67, 60, 79};
    EXPECT_EQ(inst.playedKeys(), expected);
}

TEST_F(Arp, ModeChangesStopThePatternThroughTheAudioSide)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    // OFF to UP silences the directly played notes.
    EXPECT_EQ(seq.allNotesOffPosts.size(), 0u);
    inst.run(1);
    EXPECT_EQ(seq.allNotesOffPosts.size(), 1u);
    inst.play(60);
    inst.run(1000);
    set(StepSeq2_c::kOpMode, StepSeq2_c::kOff);
    // The caller's side must not touch the note lists, so the held note outlives the change until
    // the next render call clears held notes, sounding notes and position together.
    EXPECT_EQ(seq.getHeldCount(), 1); // not yet: the audio side carries it out
    inst.run(64);
    EXPECT_EQ(seq.allNotesOffPosts.size(), 2u);
    EXPECT_EQ(seq.getHeldCount(), 0);
    EXPECT_EQ(seq.getPosition(), -1);
    EXPECT_EQ(seq.getSoundingCount(), 0);
    // OFF to MOD-ONLY keeps going.
    set(StepSeq2_c::kOpMode, StepSeq2_c::kModOnly);
    inst.run(64);
    EXPECT_EQ(seq.allNotesOffPosts.size(), 2u);
}

TEST_F(Arp, OffPassesNotesStraightThrough)
{
    inst.play(60, 90);
    inst.release(60);
    ASSERT_EQ(inst.events.size(), 2u);
    EXPECT_TRUE(inst.events[0].on);
    EXPECT_EQ(inst.events[0].velocity, 90);
    EXPECT_FALSE(inst.events[1].on);
    inst.run(777);
    // With no steps to cut at, the whole block is rendered in one piece.
    ASSERT_EQ(inst.splits.size(), 1u);
    EXPECT_EQ(inst.splits[0], 777);
}

TEST_F(Arp, ModOnlyKeepsANoteUntilItsKeyIsUpAndItsVoiceHasEnded)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kModOnly);
    inst.run(1);
    inst.play(60);
    EXPECT_EQ(inst.playedKeys().size(), 1u);
    inst.release(60);
    // The key is up but the voice still sounds, so the note stays in the held list. It takes both
    // events, in either order, to remove it.
    EXPECT_EQ(seq.getHeldCount(), 1);
    inst.voiceFreed(0, 60);
    EXPECT_EQ(seq.getHeldCount(), 0);
    // The other order.
    inst.play(62);
    inst.voiceFreed(0, 62);
    EXPECT_EQ(seq.getHeldCount(), 1);
    inst.release(62);
    EXPECT_EQ(seq.getHeldCount(), 0);
    runSteps(2);
    // The two notes counted are the ones played directly, 60 and 62.
    EXPECT_EQ(inst.playedKeys().size(), 2u); // the steps never play
}

TEST_F(Arp, SoundingListReleasesItsOldestKeyWhenFull)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kChord);
    set(StepSeq2_c::kOctaves, 4);
    set(StepSeq2_c::kNoteLength, 100);
    // Legato steps at full note length with 32 keys over four octaves ask for more notes than the
    // list has room for, which forces the oldest ones out.
    for (int i = 0; i < StepSeq2_c::kMaxSteps; ++i)
        setStep(i, stepText(0, 100, 50, 0, true));
    for (int k = 40; k < 72; ++k)
        inst.play(k);
    runSteps(3);
    EXPECT_LE(seq.getSoundingCount(), StepSeq2_c::kMaxSounding);
    std::vector<int> keys;
    for (int i = 0; i < seq.getSoundingCount(); ++i)
        keys.push_back(seq.getSoundingKey(i));
    // std::unique finds only neighbouring duplicates, and the binary search further down needs
    // sorted keys as well.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
    // What left the list was released.
    std::map<int, int> open;
    // Adds 1 for each note-on and takes 1 off for each note-off. A key left above 0 is still open
    // and must be in the list, otherwise nothing would ever release it.
    for (const auto& e : inst.events)
        open[e.key] += e.on ? 1 : -1;
    for (auto [key, n] : open)
    {
        if (n > 0)
        {
            EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), key)) << key;
        }
    }
}

TEST_F(Arp, InitAsksFirst)
{
    testsupport::ScriptedPresenter presenter;
    auto& commands = ArpTestInstrument::commandSynth().commands;
    // The command list is reached through a static function and is shared by all tests, so entries
    // from earlier ones have to go first.
    commands.clear();
    // Answers are queued before the change that asks, because the question is put and answered
    // inside set().
    presenter.answer(os::MessageAnswer::No);
    set(StepSeq2_c::kFileIo, 4);
    EXPECT_TRUE(commands.empty());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, "Initialize the whole Arpeggiator ?");
    presenter.answer(os::MessageAnswer::Yes);
    set(StepSeq2_c::kFileIo, 0);
    set(StepSeq2_c::kFileIo, 4);
    using Command = ArpTestInstrument::CommandSynth::Command;
    // The refused request left no entry; the 0 and the confirmed 4 arrive in the order they were
    // set.
    EXPECT_EQ(commands, (std::vector<Command>{{0, "Arpeggiator"}, {4, "Arpeggiator"}}));
}

TEST_F(Arp, ResettingAModOnlySetWritesQuietStepsAndKeepsTheMode)
{
    set(StepSeq2_c::kOpMode, StepSeq2_c::kModOnly);
    set(StepSeq2_c::kSwing, 40);
    // The mode survives because it decides what the reset writes: under mod-only the steps get
    // velocity 60, while swing returns to 0.
    seq.resetParamSets(0, 1);
    EXPECT_EQ(seq.getInt(0, StepSeq2_c::kOpMode), StepSeq2_c::kModOnly);
    EXPECT_EQ(seq.getInt(0, StepSeq2_c::kSwing), 0);
    EXPECT_EQ(seq.getStep(7).velocity, 60);
}

// The pieces of every render call add up to the frames asked for, whatever
// the tempo, resolution, swing, sync offset, gate modulation and block size;
// and every note that starts is released once the keys are up.
TEST(ArpRandomized, SplitsAddUpAndNoNoteOffIsLost)
{
    // A fixed seed lets a failing round be repeated with the same build. The distributions, and
    // the order in which function arguments are evaluated, may differ between compilers, so round
    // numbers are not comparable across them.
    std::mt19937 rng(1234);
    auto uniform = [&](double a, double b)
    { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    size_t played = 0;
    for (int round = 0; round < 60; ++round)
    {
        ArpTestInstrument inst;
        ArpTestInstrument::Seq& seq = inst.seq();
        seq.setGateModulation(pick(0, 3) != 0);
        const int tempoKind = pick(0, 5);
        // One round in six runs fast and one absurdly fast: at 90000 BPM a beat is about 29
        // frames, so a single block crosses many step ends.
        inst.bpm = tempoKind == 0   ? uniform(300.0, 999.0)
                   : tempoKind == 1 ? uniform(5000.0, 90000.0)
                                    : uniform(20.0, 300.0);
        seq.setInt(0, StepSeq2_c::kRestartSwitch, pick(0, 1));
        seq.phaseAnswer = pick(0, 2) == 0 ? static_cast<float>(uniform(-3000.0, 3000.0)) : 0.0f;
        // One round in five sits exactly on -1 or 1, and the others reach a little beyond, up to
        // 1.2, to try values outside that range.
        inst.gateMod =
            static_cast<float>(pick(0, 4) == 0 ? (pick(0, 1) ? 1.0 : -1.0) : uniform(-1.2, 1.2));
        // Relies on the modes from kUp to kAsPlayed having consecutive numbers, as pick draws any
        // whole number between them.
        seq.setInt(0, StepSeq2_c::kOpMode, pick(StepSeq2_c::kUp, StepSeq2_c::kAsPlayed));
        seq.setInt(0, StepSeq2_c::kResolution, pick(1, 18));
        seq.setInt(0, StepSeq2_c::kSwing, pick(0, 100));
        seq.setInt(0, StepSeq2_c::kNoteLength, pick(0, 100));
        seq.setInt(0, StepSeq2_c::kOctaves, pick(1, 4));
        seq.setInt(0, StepSeq2_c::kLength, pick(2, 32));
        // Eight draws may hit the same step twice. Velocities end at 127, so rests can occur but
        // ties do not.
        for (int i = 0; i < 8; ++i)
            seq.setText(0, StepSeq2_c::kFirstStepData + pick(0, 31),
                        stepText(pick(-48, 48), pick(0, 127), pick(0, 100), pick(0, 3)).c_str());
        std::map<int, int> sounding;
        // Keeps one mark per key: repeated note-ons do not add up, and a single note-off clears
        // the key. What remains are keys whose last event was a note-on.
        auto account = [&](size_t from)
        {
            for (size_t i = from; i < inst.events.size(); ++i)
            {
                const auto& e = inst.events[i];
                if (e.on)
                    sounding[e.key] = 1;
                else
                    sounding.erase(e.key);
            }
        };
        std::vector<int> down;
        for (int call = 0; call < 40; ++call)
        {
            if (pick(0, 3) == 0)
            {
                // Sync offsets: the main way a step becomes nearly zero frames long.
                inst.songBarLength = uniform(1000.0, 200000.0);
                inst.songOffset = uniform(0.0, inst.songBarLength);
                inst.songBar = pick(0, 50);
                const int key = pick(30, 100);
                inst.play(key, pick(1, 127));
                down.push_back(key);
            }
            if (!down.empty() && pick(0, 4) == 0)
            {
                // The same key can be in the list twice, and it is then released twice as well.
                inst.release(down.back());
                down.pop_back();
            }
            // A third of the blocks are 16 frames or shorter, so gate ends and step ends fall on
            // block borders often.
            const int frames = pick(0, 2) == 0 ? pick(1, 16) : pick(1, 4096);
            const size_t before = inst.splits.size();
            inst.run(frames);
            int64_t sum = 0;
            for (size_t i = before; i < inst.splits.size(); ++i)
            {
                // An empty piece must never reach the renderer, even when a step shrinks to almost
                // nothing.
                EXPECT_GT(inst.splits[i], 0);
                sum += inst.splits[i];
            }
            // Too few frames would leave a gap in the block and too many would write past it. A
            // mismatch ends the test here, since the later rounds would only repeat it.
            ASSERT_EQ(sum, frames) << "round " << round << " call " << call;
        }
        for (int key : down)
            inst.release(key);
        // Long enough for the longest step at the slowest tempo to end.
        for (int i = 0; i < 200; ++i)
            inst.run(4096);
        // The whole event list is gone through once at the end, because a note may be released
        // long after the call that started it.
        account(0);
        played += inst.playedKeys().size();
        EXPECT_TRUE(sounding.empty())
            << "round " << round << ": " << sounding.size() << " notes still on";
    }
    // Guards against an empty success: without notes the check for hanging ones would pass by
    // itself.
    EXPECT_GT(played, 300u);
}
