// What an instrument does with the messages it executes: key folding and the
// per-key tables, mono legato, pitch bend, the pitch-bend range through RPN 0,
// the sustain pedal and channel resets, program and bank requests, and the
// tempo-synced phase channels.
#include "support/FakeHost.h"
#include "support/PartsSynth.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeHost;
using testsupport::PartsSynth;
using Posted = PartsSynth::Posted;

namespace
{

NoteC_c makeNote(int key, int velocity = 100, int channel = 0)
{
    NoteC_c note; // set() would clamp the key
    note.key = key;
    note.velocity = velocity;
    note.channel = channel;
    return note;
}

// A clock the test moves by hand.
uint32_t gNowMs = 1000;
// Reads a global because setClock is given a plain function. The value outlasts a test, so a test
// that uses this clock sets its own start time first.
uint32_t testClock()
{
    return gNowMs;
}

} // namespace

TEST(InstrumentMidi, KeysAreFoldedIntoThePlayedRangeAndRecordedInsideTheTables)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    Instrument_c& inst = synth.instrument(0);
    for (int key : {127, 130, -5, 1000, -1000})
        inst.noteOn(makeNote(key));
    // Keys move by whole octaves until they can be played: 127 - 12 = 115, -5 + 12 = 7, 1000 - 74
    // * 12 = 112 and -1000 + 84 * 12 = 8.
    EXPECT_EQ(synth.startedKeys(), (std::vector<int>{115, 118, 7, 112, 8}));
    // Inside 0..127 the key as received, outside it the folded key.
    for (int key : {127, 118, 7, 112, 8})
        EXPECT_NE(inst.getLastNoteTime(key), Instrument_c::kNoTime) << key;
    // The table is indexed by the key as received but stores the note as played.
    EXPECT_EQ(inst.getLastNote(127).key, 115);

    // The releases carry the unfolded keys again, so noteOff has to fold them the same way as
    // noteOn to find its voices.
    for (int key : {127, 130, -5, 1000, -1000})
        inst.noteOff(makeNote(key, 0));
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 0)
        << "every voice found by its folded key";
}

TEST(InstrumentMidi, MonoLegatoReturnsToTheOlderHeldKeyOnly)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    Instrument_c& inst = synth.instrument(0);
    inst.setClock(&testClock);
    inst.setPolyphony(1);
    inst.setLegato(true);
    // Takes the last start of the highest-numbered voice that has any, which is not the latest
    // start of all voices. It serves here because the part plays one voice.
    auto lastStartKey = [&]
    {
        int key = -1;
        for (int v = 0; v < synth.figures().getVoiceCount(); ++v)
            if (!synth.voice(v).starts.empty()) key = synth.voice(v).starts.back().key;
        return key;
    };
    auto starts = [&] { return synth.startedKeys().size(); };

    gNowMs = 1000;
    inst.noteOn(makeNote(60));
    // The clock moves on between the notes so that their times tell which key is older.
    gNowMs = 1010;
    inst.noteOn(makeNote(64));
    const size_t before = starts();
    inst.noteOff(makeNote(64, 0));
    EXPECT_EQ(starts(), before + 1);
    EXPECT_EQ(lastStartKey(), 60) << "back to the older held key";
    // No other key is held now, so this release ends the voice and starts nothing.
    inst.noteOff(makeNote(60, 0));
    EXPECT_EQ(starts(), before + 1);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 0);

    // Keys 121..127 fold into 109..115: released keys never come back.
    for (int key = 121; key <= 127; ++key)
    {
        gNowMs += 10;
        inst.noteOn(makeNote(key));
    }
    // A mixed order, newest and oldest in turn, so that releases hit both the sounding key and
    // keys waiting behind it.
    for (int key : {127, 121, 126, 122, 125, 123, 124})
    {
        const size_t n = starts();
        inst.noteOff(makeNote(key, 0));
        if (starts() > n)
        {
            const int back = lastStartKey();
            // Adding 12 gives the key as received, for example 114 + 12 = 126. A released key has
            // no time any more, so a time here means the key is still held.
            EXPECT_NE(inst.getLastNoteTime(back + 12), Instrument_c::kNoTime)
                << "returned to released key " << back + 12;
        }
    }
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 0);

    // A released high key leaves no trace that a later release could
    // return to.
    gNowMs += 10;
    inst.noteOn(makeNote(60));
    gNowMs += 10;
    inst.noteOn(makeNote(125));
    inst.noteOff(makeNote(125, 0));
    gNowMs += 10;
    inst.noteOn(makeNote(64));
    inst.noteOff(makeNote(64, 0));
    // Key 125 played as 113 and was released before 64 came. Only 60 is still down, so the voice
    // has to go back there.
    EXPECT_EQ(lastStartKey(), 60);
}

TEST(InstrumentMidi, PitchBendBytesSpanMinusOneToOne)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    struct Case
    {
        int d1, d2;
        float bend;
    };
    // The two bytes form d1 + 128 * d2 with the centre at 8192, so {0, 96} is 12288, half way up.
    // The top, 16383, must count as full: 8191 / 8192 would miss 1.0 by 0.00012, more than the
    // tolerance.
    for (const Case& c :
         {Case{0, 64, 0.0f}, Case{127, 127, 1.0f}, Case{0, 0, -1.0f}, Case{0, 96, 0.5f}})
    {
        synth.play(0xE0, c.d1, c.d2);
        EXPECT_NEAR(synth.instrument(0).getBendTarget(), c.bend, 1e-4) << c.d1 << " " << c.d2;
    }
}

TEST(InstrumentMidi, RpnZeroDataEntrySetsTheBendRange)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    // Data entry without a selected parameter number is ignored, and the range stays at 2.
    synth.play(0xB0, 6, 7); // before any pair
    EXPECT_EQ(synth.part(0, SynGloIns_c::kPitchBendUpAmount), 2);

    // Controllers 100 and 101 select the number in two halves. The low half comes first here and
    // the high half first further down, so either order has to work.
    synth.play(0xB0, 100, 0);
    synth.play(0xB0, 101, 0);
    synth.play(0xB0, 6, 12);
    EXPECT_EQ(synth.part(0, SynGloIns_c::kPitchBendUpAmount), 12);
    EXPECT_EQ(synth.part(0, SynGloIns_c::kPitchBendDownAmount), -1) << "down follows up";

    // RPN 1 is another number; a note restarts the pairing.
    synth.play(0xB0, 101, 0);
    synth.play(0xB0, 100, 1);
    synth.play(0xB0, 6, 5);
    synth.play(0xB0, 100, 0);
    // The note drops the half sent just before it. The 101 that follows is then alone, and the
    // data entry must not change the range of 12.
    synth.play(0x90, 60, 100);
    synth.play(0xB0, 101, 0);
    synth.play(0xB0, 6, 5);
    EXPECT_EQ(synth.part(0, SynGloIns_c::kPitchBendUpAmount), 12);
}

TEST(InstrumentMidi, SustainPedalKeepsNoteOffsUntilItGoesUp)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1, 4);
    Instrument_c& inst = synth.instrument(0);
    // The pedal counts as down from 32 on, so 32 and 31 lie on either side of the limit.
    synth.play(0xB0, 64, 32);
    EXPECT_TRUE(inst.isSustainDown(0));
    synth.play(0xB0, 64, 31);
    EXPECT_FALSE(inst.isSustainDown(0));

    synth.play(0xB0, 64, 127);
    synth.play(0x90, 60, 100);
    synth.play(0x90, 125, 100); // plays as 113
    synth.play(0x80, 60, 0);
    // A note-on with velocity 0 is a release. Like the one before it, it only joins the held notes
    // while the pedal is down, so both voices go on.
    synth.play(0x90, 125, 0);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 2);
    EXPECT_EQ(inst.getHeldNoteCount(), 2);
    synth.play(0xB0, 64, 0);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 0);
    EXPECT_EQ(synth.voice(0).offs, std::vector<int>{60});
    EXPECT_EQ(synth.voice(1).offs, std::vector<int>{113});

    // The held-note list keeps two notes per voice; beyond that a note-off
    // is let go at once.
    synth.play(0xB0, 64, 127);
    // With four voices the list has room for eight notes. Keys 40 to 47 fill it, so key 48, the
    // ninth, gets its note-off although the pedal is down.
    for (int i = 0; i < 9; ++i)
    {
        synth.play(0x90, 40 + i, 100);
        synth.play(0x80, 40 + i, 0);
    }
    EXPECT_EQ(inst.getHeldNoteCount(), 8);
    int releasedAtOnce = 0;
    for (int v = 0; v < synth.figures().getVoiceCount(); ++v)
        for (int key : synth.voice(v).offs)
            releasedAtOnce += key == 48;
    EXPECT_EQ(releasedAtOnce, 1);
}

TEST(InstrumentMidi, ControllerResetReleasesTheChannelsHeldVoicesAndPedal)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    Instrument_c& inst = synth.instrument(0);
    synth.play(0xB3, 64, 127);
    synth.play(0xB4, 64, 127);
    synth.play(0x93, 60, 100);
    synth.play(0x93, 62, 100);
    synth.play(0x83, 62, 0);
    // Sent on channel 3 only. It ends key 60, which is still pressed, and key 62, which only the
    // pedal holds, and lifts that channel's pedal but not the one of channel 4.
    synth.play(0xB3, 123, 0);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 0);
    EXPECT_FALSE(inst.isSustainDown(3));
    EXPECT_TRUE(inst.isSustainDown(4));
    EXPECT_EQ(inst.getHeldNoteCount(), 0);
}

TEST(InstrumentMidi, ControllersSmoothPerSubBlockAndJumpForTheFirstNoteAfterSilence)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    Instrument_c& inst = synth.instrument(0);
    synth.setSystem(SysGlo_c::kMwSource, 5); // "MIDI CC 16"
    synth.play(0xB0, 1, 127);
    synth.play(0xB0, 16, 64);
    synth.play(0xD0, 64, 0);
    // Two scalings of the same message: the assignable value 64 is exactly one half, while the
    // wheel source gets 64 / 127, about 0.504.
    EXPECT_FLOAT_EQ(inst.getAssignableTarget(0), 0.5f);
    EXPECT_NEAR(inst.getControllerTarget(Instrument_c::kMwSource), 64 / 127.0f, 1e-6);
    EXPECT_NEAR(inst.getPressure(), 64 / 127.0f, 1e-6) << "pressure is never smoothed";

    synth.play(0x90, 60, 100); // after silence: the values jump
    EXPECT_FLOAT_EQ(inst.getControllerValue(Instrument_c::kModWheel), 1.0f);
    EXPECT_FLOAT_EQ(inst.getAssignableValue(0), 0.5f);

    // Sent without playing on, so that the loop below counts its sub-blocks from the moment the
    // new targets arrive.
    synth.sendMidi(0xB0, 1, 0);
    synth.sendMidi(0xB0, 16, 127);
    const float d = 64.0f * 23.4375f / 44100.0f; // per 64-frame sub-block
    float expected = 1.0f;
    for (int block = 1; block <= 4; ++block)
    {
        synth.render(64);
        // The target is 0, so each sub-block keeps the share 1 - d of the value. With d about
        // 0.034 it falls to 0.966 after one and to about 0.871 after four.
        expected *= 1.0f - d;
        EXPECT_NEAR(inst.getControllerValue(Instrument_c::kModWheel), expected, 1e-5) << block;
    }
    EXPECT_FLOAT_EQ(inst.getAssignableTarget(0), 1.0f);
    EXPECT_GT(inst.getAssignableValue(0), 0.5f);
    EXPECT_LT(inst.getAssignableValue(0), 1.0f);

    synth.play(0xD0, 100, 0);
    EXPECT_FLOAT_EQ(synth.voice(0).pressure, 100 / 127.0f) << "every voice of the part";
    synth.play(0xA0, 60, 50);
    EXPECT_FLOAT_EQ(synth.voice(0).pressure, 50 / 127.0f) << "the voice of the key";
}

TEST(InstrumentMidi, VolumePanAndExpressionControllers)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    Instrument_c& inst = synth.instrument(0);
    EXPECT_FLOAT_EQ(inst.getControllerTarget(Instrument_c::kExpression), 1.0f);
    synth.play(0xB0, 7, 0);
    EXPECT_FLOAT_EQ(inst.getVolumeApplied(), -1.0f);
    inst.enableVolumeController(false);
    EXPECT_FLOAT_EQ(inst.getVolumeApplied(), 0.0f);
    synth.play(0xB0, 7, 127);
    // Ends on 0 after 127, so that switching the controller on again shows which value was kept:
    // the latest one.
    synth.play(0xB0, 7, 0);
    EXPECT_FLOAT_EQ(inst.getVolumeApplied(), 0.0f) << "off: the controller is only kept";
    inst.enableVolumeController(true);
    EXPECT_FLOAT_EQ(inst.getVolumeApplied(), -1.0f);
    synth.play(0xB0, 10, 64);
    // 64 has to be the exact centre, so this is compared without a tolerance.
    EXPECT_EQ(inst.getPan(), 0.0f);
    synth.play(0xB0, 10, 0);
    EXPECT_FLOAT_EQ(inst.getPan(), -1.0f);
    synth.play(0xB0, 11, 0);
    EXPECT_FLOAT_EQ(inst.getControllerTarget(Instrument_c::kExpression), 0.0f);
    // Resetting the controllers brings expression back to full, its value before any message, and
    // not to 0, which would silence the part.
    synth.play(0xB0, 121, 0);
    EXPECT_FLOAT_EQ(inst.getControllerTarget(Instrument_c::kExpression), 1.0f);
}

TEST(InstrumentMidi, ProgramAndBankRequestsFollowAcceptProgramChange)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    synth.setSystem(SysGlo_c::kAcceptProgramChange, 0);
    synth.play(0xC0, 5, 0);
    synth.play(0xB0, 32, 2);
    synth.play(0xB0, 0, 1);
    // Refused requests are dropped, not saved up: none of them appears in the later flush, after
    // the setting has changed.
    EXPECT_TRUE(synth.flushIdle().empty());

    synth.setSystem(SysGlo_c::kAcceptProgramChange, 1);
    synth.play(0xC0, 5, 0);
    synth.play(0xC0, 5, 0); // appended, not collapsed
    synth.play(0xB0, 32, 2);
    synth.play(0xB0, 0, 1);  // bank select MSB: always ignored
    synth.play(0xB0, 1, 90); // the wheel reaches the idle side too
    // Requests come out in the order they were played, as a kind, the part and the value: 77 for
    // the program, 78 for the bank, 91 for the wheel.
    EXPECT_EQ(synth.flushIdle(),
              (std::vector<Posted>{{77, 0, 5}, {77, 0, 5}, {78, 0, 2}, {91, 0, 90}}));
}

TEST(InstrumentMidi, PhaseChannelsRestartFromTheirOffsetAndAdvanceWithTheFrames)
{
    FakeHost host;
    // With the transport stopped, the phases have to advance with the rendered frames.
    host.timeInfo.flags &= ~kVstTransportPlaying;
    PartsSynth synth(FakeHost::callback(), 1);
    Instrument_c& inst = synth.instrument(0);
    const double rate = 1.0 / 1000.0; // cycles per frame
    inst.setSync(0, {rate, 0.25, true});
    inst.setSyncEnabled(0, true);
    inst.setSync(1, {rate, 0.25, false});
    inst.setSyncEnabled(1, false);

    synth.play(0x90, 60, 100);
    const double start = inst.getSyncPhase(0);
    synth.render(64);
    EXPECT_NEAR(inst.getSyncPhase(0), start + 64 * rate, 1e-9);
    // 64 frames went by in play() and 64 in render(), so the phase is 0.128. The offset of 0.25
    // does not appear in it.
    EXPECT_NEAR(inst.getSyncPhase(1), 128 * rate, 1e-9) << "a disabled channel only runs";
    // 20 * 64 frames are 1.28 cycles, so the phase has to wrap at least once to stay within 0 and
    // 1.
    for (int i = 0; i < 20; ++i)
        synth.render(64);
    EXPECT_GE(inst.getSyncPhase(0), 0.0);
    EXPECT_LE(inst.getSyncPhase(0), 1.0);
    // A negative rate works as 0: the phase stands still and does not run backwards.
    inst.setSyncRate(2, -1.0);
    synth.render(64);
    EXPECT_EQ(inst.getSyncPhase(2), 0.0);
}

TEST(InstrumentMidi, AVoiceReadsThePartsLiveControllerValues)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    synth.setSystem(SysGlo_c::kMwSource, 6); // "MIDI CC 17"
    TonePartContext context;
    // Filled once, before any message. The context holds pointers into the part, so the values
    // read at the end are those the later messages set, without filling it again.
    synth.instrument(0).fillPartContext(context);
    EXPECT_EQ(context.mwSource, 6);
    synth.play(0xB0, 17, 127);
    synth.play(0xE0, 0, 0);
    synth.play(0xB0, 10, 127);
    synth.play(0x90, 60, 100); // the values jump to their targets
    EXPECT_FLOAT_EQ(*context.wheelSource[0], 1.0f);
    EXPECT_FLOAT_EQ(*context.wheelSource[1], 0.0f);
    EXPECT_FLOAT_EQ(*context.cc[1], 1.0f);
    // The lowest bend arrives as two values that are not negative: the downward one is full and
    // the upward one is 0.
    EXPECT_FLOAT_EQ(*context.bendDown, 1.0f);
    EXPECT_FLOAT_EQ(*context.bendUp, 0.0f);
    EXPECT_FLOAT_EQ(*context.pan, 1.0f);
    EXPECT_FLOAT_EQ(*context.expression[0], 1.0f);
}
