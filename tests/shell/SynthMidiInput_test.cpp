// MIDI input of the plug-in object: event delivery and its refusals, the
// parts' channels, system messages, NRPN program and bank steps, learned
// controllers in their modes, the echo of learned parameters to the host,
// host program changes with their quiet times, program stepping and notes
// played from the editor.
#include "support/FakeHost.h"
#include "support/HostIdentityProbe.h"
#include "support/PartsSynth.h"

#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeHost;
using testsupport::PartsSynth;
using Posted = PartsSynth::Posted;

namespace
{

// Lists each part's queue length in part order, so one comparison shows which parts took a
// message. The channel test renders nothing in between, so its expected vectors hold running
// totals.
std::vector<int> queueCounts(PartsSynth& synth)
{
    std::vector<int> counts;
    for (int p = 0; p < synth.figures().getPartCount(); ++p)
        counts.push_back(synth.instrument(p).getQueueCount());
    return counts;
}

} // namespace

TEST(SynthMidiInput, EventDeliveryAnswersOneAndTakesOnlyMidiEvents)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    EXPECT_EQ(synth.processEvents(nullptr), 1);
    VstEvents none{};
    EXPECT_EQ(synth.processEvents(&none), 1);

    testsupport::MidiMessage note(0x90, 60, 100);
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    // VstEvents declares room for two event pointers, so a list of three needs its own struct with
    // the same leading members, passed through a cast. Their order must match, or the count and
    // the pointers would be read from the wrong places.
    struct
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[3];
    } list{3, 0, {nullptr, &sysex, reinterpret_cast<VstEvent*>(&note.event())}};
    EXPECT_EQ(synth.processEvents(reinterpret_cast<VstEvents*>(&list)), 1);
    EXPECT_EQ(synth.instrument(0).getQueueCount(), 1)
        << "the null and the non-MIDI event are skipped";

    synth.lifeCycle().isLoading = true; // a state load is running
    // The answer is still 1 during a load, so the return value does not tell the host that the
    // note was refused; the unchanged queue count below does.
    EXPECT_EQ(synth.sendMidi(0x90, 62, 100), 1);
    synth.lifeCycle().isLoading = false;
    EXPECT_EQ(synth.instrument(0).getQueueCount(), 1);
}

TEST(SynthMidiInput, PartsTakeTheirChannelAndSystemMessagesGoToTheFirstPart)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 4);
    synth.setPart(0, SynGloIns_c::kInsChIdx, 16); // omni
    synth.setPart(1, SynGloIns_c::kInsChIdx, 3);
    synth.setPart(2, SynGloIns_c::kInsChIdx, 4);
    synth.setPart(3, SynGloIns_c::kInsChIdx, 0);
    synth.sendMidi(0x93, 60, 100);
    EXPECT_EQ(queueCounts(synth), (std::vector<int>{1, 1, 0, 0}));
    synth.sendMidi(0x94, 60, 100);
    EXPECT_EQ(queueCounts(synth), (std::vector<int>{2, 1, 1, 0}));
    synth.sendMidi(0xF8, 0, 0); // clock
    EXPECT_EQ(queueCounts(synth), (std::vector<int>{3, 1, 1, 0}));
    // One controller message per channel: the omni part takes all sixteen, 3 + 16 = 19, and each
    // other part takes the one on its own channel, giving 1 + 1, 1 + 1 and 0 + 1.
    for (int channel = 0; channel < 16; ++channel)
        synth.sendMidi(0xB0 + channel, 1, 0);
    EXPECT_EQ(queueCounts(synth), (std::vector<int>{19, 2, 2, 1}));
}

TEST(SynthMidiInput, SystemResetStopsAllSoundAndSysexStateFollowsItsBytes)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 2);
    synth.setPart(0, SynGloIns_c::kInsChIdx, 0);
    synth.setPart(1, SynGloIns_c::kInsChIdx, 1);
    synth.play(0x90, 60, 100);
    synth.play(0x91, 64, 100);
    synth.play(0xF0, 0, 0);
    EXPECT_TRUE(synth.midiInput().isSysexActive());
    synth.play(0xF7, 0, 0);
    EXPECT_FALSE(synth.midiInput().isSysexActive());
    // Sysex is opened again without its end byte, so the last expectation shows that 0xFF clears
    // this state by itself.
    synth.play(0xF0, 0, 0);
    ASSERT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 2);

    synth.play(0xFF, 0, 0);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesInUse(), 0);
    EXPECT_EQ(synth.instrument(0).getVoicesInUse(), 0);
    EXPECT_EQ(synth.instrument(1).getVoicesInUse(), 0);
    EXPECT_FALSE(synth.midiInput().isSysexActive());
}

TEST(SynthMidiInput, NrpnStepsTheCurrentPartsProgramAndBankOnTheIdleSide)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    synth.currentBank = 4;
    // An NRPN number travels as two 7-bit halves, controller 99 for the upper and 98 for the
    // lower, before controller 6 brings the value. For 1027 that is 8 and 3, since 8 * 128 + 3 =
    // 1027. The selected number stays in force, which is why a lone controller 6 further down
    // repeats the step.
    auto nrpn = [&](int number, int value)
    {
        synth.play(0xB0, 99, number >> 7);
        synth.play(0xB0, 98, number & 0x7F);
        synth.play(0xB0, 6, value);
    };
    nrpn(1024, 63);
    EXPECT_TRUE(synth.flushIdle().empty()) << "values below 64 step nothing";

    nrpn(1024, 64);
    synth.play(0xB0, 6, 127); // the same step again, still queued: collapses
    EXPECT_EQ(synth.flushIdle(), (std::vector<Posted>{{77, 0, -1}}));
    synth.idlePosted.clear();
    nrpn(1025, 64);
    nrpn(1026, 64);
    nrpn(1027, 100);
    nrpn(1028, 100);
    // A program step is posted as an offset, +1 here and -1 above, while a bank step carries the
    // bank it leads to: from currentBank 4, down to 3 and up to 5.
    EXPECT_EQ(synth.flushIdle(), (std::vector<Posted>{{77, 0, 1}, {78, 0, 3}, {78, 0, 5}}));
}

TEST(SynthMidiInput, LearnedControllersSetTheirParametersByMode)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    Parameter_c* wide = synth.wide.getParam(0, 1);
    ASSERT_NE(wide, nullptr);

    // A learned row holds channel, controller, parameter and mode, then a turning speed for the
    // relative modes. Mode 1 sets the value directly, 2 steps up, 3 steps down, and 0 marks a free
    // assignment.
    synth.learned = {{0, 20, PartsSynth::kWide, 1}};
    synth.play(0xB0, 20, 127);
    EXPECT_EQ(wide->getValue(), 1000) << "absolute";
    synth.play(0xB0, 20, 0);
    EXPECT_EQ(wide->getValue(), 0);

    // Relative: a slow turn moves a wide parameter by about two of its steps,
    // a fast one by a twentieth of its range; a parameter of two values goes
    // from one end to the other in one step.
    synth.learned = {{0, 96, PartsSynth::kWide, 2, 0.0f}};
    synth.play(0xB0, 96, 1);
    EXPECT_EQ(wide->getValue(), 2);
    // At speed 1 the step is 1000 / 20 = 50, so the value goes from 2 to 52. Mode 3 then takes it
    // back down to 2, and one more step would reach -48, which is held at 0.
    synth.learned = {{0, 96, PartsSynth::kWide, 2, 1.0f}};
    synth.play(0xB0, 96, 1);
    EXPECT_EQ(wide->getValue(), 52);
    synth.learned = {{0, 97, PartsSynth::kWide, 3, 1.0f}};
    synth.play(0xB0, 97, 1);
    EXPECT_EQ(wide->getValue(), 2);
    synth.play(0xB0, 97, 1);
    EXPECT_EQ(wide->getValue(), 0) << "held at the limit";

    synth.learned = {{0, 96, PartsSynth::kOnOff, 2, 0.0f}};
    synth.play(0xB0, 96, 1);
    EXPECT_EQ(synth.part(0, SynGloIns_c::kMute), 1);

    // A free assignment is passed over; one without an owner ends the walk.
    synth.setPart(0, SynGloIns_c::kMute, 0);
    synth.learned = {{0, 21, PartsSynth::kWide, 0},
                     {0, 21, PartsSynth::kOwnerless, 1},
                     {0, 21, PartsSynth::kOnOff, 1}};
    synth.play(0xB0, 21, 127);
    // The two values together show how far the walk went: the free row did not write 1000 to the
    // wide parameter, and the third row, which would have switched the mute on, was not reached.
    EXPECT_EQ(wide->getValue(), 0);
    EXPECT_EQ(synth.part(0, SynGloIns_c::kMute), 0);
}

TEST(SynthMidiInput, LearnedParametersAreEchoedToTheHostOnTheNextBlock)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    synth.learned = {{2, 20, PartsSynth::kWide, 1}};
    synth.midiInput().setMidiCcMode(1);
    // This change comes before the first rendered block and is not made up for later: after the
    // next change the host has one message, not two.
    synth.setParameter(PartsSynth::kWide, 0.5f);
    synth.render();
    EXPECT_TRUE(host.sentMidi().empty()) << "nothing before the first rendered block";

    synth.setParameter(PartsSynth::kWide, 0.5f);
    synth.render();
    const auto sent = host.sentMidi();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].byteSize, 32);
    EXPECT_EQ(sent[0].deltaFrames, 0);
    // The echo is built from the learned row: channel 2 gives status 0xB2, then comes controller
    // 20. The value 0.5 of 127 is 63.5, expected as 64.
    EXPECT_EQ(sent[0].bytes[0], 0xB2);
    EXPECT_EQ(sent[0].bytes[1], 20);
    EXPECT_EQ(sent[0].bytes[2], 64); // the middle of the default range

    synth.play(0xB0, 20, 100); // driven by the controller itself
    synth.render();
    EXPECT_EQ(host.sentMidi().size(), 1u);

    synth.midiInput().setMidiCcMode(0); // receive only
    synth.setParameter(PartsSynth::kWide, 0.25f);
    synth.render();
    EXPECT_EQ(host.sentMidi().size(), 1u);
}

TEST(SynthMidiInput, HostProgramChangesWaitForQuietTimes)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    const uint32_t now = os::milliseconds();
    synth.hostIdentity().setLastSetChunkTime(now);
    synth.midiInput().hostProgramChange(3);
    EXPECT_TRUE(synth.selected.empty()) << "within a second of a state load";

    // The load time is moved out of the way, so the next refusal comes from the host kind together
    // with the recent open time.
    synth.hostIdentity().setLastSetChunkTime(now - 5000);
    HostIdentityProbe::setHostKind(synth.hostIdentity(), HostIdentity::kHostFruity);
    synth.hostIdentity().setOpenTime(now);
    synth.midiInput().hostProgramChange(3);
    EXPECT_TRUE(synth.selected.empty()) << "this host, soon after open";

    synth.hostIdentity().setOpenTime(now - 5000);
    synth.midiInput().hostProgramChange(0); // the program it has
    synth.midiInput().hostProgramChange(3);
    EXPECT_EQ(synth.selected, (std::vector<std::pair<int, int>>{{0, 3}}));
}

TEST(SynthMidiInput, StepProgramStaysInsideTheProgramList)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 1);
    synth.setProgramListSize(3);
    synth.stepProgram(0, false); // program 0: nothing below
    EXPECT_TRUE(synth.selected.empty());
    synth.stepProgram(0, true);
    EXPECT_EQ(synth.selected, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(synth.snapshotsCleared, std::vector<int>{0});

    synth.setProgramListSize(1);
    synth.stepProgram(0, true);
    EXPECT_EQ(synth.selected.size(), 1u) << "already the last entry";
}

TEST(SynthMidiInput, EditorNotesArriveOnTheAudioSide)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 2);
    synth.setPart(1, SynGloIns_c::kInsChIdx, 5);
    // With kPadVelocity at 0 the note's velocity 57 is replaced by 127; with 1, set further down,
    // 57 passes through unchanged.
    synth.setSystem(SysGlo_c::kPadVelocity, 0);
    NoteC_c note;
    note.key = 60;
    note.velocity = 57;
    note.channel = 0;
    synth.midiInput().queueGuiNote(0, note, true);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesInUse(), 0) << "waits for the next block";
    synth.render();
    ASSERT_EQ(synth.voice(0).starts.size(), 1u);
    EXPECT_EQ(synth.voice(0).starts[0].velocity, 127);

    synth.setSystem(SysGlo_c::kPadVelocity, 1);
    note.key = 62;
    synth.midiInput().queueGuiNote(0, note, true);
    synth.render();
    ASSERT_EQ(synth.voice(1).starts.size(), 1u);
    EXPECT_EQ(synth.voice(1).starts[0].velocity, 57);

    // Part 1 listens on channel 5 only: a checked note on channel 0 is not
    // played there.
    synth.midiInput().queueGuiNote(1, note, true);
    synth.render();
    EXPECT_EQ(synth.voicesOfPart(1), 0);

    // The key is still 62 from the note above, which plays on voice 1 because voice 0 took the
    // first note. Velocity 0 turns the queued note into a note-off for it.
    note.velocity = 0;
    synth.midiInput().queueGuiNote(0, note, false); // a note-off, without the check
    synth.render();
    EXPECT_EQ(synth.voice(1).offs, std::vector<int>{62});
}
