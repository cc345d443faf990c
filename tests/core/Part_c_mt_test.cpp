// The render handshake across two threads: once stopAndWait returns, the
// module neither renders nor takes over new buffers until requestReset.
#include "core/Part_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(PartHandshake, NothingRendersAfterStopAndWaitReturns)
{
    Part_c part;
    auto* const oldBuffer = reinterpret_cast<InBuffer2_c*>(0x100);
    auto* const newBuffer = reinterpret_cast<InBuffer2_c*>(0x200);
    part.setPendingOutput(oldBuffer);

    std::atomic<bool> stopped{false};
    std::atomic<bool> quit{false};
    std::atomic<int> violations{0};
    std::atomic<int> blocks{0};
    std::thread render(
        [&]
        {
            while (!quit.load())
            {
                if (!part.beginBlock()) continue;
                // Inside a block: the UI side must not have finished stopping.
                if (stopped.load()) violations.fetch_add(1);
                if (part.getMainBuffer(false) == newBuffer && stopped.load())
                    violations.fetch_add(1);
                blocks.fetch_add(1);
                part.endBlock();
            }
        });

    for (int round = 0; round < 50; ++round)
    {
        // Let the render side run a block first, so each stop meets a live renderer.
        const int before = blocks.load();
        for (int spin = 0; spin < 100000 && blocks.load() == before; ++spin)
            std::this_thread::yield();
        part.stopAndWait();
        stopped.store(true);
        part.setPendingOutput(round % 2 ? newBuffer : oldBuffer);
        std::this_thread::yield();
        stopped.store(false);
        part.requestReset();
    }
    quit.store(true);
    render.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(blocks.load(), 0);
}
