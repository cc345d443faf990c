// CmdBuffer_c under concurrent use: an audio-side, a UI-side and a host-thread
// producer push with all three modes while one consumer pops. Every unique
// command arrives exactly once, in its producer's order, with its fields
// intact; the queue never holds more than its capacity.
#include "core/ModuleHost.h"
#include "shell/CmdBuffer_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using enum ModuleHost::PushMode;

constexpr int kPerProducer = 4000;
constexpr int kPlaces = 64; // small, so the queue is often full

// Derives the fields from type and seq, so a record mixed from two pushes can be told from a whole
// one. make('A', 258) gives a = 258, b = -259, midi[0] = 2, midi[1] = 1 and midi[2] = 65.
CmdEntry make(uint32_t type, int seq)
{
    CmdEntry e;
    e.type = type;
    e.a = seq;
    e.b = ~seq;
    // Both pointers are numbers cast to pointer types and point at nothing, so they may be
    // compared but not followed.
    e.data = reinterpret_cast<void*>(static_cast<uintptr_t>(seq) * 16 + type);
    e.text = reinterpret_cast<const char*>(static_cast<uintptr_t>(seq) * 32 + 1);
    e.midi[0] = static_cast<uint8_t>(seq);
    e.midi[1] = static_cast<uint8_t>(seq >> 8);
    e.midi[2] = static_cast<uint8_t>(type);
    return e;
}

// Rebuilds the record from its own type and a; one field left over from another push makes the
// comparison fail.
bool intact(const CmdEntry& e)
{
    return e.compare(make(e.type, e.a));
}

// Pushes until accepted: a refusal only means the queue is full right now.
void pushAll(CmdBuffer_c& queue, uint32_t type, int mode, std::atomic<int>& refusals)
{
    for (int seq = 0; seq < kPerProducer; ++seq)
    {
        const CmdEntry e = make(type, seq);
        // The same record is retried before seq moves on, which keeps each producer's order. In
        // kPushUnlessQueued mode an accepted push may also mean that an equal record was already
        // queued; here each seq is unique, so acceptance means stored.
        while (!queue.push(&e, mode))
        {
            refusals.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    }
}

} // namespace

TEST(CmdBuffer_cThreads, ConcurrentProducersAndAConsumerLoseAndDuplicateNothing)
{
    CmdBuffer_c queue(kPlaces);
    std::atomic<int> refusals{0};
    std::atomic<int> producersDone{0};
    std::atomic<bool> overfull{false};

    std::thread audio(
        [&]
        {
            pushAll(queue, 'A', kPushAppend, refusals);
            producersDone++;
        });
    std::thread host(
        [&]
        {
            pushAll(queue, 'H', kPushUnlessQueued, refusals);
            producersDone++;
        });
    // The UI side mixes unique commands with a repeated command pushed with kPushRemoveEqual.
    std::thread ui(
        [&]
        {
            // Equal on each push, so a new one replaces a copy still waiting. Its type keeps it
            // out of the sequence check on the consumer's side.
            const CmdEntry repeated = make('K', 7);
            for (int seq = 0; seq < kPerProducer; ++seq)
            {
                const CmdEntry e = make('U', seq);
                while (!queue.push(&e, kPushRemoveEqual))
                    std::this_thread::yield();
                if (seq % 3 == 0)
                    while (!queue.push(&repeated, kPushRemoveEqual))
                        std::this_thread::yield();
            }
            producersDone++;
        });

    // The next expected seq for each type. A lost, doubled or reordered command no longer matches
    // its counter and sets corrupt.
    int next[256] = {};
    int repeatedSeen = 0;
    bool corrupt = false;
    CmdEntry e;
    for (;;)
    {
        if (queue.count() > kPlaces - 1) overfull = true;
        if (queue.pop(&e))
        {
            if (!intact(e))
                corrupt = true;
            else if (e.type == 'K')
                ++repeatedSeen;
            else if (e.a != next[e.type]++)
                corrupt = true;
            continue;
        }
        // The order of the two reads matters: a producer counts itself done after its last push,
        // so once three are done an empty queue stays empty. Reading the count first could miss a
        // command pushed in between.
        if (producersDone.load() == 3 && queue.count() == 0) break;
        std::this_thread::yield();
    }
    audio.join();
    host.join();
    ui.join();

    EXPECT_FALSE(corrupt);
    EXPECT_FALSE(overfull);
    EXPECT_EQ(next['A'], kPerProducer);
    EXPECT_EQ(next['H'], kPerProducer);
    EXPECT_EQ(next['U'], kPerProducer);
    EXPECT_GE(repeatedSeen, 1);
    // seq 0, 3, ... 3999 make (4000 + 2) / 3 = 1334 pushes of the repeated command; replaced
    // copies lower the number that arrives.
    EXPECT_LE(repeatedSeen, (kPerProducer + 2) / 3);
}

TEST(CmdBuffer_cThreads, UnlessQueuedPushesAndCancelRaceWithPopsWithoutHarm)
{
    CmdBuffer_c queue(16);
    std::atomic<bool> pushing{true};
    std::thread canceller(
        [&]
        {
            while (pushing)
                queue.cancelNotes();
        });
    std::thread pusher(
        [&]
        {
            for (int seq = 0; seq < kPerProducer; ++seq)
            {
                // Five distinct notes in rotation, so pushes often meet an equal record. The
                // result is ignored, since a full queue may refuse and arrivals are not counted.
                const CmdEntry note = make('Q', seq % 5);
                queue.push(&note, kPushUnlessQueued);
            }
            pushing = false;
        });
    CmdEntry e;
    bool corrupt = false;
    // pushing is read before the count and cleared after the last push, so the loop cannot end
    // with a note still queued. The same flag ends the canceller.
    while (pushing || queue.count() > 0)
    {
        if (!queue.pop(&e))
        {
            std::this_thread::yield();
            continue;
        }
        CmdEntry check = e;
        // A cancelled note pops with type 0 but keeps its other fields, midi[2] = 'Q' included.
        // Putting the type back on a copy lets intact() check both kinds.
        check.type = 'Q';
        if ((e.type != 0 && e.type != 'Q') || !intact(check)) corrupt = true;
    }
    pusher.join();
    canceller.join();
    EXPECT_FALSE(corrupt);
}
