// An editor whose window is a kit frame. The editor keeps the rectangle the
// host reads with effEditGetRect, serves the frame at the host's idle call,
// passes control gestures (beginEdit/endEdit) on to the plug-in, and offers
// keys the host forwards to the frame's focus view. A subclass creates the
// frame in open and destroys it in close. At the host's effEditOpen the
// frame is then shown in a window of its own inside the host's window (X11,
// on a connection opened there and then); without a display the open fails
// and the plug-in goes on without an editor window. The window's input is
// served at the host's idle call only, under the plug-in's user-interface
// lock. Creating the editor registers it with its plug-in, which owns it
// from then on.
#pragma once

#include "platform/gui/CFrame.h"
#include "platform/gui/VSTGUIEditorInterface.h"
#include "platform/vst/AEffEditor.h"

#include <memory>

namespace VSTGUI
{
class FrameBackend;
}

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    bool openWindow(void* parentWindow) override;
    void closeWindow() override;
    // The back end showing the frame while the window is open.
    VSTGUI::FrameBackend* getWindow() const { return window.get(); }

    // Makes the window that shows frame inside parent; nullptr when it cannot.
    using WindowMaker = std::unique_ptr<VSTGUI::FrameBackend> (*)(AEffGUIEditor& editor,
                                                                  VSTGUI::CFrame& frame,
                                                                  void* parent);
    // Tests: windows come from maker (nullptr: X11 windows again).
    static void useWindowMakerForTests(WindowMaker maker);
    // The window took the frame's new size: the host is asked to follow
    // when it can resize its own window.
    void windowResized(int width, int height);
    void idle() override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool setKnobMode(VstInt32 mode) override;

    virtual void setParameter(VstInt32 index, float value)
    {
        (void)index;
        (void)value;
    }
    virtual void draw(ERect* area) { (void)area; }
    AudioEffect* getEffect() const { return effect; }

    // Kit side.
    void doIdleStuff() override;
    int32_t getKnobMode() const override { return knobMode; }
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    bool onWindowKey(VstKeyCode& key, bool down) override;

protected:
    std::unique_ptr<VSTGUI::FrameBackend> window;
    ERect rect{}; // what the host reads; subclasses set it to the window's size
    int32_t knobMode = VSTGUI::kCircularMode;
};
