// The product's editor on the product object: its figures and images, opening
// only once the plug-in has its tables, and the page switch of command 51.
#include "editor/VeltranaEditor_c.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/OffscreenBackend.h"
#include "product/Veltrana_c.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

namespace
{

void* fakeWindow()
{
    static int window;
    return &window;
}

TEST(VeltranaEditor, OpensWithThePluginAndShowsTheSetupPageOnCommand51)
{
    testsupport::FakeHost host;
    Veltrana_c plugin(testsupport::FakeHost::callback());
    auto* editor = new VeltranaEditor_c(&plugin); // the plug-in owns it
    EXPECT_EQ(editor->getProduct(), &plugin);
    ASSERT_NE(editor->getImage(1), nullptr);
    EXPECT_EQ(editor->getImage(1)->getResourceId(), 1);
    EXPECT_EQ(editor->getImage(5), nullptr); // not in the list
    int listed = 0;
    for (int id : VeltranaEditor_c::imageIds())
        listed += editor->getImage(id) != nullptr;
    EXPECT_EQ(listed, VeltranaEditor_c::kImageCount);
    EXPECT_EQ(editor->getWidth(), 1056);
    EXPECT_EQ(editor->getHeight(), 680);

    ASSERT_TRUE(plugin.getUiLock().lock());
    EXPECT_FALSE(editor->open(fakeWindow())); // no tables yet
    EXPECT_FALSE(editor->areControlsBuilt());
    plugin.open();
    ASSERT_TRUE(editor->open(fakeWindow()));
    EXPECT_TRUE(editor->areControlsBuilt());
    EXPECT_TRUE(editor->isFullRefreshPending());
    editor->idle();
    EXPECT_FALSE(editor->isFullRefreshPending());

    EXPECT_TRUE(plugin.handleEditorCommand(51, -1, 0, nullptr));
    EXPECT_EQ(plugin.parameterService().getParameterInt(VeltranaEditor_c::kSetupVisibleTag), 1);
    EXPECT_EQ(plugin.parameterService().getParameterInt(VeltranaEditor_c::kEditPageTag), 1);
    EXPECT_TRUE(editor->isFullRefreshPending());
    editor->close();

    // Opened into a window and closed again and again, as a host does; the
    // last time it is destroyed while open (clean under the leak checker).
    AEffGUIEditor::useWindowMakerForTests(
        [](AEffGUIEditor&, VSTGUI::CFrame& frame, void*) -> std::unique_ptr<VSTGUI::FrameBackend>
        { return std::make_unique<gui::OffscreenBackend>(frame); });
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(editor->openWindow(fakeWindow()));
        ASSERT_NE(editor->getWindow(), nullptr);
        editor->idle();
        editor->closeWindow();
        EXPECT_EQ(editor->getWindow(), nullptr);
    }
    ASSERT_TRUE(editor->openWindow(fakeWindow()));
    plugin.setEditor(nullptr);
    AEffGUIEditor::useWindowMakerForTests(nullptr);
    plugin.close();
    plugin.getUiLock().unlock();
}

} // namespace
