// The arpeggiator instrument: the note road through the chord memory and the
// arpeggiator places, the sustain pedal's kept notes, and rendering.
#include "ArpTestInstrument.h"

#include <gtest/gtest.h>

TEST(InstrumentWithSeq2, WithArpeggiatorAndChordMemoryOffOneNoteTriggersOnce)
{
    ArpTestInstrument inst;
    inst.play(61, 77, 2);
    ASSERT_EQ(inst.events.size(), 1u);
    EXPECT_TRUE(inst.events[0].on);
    EXPECT_EQ(inst.events[0].key, 61);
    EXPECT_EQ(inst.events[0].velocity, 77);
    EXPECT_FALSE(inst.isLegatoTrigger());
    inst.release(61, 2);
    ASSERT_EQ(inst.events.size(), 2u);
    EXPECT_FALSE(inst.events[1].on);
}

TEST(InstrumentWithSeq2, ChordMemoryFeedsTheArpeggiator)
{
    ArpTestInstrument inst;
    // In play mode with a polyphony of 3, the single key 62 comes out as 62, 66 and 69: the key
    // plus 0, 4 and 7. Letting that one key go must release the whole chord, so events 3 to 5 are
    // note-offs.
    inst.chordMemory().setInt(0, ChordMem_c::kOpMode, ChordMem_c::kModePlay);
    inst.chordMemory().setInt(0, ChordMem_c::kPolyphony, 3);
    inst.play(62);
    EXPECT_EQ(inst.playedKeys(), (std::vector<int>{62, 66, 69}));
    inst.release(62);
    ASSERT_EQ(inst.events.size(), 6u);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_FALSE(inst.events[i].on);
}

TEST(InstrumentWithSeq2, PedalKeepsNoteOffsAndReleasesThemOnAnyChannel)
{
    ArpTestInstrument inst;
    inst.setSustain(0, true);
    inst.setSustain(5, true);
    inst.play(60, 100, 0);
    inst.play(64, 100, 5);
    inst.release(60, 0);
    inst.release(64, 5);
    // Both keys are up, yet only the two note-ons are recorded: the pedal has kept the note-offs.
    EXPECT_EQ(inst.events.size(), 2u);
    // One call releases the kept notes whatever their channel: key 64 was played on channel 5 and
    // still goes, after key 60. The later call for channel 5 finds nothing left.
    inst.releaseHeld(0);
    ASSERT_EQ(inst.events.size(), 4u);
    EXPECT_EQ(inst.events[2].key, 60);
    EXPECT_FALSE(inst.events[2].on);
    EXPECT_EQ(inst.events[3].key, 64);
    EXPECT_FALSE(inst.events[3].on);
    inst.releaseHeld(5);
    EXPECT_EQ(inst.events.size(), 4u);
}

TEST(InstrumentWithSeq2, WithoutArpeggiatorNothingRendersOrPlays)
{
    ArpTestInstrument inst(false);
    inst.play(60);
    inst.render(300); // the block loop still reaches its end
    EXPECT_TRUE(inst.events.empty());
    EXPECT_TRUE(inst.splits.empty());
    EXPECT_EQ(inst.getBlockPosition(), 300);
}

TEST(InstrumentWithSeq2, MidiOffStopsTheArpeggiatorAndAChannelResetRestartsIt)
{
    ArpTestInstrument inst;
    inst.seq().setInt(0, StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    inst.play(60);
    // 7000 frames lie between one and two sixteenths, which end at 5512.5 and 11025 frames at 120
    // BPM and 44100 Hz.
    inst.run(7000);
    EXPECT_EQ(inst.seq().getCurrentStep(), 1);
    inst.resetChannel(16);
    EXPECT_EQ(inst.seq().getHeldCount(), 0);
    EXPECT_EQ(inst.seq().getCurrentStep(), 0); // the restart switch is on
    inst.play(60);
    inst.run(7000);
    inst.setMidiActive(false);
    // The state is read after ten more frames have run with MIDI off.
    inst.run(10);
    EXPECT_EQ(inst.seq().getHeldCount(), 0);
    EXPECT_EQ(inst.seq().getPosition(), -1);
    EXPECT_EQ(inst.seq().getSoundingCount(), 0);
}
