// The process-wide clipboards under instances on different threads: a paste
// always sees one whole copied block, never a mix of two.
#include "shell/ModuleManager_c.h"

#include "support/FakeHost.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::FakeHost;
using testsupport::FakeModule;
using testsupport::MapSynth;
using testsupport::typeCode;

namespace
{

// Holds one value in all columns from 1 on, so a block put together from two copies shows as
// columns that differ.
class OwnModule : public FakeModule
{
public:
    explicit OwnModule(float value) : FakeModule(typeCode("ME05"))
    {
        ParaSet_c* holder = nullptr;
        declareParameters(holder, 1);
        for (int i = 1; i < kColumns; ++i)
            store(0, i, value);
    }
};

} // namespace

TEST(ModuleClipboards, PastesSeeWholeBlocksWhileOthersCopy)
{
    MapSynth first(FakeHost::callback()), second(FakeHost::callback());
    first.open();
    second.open();
    // Each manager works for its own instance, but both are given the same two process-wide
    // clipboards. That sharing is what the test is about.
    ModuleManager_c copier(&first, ModuleManager_c::processClipboardA(),
                           ModuleManager_c::processClipboardB());
    ModuleManager_c paster(&second, ModuleManager_c::processClipboardA(),
                           ModuleManager_c::processClipboardB());
    OwnModule low(0.1f), high(0.9f), target(0.0f);
    // One copy before the thread starts, so the first paste already finds a valid block.
    ASSERT_TRUE(copier.copyTo(&low, 0, ModuleManager_c::processClipboardA()));

    std::atomic<bool> stop{false};
    std::thread copying(
        [&]
        {
            // Even rounds copy the 0.1 block and odd rounds the 0.9 block, so the contents change
            // with each copy.
            for (int n = 0; !stop; ++n)
                copier.copyTo(n % 2 ? &high : &low, 0, ModuleManager_c::processClipboardA());
        });
    for (int n = 0; n < 300; ++n)
    {
        ASSERT_TRUE(paster.pasteFrom(&target, 0, ModuleManager_c::processClipboardA()));
        // Column 1 tells which block was pasted, and the rest must match it exactly. Exact
        // comparison works because values are moved, not recalculated.
        const float v = target.getNormalized(0, 1);
        ASSERT_TRUE(v == 0.1f || v == 0.9f) << v;
        for (int i = 2; i < FakeModule::kColumns; ++i)
            ASSERT_EQ(target.getNormalized(0, i), v) << "mixed block at column " << i;
    }
    // Must come before the join, since the copying loop ends on this flag alone.
    stop = true;
    copying.join();
    first.close();
    second.close();
}
