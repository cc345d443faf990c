// Arpeggiator parameter changes on the user-interface thread while the audio
// thread plays and renders: the changes land through the published values
// and the audio side's requests, never by touching its lists.
#include "ArpTestInstrument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ArpThreads, ModeAndLengthChangesWhilePlaying)
{
    ArpTestInstrument inst;
    inst.bpm = 2000.0; // short steps, many step events
    std::atomic<bool> done{false};
    std::thread ui(
        [&]
        {
            int i = 0;
            while (!done.load())
            {
                if (inst.paramSetLock().lock())
                {
                    inst.seq().setInt(0, StepSeq2_c::kOpMode, i % 11);
                    inst.seq().setInt(0, StepSeq2_c::kLength, 2 + i % 31);
                    inst.paramSetLock().unlock();
                }
                if (i % 7 == 0) inst.seq().requestStop(i % 2 == 0);
                ++i;
                std::this_thread::yield();
            }
        });
    for (int round = 0; round < 3000; ++round)
    {
        inst.play(40 + round % 40);
        inst.run(97);
        if (round % 3 == 0) inst.release(40 + (round / 3) % 40);
        const size_t before = inst.splits.size();
        inst.run(33);
        int64_t sum = 0;
        for (size_t i = before; i < inst.splits.size(); ++i)
            sum += inst.splits[i];
        ASSERT_EQ(sum, 33);
        ASSERT_LE(inst.seq().getSoundingCount(), StepSeq2_c::kMaxSounding);
        ASSERT_LE(inst.seq().getHeldCount(), StepSeq2_c::kMaxHeld);
        if (inst.events.size() > 10000) inst.events.clear();
        if (inst.splits.size() > 10000) inst.splits.clear();
    }
    done.store(true);
    ui.join();
}
