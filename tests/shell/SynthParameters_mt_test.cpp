// Parameter writes from the host's user-interface thread and learned
// controllers from the audio thread meet in the same parameter set. Each side
// must hold the part's parameter-set lock while it writes, and neither may
// release the other's hold. The module's value cells and records are plain
// memory, so an unguarded write shows up as a race under ThreadSanitizer and
// as a broken invariant here.
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::FakeHost;
using testsupport::MapSynth;

TEST(SynthParametersThreads, UserInterfaceAndLearnedControllerWritesAreSerialised)
{
    FakeHost host;
    MapSynth synth(FakeHost::callback());
    synth.open();
    ASSERT_TRUE(synth.lifeCycle().isOpen);
    // The first block renders on a thread of its own that lives on (a
    // finished thread's id may come back): the two writers below are not
    // the audio thread, so both wait for the lock.
    std::atomic<bool> rendered{false}, finished{false};
    std::thread renderer(
        [&]
        {
            synth.renderOneBlock();
            rendered = true;
            while (!finished)
                std::this_thread::yield();
        });
    while (!rendered)
        std::this_thread::yield();

    // Every change of the plain parameter causes a nested change on the same
    // thread; `inside` proves that no other writer enters meanwhile.
    int inside = 0;
    int overlaps = 0;
    synth.product.onChange = [&](int, int parameter)
    {
        if (parameter != MapSynth::kPlain) return;
        if (++inside != 1) ++overlaps;
        synth.parameterService().setParameterFromControllerCore(MapSynth::kBeyondHost,
                                                                &synth.product, 0, 6, 0.5f, true);
        --inside;
    };

    constexpr int kWrites = 400;
    Lock_c& lock = synth.instrumentObjects[0]->paramSetLock();
    std::thread audio(
        [&]
        {
            for (int i = 0; i < kWrites; ++i)
            {
                synth.parameterService().setParameterFromController(
                    MapSynth::kPlain, &synth.product, 0, MapSynth::kPlain, (i % 10) * 0.1f);
                // Between writes the audio thread holds nothing.
                if (lock.tryLock()) lock.unlock();
            }
        });
    for (int i = 0; i < kWrites; ++i)
        synth.parameterService().setParameterInternal(MapSynth::kPlain, (i % 7) * 0.1f, true);
    audio.join();
    finished = true;
    renderer.join();

    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(synth.product.changes.size(), static_cast<size_t>(kWrites * 4));
    EXPECT_TRUE(testsupport::lockFreeForOthers(lock));
}
