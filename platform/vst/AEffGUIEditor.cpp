#include "platform/vst/AEffGUIEditor.h"

#include "platform/vst/AudioEffect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect)
{
    effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor()
{
    // A subclass that left its frame behind: it goes with the editor.
    if (frame) frame->forget();
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r)
{
    if (!r) return false;
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    systemWindow = parentWindow;
    return true;
}

void AEffGUIEditor::close() { systemWindow = nullptr; }

void AEffGUIEditor::idle()
{
    if (frame) frame->idle();
}

void AEffGUIEditor::doIdleStuff() { idle(); }

bool AEffGUIEditor::onKeyDown(VstKeyCode& key) { return frame && frame->onKeyDown(key) >= 0; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& key) { return frame && frame->onKeyUp(key) >= 0; }

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    knobMode = mode;
    return true;
}

void AEffGUIEditor::beginEdit(int32_t index) { effect->beginEdit(index); }

void AEffGUIEditor::endEdit(int32_t index) { effect->endEdit(index); }

bool AEffGUIEditor::onWindowKey(VstKeyCode& key, bool down)
{
    return down ? onKeyDown(key) : onKeyUp(key);
}
