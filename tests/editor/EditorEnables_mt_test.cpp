// The controller rows' enables asked for from a thread other than the
// user-interface side: the views stay untouched there and follow at the next idle.
#include "ProductEditorRig.h"

#include "instrument/ECS3_c.h"
#include "support/UiLockHeld.h"

#include <thread>

namespace
{

using EditorEnables = testsupport::ProductEditorRig;

TEST_F(EditorEnables, EnablesAskedForOffTheInterfaceSideFollowAtTheNextIdle)
{
    ASSERT_TRUE(plugin->getUiLock().lock());
    ASSERT_EQ(plugin->settingsSets().midiLearnMap()->assign(0, 7, 0,
                                                            VeltranaEditor_c::kMainVolumeTag, true),
              0);
    plugin->getUiLock().unlock();
    openEditor();
    setTag(1242, 1);
    idle();
    // The views are read as the window system reads them, beside no idle flush.
    const auto mouseEnabled = [this](int tag)
    {
        testsupport::UiLockHeld held(*plugin);
        return controlIn(4, tag)->getMouseEnabled();
    };
    ASSERT_TRUE(mouseEnabled(1629));

    std::thread(
        [this]
        {
            plugin->settingsSets().midiLearnMap()->deleteEntry(0);
            editor()->updateControlEnables();
        })
        .join();
    EXPECT_TRUE(mouseEnabled(1629)) << "views are not touched off the interface side";
    idle();
    for (int tag = 1629; tag <= 1632; ++tag)
        EXPECT_FALSE(mouseEnabled(tag)) << tag;
}

} // namespace
