// What the kit's frame needs of the editor that owns it: the knob mode, the
// begin and end of a parameter gesture, and the keys typed into the window.
#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>

namespace VSTGUI
{

class CFrame;

enum CKnobMode
{
    kCircularMode = 0,
    kRelativCircularMode,
    kLinearMode,
};

class VSTGUIEditorInterface
{
public:
    virtual ~VSTGUIEditorInterface() = default;

    virtual void doIdleStuff() {}
    virtual int32_t getKnobMode() const { return kCircularMode; }
    // A control starts and ends changing the parameter of this index.
    virtual void beginEdit(int32_t index) { (void)index; }
    virtual void endEdit(int32_t index) { (void)index; }
    // A key typed into the editor's own window; true when used.
    virtual bool onWindowKey(VstKeyCode& key, bool down)
    {
        (void)key;
        (void)down;
        return false;
    }

    CFrame* getFrame() const { return frame; }

protected:
    CFrame* frame = nullptr; // the editor's frame while open
};

} // namespace VSTGUI
