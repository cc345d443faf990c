// The framework's editor as the plug-in object sees it before its window
// exists: it takes no mouse-wheel input from the host.
#pragma once

#include "platform/vst/AEffEditor.h"

class SynthEditor_c : public AEffEditor
{
public:
    explicit SynthEditor_c(AudioEffect* effect) : AEffEditor(effect) {}

    // The wheel reaches the editor's controls through its own window, not
    // through the host's vendor request.
    bool onWheel(float distance) override;
};
