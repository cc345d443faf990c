// Voice allocation: the steal scenarios at polyphony 8 and 32, releasing a
// repeated key, the mono-legato steal order, reuse, the part iterator, and
// the table's and the instrument's counts agreeing after every step.
#include "instrument/VoiceTable_c.h"

#include "instrument/Instrument_c.h"
#include "TestInstrument.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace
{

uint32_t gNowMs = 1000;
uint32_t testClock()
{
    return gNowMs;
}

class VoiceTable : public ::testing::Test
{
protected:
    explicit VoiceTable(int voices = 32, bool monoSteal = false) : table(voices, monoSteal)
    {
        gNowMs = 1000;
        table.setClock(&testClock);
        for (int p = 0; p < 2; ++p)
        {
            parts.push_back(std::make_unique<TestInstrument>(&table));
            parts.back()->bind(p, voices);
        }
    }

    TestInstrument& part(int p) { return *parts[p]; }

    // Starts a note a millisecond after the previous event.
    int play(int p, int key, int channel = 0, int velocity = 100)
    {
        ++gNowMs;
        NoteC_c note;
        note.set(key, velocity, channel);
        bool reused = true;
        return table.allocate(p, &part(p), note, &reused, false);
    }

    int release(int entry)
    {
        ++gNowMs;
        table.releaseVoice(entry, 0);
        return entry;
    }

    // Counts recomputed from the entries equal the kept ones, in the table
    // and in every instrument.
    void expectCountsAgree()
    {
        int inUse = 0, held = 0;
        std::vector<int> partInUse(parts.size()), partHeld(parts.size());
        for (int i = 0; i < table.voiceCount(); ++i)
        {
            const VoiceTable_c::Entry& e = table.entry(i);
            const bool counted = e.state == VoiceTable_c::kHeld ||
                                 e.state == VoiceTable_c::kReleased ||
                                 e.state == VoiceTable_c::kCutOff;
            inUse += counted;
            held += e.state == VoiceTable_c::kHeld;
            if (counted && e.part >= 0)
            {
                ++partInUse[e.part];
                partHeld[e.part] += e.state == VoiceTable_c::kHeld;
            }
        }
        EXPECT_EQ(table.voicesInUse(), inUse);
        EXPECT_EQ(table.voicesHeld(), held);
        for (size_t p = 0; p < parts.size(); ++p)
        {
            EXPECT_EQ(parts[p]->getVoicesInUse(), partInUse[p]) << "part " << p;
            EXPECT_EQ(parts[p]->getVoicesHeld(), partHeld[p]) << "part " << p;
        }
    }

    int countState(int p, int state) const
    {
        int n = 0;
        for (int i = 0; i < table.voiceCount(); ++i)
            n += table.entry(i).part == p && table.entry(i).state == state;
        return n;
    }

    VoiceTable_c table;
    std::vector<std::unique_ptr<TestInstrument>> parts;
};

TEST_F(VoiceTable, NotesTakeFreeEntriesInOrderAndCount)
{
    EXPECT_EQ(play(0, 60), 0);
    EXPECT_EQ(play(0, 64), 1);
    EXPECT_EQ(play(1, 67, 3), 2);
    EXPECT_TRUE(part(0).isAudible());
    EXPECT_EQ(table.entry(2).channel, 3);
    EXPECT_EQ(table.entry(2).instrument, &part(1));
    expectCountsAgree();
    EXPECT_EQ(part(0).getVoicesInUse(), 2);
    EXPECT_EQ(part(1).getVoicesHeld(), 1);
    EXPECT_EQ(table.newestVoice(), 2);
}

TEST_F(VoiceTable, Polyphony8CutsTheOldestReleasedVoice)
{
    part(0).setPolyphony(8);
    for (int k = 0; k < 8; ++k)
        play(0, 60 + k);
    release(5);
    release(2); // released later than 5, so 5 is the oldest released
    const int entry = play(0, 80);
    EXPECT_EQ(entry, 8);
    EXPECT_EQ(table.state(5), VoiceTable_c::kCutOff);
    EXPECT_EQ(table.state(2), VoiceTable_c::kReleased);
    expectCountsAgree();
    EXPECT_EQ(part(0).getVoicesInUse(), 9); // the cut voice still fades

    table.markFree(5); // the cut voice has finished
    expectCountsAgree();
    EXPECT_EQ(part(0).getVoicesInUse(), 8);
}

TEST_F(VoiceTable, Polyphony8WithSixteenSoundingFreesOneAndCutsOne)
{
    part(0).setPolyphony(16);
    for (int k = 0; k < 16; ++k)
        play(0, 40 + k);
    for (int e = 0; e < 8; ++e)
        table.markStopped(e); // cut off, still fading
    part(0).setPolyphony(8);
    expectCountsAgree();

    const int entry = play(0, 90);
    // The oldest held voice (entry 8) is freed at once and taken by the new
    // note; the next oldest held one (entry 9) is cut off. Cut-off voices are
    // never chosen, and only one voice is freed.
    EXPECT_EQ(entry, 8);
    EXPECT_EQ(table.entry(8).key, 90);
    EXPECT_EQ(table.state(9), VoiceTable_c::kCutOff);
    for (int e = 10; e < 16; ++e)
        EXPECT_EQ(table.state(e), VoiceTable_c::kHeld) << e;
    EXPECT_EQ(countState(0, VoiceTable_c::kCutOff), 9);
    EXPECT_EQ(part(0).freedVoices, std::vector<int>{8});
    EXPECT_EQ(part(0).stoppedVoices, std::vector<int>{9});
    expectCountsAgree();
    EXPECT_EQ(part(0).getVoicesInUse(), 16);
    EXPECT_EQ(part(0).getVoicesHeld(), 7);
}

TEST_F(VoiceTable, FullTableAtPolyphony32FreesTheOldestVoice)
{
    for (int k = 0; k < 32; ++k)
        play(0, 30 + k);
    EXPECT_EQ(play(0, 100), 0) << "oldest held voice taken when none is released";
    EXPECT_EQ(table.entry(0).key, 100);
    expectCountsAgree();

    release(7);
    release(3);
    EXPECT_EQ(play(0, 101), 7) << "oldest released voice taken first";
    expectCountsAgree();
    EXPECT_EQ(table.voicesInUse(), 32);
    EXPECT_EQ(part(0).getVoicesInUse(), 32);
}

TEST_F(VoiceTable, ReleasingARepeatedKeyReleasesEveryHeldVoiceInIndexOrder)
{
    play(0, 50);
    play(0, 60);
    play(0, 55);
    play(0, 60);
    NoteC_c off;
    off.set(60, 0, 0);
    std::vector<int> released;
    for (int e; (e = table.releaseNote(0, off)) != -1;)
        released.push_back(e);
    EXPECT_EQ(released, (std::vector<int>{1, 3}));
    EXPECT_EQ(table.state(0), VoiceTable_c::kHeld);
    EXPECT_EQ(table.state(2), VoiceTable_c::kHeld);
    EXPECT_EQ(table.entry(1).velocity, 0);
    expectCountsAgree();

    // Any channel (16), and only the part's own notes.
    play(1, 50, 9);
    off.key = 50;
    off.channel = VoiceTable_c::kAnyChannel;
    EXPECT_EQ(table.releaseNote(0, off), 0);
    EXPECT_EQ(table.releaseNote(0, off), -1);
    EXPECT_EQ(table.state(4), VoiceTable_c::kHeld);
    expectCountsAgree();
}

TEST_F(VoiceTable, MonoLegatoStealOrder)
{
    // Stamps: entry e starts at 1001 + e; releases follow in the order given.
    play(1, 60, 0); // 0 part 1 held
    play(1, 60, 0); // 1 part 1, released below
    play(0, 62, 0); // 2 part 0 held, other key
    play(0, 60, 0); // 3 part 0 held, same key
    play(0, 64, 0); // 4 part 0, released below
    play(0, 60, 0); // 5 part 0, released below
    play(0, 60, 1); // 6 part 0 other channel, released first
    release(6);
    release(1);
    release(4);
    release(5);
    expectCountsAgree();

    const std::vector<int> order{5, 4, 3, 2, 6, 1, 0};
    for (int expected : order)
    {
        EXPECT_EQ(table.chooseVoiceToSteal(0, 60, 0), expected);
        table.markFree(expected);
    }
    EXPECT_EQ(table.chooseVoiceToSteal(0, 60, 0), -1);
    expectCountsAgree();
}

TEST_F(VoiceTable, ChannelSixteenMatchesEveryChannelWhenStealing)
{
    play(0, 60, 4);
    play(0, 60, 2);
    release(1);
    release(0);
    EXPECT_EQ(table.chooseVoiceToSteal(0, 60, VoiceTable_c::kAnyChannel), 1);
    EXPECT_EQ(table.chooseVoiceToSteal(0, 60, 7), 1) << "other channels only from step 5 on";
}

TEST_F(VoiceTable, MonoLegatoNoteTakesTheHeldVoice)
{
    part(0).setPolyphony(1);
    part(0).setLegato(true);
    EXPECT_EQ(play(0, 60), 0);
    EXPECT_EQ(play(0, 62), 0) << "legato: the held voice moves to the new key";
    EXPECT_TRUE(part(0).tookHeldVoice());
    EXPECT_EQ(table.entry(0).key, 62);
    expectCountsAgree();
    EXPECT_EQ(part(0).getVoicesInUse(), 1);

    release(0);
    // Released, nothing held: the sounding voice is cut off, a new one starts.
    EXPECT_EQ(play(0, 64), 1);
    EXPECT_EQ(table.state(0), VoiceTable_c::kCutOff);
    expectCountsAgree();
}

TEST_F(VoiceTable, ReusePrefersAReleasedVoiceOfTheSameNote)
{
    play(0, 60, 2);
    play(0, 61, 2);
    release(1);
    bool reused = false;
    EXPECT_EQ(table.findReusable(0, 61, 2, &reused), 1);
    EXPECT_TRUE(reused);
    EXPECT_EQ(table.findReusable(0, 61, 3, &reused), 2);
    EXPECT_FALSE(reused);
    EXPECT_EQ(table.findReusable(0, 61, VoiceTable_c::kAnyChannel, &reused), 1);

    NoteC_c note;
    note.set(61, 90, 2);
    EXPECT_EQ(table.allocate(0, &part(0), note, &reused, true), 1);
    EXPECT_TRUE(reused);
    EXPECT_EQ(table.state(1), VoiceTable_c::kHeld);
    expectCountsAgree();
}

TEST_F(VoiceTable, EndedEntryBackToHeldChangesNoCount)
{
    play(0, 60);
    release(0);
    table.markEnded(0);
    expectCountsAgree();
    const int inUse = table.voicesInUse(), held = table.voicesHeld();
    const int partInUse = part(0).getVoicesInUse(), partHeld = part(0).getVoicesHeld();
    table.setState(0, VoiceTable_c::kHeld, &part(0));
    EXPECT_EQ(table.state(0), VoiceTable_c::kHeld);
    EXPECT_EQ(table.voicesInUse(), inUse);
    EXPECT_EQ(table.voicesHeld(), held);
    EXPECT_EQ(part(0).getVoicesInUse(), partInUse);
    EXPECT_EQ(part(0).getVoicesHeld(), partHeld);
}

TEST_F(VoiceTable, PartWalkAndQueries)
{
    auto walk = [this](int part, int skip)
    {
        std::vector<int> seen;
        table.forEachOfPart(part, skip, [&](int e) { seen.push_back(e); });
        return seen;
    };
    EXPECT_TRUE(walk(0, -1).empty());
    play(0, 60);
    play(1, 61);
    play(0, 62);
    release(2);
    EXPECT_EQ(walk(0, -1), (std::vector<int>{0, 2}));
    EXPECT_EQ(walk(0, 0), (std::vector<int>{2}));
    EXPECT_EQ(walk(1, -1), (std::vector<int>{1}));
    int key = -1;

    EXPECT_TRUE(table.getPartNote(2, 0, &key));
    EXPECT_FALSE(table.getPartNote(1, 0, &key));
    int p = -1;
    EXPECT_TRUE(table.getHeld(1, &p, &key));
    EXPECT_EQ(p, 1);
    EXPECT_FALSE(table.getHeld(2, &p, &key));
    EXPECT_EQ(table.findVoice(0, 62, 0), 2);
    table.markStopped(2);
    EXPECT_EQ(table.findVoice(0, 62, 0), -1);
    EXPECT_EQ(table.findSounding(0), 0);
    EXPECT_EQ(table.countHeld(VoiceTable_c::kAnyChannel), 2);
    EXPECT_EQ(table.getNote(1).key, 61);
    EXPECT_EQ(table.getNote(500).key, table.getNote(31).key) << "entry numbers are clamped";
    expectCountsAgree();

    table.clear(true);
    EXPECT_EQ(part(0).getVoicesInUse(), 0);
    EXPECT_EQ(table.voicesInUse(), 0);
    EXPECT_EQ(table.findFree(), 0);
}

// The render loop's walk may free voices as it goes: the one it is on, or
// one further on, which it then does not reach. Entries past 64 lie in the
// second word of in-use bits.
class VoiceTableOf128 : public VoiceTable
{
protected:
    VoiceTableOf128() : VoiceTable(128) {}
};

TEST_F(VoiceTableOf128, APartWalkSeesFreesMadeDuringIt)
{
    for (int i = 0; i < 128; ++i)
        play(i % 2, 40 + i % 60);
    for (const int e : {63, 64, 65, 127})
        table.markFree(e);
    std::vector<int> seen;
    table.forEachOfPart(0, 2,
                        [&](int e)
                        {
                            seen.push_back(e);
                            table.markFree(e);
                            if (e == 60) table.markFree(62);
                            if (e == 120) table.markFree(122);
                        });
    std::vector<int> expected;
    for (int e = 0; e < 128; e += 2)
        if (e != 2 && e != 62 && e != 64 && e != 122) expected.push_back(e);
    EXPECT_EQ(seen, expected);
    expectCountsAgree();
}

TEST_F(VoiceTable, AgesSurviveTheClockWrap)
{
    gNowMs = 0xFFFFFFF0u;
    play(0, 60); // started just before the wrap
    gNowMs = 5;
    play(0, 61); // just after it
    EXPECT_EQ(table.newestVoice(), 1);
    part(0).setPolyphony(2);
    EXPECT_EQ(play(0, 62), 2);
    EXPECT_EQ(table.state(0), VoiceTable_c::kCutOff)
        << "the older voice is the one before the wrap";
}

TEST_F(VoiceTable, NewestVoiceFollowsTableChangesAndTheClockBothWays)
{
    // Each step changes the table or only the clock, then asks again: an
    // answer kept from an earlier step must never outlive what it was found for.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int newest;
    };
    const std::vector<Step> steps = {
        {"a note at 1001", [&] { play(0, 60); }, 0},
        {"the clock goes back before it", [&] { gNowMs = 900; }, -1},
        {"a note at 901", [&] { play(0, 61); }, 1},
        {"the clock reaches the first note's start", [&] { gNowMs = 1001; }, 0},
        {"both ages past half the clock's range", [&] { gNowMs = 1001u + 0x80000000u; }, -1},
        {"back to 1101", [&] { gNowMs = 1101; }, 0},
        {"the newer note's entry freed", [&] { table.markFree(0); }, 1},
        {"a note at 1102 in the freed entry", [&] { play(1, 62); }, 0},
        {"the table cleared", [&] { table.clear(true); }, -1},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(table.newestVoice(), step.newest) << step.what;
        EXPECT_EQ(table.newestVoice(), step.newest) << step.what << ", asked again";
    }
}

} // namespace
