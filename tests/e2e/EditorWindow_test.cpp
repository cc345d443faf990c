// The built plug-in's editor in a host's window under Xvfb: loaded with
// dlopen, opened with effEditOpen into the host's parent window, it shows a
// child window of its rectangle's size with the editor's picture, which
// effEditClose takes away again, as often as the host likes.
#include "platform/gui/Resources.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/X11Host.h"

#include <cairo.h>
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

struct PngBytes
{
    const unsigned char* at;
    size_t left;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* in = static_cast<PngBytes*>(closure);
    if (length > in->left) return CAIRO_STATUS_READ_ERROR;
    std::copy(in->at, in->at + length, data);
    in->at += length;
    in->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

// The editor's picture (resource 1) as 0xRRGGBB, row by row.
bool pictureOne(int& width, int& height, std::vector<uint32_t>& rgb)
{
    const gui::ResourceEntry* entry = gui::findResource(1, "PNG");
    if (!entry) return false;
    PngBytes in{entry->bytes, entry->size};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(readPng, &in);
    const bool ok = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS;
    if (ok)
    {
        width = cairo_image_surface_get_width(image);
        height = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image);
        rgb.clear();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgb.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                                size_t(y) * size_t(stride))[x] &
                              0xFFFFFF);
    }
    cairo_surface_destroy(image);
    return ok;
}

// The main page's knobs sit right of the bank and preset bar and draw over the picture.
inline bool inKnobCorner(int x, int y) { return x >= 800 && y >= 608; }

TEST(EditorWindow, BuiltPluginShowsItsPictureInTheHostsWindowUntilClosed)
{
    // Settings and libraries of its own: nothing another test leaves behind
    // (a broken program file, a changed setting) shows in the window.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"HOME", temp.path().string()};
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (temp.path() / "data").string()};
    PluginLibrary library;
    ASSERT_TRUE(library.loaded()) << library.error();
    FakeHost host;
    AEffect* effect = library.entry("VSTPluginMain")(FakeHost::callback());
    ASSERT_NE(effect, nullptr);
    PluginInstance plugin(effect);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    plugin.dispatch(effOpen);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 1056);
    EXPECT_EQ(rect->bottom - rect->top, 680);

    int pw = 0, ph = 0;
    std::vector<uint32_t> picture;
    ASSERT_TRUE(pictureOne(pw, ph, picture));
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
                            if (shot[i] == picture[i] || inKnobCorner(px, y)) continue;
                            ++differing;
                            left = std::min(left, px), right = std::max(right, px);
                            top = std::min(top, y), bottom = std::max(bottom, y);
                        }
                    if (differing == 0) break;
                }
                EXPECT_EQ(differing, 0) << "the window shows the editor's picture; differing in " << left << ","
                                        << top << " to " << right << "," << bottom;
            }
            x.closeEditor();
            EXPECT_TRUE(x.children().empty()) << "effEditClose removes the window, cycle " << cycle;
        }
    }
    EXPECT_EQ(plugin.render(64, 0.5f).size(), 2u) << "the plug-in goes on";
}

} // namespace
