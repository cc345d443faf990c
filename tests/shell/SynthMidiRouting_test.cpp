// Note routing of the plug-in object: the choke modes, muted parts, all
// notes off by part, the voices let go when a part's MIDI input is switched
// off, and solo and mute of the parts.
#include "support/FakeHost.h"
#include "support/PartsSynth.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeHost;
using testsupport::PartsSynth;

namespace
{

// Parts 0..n-1 listen on channels 0..n-1.
void listenOnOwnChannels(PartsSynth& synth)
{
    for (int p = 0; p < synth.figures().getPartCount(); ++p)
        synth.setPart(p, SynGloIns_c::kInsChIdx, p);
}

// Adds up comparisons, each counting as 0 or 1, over the whole voice table.
int cutOffVoices(PartsSynth& synth)
{
    int n = 0;
    for (int e = 0; e < synth.figures().getVoiceCount(); ++e)
        n += synth.noteRouter().voiceTable().state(e) == VoiceTable_c::kCutOff;
    return n;
}

} // namespace

TEST(SynthMidiRouting, ChokeModesCutTheirTargetParts)
{
    struct Case
    {
        int chokeOfPart1;
        int chokeOfOthers;
        std::vector<int> cutParts; // parts whose voices are cut by a note on part 1
    };
    // Choke values 1, 2 and 3 aim at the part itself, the one before and the one after. The values
    // 5, 6 and 12 act as groups: a note cuts the other parts that have the same value, but not the
    // voice of its own part, so {5, 5} cuts parts 0 and 2 and leaves voice 1 alone.
    const Case cases[] = {
        {0, 0, {}},       {1, 0, {1}}, // "me": its own voice first
        {2, 0, {0}},                   // "prv"
        {3, 0, {2}},                   // "nxt"
        {5, 5, {0, 2}},                // group "2" with both neighbours
        {5, 6, {}},                    // another group
        {12, 12, {0, 2}},
    };
    for (const Case& c : cases)
    {
        FakeHost host;
        PartsSynth synth(FakeHost::callback(), 3, 8, 1);
        listenOnOwnChannels(synth);
        // These notes are played before the choke modes are set, so they cannot cut each other,
        // and voice p belongs to part p. The checks below rely on that numbering.
        for (int p = 0; p < 3; ++p)
            synth.play(0x90 + p, 60, 100); // voice p
        for (int p = 0; p < 3; ++p)
            synth.setPart(p, SynGloIns_c::kChoke, p == 1 ? c.chokeOfPart1 : c.chokeOfOthers);
        synth.play(0x91, 64, 100);
        std::vector<int> cut;
        for (int p = 0; p < 3; ++p)
            if (synth.noteRouter().voiceTable().state(p) == VoiceTable_c::kCutOff) cut.push_back(p);
        EXPECT_EQ(cut, c.cutParts) << "choke " << c.chokeOfPart1;
        EXPECT_EQ(synth.noteRouter().voiceTable().state(3), VoiceTable_c::kHeld)
            << "the new note plays";
        for (int p : c.cutParts)
            EXPECT_EQ(synth.voice(p).cutOffs, 1);
    }
}

TEST(SynthMidiRouting, ASinglePartChokingItsNeighbourKeepsItsNotes)
{
    // With a single part there is neither a previous nor a next one. The neighbour search must not
    // come round to the part itself, or the second note would cut the first.
    for (int choke : {2, 3})
    {
        FakeHost host;
        PartsSynth synth(FakeHost::callback(), 1, 8, 1);
        synth.setPart(0, SynGloIns_c::kChoke, choke);
        synth.play(0x90, 60, 100);
        synth.play(0x90, 64, 100);
        EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 2) << "choke " << choke;
        EXPECT_EQ(cutOffVoices(synth), 0);
    }
}

TEST(SynthMidiRouting, MutedPartsPlayNothingAndAllNotesOffReleasesByPart)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 3);
    listenOnOwnChannels(synth);
    synth.setPart(2, SynGloIns_c::kMute, 1);
    synth.play(0x92, 60, 100);
    EXPECT_EQ(synth.voicesOfPart(2), 0);

    // The refused note of the muted part took no voice, so these three get voices 0, 1 and 2.
    // Releasing part 0 ends the first two and leaves 3 - 2 = 1 held.
    synth.play(0x90, 60, 100);
    synth.play(0x90, 62, 100);
    synth.play(0x91, 64, 100);
    EXPECT_EQ(synth.part(0, SynGloIns_c::kNotesOn), 2);
    synth.noteRouter().allNotesOff(0);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 1);
    EXPECT_EQ(synth.voice(0).offs, std::vector<int>{60});
    EXPECT_EQ(synth.voice(1).offs, std::vector<int>{62});
    synth.noteRouter().allNotesOff(NoteRouter::kAllParts);
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesHeld(), 0);
    EXPECT_EQ(synth.voice(2).offs, std::vector<int>{64});
    EXPECT_EQ(synth.noteRouter().voiceTable().voicesInUse(), 3) << "released voices still sound";
}

TEST(SynthMidiRouting, SwitchingMidiOffLetsThePartsVoicesGo)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 2);
    listenOnOwnChannels(synth);
    synth.play(0x90, 60, 100);
    synth.play(0x91, 60, 100);
    synth.play(0x80, 60, 0); // released, still sounding
    // Part 0's voice is already released at this point, so letting go must cover voices that are
    // still sounding, not just held ones. Part 1 plays the same key and has to keep its voice.
    synth.instrument(0).setMidiActive(false);
    EXPECT_EQ(synth.voicesOfPart(0), 0);
    EXPECT_EQ(synth.voicesOfPart(1), 1);
    EXPECT_EQ(synth.instrument(0).getVoicesInUse(), 0);
    synth.play(0x90, 62, 100);
    EXPECT_EQ(synth.voicesOfPart(0), 0) << "input off";
}

TEST(SynthMidiRouting, SoloMutesTheOtherPartsAndUnsoloRestoresTheirMutes)
{
    FakeHost host;
    PartsSynth synth(FakeHost::callback(), 4);
    synth.midiInput().setPartMute(2, false, true); // muted before the solo
    synth.midiInput().setPartSolo(1, false, true);
    // setPartSolo and setPartMute are each followed by applySoloMute, which works out the mutes of
    // the other parts. Its second argument is true after a solo change and false after a mute
    // change; 0 and 3 are the first and last part.
    synth.midiInput().applySoloMute(1, true, 0, 3, false);
    EXPECT_FALSE(synth.midiInput().getPartMute(1, false));
    for (int p : {0, 2, 3})
        EXPECT_TRUE(synth.midiInput().getPartMute(p, false)) << p;

    synth.midiInput().setPartSolo(1, false, false);
    synth.midiInput().applySoloMute(1, true, 0, 3, false);
    EXPECT_FALSE(synth.midiInput().getPartMute(0, false));
    EXPECT_FALSE(synth.midiInput().getPartMute(1, false));
    // Part 2 was muted before the solo and stays muted, while parts 0 and 3, silenced by the solo
    // alone, are heard again.
    EXPECT_TRUE(synth.midiInput().getPartMute(2, false));
    EXPECT_FALSE(synth.midiInput().getPartMute(3, false));

    // Unmuting a part while another is soloed solos it too.
    synth.midiInput().setPartSolo(0, false, true);
    synth.midiInput().applySoloMute(0, true, 0, 3, false);
    synth.midiInput().setPartMute(3, false, false);
    synth.midiInput().applySoloMute(3, false, 0, 3, false);
    // Part 0's solo had muted parts 1, 2 and 3. Clearing the mute of part 3 adds it to the soloed
    // parts, and part 1 stays muted.
    EXPECT_TRUE(synth.midiInput().getPartSolo(3, false));
    EXPECT_FALSE(synth.midiInput().getPartMute(3, false));
    EXPECT_TRUE(synth.midiInput().getPartMute(1, false));

    // The alternative accessors have nothing behind them here.
    EXPECT_FALSE(synth.midiInput().getPartSolo(0, true));
    synth.midiInput().setPartMute(0, true, true);
    EXPECT_FALSE(synth.midiInput().getPartMute(0, false));
}

TEST(SynthMidiRouting, ABankLoadCountsItsSoloedPartsSoUnsoloUnmutesTheRest)
{
    FakeHost host;
    std::vector<char> bank;
    {
        PartsSynth source(FakeHost::callback(), 4);
        source.midiInput().setPartSolo(1, false, true);
        source.midiInput().applySoloMute(1, true, 0, 3, false);
        void* data = nullptr;
        const VstInt32 size = source.getChunk(&data, false);
        ASSERT_GT(size, 0);
        // The bytes are copied while source is alive, because getChunk hands out a pointer to
        // memory that is not the caller's. Source is destroyed at the end of this block, so the
        // second object depends on the copy alone.
        bank.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    PartsSynth synth(FakeHost::callback(), 4);
    ASSERT_GT(synth.setChunk(bank.data(), static_cast<VstInt32>(bank.size()), false), 0);
    ASSERT_TRUE(synth.midiInput().getPartSolo(1, false));
    ASSERT_TRUE(synth.midiInput().getPartMute(0, false));

    synth.midiInput().setPartSolo(1, false, false);
    // No solo was ever set by a call on this object; it came in with the bank. The mutes can be
    // lifted here only if the load counted part 1 as soloed, so that this unsolo brings the count
    // to zero.
    synth.midiInput().applySoloMute(1, true, 0, 3, false);
    for (int p = 0; p < 4; ++p)
        EXPECT_FALSE(synth.midiInput().getPartMute(p, false)) << p;
}
