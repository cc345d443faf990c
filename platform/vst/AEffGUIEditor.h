// An editor whose window is a kit frame. The editor keeps the rectangle the
// host reads with effEditGetRect, serves the frame at the host's idle call,
// passes control gestures (beginEdit/endEdit) on to the plug-in, and offers
// keys the host forwards to the frame's focus view. A subclass creates the
// frame in open and destroys it in close. Creating the editor registers it
// with its plug-in, which owns it from then on.
#pragma once

#include "platform/gui/CFrame.h"
#include "platform/gui/VSTGUIEditorInterface.h"
#include "platform/vst/AEffEditor.h"

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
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
    ERect rect{}; // what the host reads; subclasses set it to the window's size
    int32_t knobMode = VSTGUI::kCircularMode;
};
