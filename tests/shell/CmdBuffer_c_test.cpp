// CmdBuffer_c on one thread: capacity, the three push modes, cancelling.
#include "core/ModuleHost.h"
#include "shell/CmdBuffer_c.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using enum ModuleHost::PushMode;

// Fields not passed keep the values of a default CmdEntry, so two commands with the same type, a
// and b compare equal.
CmdEntry command(uint32_t type, int a = 0, int b = 0)
{
    CmdEntry e;
    e.type = type;
    e.a = a;
    e.b = b;
    return e;
}

// Pops until the queue reports empty, so the result is in queue order and the queue can be reused
// afterwards.
std::vector<CmdEntry> drain(CmdBuffer_c& queue)
{
    std::vector<CmdEntry> out;
    CmdEntry e;
    while (queue.pop(&e))
        out.push_back(e);
    return out;
}

} // namespace

TEST(CmdBuffer_c, NPlacesHoldNMinusOneCommands)
{
    // 2 is the smallest size that holds a command at all, 3 the smallest that holds two.
    for (int n : {2, 3, 640})
    {
        CmdBuffer_c queue(n);
        for (int i = 0; i < n - 1; ++i)
        {
            const CmdEntry e = command('Z', i);
            ASSERT_TRUE(queue.push(&e, kPushAppend)) << n;
        }
        CmdEntry extra = command('Z', 999);
        // 999 is not among the queued values, which end at 638 for the largest queue. So neither
        // of the other modes finds an equal record to report or to remove, and all three need a
        // free place.
        EXPECT_FALSE(queue.push(&extra, kPushAppend)) << n;
        EXPECT_FALSE(queue.push(&extra, kPushUnlessQueued)) << n;
        EXPECT_FALSE(queue.push(&extra, kPushRemoveEqual)) << n;
        const auto out = drain(queue);
        ASSERT_EQ(out.size(), static_cast<size_t>(n - 1));
        for (int i = 0; i < n - 1; ++i)
            EXPECT_EQ(out[i].a, i);
        // Places come back after popping, across the wrap.
        for (int round = 0; round < 3; ++round)
        {
            // Each round sends n - 1 commands through n places, so the starting place moves on by
            // one and later rounds run past the end of the storage.
            for (int i = 0; i < n - 1; ++i)
            {
                const CmdEntry e = command('Z', i);
                ASSERT_TRUE(queue.push(&e, kPushAppend));
            }
            EXPECT_EQ(drain(queue).size(), static_cast<size_t>(n - 1));
        }
    }
}

TEST(CmdBuffer_c, RefusesEmptyTypesBadModesAndMissingRecords)
{
    CmdBuffer_c queue(8);
    CmdEntry zero = command(0);
    CmdEntry q = command('Q');
    // Type 0 is what a cancelled command carries when it pops, so it cannot be pushed as a
    // command.
    EXPECT_FALSE(queue.push(&zero, kPushAppend));
    // 3 and -1 lie just outside the three modes.
    EXPECT_FALSE(queue.push(&q, 3));
    EXPECT_FALSE(queue.push(&q, -1));
    EXPECT_FALSE(queue.push(nullptr, kPushAppend));
    EXPECT_FALSE(queue.pop(nullptr));
    // By the n - 1 rule one place holds no command: a push is refused and a pop finds nothing.
    CmdBuffer_c none(1);
    EXPECT_FALSE(none.push(&q, kPushAppend));
    CmdEntry out;
    EXPECT_FALSE(none.pop(&out));
}

TEST(CmdBuffer_c, RemoveEqualRemovesEqualRecordsAndAppendsTheNewOne)
{
    CmdBuffer_c queue(16);
    CmdEntry i1 = command('I', 1), i2 = command('I', 2), k = command('K', 5, 6),
             other = command('K', 5, 7);
    // Queued at first: I1, K(5,6), K(5,7), K(5,6). Pushing I2 removes I1 and goes to the end;
    // pushing K(5,6) removes both of its equals and follows. That leaves K(5,7), I2, K(5,6).
    queue.push(&i1, kPushAppend);
    queue.push(&k, kPushAppend);
    queue.push(&other, kPushAppend);
    queue.push(&k, kPushAppend);
    EXPECT_TRUE(queue.push(&i2, kPushRemoveEqual)); // any 'I' equals any 'I'
    EXPECT_TRUE(queue.push(&k, kPushRemoveEqual));
    const auto out = drain(queue);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0].compare(other));
    EXPECT_EQ(out[1].type, 'I');
    EXPECT_EQ(out[1].a, 2);
    EXPECT_TRUE(out[2].compare(k));
}

TEST(CmdBuffer_c, RemoveEqualOnAFullQueueFreesTheEqualPlacesFirst)
{
    CmdBuffer_c queue(4);
    CmdEntry a = command('A'), b = command('B');
    // Four places hold three commands, so A, B, A fills the queue. Removing both As before looking
    // for room lets the new A in and leaves B, A; checking for room first would refuse it.
    queue.push(&a, kPushAppend);
    queue.push(&b, kPushAppend);
    queue.push(&a, kPushAppend);
    EXPECT_FALSE(queue.push(&b, kPushAppend));
    EXPECT_TRUE(queue.push(&a, kPushRemoveEqual));
    const auto out = drain(queue);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, 'B');
    EXPECT_EQ(out[1].type, 'A');
}

TEST(CmdBuffer_c, UnlessQueuedAppendsOnlyWhenNoEqualRecordIsQueued)
{
    CmdBuffer_c queue(3);
    CmdEntry y1 = command('Y', 0, 7), y2 = command('Y', 0, 8);
    y1.midi[2] = 5;
    ASSERT_TRUE(queue.push(&y1, kPushUnlessQueued));
    ASSERT_TRUE(queue.push(&y2, kPushUnlessQueued));
    // Full, but an equal record is queued: success without a place.
    EXPECT_TRUE(queue.push(&y1, kPushUnlessQueued));
    CmdEntry differsInMidi = y1;
    differsInMidi.midi[2] = 6;
    // One differing midi byte makes it a different record, so it needs a place of its own and the
    // full queue refuses it.
    EXPECT_FALSE(queue.push(&differsInMidi, kPushUnlessQueued));
    // Two records come out, which shows that the repeated push of y1 reported success without
    // storing a copy.
    const auto out = drain(queue);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].midi[2], 5);
    EXPECT_EQ(out[1].b, 8);
}

TEST(CmdBuffer_c, AppendKeepsDuplicates)
{
    CmdBuffer_c queue(8);
    CmdEntry r = command('R');
    // Append does not look for equal records, so repeated commands each take a place and each pop.
    EXPECT_TRUE(queue.push(&r, kPushAppend));
    EXPECT_TRUE(queue.push(&r, kPushAppend));
    EXPECT_EQ(drain(queue).size(), 2u);
}

TEST(CmdBuffer_c, CancelledNotesKeepTheirPlacesAndPopAsTypeZero)
{
    CmdBuffer_c queue(4);
    CmdEntry q = command('Q', 1), x = command('X', 2);
    queue.push(&q, kPushAppend);
    queue.push(&x, kPushAppend);
    queue.push(&q, kPushAppend);
    // Cancelling changes the type of both 'Q' records to 0 where they stand and leaves X alone. No
    // place is freed until the consumer pops them, so the consumer has to expect type 0.
    queue.cancelNotes();
    EXPECT_FALSE(queue.push(&x, kPushAppend)); // still full
    const auto out = drain(queue);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, 0u);
    // The remaining fields survive the cancelling; a is still 1.
    EXPECT_EQ(out[0].a, 1);
    EXPECT_EQ(out[1].type, 'X');
    EXPECT_EQ(out[2].type, 0u);
}

TEST(CmdEntry, EqualityCoversEveryFieldExceptForProgramChanges)
{
    CmdEntry base;
    base.type = 'K';
    base.a = 1;
    base.b = 2;
    int target = 0;
    base.data = &target;
    base.text = "t";
    base.midi[3] = 4;
    // Each variant differs from base in exactly one field, so a comparison that skips a field
    // fails on that variant.
    std::vector<CmdEntry> variants(6, base);
    variants[0].type = 'L';
    variants[1].a = 9;
    variants[2].b = 9;
    variants[3].data = nullptr;
    variants[4].text = nullptr;
    variants[5].midi[3] = 0;
    EXPECT_TRUE(base.compare(base));
    for (const CmdEntry& v : variants)
        EXPECT_FALSE(base.compare(v));
    // Two program changes are equal by type alone, although a and b differ. This is why
    // kPushRemoveEqual keeps just the latest 'I'.
    CmdEntry i1, i2;
    i1.type = i2.type = 'I';
    i1.a = 1;
    i2.b = 2;
    EXPECT_TRUE(i1.compare(i2));
    // Clearing brings back the default state, pointers and midi bytes included.
    base.clear();
    EXPECT_TRUE(base.compare(CmdEntry{}));
}
