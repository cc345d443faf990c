// The instrument slot: queue order and overflow, splitting a block at events,
// ticks and 64-frame sub-blocks, the tick request rule, and how voices end.
#include "instrument/Instrument_c.h"

#include "TestInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

struct Executed
{
    // Block position at the moment the event ran, which can differ from the offset it was queued
    // with.
    int position;
    uint8_t status, data1;
};

// Records sub-blocks and executed events instead of rendering voices.
class RecordingInstrument : public TestInstrument
{
public:
    RecordingInstrument() { bind(0, 32); }

    void renderVoices(int frames) override
    {
        // Noted before the base runs, so the list shows how the block was split even when no voice
        // sounds.
        subBlocks.push_back(frames);
        Instrument_c::renderVoices(frames);
    }
    void doMidiEvent(uint8_t status, uint8_t data1, uint8_t, bool) override
    {
        executed.push_back({getBlockPosition(), status, data1});
    }
    void tempoTick() override { ticks.push_back(getBlockPosition()); }

    std::vector<int> subBlocks;
    std::vector<Executed> executed;
    std::vector<int> ticks;
};

TEST(Instrument, EqualOffsetsKeepArrivalOrder)
{
    RecordingInstrument inst;
    inst.queueMidi(10, 0x90, 1, 100);
    inst.queueMidi(5, 0x90, 2, 100);
    inst.queueMidi(10, 0x90, 3, 100);
    inst.renderBlock(64);
    ASSERT_EQ(inst.executed.size(), 3u);
    EXPECT_EQ(inst.executed[0].data1, 2);
    EXPECT_EQ(inst.executed[0].position, 5);
    EXPECT_EQ(inst.executed[1].data1, 1);
    EXPECT_EQ(inst.executed[1].position, 10);
    EXPECT_EQ(inst.executed[2].data1, 3);
    // The two events at offset 10 share one split: 5 frames up to the first event, 5 up to the
    // pair, then 54 to the end. No empty sub-block is rendered between them.
    EXPECT_EQ(inst.subBlocks, (std::vector<int>{5, 5, 54}));
    EXPECT_EQ(inst.getQueueCount(), 0);
}

TEST(Instrument, AQueueFullOfNoteOnsKeepsTheEarliestNoteOns)
{
    RecordingInstrument inst;
    // The offsets run from 100 to 482, one for each of the 383 places, so the entry that gives way
    // can be told by its offset.
    for (int i = 0; i < Instrument_c::kQueueCapacity; ++i)
        inst.queueMidi(100 + i, 0x90, static_cast<uint8_t>(i % 128), 1);
    EXPECT_EQ(inst.getQueueCount(), 383);
    inst.queueMidi(3, 0x90, 7, 1); // the 384th, smallest offset: kept
    EXPECT_EQ(inst.getQueueCount(), 383);
    EXPECT_EQ(inst.getQueuedEvent(0).frameOffset, 3);
    EXPECT_EQ(inst.getQueuedEvent(382).frameOffset, 100 + 381) << "the latest fell off";
    inst.queueMidi(10000, 0x90, 8, 1); // latest of all: itself dropped
    EXPECT_EQ(inst.getQueuedEvent(382).frameOffset, 100 + 381);
    // Offset 0 would put both events first in the queue, but against a queue full of note-ons the
    // kind of event counts before its offset, so the entry at offset 3 stays in front.
    inst.queueMidi(0, 0xB0, 7, 1); // a controller never pushes out a note-on
    inst.queueMidi(0, 0xE0, 0, 64);
    EXPECT_EQ(inst.getQueuedEvent(0).frameOffset, 3);
    EXPECT_EQ(inst.getQueueCount(), 383);
}

// Note-offs that release nothing where they stand (a host's panic, a flood of
// note-offs for keys that are up) fold into the release set, so the note-ons
// among them keep their places; they still run after the block's last event,
// unless a note-on of their key follows them.
TEST(Instrument, NoteOffsThatReleaseNothingMakeRoomForNoteOns)
{
    using Event = Instrument_c::MidiEvent;
    // Builds 16 * 128 = 2048 note-offs at one frame, more than five times what the queue holds.
    auto panic = [](int frame)
    {
        std::vector<Event> list;
        for (int c = 0; c < 16; ++c)
            for (int key = 0; key < 128; ++key)
                list.push_back(
                    {frame, static_cast<uint8_t>(0x80 | c), static_cast<uint8_t>(key), 0});
        return list;
    };
    const std::vector<Event> chord = {
        {10, 0x90, 60, 100}, {10, 0x90, 64, 100}, {10, 0x90, 67, 100}};
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        std::vector<int> sounding; // keys of channel 0 left on after the block
    };
    std::vector<Case> cases;
    {
        Case c{"panic, then a chord", panic(0), {60, 64, 67}};
        c.events.insert(c.events.end(), chord.begin(), chord.end());
        cases.push_back(c);
    }
    {
        Case c{"a chord, then a panic before it", chord, {60, 64, 67}};
        // Here arrival order and time order disagree: the panic is queued after the chord but
        // stands at frame 0, before the chord's frame 10. It must not silence the chord.
        const std::vector<Event> p = panic(0);
        c.events.insert(c.events.end(), p.begin(), p.end());
        cases.push_back(c);
    }
    {
        Case c{"a chord, then a panic after it", chord, {}};
        // At frame 20 the same note-offs come after the chord, so three of them do release
        // something and must not be lost among the idle ones.
        const std::vector<Event> p = panic(20);
        c.events.insert(c.events.end(), p.begin(), p.end());
        cases.push_back(c);
    }
    {
        Case c{"note-on 60, then 1000 note-offs of other keys", {{0, 0x90, 60, 100}}, {60}};
        // The keys run from 61 to 120 and the offsets from 1 to 500, so none of these note-offs
        // matches key 60 on any channel.
        for (int i = 0; i < 1000; ++i)
            c.events.push_back({1 + i % 500, static_cast<uint8_t>(0x80 | (i % 16)),
                                static_cast<uint8_t>(61 + i % 60), 0});
        cases.push_back(c);
    }
    {
        Case c{"note-on 60, then 1000 note-offs, one of them its own", {{0, 0x90, 60, 100}}, {}};
        // Only the entry for i = 700, at offset 701, carries key 60. It has to be told apart from
        // 999 idle note-offs, long after the queue has filled.
        for (int i = 0; i < 1000; ++i)
            c.events.push_back({1 + i, 0x80, static_cast<uint8_t>(i == 700 ? 60 : 61 + i % 60), 0});
        cases.push_back(c);
    }
    {
        // 128 (key 127) plays as 115: a note-off of 115 releases it.
        Case c{"a key above 120 and the key it plays as", {{0, 0x90, 127, 100}}, {}};
        // These go to channel 1, so even those for keys 115 and 127 leave the note on channel 0
        // alone. Only the note-off of key 115 on channel 0, at offset 600, may end it.
        for (int i = 0; i < 500; ++i)
            c.events.push_back({1 + i, 0x81, static_cast<uint8_t>(i % 128), 0});
        c.events.push_back({600, 0x80, 115, 0});
        for (int i = 0; i < 500; ++i)
            c.events.push_back({601 + i, 0x81, static_cast<uint8_t>(i % 128), 0});
        cases.push_back(c);
    }
    {
        Case c{"a second note-off and a new note of the same key",
               {{0, 0x90, 60, 100}, {5, 0x80, 60, 0}},
               {60}};
        // Key 60 is already up at offset 5, so these 400 note-offs are idle. If they were put off
        // to the end of the block they would cut the note that starts at offset 500, which is why
        // a later note-on of the same key matters.
        for (int i = 0; i < 400; ++i)
            c.events.push_back({6 + i, 0x80, 60, 0});
        c.events.push_back({500, 0x90, 60, 100});
        cases.push_back(c);
    }
    for (const Case& c : cases)
    {
        // Overrides the recording once more to keep the second data byte, which is needed to tell
        // a real note-on from one with velocity 0.
        struct Recorder : RecordingInstrument
        {
            void doMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, bool) override
            {
                events.push_back({getBlockPosition(), status, data1, data2});
            }
            std::vector<Event> events;
        } inst;
        for (const Event& e : c.events)
            inst.queueMidi(e.frameOffset, e.status, e.data1, e.data2);
        // Long enough for the largest offset used in the cases, 1100, so one block runs whatever
        // was kept.
        inst.renderBlock(4096);
        // Replays the events in the order they ran, channel by key; what is still true at the end
        // is a sounding note.
        bool on[16][128] = {};
        int noteOns = 0, sentNoteOns = 0;
        for (const Event& e : inst.events)
        {
            const bool isOn = (e.status & 0xF0) == 0x90 && e.data2 > 0;
            noteOns += isOn;
            // Folds keys above 120 down an octave, as the instrument plays them: 127 becomes 115,
            // so the note-on and the note-off of 115 meet in the same cell.
            const int key = e.data1 > 120 ? e.data1 - 12 : e.data1;
            if (isOn || (e.status & 0xF0) == 0x80) on[e.status & 0x0F][key] = isOn;
        }
        for (const Event& e : c.events)
            sentNoteOns += (e.status & 0xF0) == 0x90 && e.data2 > 0;
        // Both checks are needed. The count shows that no note-on was dropped, while the sounding
        // keys show that the note-offs took effect at the right point among them.
        EXPECT_EQ(noteOns, sentNoteOns) << c.name << ": every note-on ran";
        std::vector<int> sounding;
        for (int key = 0; key < 128; ++key)
            if (on[0][key]) sounding.push_back(key);
        EXPECT_EQ(sounding, c.sounding) << c.name;
    }
}

// A block with more events than the queue holds: every release runs, every
// controller ends at its last value, and the order of what runs is kept.
TEST(Instrument, AFullQueueKeepsEveryReleaseAndTheLastControllerValues)
{
    using Event = Instrument_c::MidiEvent;
    struct Case
    {
        const char* name;
        std::vector<Event> events;
    };
    auto noteOnAndOff = [](int offset, int channel, int key, int length)
    {
        return std::vector<Event>{
            {offset, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), 100},
            {offset + length, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0}};
    };
    std::vector<Case> cases;
    {
        Case c{"note, 382 controllers, note-off", {{0, 0x90, 60, 100}}};
        // With the note-on these fill the 383 places exactly, so the note-off queued after them,
        // the 384th event, arrives at a full queue. The controllers 1, 11 and 74 take turns, so
        // each has many older values that can be spared.
        for (int i = 0; i < 382; ++i)
            c.events.push_back({1 + i * 2, 0xB0,
                                static_cast<uint8_t>(i % 3 == 0   ? 1
                                                     : i % 3 == 1 ? 11
                                                                  : 74),
                                static_cast<uint8_t>(i % 128)});
        c.events.push_back({1014, 0x80, 60, 0});
        cases.push_back(c);
    }
    {
        Case c{"250 note pairs", {}};
        // Makes 500 events. Channel and key together repeat only after 400 steps, so the 250 notes
        // are all different and no note-off can stand in for another.
        for (int i = 0; i < 250; ++i)
            for (const Event& e : noteOnAndOff(i * 2, i % 16, 20 + i % 100, 1))
                c.events.push_back(e);
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const Event& a, const Event& b)
                         { return a.frameOffset < b.frameOffset; });
        cases.push_back(c);
    }
    {
        Case c{"a controller every 8 frames", noteOnAndOff(0, 0, 64, 4000)};
        // Adds 512 controllers to the note's two events. Up to frame 4000 they go in before the
        // last element, the note-off at 4000, and from there on they are appended, which keeps the
        // list in time order.
        for (int f = 0; f < 4096; f += 8)
            c.events.insert(c.events.end() - (f < 4000 ? 1 : 0),
                            {f, 0xB1, 7, static_cast<uint8_t>(f / 8 % 128)});
        cases.push_back(c);
    }
    {
        Case c{"note-offs and pedal-ups only", {}};
        // 600 note-offs and 16 pedal-ups, 616 events in all, without a single note-on. Channel and
        // key differ in each note-off, so none repeats another, and the queue has nothing less
        // important to drop.
        for (int i = 0; i < 600; ++i)
            c.events.push_back(
                {i, static_cast<uint8_t>(0x80 | (i % 16)), static_cast<uint8_t>(i / 16), 0});
        for (int ch = 0; ch < 16; ++ch)
            c.events.push_back({700, static_cast<uint8_t>(0xB0 | ch), 64, 0});
        cases.push_back(c);
    }
    {
        // Parameter numbers act in sequence: nothing of them is thinned, and
        // what gives way is the latest, never a release.
        Case c{"NRPN sequences", {{0, 0x90, 60, 100}}};
        // Four bytes for each of 100 steps, plus the note's two events, make 402. The four bytes
        // of a step share one offset, so their order rests on arrival order alone.
        for (int i = 0; i < 100; ++i)
            for (const uint8_t n : {99, 98, 6, 38})
                c.events.push_back({1 + i, 0xB0, n, static_cast<uint8_t>(i)});
        c.events.push_back({900, 0x80, 60, 0});
        cases.push_back(c);
    }

    // Controller 64 counts as a release whatever its value, which holds here because the cases
    // send it only with value 0, pedal up.
    auto isOff = [](const Event& e)
    { return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0xB0 && e.data1 == 64); };
    for (const Case& c : cases)
    {
        struct Recorder : RecordingInstrument
        {
            void doMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, bool) override
            {
                events.push_back({getBlockPosition(), status, data1, data2});
            }
            std::vector<Event> events;
        } inst;
        for (const Event& e : c.events)
            inst.queueMidi(e.frameOffset, e.status, e.data1, e.data2);
        inst.renderBlock(4096);

        int offsQueued = 0, offsRun = 0;
        for (const Event& e : c.events)
            offsQueued += isOff(e);
        for (const Event& e : inst.events)
            offsRun += isOff(e);
        EXPECT_EQ(offsRun, offsQueued) << c.name;
        for (const Event& e : inst.events)
        {
            if ((e.status & 0xF0) != 0x80) continue;
            // The counts alone could match with wrong events among them, so this also checks that
            // a note-off that ran was queued with the same channel and key.
            EXPECT_TRUE(std::any_of(c.events.begin(), c.events.end(),
                                    [&](const Event& q)
                                    { return q.status == e.status && q.data1 == e.data1; }))
                << c.name;
        }
        // Controllers that may be thinned end at their last value.
        for (const uint8_t n : {1, 7, 11, 74})
        {
            // Both stay -1 when a case does not send the controller, so the comparison then
            // passes. The channel is ignored, which works because no case sends one of these
            // numbers on two channels.
            int last = -1, ran = -1;
            for (const Event& e : c.events)
                if ((e.status & 0xF0) == 0xB0 && e.data1 == n) last = e.data2;
            for (const Event& e : inst.events)
                if ((e.status & 0xF0) == 0xB0 && e.data1 == n) ran = e.data2;
            EXPECT_EQ(ran, last) << c.name << " controller " << int(n);
        }
        // NRPN bytes that ran keep their order: 99, 98, 6, 38 over and over.
        std::vector<uint8_t> nrpn;
        for (const Event& e : inst.events)
            if (e.status == 0xB0 &&
                (e.data1 == 99 || e.data1 == 98 || e.data1 == 6 || e.data1 == 38))
                nrpn.push_back(e.data1);
        // A byte lost from the middle would shift those after it against the pattern and fail
        // here; bytes missing at the very end are accepted.
        for (size_t i = 0; i < nrpn.size(); ++i)
            EXPECT_EQ(nrpn[i], (std::vector<uint8_t>{99, 98, 6, 38})[i % 4])
                << c.name << " at " << i;
    }
}

// The events the audio thread keeps beside a busy queue follow the same rule,
// in arrival order.
TEST(Instrument, HeldEventsBesideABusyQueueKeepEveryRelease)
{
    // The using-declarations make makeRoom and ReleaseOverflow reachable from the test, which then
    // works on a plain list without a queue or a second thread.
    struct Held : RecordingInstrument
    {
        using Instrument_c::makeRoom;
        using Instrument_c::ReleaseOverflow;
    } inst;
    using Event = Instrument_c::MidiEvent;
    std::vector<Event> list(Instrument_c::kQueuePlaces);
    Held::ReleaseOverflow overflow;
    // makeRoom lowers this itself when it takes an entry out. Its answer tells whether the new
    // event now has a place; it does not add the event to the list.
    int count = 0;
    for (; count < Instrument_c::kQueueCapacity; ++count)
        list[static_cast<size_t>(count)] = {count, 0x90, static_cast<uint8_t>(count % 128), 100};
    // A note-off of a key the list started waits in the overflow rather than
    // push out a note-on; a note-on arriving last gives way itself.
    EXPECT_FALSE(inst.makeRoom(list.data(), count, {500, 0x80, 5, 0}, overflow, false));
    EXPECT_EQ(count, Instrument_c::kQueueCapacity);
    // The release set has one bit per key, found by channel, then 64-key word, then bit: key 5 on
    // channel 0 is bit 5 of word 0.
    EXPECT_NE(overflow.keys[0][0] & (uint64_t{1} << 5), 0u);
    // Offset 0 does not help here, unlike in the queue: this list goes by arrival, so the newest
    // note-on is the one that gives way.
    EXPECT_FALSE(inst.makeRoom(list.data(), count, {0, 0x90, 1, 100}, overflow, false));
    // An arriving controller gives way itself; an arriving note-on pushes
    // out the latest controller, never a note-on.
    list[100] = {700, 0xB0, 7, 1};
    list[200] = {800, 0xB0, 10, 1};
    EXPECT_FALSE(inst.makeRoom(list.data(), count, {0, 0xB0, 11, 1}, overflow, false));
    EXPECT_TRUE(inst.makeRoom(list.data(), count, {0, 0x90, 1, 100}, overflow, false));
    EXPECT_EQ(count, Instrument_c::kQueueCapacity - 1);
    // The entry at index 200 was taken out and the later ones moved down by one, so the note-on
    // with offset 201 now stands there. The controller at 700 is earlier and stays.
    EXPECT_EQ(list[200].frameOffset, 201) << "the controller at 800 gave way";
    EXPECT_EQ(list[100].frameOffset, 700);

    // Nothing but note-offs of keys the list started: a further note-off waits in the overflow.
    count = 0;
    // Pairs a note-on with its own note-off, so none of the listed note-offs is idle and none can
    // be folded away. The capacity is odd, hence the second check of the count: the 383rd entry is
    // a note-on without its partner.
    for (int i = 0; count < Instrument_c::kQueueCapacity; ++i)
    {
        list[static_cast<size_t>(count++)] = {i, static_cast<uint8_t>(0x90 | (i % 16)),
                                              static_cast<uint8_t>(i / 16), 100};
        if (count < Instrument_c::kQueueCapacity)
            list[static_cast<size_t>(count++)] = {i, static_cast<uint8_t>(0x80 | (i % 16)),
                                                  static_cast<uint8_t>(i / 16), 0};
    }
    // Bits left from the calls above would otherwise satisfy the checks below.
    overflow.clear();
    EXPECT_FALSE(inst.makeRoom(list.data(), count, {900, 0x80, 0, 0}, overflow, false));
    EXPECT_NE(overflow.keys[0][0] & 1u, 0u);
    // One note-off the list has no note-on for: it folds and makes room.
    list[1] = {0, 0x82, 99, 0};
    // The listed note-off of key 99 on channel 2 has no note-on before it, so it moves into the
    // idle set and its place goes to the arriving event. Key 99 falls in the second word, at bit
    // 99 - 64 = 35.
    EXPECT_TRUE(inst.makeRoom(list.data(), count, {900, 0x83, 100, 0}, overflow, false));
    EXPECT_EQ(count, Instrument_c::kQueueCapacity - 1);
    EXPECT_NE(overflow.idleKeys[2][1] & (uint64_t{1} << (99 - 64)), 0u);
}

TEST(Instrument, LateAndEarlyEventsRunAtTheBlockEdges)
{
    RecordingInstrument inst;
    inst.queueMidi(-7, 0x80, 1, 0);
    inst.queueMidi(500, 0x80, 2, 0);
    inst.queueMidi(100, 0x80, 3, 0);
    // Offset -7 is run at position 0 and offset 500 at position 100. An offset equal to the block
    // length also runs at the end of this block rather than in the next, and before the one at
    // 500, since the queue is ordered by the offsets as given.
    inst.renderBlock(100);
    ASSERT_EQ(inst.executed.size(), 3u);
    EXPECT_EQ(inst.executed[0].position, 0);
    EXPECT_EQ(inst.executed[1].position, 100);
    EXPECT_EQ(inst.executed[1].data1, 3);
    EXPECT_EQ(inst.executed[2].position, 100);
    EXPECT_EQ(inst.getBlockPosition(), 100);
}

TEST(Instrument, BlocksSplitIntoSubBlocksOf64)
{
    struct Case
    {
        int frames;
        std::vector<int> subBlocks;
    };
    const Case cases[] = {
        {64, {64}},
        {65, {64, 1}},
        {200, {64, 64, 64, 8}},
    };
    for (const Case& c : cases)
    {
        RecordingInstrument inst;
        inst.renderBlock(c.frames);
        // The last piece holds what is left: 200 is three times 64 and 8 more, while 64 leaves
        // nothing over and gives no empty piece.
        EXPECT_EQ(inst.subBlocks, c.subBlocks) << c.frames;
        EXPECT_EQ(inst.getBlockPosition(), c.frames);
    }
}

TEST(Instrument, SilentPartRendersNothing)
{
    RecordingInstrument inst;
    inst.renderBlock(64); // nothing sounds: has voices turns false
    // The first block is rendered even though nothing sounds, so its entry has to go before the
    // second block can be judged.
    inst.subBlocks.clear();
    const double tickPosition = inst.getTickPosition();
    inst.renderBlock(256);
    EXPECT_TRUE(inst.subBlocks.empty());
    // A silent part does not count tempo ticks either; its tick position stands still while the
    // block passes.
    EXPECT_EQ(inst.getTickPosition(), tickPosition);
}

TEST(Instrument, TickRequestsEndAtTheTick)
{
    RecordingInstrument inst;
    // The request for 20000 frames is cut to the 11024 left before the tick. The tick itself is
    // not raised yet; that happens at the start of the next request, which then gets its full 10
    // frames.
    EXPECT_EQ(inst.framesToTick(20000), 11024);
    EXPECT_TRUE(inst.ticks.empty());
    EXPECT_EQ(inst.framesToTick(10), 10) << "the tick is raised first";
    EXPECT_EQ(inst.ticks.size(), 1u);
    EXPECT_DOUBLE_EQ(inst.getTickPosition(), 11.0);
}

TEST(Instrument, BlockSplitsAtTheTempoTick)
{
    RecordingInstrument inst;
    inst.setSampleRate(44100.0f); // a sixteenth at 120 BPM: 5512.5 frames
    EXPECT_DOUBLE_EQ(inst.getTickPeriod(), 5512.5);
    inst.alignTickPhase(0.0, 5500.0, 0); // 5502 frames since the tick
    inst.queueMidi(0, 0x90, 60, 100);    // keeps the part rendering
    inst.renderBlock(64);
    // The tick is due in 5512.5 - 5502 = 10.5 frames. It falls between two samples and is taken at
    // the next whole one, so the block splits into 11 and 64 - 11 = 53.
    EXPECT_EQ(inst.subBlocks, (std::vector<int>{11, 53}));
    EXPECT_EQ(inst.ticks, (std::vector<int>{11}));
}

TEST(Instrument, PolyphonyAndChannelTables)
{
    RecordingInstrument inst;
    inst.setPolyphony(40);
    // Limited to the 32 voices given to bind; a negative number becomes 0.
    EXPECT_EQ(inst.getPolyphony(), 32);
    inst.setPolyphony(-3);
    EXPECT_EQ(inst.getPolyphony(), 0);
    inst.setPolyphony(1);
    // One voice is not enough for mono legato: the legato switch must be on as well.
    EXPECT_FALSE(inst.isMonoLegato());
    inst.setLegato(true);
    EXPECT_TRUE(inst.isMonoLegato());

    // Channel numbers outside 0 to 15 are moved to the nearest end, so -4 sets channel 0 and 99
    // sets channel 15.
    inst.setChannelFirstNote(-4, true);
    EXPECT_TRUE(inst.isChannelFirstNote(0));
    inst.setChannelFirstNote(99, true);
    EXPECT_TRUE(inst.isChannelFirstNote(15));
    EXPECT_FALSE(inst.getChannelVoice(3, nullptr, nullptr));

    inst.setOutputChannel(2);
    EXPECT_EQ(inst.getFirstOutputChannel(), 2);
    // The end is one past the last channel, so the part covers channels 2 and 3.
    EXPECT_EQ(inst.getEndOutputChannel(), 4);
}

TEST(Instrument, MidiOffDropsTheQueueAndNewEvents)
{
    RecordingInstrument inst;
    inst.queueMidi(1, 0x90, 60, 100);
    inst.setMidiActive(false);
    EXPECT_EQ(inst.getQueueCount(), 0);
    inst.queueMidi(1, 0x90, 61, 100);
    EXPECT_EQ(inst.getQueueCount(), 0);
    inst.setMidiActive(true);
    inst.queueMidi(1, 0x90, 62, 100);
    // Only the event queued after switching MIDI back on is there. The one dropped at the switch
    // and the one refused while it was off do not return.
    EXPECT_EQ(inst.getQueueCount(), 1);
}

TEST(Instrument, InitNeedsASynth)
{
    TestInstrument inst;
    inst.init(nullptr, 3, 8, 0);
    // Without a Synth, init leaves the part unbound at index -1, and a later bind still works.
    EXPECT_EQ(inst.getPartIndex(), -1);
    EXPECT_EQ(inst.getSynth(), nullptr);
    inst.bind(3, 8);
    EXPECT_EQ(inst.getPartIndex(), 3);
    EXPECT_EQ(inst.getPolyphony(), 8);
}

} // namespace

namespace
{

// A clock that moves on by a millisecond at every reading.
uint32_t steppingClock()
{
    // Keeps its value between tests, so the clock never steps back when another test sets it on
    // its own table.
    static uint32_t now = 1;
    return ++now;
}

// Voices that sound until told to stop, retired the way the Synth does it.
class VoiceRenderingInstrument : public TestInstrument
{
public:
    explicit VoiceRenderingInstrument(VoiceTable_c* table) : TestInstrument(table, true)
    {
        bind(0, 8);
        table->setClock(&steppingClock);
    }

    // Takes an entry straight from the voice table, without the event queue, and marks it as
    // sounding. The entry number is also the voice number that the render and retire calls below
    // receive.
    int play(int key)
    {
        NoteC_c note;
        note.set(key, 100, 0);
        bool reused = false;
        const int entry = table_->allocate(0, this, note, &reused, false);
        sounding[entry] = true;
        return entry;
    }

    void finishBlock(int frames) override
    {
        Instrument_c::finishBlock(frames);
        // Must come after the base call, which may have found the part silent and cleared the
        // flag; set before it, the value could be lost.
        if (tail) hasVoices_ = true;
    }

    // Indexed by table entry, so it must have as many places as the tables of 8 made in the tests.
    bool sounding[8] = {};
    bool tail = false; // an effect tail keeps the part rendering
    std::vector<int> rendered, leads, kept, freed;

protected:
    int renderVoiceObject(int voice, int, bool lead) override
    {
        rendered.push_back(voice);
        if (lead) leads.push_back(voice);
        // An answer of 0 says that the voice has ended; it is then retired through one of the two
        // calls below.
        return sounding[voice] ? 1 : 0;
    }
    // A kept voice is only marked as ended and still holds its table entry, while a freed one
    // gives its entry back.
    void retireVoiceKept(int voice) override
    {
        kept.push_back(voice);
        table_->markEnded(voice);
    }
    void retireVoiceFreed(int voice) override
    {
        freed.push_back(voice);
        table_->markFree(voice);
    }
};

TEST(InstrumentVoices, NewestVoiceRendersLastAsTheLead)
{
    VoiceTable_c table(8, false);
    VoiceRenderingInstrument inst(&table);
    inst.play(60);
    inst.play(64);
    inst.play(67);
    inst.renderBlock(64);
    // The entries are given out in order from 0, so the newest note, key 67, is entry 2: it comes
    // last and is the only lead.
    EXPECT_EQ(inst.rendered, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(inst.leads, std::vector<int>{2});
    EXPECT_TRUE(inst.kept.empty());
    EXPECT_TRUE(inst.freed.empty());
}

TEST(InstrumentVoices, RoutedPartKeepsItsLastVoiceUntilThePartFallsSilent)
{
    VoiceTable_c table(8, false);
    VoiceRenderingInstrument inst(&table);
    inst.tail = true;
    inst.play(60);
    inst.play(64);
    // Entry 1 still sounds, so the part has another voice to go on with and this one need not be
    // kept.
    inst.sounding[0] = false; // an older voice ends: freed
    inst.renderBlock(64);
    EXPECT_EQ(inst.freed, std::vector<int>{0});
    EXPECT_TRUE(inst.kept.empty());

    inst.sounding[1] = false; // the last voice ends: kept, ended
    // Cleared so that the checks after the next block see only what that block retires.
    inst.freed.clear();
    inst.renderBlock(64);
    EXPECT_EQ(inst.kept, std::vector<int>{1});
    EXPECT_TRUE(inst.freed.empty());
    EXPECT_EQ(table.state(1), VoiceTable_c::kEnded);
    EXPECT_FALSE(inst.tookHeldVoice());

    inst.tail = false; // the tail has died away: the kept voice goes too
    inst.kept.clear();
    // No voice ends in this block: entry 1 was already marked as ended. It is freed because
    // nothing sets the flag again after the base finishes the block, so the part counts as silent.
    inst.renderBlock(64);
    EXPECT_EQ(inst.freed, std::vector<int>{1});
    EXPECT_EQ(table.state(1), VoiceTable_c::kFree);
    EXPECT_FALSE(inst.hasVoices());
}

} // namespace
