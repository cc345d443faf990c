// The matrix rows' colours and destination menus asked for from another
// thread while the host's user-interface thread idles: the views are touched
// only by the idle pass that holds the lock.
#include "ProductEditorRig.h"

#include "editor/CMenuKb.h"
#include "support/UiLockHeld.h"

#include <atomic>
#include <thread>

namespace
{

using MatrixRefresh = testsupport::ProductEditorRig;

TEST_F(MatrixRefresh, RefreshesFromAnotherThreadWaitForTheIdlePass)
{
    dispatch(effMainsChanged, 0, 1);
    openEditor();
    setTag(1570, 3);
    setTag(1594, 5);
    setHostParameter(443, 80);
    idle();
    idle();
    auto* source = dynamic_cast<CMenuWithSub*>(editor()->getTagEntry(1570).secondary);
    ASSERT_NE(source, nullptr);
    VSTGUI::CColor used;
    {
        testsupport::UiLockHeld held(*plugin);
        used = source->getFontColor();
    }

    std::atomic<bool> done{false};
    std::thread other(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                editor()->refreshMatrixRows();
                editor()->refreshMatrixDestinationMenus();
            }
            done = true;
        });
    while (!done)
        idle();
    other.join();
    idle();
    testsupport::UiLockHeld held(*plugin); // read beside no idle flush
    EXPECT_EQ(source->getFontColor(), used);
    EXPECT_GT(source->getNbEntries(), 0);
}

} // namespace
