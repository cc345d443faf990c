// The instrument's render loop against locks held by another thread: it
// never waits, a busy program-loading lock silences the block while the
// outputs still advance, and a busy queue lock keeps the events for later.
#include "instrument/Instrument_c.h"

#include "TestInstrument.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

class OutputInstrument : public TestInstrument
{
public:
    OutputInstrument() { bind(0, 32); }

    // Only the split is recorded; the base is not called, so no voice is rendered into the buffers
    // below.
    void renderVoices(int frames) override { subBlocks.push_back(frames); }
    void doMidiEvent(uint8_t, uint8_t data1, uint8_t, bool) override { executed.push_back(data1); }

    float left[512] = {};
    float right[512] = {};
    float* outputs[2] = {left, right};
    std::vector<int> subBlocks;
    std::vector<int> executed;

protected:
    float** currentOutputs() override { return outputs; }
};

// Holds a lock on its own thread until released.
class LockHolder
{
public:
    // Returns only once the lock is held, so a test can call renderBlock on the next line and be
    // sure to meet a busy lock. The same thread locks and unlocks, since a lock has to be released
    // by its owner.
    explicit LockHolder(Lock_c& lock)
        : thread_(
              [this, &lock]
              {
                  lock.lock();
                  held_ = true;
                  while (!release_)
                      std::this_thread::yield();
                  lock.unlock();
              })
    {
        while (!held_)
            std::this_thread::yield();
    }
    // The flag must be set before the join: the thread spins until it sees it, so joining first
    // would never return.
    ~LockHolder()
    {
        release_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> release_{false};
    // Declared last on purpose: members are initialised in declaration order, and the lambda uses
    // both flags as soon as the thread starts.
    std::thread thread_;
};

TEST(InstrumentLocks, ProgramLoadSilencesTheBlockButKeepsPositions)
{
    OutputInstrument inst;
    {
        LockHolder holder(inst.programLock());
        inst.renderBlock(200);
        EXPECT_TRUE(inst.subBlocks.empty());
        EXPECT_EQ(inst.getBlockPosition(), 200);
        EXPECT_EQ(inst.outputs[0], inst.left);
        EXPECT_EQ(inst.outputs[1], inst.right);
    }
    inst.renderBlock(200);
    EXPECT_EQ(inst.subBlocks, (std::vector<int>{64, 64, 64, 8}));
    EXPECT_EQ(inst.outputs[0], inst.left);
}

TEST(InstrumentLocks, BusyParameterLockIsRenderedThrough)
{
    OutputInstrument inst;
    // Declared after the instrument, so it is destroyed first and unlocks while the lock still
    // exists.
    LockHolder holder(inst.paramSetLock());
    inst.renderBlock(100);
    EXPECT_EQ(inst.subBlocks, (std::vector<int>{64, 36}));
}

TEST(InstrumentLocks, BusyQueueLockSilencesTheBlockAndKeepsItsEvents)
{
    OutputInstrument inst;
    inst.queueMidi(3, 0x90, 60, 100);
    inst.queueMidi(9, 0x90, 62, 100);
    {
        LockHolder holder(inst.midiQueueLock());
        inst.renderBlock(64);
        EXPECT_TRUE(inst.subBlocks.empty());
        EXPECT_TRUE(inst.executed.empty());
        EXPECT_EQ(inst.getQueueCount(), 2);
    }
    inst.renderBlock(64);
    EXPECT_EQ(inst.executed, (std::vector<int>{60, 62}));
    // The events kept from the silenced block still split this one at their own offsets: 3, then 9
    // - 3 = 6, then 64 - 9 = 55.
    EXPECT_EQ(inst.subBlocks, (std::vector<int>{3, 6, 55}));
}

TEST(InstrumentLocks, QueueingFromAnotherThreadWhileRendering)
{
    OutputInstrument inst;
    std::atomic<bool> done{false};
    std::thread producer(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                inst.queueMidi(i % 64, 0x90, static_cast<uint8_t>(i % 128), 100);
            done = true;
        });
    int executed = 0;
    while (!done)
    {
        inst.renderBlock(64);
        executed = static_cast<int>(inst.executed.size());
    }
    producer.join();
    // The loop can end with events queued after its last block, so one more block after the join
    // has to empty the queue. The number run is not compared with 2000, because a queue that fills
    // between two blocks drops events.
    inst.renderBlock(64);
    EXPECT_GE(static_cast<int>(inst.executed.size()), executed);
    EXPECT_EQ(inst.getQueueCount(), 0);
}

} // namespace
