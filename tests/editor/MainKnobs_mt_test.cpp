// The main page's knobs on the product through its AEffect, as a host drives
// it, with the editor's window offscreen: drags and clicks reach the host as
// edits and the knobs show what the plug-in holds.
#include "ProductEditorRig.h"

#include "editor/CMIKnob.h"
#include "support/UiLockHeld.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kVolume = VeltranaEditor_c::kMainVolumeTag;
constexpr float kVolumeSteps = 181.0f;

class WatchedVeltrana : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    void controlHovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point) override
    {
        hoveredTag = control ? control->getTag() : -1;
        hoveredAt = point;
        Veltrana_c::controlHovered(control, point);
    }
    int hoveredTag = -1;
    VSTGUI::CPoint hoveredAt;
};

struct MainKnobs : testsupport::ProductEditorRig
{
    Veltrana_c* makePlugin() const override
    {
        return new WatchedVeltrana(testsupport::FakeHost::callback());
    }
    WatchedVeltrana* watched() const { return static_cast<WatchedVeltrana*>(plugin); }
    CControlKb* knob(int tag) const { return editor()->getTagEntry(tag).primary; }
    std::string display(int index)
    {
        char text[64] = {};
        dispatch(effGetParamDisplay, index, 0, text);
        return text;
    }
    // The knob's rectangle in the window equals picture n of its strip.
    ::testing::AssertionResult showsPicture(int tag, int n)
    {
        testsupport::UiLockHeld held(*plugin); // the idle timer's flush may update the views
        const VSTGUI::CRect r = knob(tag)->getViewSize();
        VSTGUI::CBitmap* strip = editor()->getImage(tag == kVolume ? 106 : 100);
        cairo_surface_t* image = strip->getSurface();
        if (!image) return ::testing::AssertionFailure() << "no strip";
        const int w = static_cast<int>(r.getWidth()), h = static_cast<int>(r.getHeight());
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint32_t want;
                std::memcpy(&want, data + (n * h + y) * stride + x * 4, 4);
                if (screen->pixel(static_cast<int>(r.left) + x, static_cast<int>(r.top) + y) !=
                    want)
                    ++differing;
            }
        if (differing == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differing << " pixels differ from picture " << n;
    }
    // Opcodes and indices of the host's edit calls, in order.
    std::vector<testsupport::FakeHost::Call> edits()
    {
        std::vector<testsupport::FakeHost::Call> out;
        for (const auto& call : host.calls())
            if (call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate ||
                call.opcode == audioMasterEndEdit)
                out.push_back(call);
        return out;
    }
};

TEST_F(MainKnobs, DraggingTheVolumeKnobIsOneHostEditAndTheKnobFollowsThePlugin)
{
    effect->setParameter(effect, kVolume, 91.0f / kVolumeSteps);
    EXPECT_EQ(display(kVolume), "-6.0");
    openEditor();
    for (int tag :
         {VeltranaEditor_c::kExactnessTag, VeltranaEditor_c::kVelocityToVolumeTag, kVolume})
        ASSERT_NE(dynamic_cast<CMIKnob*>(knob(tag)), nullptr) << tag;
    EXPECT_TRUE(showsPicture(kVolume, 50));

    const VSTGUI::CRect r = knob(kVolume)->getViewSize();
    const int cx = static_cast<int>(r.left + r.getWidth() / 2),
              cy = static_cast<int>(r.top + r.getHeight() / 2);
    host.clearCalls();
    screen->press(cx, cy);
    {
        testsupport::UiLockHeld held(*plugin);
        EXPECT_EQ(plugin->parameterService().getTouchedParameter(), kVolume);
    }
    for (int dy = 10; dy <= 30; dy += 10)
        screen->move(cx, cy - dy);
    screen->release(cx, cy - 30);
    const auto calls = edits();
    // Begin, the automation of each step of the way, end.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    for (size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_EQ(calls[i].opcode, audioMasterAutomate);
    for (const auto& call : calls)
        EXPECT_EQ(call.index, kVolume);
    EXPECT_NEAR(calls[calls.size() - 2].opt, 91.0f / kVolumeSteps + 0.125f, 1e-6);
    EXPECT_NEAR(effect->getParameter(effect, kVolume), 114.0f / kVolumeSteps, 1e-6);
    EXPECT_EQ(display(kVolume), "-1.4");
    dispatch(effEditIdle);
    EXPECT_TRUE(showsPicture(kVolume, 62));

    // An Alt-click in the upper half is one step up.
    effect->setParameter(effect, kVolume, 91.0f / kVolumeSteps);
    dispatch(effEditIdle);
    screen->press(cx, static_cast<int>(r.top) + 2, VSTGUI::kLButton | VSTGUI::kAlt);
    screen->release(cx, static_cast<int>(r.top) + 2, VSTGUI::kLButton | VSTGUI::kAlt);
    EXPECT_NEAR(effect->getParameter(effect, kVolume), 92.0f / kVolumeSteps, 1e-6);
    EXPECT_EQ(display(kVolume), "-5.8");

    // A host's change from another thread shows at the next idle, not before.
    dispatch(effEditIdle);
    const int before = static_cast<int>(effect->getParameter(effect, kVolume) * 100.0f + 0.001f);
    std::thread([this] { effect->setParameter(effect, kVolume, 0.25f); }).join();
    EXPECT_TRUE(showsPicture(kVolume, before));
    dispatch(effEditIdle);
    EXPECT_TRUE(showsPicture(
        kVolume, static_cast<int>(effect->getParameter(effect, kVolume) * 100.0f + 0.001f)));

    // Hovering reaches the plug-in with the point.
    screen->move(cx, cy, 0);
    for (int i = 0; i < 100 && watched()->hoveredTag < 0; ++i)
        dispatch(effEditIdle);
    EXPECT_EQ(watched()->hoveredTag, kVolume);
}

} // namespace
