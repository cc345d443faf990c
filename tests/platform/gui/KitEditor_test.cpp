// The kit's editor as a host reaches it through the AEffect's dispatcher:
// window rectangle, open, idle and close, keys and knob mode, and control
// gestures arriving at the host as begin and end of an edit.
#include "KitProbe.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/OffscreenBackend.h"
#include "platform/vst/AEffGUIEditor.h"
#include "platform/vst/AudioEffectX.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VSTGUI;
using testsupport::FakeHost;

namespace
{

// A knob-like control that holds an edit gesture from press to release.
class GestureControl : public CControl
{
public:
    using CControl::CControl;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        beginEdit();
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override
    {
        endEdit();
        return kMouseEventHandled;
    }
};

class TestEditor : public AEffGUIEditor
{
public:
    using AEffGUIEditor::AEffGUIEditor;

    // The base class goes first, then the frame is made on the host's window with this editor
    // attached. close() undoes it in the reverse order.
    bool open(void* window) override
    {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 120, 90), window, this);
        // ERect lists top, left, bottom, right, unlike CRect. These numbers therefore mean 120
        // wide and 90 high, the same size as the frame.
        rect = ERect{0, 0, 90, 120};
        frame->addView(new GestureControl(CRect(10, 10, 30, 30), nullptr, 17));
        return true;
    }
    void close() override
    {
        frame->forget();
        // getFrame() has to answer null after closing, and the released frame must not be reached
        // by a later idle call.
        frame = nullptr;
        AEffGUIEditor::close();
    }
    // Accepts only "a", so the tests can see both answers, 1 and 0, come back through the
    // dispatcher.
    bool onKeyDown(VstKeyCode& key) override
    {
        keys.push_back({key.character, key.virt, key.modifier, true});
        return key.character == 'a';
    }
    bool onKeyUp(VstKeyCode& key) override
    {
        keys.push_back({key.character, key.virt, key.modifier, false});
        return false;
    }
    struct Key
    {
        int character, virt, modifier;
        bool down;
        bool operator==(const Key&) const = default;
    };
    std::vector<Key> keys;
};

class Plugin : public AudioEffectX
{
public:
    Plugin() : AudioEffectX(FakeHost::callback(), 1, 4) {}
};

// The editor's window, shown nowhere.
std::unique_ptr<FrameBackend> offscreenWindow(AEffGUIEditor&, CFrame& frame, void*)
{
    return std::make_unique<gui::OffscreenBackend>(frame);
}

class KitEditor : public ::testing::Test
{
protected:
    // The window maker is set on the class and not on one editor, so it must be in place before
    // effEditOpen and be taken out again after each test.
    KitEditor() { AEffGUIEditor::useWindowMakerForTests(offscreenWindow); }
    ~KitEditor() override { AEffGUIEditor::useWindowMakerForTests(nullptr); }
    // Calls through the function pointer in the AEffect, the way a host does, and not through the
    // plugin's C++ methods.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f)
    {
        AEffect* e = plugin->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    // Declared before the plugin, so the host exists when the plugin is built and is destroyed
    // after it.
    FakeHost host;
    std::unique_ptr<Plugin> plugin = std::make_unique<Plugin>();
};

TEST_F(KitEditor, KeysAndKnobModeReachTheEditorWithTheirParts)
{
    // A key event carries its character in index, the virtual key in value and the modifier bits
    // as a float in opt. With no editor there is nobody to take it, so the answer is 0.
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', VKEY_LEFT, nullptr, MODIFIER_SHIFT), 0) << "no editor";
    EXPECT_EQ(dispatch(effSetEditKnob, 0, kLinearMode), 0);

    auto* editor = new TestEditor(plugin.get());
    // Constructing the editor with the plugin is enough to register it; no further call is made
    // before the flag is checked.
    EXPECT_EQ(plugin->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', VKEY_LEFT, nullptr, MODIFIER_SHIFT | MODIFIER_CONTROL),
              1);
    EXPECT_EQ(dispatch(effEditKeyUp, 'q', VKEY_ESCAPE, nullptr, MODIFIER_ALTERNATE), 0);
    // A negative float cannot be a set of modifier bits. The key still arrives, with modifier 0,
    // as the third expected entry shows.
    EXPECT_EQ(dispatch(effEditKeyDown, 0, VKEY_F5, nullptr, -3.0f), 0) << "no such modifiers";
    const std::vector<TestEditor::Key> expected = {
        {'a', VKEY_LEFT, MODIFIER_SHIFT | MODIFIER_CONTROL, true},
        {'q', VKEY_ESCAPE, MODIFIER_ALTERNATE, false},
        {0, VKEY_F5, 0, true},
    };
    EXPECT_EQ(editor->keys, expected);

    EXPECT_EQ(dispatch(effSetEditKnob, 0, kLinearMode), 1);
    EXPECT_EQ(editor->getKnobMode(), kLinearMode);
}

TEST_F(KitEditor, OpenIdleCloseAndGesturesReachTheHost)
{
    auto* editor = new TestEditor(plugin.get());
    int parentWindow = 0;
    // The address of a local int serves as the window handle. It is only compared, because
    // offscreenWindow ignores its window argument.
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, &parentWindow), 1);
    ERect* rect = nullptr;
    // The host passes the address of a pointer, and the editor stores the address of its own
    // rectangle there.
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 120);
    EXPECT_EQ(rect->bottom, 90);
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getSystemWindow(), &parentWindow);

    {
        ASSERT_NE(editor->getWindow(), nullptr);
        // The cast holds because the fixture's window maker creates an OffscreenBackend. The
        // reference lives in this block, so it cannot be used after effEditClose.
        auto& screen = *static_cast<gui::OffscreenBackend*>(editor->getWindow());
        // Drops whatever opening the editor sent to the host, so that the two calls counted below
        // come from the gesture alone.
        host.clearCalls();
        screen.press(15, 15);
        screen.release(15, 15);
        const auto calls = host.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
        EXPECT_EQ(calls[0].index, 17);
        EXPECT_EQ(calls[1].opcode, audioMasterEndEdit);
        EXPECT_EQ(calls[1].index, 17);

        EXPECT_EQ(dispatch(effEditIdle), 1);
        // The point lies outside the control, which ends at 30, so it shows the frame's own
        // background.
        EXPECT_EQ(screen.pixel(60, 60), kitprobe::argb(kBlackCColor)) << "drawn at the idle call";
    }
    EXPECT_EQ(dispatch(effEditClose), 1);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(dispatch(effEditIdle), 1) << "idle without a window does nothing";
}

} // namespace
