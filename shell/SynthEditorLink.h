// What the plug-in object asks of its editor. Declared here so the shell and
// the product reach the editor without its headers; the editor implements it
// and registers itself with its plug-in while it lives. queueParameterUpdate,
// requestFullRefresh, updateControlGroups and releaseControls may be called
// from any thread; the rest from the user-interface side.
#pragma once

class SynthEditorLink
{
public:
    virtual ~SynthEditorLink() = default;

    virtual void queueParameterUpdate(int tag, bool immediate) = 0;
    virtual void requestFullRefresh() = 0;
    // -1: every group.
    virtual void updateControlGroups(int parameter) = 0;
    virtual void releaseControls() = 0;
    virtual int getGuiSize() const = 0;
    // The editor's page switch.
    virtual void swapMainFrames() = 0;
    // The window takes this GUI size at the editor's next idle call.
    virtual void requestGuiSize(int size) = 0;
    virtual void onCurrentPartChanged() = 0;
};
