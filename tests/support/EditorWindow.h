// The built plug-in and its editor in a host's window under Xvfb, driven with
// the pointer: fresh settings, the library loaded, the instance opened (and
// started when asked), the editor opened in a window of the given size.
// ready() tells whether the window shows; the editor goes before the host's
// window, also when a check gives up.
#pragma once

#include "editor/CControlKb.h"
#include "editor/SynthEditor_c.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/vst/AudioEffect.h"
#include "shell/Synth.h"
#include "support/EditorViews.h"
#include "support/FakeHost.h"
#include "support/OwnSettings.h"
#include "support/PluginLibrary.h"
#include "support/X11Host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

// A pointer move over the centre of r in window, then a click of button.
inline std::vector<std::string> clickAt(unsigned long window, const VSTGUI::CRect& r,
                                        int button = 1)
{
    std::vector<std::string> steps =
        moveTo(window, int(r.left + r.getWidth() / 2), int(r.top + r.getHeight() / 2));
    for (const std::string& s :
         {std::string("click"), std::to_string(button), std::string("sleep"), std::string("0.1")})
        steps.push_back(s);
    return steps;
}

struct EditorWindow
{
    static constexpr int kGuiSizeTag = 1231;

    struct Setup
    {
        int width = 1056;
        int height = 680;
        bool started = false; // sample rate, block size and resume before the window
        std::string libraryPath = VELTRANA_PLUGIN_PATH;
        std::function<void()> before = {}; // runs in the fresh settings, before the plug-in exists
        int guiSize = -1; // 0..2: picked before the window opens, as the size menu does
    };

    OwnSettings settings;
    FakeHost host;
    PluginLibrary library;
    std::unique_ptr<PluginInstance> instance;
    AEffect* effect = nullptr;
    std::unique_ptr<X11Host> x;
    unsigned long window = 0;

    explicit EditorWindow(const Setup& setup) : library(runFirst(setup.before, setup.libraryPath))
    {
        instance = setup.started ? startInstance(library) : newInstance(library);
        if (!instance) return;
        effect = instance->get();
        if (!setup.started) instance->dispatch(effOpen);
        if (setup.guiSize >= 0)
            static_cast<AudioEffect*>(effect->object)
                ->setParameterAutomated(kGuiSizeTag, float(setup.guiSize) / 2.0f);
        x = std::make_unique<X11Host>(effect, setup.width, setup.height);
        if (!x->ready() || x->openEditor() != 1) return;
        x->idleFor(200);
        const std::vector<unsigned long> windows = x->children();
        if (windows.size() == 1) window = windows[0];
    }
    ~EditorWindow()
    {
        if (x) x->closeEditor();
    }
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    bool ready() const { return window != 0; }
    SynthEditor_c* editor() const { return libraryEditor(effect); }
    Synth* synth() const { return static_cast<Synth*>(static_cast<AudioEffect*>(effect->object)); }
    CControlKb* control(int tag) const { return editor()->getTagEntry(tag).primary; }
    VSTGUI::CControl* menuOf(int tag) const { return editor()->getTagEntry(tag).secondary; }
    VSTGUI::CView* modal() const
    {
        VSTGUI::CFrame* frame = editor()->getFrame();
        return frame ? frame->getModalView() : nullptr;
    }
    VSTGUI::CMenuPopup* popup() const { return static_cast<VSTGUI::CMenuPopup*>(modal()); }
    bool click(const VSTGUI::CRect& r, int button = 1)
    {
        return x->xdotool(clickAt(window, r, button));
    }
    // A click on the control of tag, when it shows.
    bool clickTag(int tag)
    {
        const CControlKb* c = control(tag);
        return c && c->isAttached() && click(inWindow(*c));
    }
    // Idles the editor until done holds; the limit only guards against a hang.
    bool idleUntil(const std::function<bool()>& done, int rounds = 600, int ms = 50)
    {
        for (int i = 0; i < rounds; ++i)
        {
            if (done()) return true;
            x->idleFor(ms);
        }
        return done();
    }
    // A change made the way a control of the editor makes it (under the UI lock).
    void setEditorParameter(int tag, float value)
    {
        ASSERT_TRUE(synth()->getUiLock().lock());
        synth()->setParameterAutomated(tag, value);
        synth()->getUiLock().unlock();
        x->idleFor(200);
    }

private:
    static const std::string& runFirst(const std::function<void()>& before, const std::string& path)
    {
        if (before) before();
        return path;
    }
};

} // namespace testsupport
