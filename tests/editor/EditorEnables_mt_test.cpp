// The controller rows' enables asked for from a thread other than the
// user-interface side: the views stay untouched there and follow at the next idle.
#include "ProductEditorRig.h"

#include "instrument/ECS3_c.h"

#include <thread>

namespace
{

using EditorEnables = testsupport::ProductEditorRig;

TEST_F(EditorEnables, EnablesAskedForOffTheInterfaceSideFollowAtTheNextIdle)
{
    ASSERT_TRUE(plugin->getUiLock().lock());
    ASSERT_EQ(plugin->getMidiLearnMap()->assign(0, 7, 0, VeltranaEditor_c::kMainVolumeTag, true), 0);
    plugin->getUiLock().unlock();
    openEditor();
    setTag(1242, 1);
    idle();
    ASSERT_TRUE(controlIn(4, 1629)->getMouseEnabled());

    std::thread([this] {
        plugin->getMidiLearnMap()->deleteEntry(0);
        editor()->updateControlEnables();
    }).join();
    EXPECT_TRUE(controlIn(4, 1629)->getMouseEnabled()) << "views are not touched off the interface side";
    idle();
    for (int tag = 1629; tag <= 1632; ++tag) EXPECT_FALSE(controlIn(4, tag)->getMouseEnabled()) << tag;
}

} // namespace
