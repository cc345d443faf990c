// The built plug-in's editor in a host's window under Xvfb: loaded with
// dlopen, opened with effEditOpen into the host's parent window, it shows a
// child window of its rectangle's size with the editor's picture, which
// effEditClose takes away again, as often as the host likes.
#include "OffscreenReference.h"
#include "support/FakeHost.h"
#include "support/OwnSettings.h"
#include "support/PluginLibrary.h"
#include "support/X11Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;
using testsupport::X11Host;

namespace
{

TEST(EditorWindow, BuiltPluginShowsItsPictureInTheHostsWindowUntilClosed)
{
    // Settings and libraries of its own: nothing another test leaves behind
    // (a broken program file, a changed setting) shows in the window.
    testsupport::OwnSettings settings;
    PluginLibrary library;
    FakeHost host;
    const auto instance = testsupport::newInstance(library);
    ASSERT_NE(instance, nullptr);
    PluginInstance& plugin = *instance;
    AEffect* effect = plugin.get();
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    plugin.dispatch(effOpen);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 1056);
    EXPECT_EQ(rect->bottom - rect->top, 680);

    // The same main page drawn offscreen by the product in this process.
    int pw = 0, ph = 0;
    const std::vector<uint32_t> picture = testsupport::offscreenEditorPicture(pw, ph);
    ASSERT_EQ(pw, 1056);
    ASSERT_EQ(ph, 680);

    {
        X11Host x(effect, 1056, 680);
        ASSERT_TRUE(x.ready()) << "Xvfb did not start";
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            ASSERT_EQ(x.openEditor(), 1) << "cycle " << cycle;
            x.idleFor(200);
            const std::vector<unsigned long> windows = x.children();
            ASSERT_EQ(windows.size(), 1u) << "cycle " << cycle;
            EXPECT_EQ(x.parentOf(windows[0]), x.parent());
            if (cycle == 0)
            {
                // A loaded machine may show the window a moment late: look again before failing.
                int differing = 0, left = 0, top = 0, right = 0, bottom = 0;
                for (int look = 0; look < 3; ++look)
                {
                    if (look > 0) x.idleFor(300);
                    int w = 0, h = 0;
                    std::vector<uint32_t> shot;
                    ASSERT_TRUE(x.screenshot(windows[0], w, h, shot));
                    ASSERT_EQ(w, 1056);
                    ASSERT_EQ(h, 680);
                    differing = 0, left = w, top = h, right = -1, bottom = -1;
                    for (int y = 0; y < h; ++y)
                        for (int px = 0; px < w; ++px)
                        {
                            const size_t i = size_t(y) * size_t(w) + size_t(px);
                            if (shot[i] == picture[i]) continue;
                            ++differing;
                            left = std::min(left, px), right = std::max(right, px);
                            top = std::min(top, y), bottom = std::max(bottom, y);
                        }
                    if (differing == 0) break;
                }
                EXPECT_EQ(differing, 0) << "the window shows the editor's main page; differing in "
                                        << left << "," << top << " to " << right << "," << bottom;
            }
            x.closeEditor();
            EXPECT_TRUE(x.children().empty()) << "effEditClose removes the window, cycle " << cycle;
        }
    }
    EXPECT_EQ(plugin.render(64, 0.5f).size(), 2u) << "the plug-in goes on";
}

} // namespace
