// The product with its editor window offscreen, driven through its AEffect as
// a host drives it: settings of its own, the GUI size picked before opening,
// editor-state parameters set as the editor's own controls set them.
#pragma once

#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CControl.h"
#include "platform/gui/OffscreenBackend.h"
#include "product/VeltranaEditorCreator.h"
#include "product/Veltrana_c.h"
#include "core/Lock_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

namespace testsupport
{

// The offscreen window whose input arrives as a window system's events do:
// inside the host's idle call, so holding the plug-in's user-interface lock.
// Without it a press would run beside the idle timer's flush.
class LockedScreen : public gui::OffscreenBackend
{
public:
    LockedScreen(VSTGUI::CFrame& frame, Synth& synth) : gui::OffscreenBackend(frame), synth(synth)
    {
    }

    VSTGUI::CMouseEventResult press(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton)
    {
        return held([&] { return OffscreenBackend::press(x, y, buttons); });
    }
    VSTGUI::CMouseEventResult move(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton)
    {
        return held([&] { return OffscreenBackend::move(x, y, buttons); });
    }
    VSTGUI::CMouseEventResult release(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton)
    {
        return held([&] { return OffscreenBackend::release(x, y, buttons); });
    }
    bool wheel(int x, int y, float distance, VSTGUI::CButtonState buttons = 0)
    {
        return held([&] { return OffscreenBackend::wheel(x, y, distance, buttons); });
    }
    bool keyDown(VstKeyCode key)
    {
        return held([&] { return OffscreenBackend::keyDown(key); });
    }
    bool keyUp(VstKeyCode key)
    {
        return held([&] { return OffscreenBackend::keyUp(key); });
    }

private:
    template <class Input> auto held(Input input) -> decltype(input())
    {
        const UiLockHeld hold(synth);
        return input();
    }
    Synth& synth;
};

struct ProductEditorRig : ::testing::Test
{
    static constexpr int kGuiResolutionTag = 1231;

    TempDir temp;
    ScopedEnv home{"HOME", temp.str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    ScopedEnv data{"XDG_DATA_HOME", (temp.path() / "data").string()};
    FakeHost host;
    Veltrana_c* plugin = nullptr;
    AEffect* effect = nullptr;
    LockedScreen* screen = nullptr;
    inline static ProductEditorRig* current = nullptr;

    void SetUp() override
    {
        current = this;
        AEffGUIEditor::useWindowMakerForTests(
            [](AEffGUIEditor&, VSTGUI::CFrame& frame,
               void*) -> std::unique_ptr<VSTGUI::FrameBackend>
            {
                auto backend = std::make_unique<LockedScreen>(frame, *current->plugin);
                current->screen = backend.get();
                return backend;
            });
        setVeltranaEditorCreator(editorCreator());
        plugin = makePlugin();
        effect = plugin->getAeffect();
        dispatch(effOpen);
    }
    virtual VeltranaEditorCreator editorCreator() const { return &VeltranaEditor_c::create; }
    virtual Veltrana_c* makePlugin() const { return new Veltrana_c(FakeHost::callback()); }
    void TearDown() override
    {
        dispatch(effEditClose);
        dispatch(effClose); // deletes the plug-in
        AEffGUIEditor::useWindowMakerForTests(nullptr);
        setVeltranaEditorCreator(nullptr);
        current = nullptr;
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
    static float normalised(Synth& synth, int tag, int value)
    {
        const int lo = synth.parameterService().getParameterMin(tag),
                  hi = synth.parameterService().getParameterMax(tag);
        return hi > lo ? float(value - lo) / float(hi - lo) : 0.0f;
    }
    // An editor-only tag set as a control of the editor sets it.
    void setTag(int tag, int value)
    {
        ASSERT_TRUE(plugin->getUiLock().lock());
        plugin->setParameterAutomated(tag, normalised(*plugin, tag, value));
        plugin->getUiLock().unlock();
        ASSERT_EQ(plugin->parameterService().getParameterInt(tag), value) << "tag " << tag;
    }
    // A host parameter set by the host, as its normalised value.
    void setHostParameter(int index, int value)
    {
        effect->setParameter(effect, index, normalised(*plugin, index, value));
        ASSERT_EQ(plugin->parameterService().getParameterInt(index), value)
            << "host parameter " << index;
    }
    void idle() { dispatch(effEditIdle); }
    void openEditor(int guiSize = 0)
    {
        setTag(kGuiResolutionTag, guiSize);
        static int window;
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, &window), 1);
        ASSERT_NE(screen, nullptr);
        idle();
    }
    void closeEditor()
    {
        dispatch(effEditClose);
        screen = nullptr;
    }
    VeltranaEditor_c* editor() const { return static_cast<VeltranaEditor_c*>(plugin->getEditor()); }
    CModulFrameKb* view(int viewTag) const { return editor()->getView(viewTag); }
    // The control of tag among the direct children of a named view.
    VSTGUI::CControl* controlIn(int viewTag, int tag) const
    {
        CModulFrameKb* v = view(viewTag);
        for (int i = 0; v && i < v->getNbViews(); ++i)
            if (auto* c = dynamic_cast<VSTGUI::CControl*>(v->getView(i)); c && c->getTag() == tag)
                return c;
        return nullptr;
    }
    // A press and release at the centre of a rectangle in window coordinates.
    void click(const VSTGUI::CRect& r, VSTGUI::CButtonState buttons = VSTGUI::kLButton)
    {
        const int x = int(r.left + r.getWidth() / 2), y = int(r.top + r.getHeight() / 2);
        screen->press(x, y, buttons);
        screen->release(x, y, buttons);
    }
    // A control's rectangle in window coordinates.
    static VSTGUI::CRect inWindow(const VSTGUI::CView& v)
    {
        const VSTGUI::CRect& r = v.getViewSize();
        const VSTGUI::CPoint corner = v.toFrame(r.getTopLeft());
        return VSTGUI::CRect(corner.x, corner.y, corner.x + r.getWidth(), corner.y + r.getHeight());
    }
    // The view tag of the named view that holds viewTag as a direct child; 0 for none.
    int containerOf(int viewTag) const
    {
        CModulFrameKb* child = view(viewTag);
        if (!child) return -1;
        for (int t = 1; t < VeltranaEditor_c::kViewSlots; ++t)
            if (view(t) && view(t)->isChild(child)) return t;
        return 0;
    }
};

} // namespace testsupport
