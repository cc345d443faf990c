// The quick parameters of the plug-in object, redrawn after note activity,
// and a module's changed parameter, handed to the editor's side (the link
// table and the notifications are EditorConnection's).
#include "shell/Synth.h"

#include <algorithm>

void Synth::refreshQuickParameter(int i)
{
    i = std::clamp(i, 0, 3);
    if (paramService.quickSingleParameters[i] >= 0)
        editorConnection_.notifyParameterAndLinks(paramService.quickSingleParameters[i], false,
                                                  true);
}

void Synth::refreshQuickParameters(int part)
{
    if (paramService.quickParameterStride < 0) return;
    for (const int base : {paramService.quickParameterBase, paramService.quickParameterBaseB})
        if (base >= 0)
            editorConnection_.notifyParameterAndLinks(
                base + part * paramService.quickParameterStride, false, true);
}
