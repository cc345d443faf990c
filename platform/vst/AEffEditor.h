// Base of a plug-in's editor as the dispatcher reaches it: the window
// rectangle, opening into the host's parent window, closing, idle time, the
// mouse wheel, keys the host passes on and the knob mode. Answers "nothing
// done" until a real editor overrides it.
#pragma once

#include "platform/vst/VstAbi.h"

class AudioEffect;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // *rect points at the editor's own rectangle afterwards; false without one.
    virtual bool getRect(ERect** rect)
    {
        if (rect) *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow)
    {
        systemWindow = parentWindow;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    // What the host's effEditOpen and effEditClose reach: the editor and its
    // window together.
    virtual bool openWindow(void* parentWindow) { return open(parentWindow); }
    virtual void closeWindow() { close(); }
    virtual bool isOpen() const { return systemWindow != nullptr; }
    virtual void idle() {}
    // distance in wheel steps; true when the editor used it.
    virtual bool onWheel(float distance)
    {
        (void)distance;
        return false;
    }
    // A key the host's window received (character, virtual key, modifier
    // bits); true when the editor used it.
    virtual bool onKeyDown(VstKeyCode& key)
    {
        (void)key;
        return false;
    }
    virtual bool onKeyUp(VstKeyCode& key)
    {
        (void)key;
        return false;
    }
    // How knobs follow the mouse (circular, relative circular, linear).
    virtual bool setKnobMode(VstInt32 mode)
    {
        (void)mode;
        return false;
    }

protected:
    AudioEffect* effect;          // owner, never null while the editor lives
    void* systemWindow = nullptr; // host's parent window while open
};
