// The built plug-in's editor in a host's window under Xvfb, played with the
// pointer: a drag on the Main Volume knob is one edit gesture the host sees,
// the plug-in keeps the step it lands on and the window shows the knob there.
#include "editor/CControlKb.h"
#include "editor/SynthEditor_c.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/Resources.h"
#include "platform/vst/AudioEffect.h"
#include "support/FakeHost.h"
#include "support/OwnSettings.h"
#include "support/PluginLibrary.h"
#include "support/X11Host.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;
using testsupport::X11Host;

namespace
{

constexpr int kVolume = VeltranaEditor_c::kMainVolumeTag;
// A host value for step n is n / 181, so step 91 is sent as about 0.5028.
constexpr float kVolumeSteps = 181.0f;

// A read cursor over the picture's bytes in memory. It owns nothing; at and left must move
// together so that left stays the count of unread bytes.
struct PngBytes
{
    const unsigned char* at;
    size_t left;
};

// Called by cairo as it decodes, with closure pointing to the PngBytes. It must deliver exactly
// length bytes or report an error; a short read is not allowed.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* in = static_cast<PngBytes*>(closure);
    // Checked before copying, so truncated data ends as a read error and not a read past the end.
    if (length > in->left) return CAIRO_STATUS_READ_ERROR;
    std::copy(in->at, in->at + length, data);
    in->at += length;
    in->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

// Picture n (of count, stacked) of image resource id as 0xRRGGBB, row by row.
bool stripPicture(int id, int n, int count, int& width, int& height, std::vector<uint32_t>& rgb)
{
    const gui::ResourceEntry* entry = gui::findResource(id, "PNG");
    if (!entry) return false;
    PngBytes in{entry->bytes, entry->size};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(readPng, &in);
    // Cairo returns a surface even when decoding fails, so the status tells success and the
    // surface is destroyed on both paths.
    const bool ok = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS;
    if (ok)
    {
        width = cairo_image_surface_get_width(image);
        // The strip's height is divided evenly: picture n covers rows n * height up to, not
        // including, (n + 1) * height.
        height = cairo_image_surface_get_height(image) / count;
        const int stride = cairo_image_surface_get_stride(image);
        rgb.clear();
        // The stride counts bytes and may exceed four per pixel of width, so the row is found in
        // bytes before it is read as 32-bit pixels. The mask drops the top byte, leaving plain
        // colour to compare with a screenshot.
        for (int y = n * height; y < (n + 1) * height; ++y)
            for (int x = 0; x < width; ++x)
                rgb.push_back(
                    reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                      size_t(y) * size_t(stride))[x] &
                    0xFFFFFF);
    }
    cairo_surface_destroy(image);
    return ok;
}

// The knob's rectangle in the editor's window, read from the editor the
// library made (the same classes as this program's, so only inline reads).
bool knobRect(AEffect* effect, int tag, VSTGUI::CRect& rect)
{
    auto* editor =
        static_cast<SynthEditor_c*>(static_cast<AudioEffect*>(effect->object)->getEditor());
    if (!editor) return false;
    const CControlKb* knob = editor->getTagEntry(tag).primary;
    if (!knob) return false;
    rect = knob->getViewSize();
    // Each view's rectangle is relative to its parent, so the corner of every ancestor is added on
    // the way up.
    for (const VSTGUI::CView* up = knob->getParentView(); up; up = up->getParentView())
        rect.offset(up->getViewSize().left, up->getViewSize().top);
    return true;
}

TEST(EditorKnobDrag, DraggingMainVolumeUpIsOneHostEditAndTheWindowShowsTheNewStep)
{
    // Locals are destroyed in reverse order: the instance goes before the host and the library it
    // came from, and the settings go last.
    testsupport::OwnSettings settings;
    PluginLibrary library;
    FakeHost host;
    const auto instance = testsupport::newInstance(library);
    ASSERT_NE(instance, nullptr);
    PluginInstance& plugin = *instance;
    AEffect* effect = plugin.get();
    plugin.dispatch(effOpen);
    // A known middle step leaves room for the drag to move up without reaching the end of the
    // range.
    effect->setParameter(effect, kVolume, 91.0f / kVolumeSteps); // -6.0 dB

    int kw = 0, kh = 0;
    std::vector<uint32_t> picture62;
    ASSERT_TRUE(stripPicture(VeltranaEditor_c::kLargeKnobImage, 62, VeltranaEditor_c::kKnobPictures,
                             kw, kh, picture62));

    X11Host x(effect, 1056, 680);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    ASSERT_EQ(x.openEditor(), 1);
    x.idleFor(100);
    const std::vector<unsigned long> windows = x.children();
    ASSERT_EQ(windows.size(), 1u);
    VSTGUI::CRect r;
    ASSERT_TRUE(knobRect(effect, kVolume, r));
    // The pixel comparison below walks both images with the picture's width and height, so the
    // knob must be exactly that size.
    ASSERT_EQ(r.getWidth(), kw);
    ASSERT_EQ(r.getHeight(), kh);

    const int cx = int(r.left + r.getWidth() / 2), cy = int(r.top + r.getHeight() / 2);
    auto moveTo = [&](int px, int py) -> std::vector<std::string>
    {
        return {"mousemove", "--window", std::to_string(windows[0]), std::to_string(px),
                std::to_string(py)};
    };
    const std::vector<std::string> pause{"sleep", "0.1"};
    // Window y grows downwards, so subtracting from cy moves the pointer up. The drag goes in
    // three moves of 10 pixels with pauses between them.
    std::vector<std::string> steps = moveTo(cx, cy);
    for (const auto& part : {pause,
                             {"mousedown", "1"},
                             pause,
                             moveTo(cx, cy - 10),
                             pause,
                             moveTo(cx, cy - 20),
                             pause,
                             moveTo(cx, cy - 30),
                             pause,
                             {"mouseup", "1"}})
        steps.insert(steps.end(), part.begin(), part.end());
    // Forgets the calls made while opening and setting the start value, leaving those of the drag.
    host.clearCalls();
    ASSERT_TRUE(x.xdotool(steps));

    // Begin, the automation of each step of the way, end; the last step is 30 pixels of 240.
    std::vector<FakeHost::Call> edits;
    for (const auto& call : host.calls())
        if (call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate ||
            call.opcode == audioMasterEndEdit)
            edits.push_back(call);
    // Begin, one automation and end are the least a gesture can hold; this also keeps the size() -
    // 2 below in range.
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit);
    for (size_t i = 1; i + 1 < edits.size(); ++i)
        EXPECT_EQ(edits[i].opcode, audioMasterAutomate) << i;
    for (const auto& call : edits)
        EXPECT_EQ(call.index, kVolume);
    // The host hears the unrounded value: 30 / 240 = 0.125 on top of 0.5028 gives about 0.6278.
    EXPECT_NEAR(edits[edits.size() - 2].opt, 91.0f / kVolumeSteps + 0.125f, 1e-6);
    // The plug-in keeps a whole step: 0.6278 * 181 is 113.6, which lands on step 114, or about
    // 0.6298.
    EXPECT_NEAR(effect->getParameter(effect, kVolume), 114.0f / kVolumeSteps, 1e-6);

    // A loaded machine may show the change a moment late: look again before failing.
    int differing = 0;
    for (int look = 0; look < 3; ++look)
    {
        x.idleFor(look == 0 ? 100 : 300);
        int w = 0, h = 0;
        std::vector<uint32_t> shot;
        ASSERT_TRUE(x.screenshot(windows[0], w, h, shot));
        // Each look counts afresh, so only the last screenshot taken decides the result.
        differing = 0;
        for (int y = 0; y < kh; ++y)
            for (int px = 0; px < kw; ++px)
                if (shot[size_t(r.top + y) * size_t(w) + size_t(r.left + px)] !=
                    picture62[size_t(y * kw + px)])
                    ++differing;
        if (differing == 0) break;
    }
    EXPECT_EQ(differing, 0) << "pixels of the knob differ from picture 62";
    x.closeEditor();
}

} // namespace
