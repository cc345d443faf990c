// The plug-in object's side of its parameters: the host's parameter calls,
// handed to the parameter service (ParameterService.h), and the edited part.
// The hooks the service calls are the object's ParameterHooks.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "core/Part_c.h"

#include <cstdint>

namespace
{

constexpr uint32_t kSynthSettingsTag = Part_c::makeTypeCode("SYG0");
constexpr uint32_t kPartSettingsTag = Part_c::makeTypeCode("SYG1");

// Synth-wide settings (read in set 0).
constexpr int kSettingEditPart = 1; // "Edit Ins"
// Per-part settings.
constexpr int kPartSettingProgram = 1; // "Program"
// Holds 1 for the part being edited and 0 for the others; setCurrentPart rewrites it across the
// parts on a change.
constexpr int kPartSettingEdited = 10; // "Edited"

// The upper bound is applied first, so a count of 0 gives -1 and then 0. With a count of 4, 7
// becomes 3 and -2 becomes 0.
int clampInto(int value, int count)
{
    if (value >= count) value = count - 1;
    return value < 0 ? 0 : value;
}

} // namespace

// Either condition is enough: the service has marked the write in progress as audio-side, or
// rendering runs on the calling thread.
bool Synth::onAudioSide() const
{
    return ParameterService::makingAudioSideWrite() || render.rendersOnThisThread();
}

int Synth::programOfPart(int part) const
{
    const Part_c* settings = moduleTable().firstObjectOfTag(kPartSettingsTag);
    return settings
               ? settings->getInt(clampInto(part, figures_.getPartCount()), kPartSettingProgram)
               : 0;
}

void Synth::setProgramOfCurrentPart(int program)
{
    Part_c* settings = moduleTable().firstObjectOfTag(kPartSettingsTag);
    if (!settings) return;
    const int part = clampInto(currentPart, figures_.getPartCount());
    settings->setInt(part, kPartSettingProgram, program);
    // Read back instead of copied from the argument, so curProgram matches what the settings hold
    // even if setInt adjusts the value.
    curProgram = settings->getInt(part, kPartSettingProgram);
}

// Host side.

void Synth::setParameter(VstInt32 index, float value)
{
    paramService.setParameter(index, value);
}

float Synth::getParameter(VstInt32 index)
{
    return paramService.getParameter(index);
}

void Synth::setParameterAutomated(VstInt32 index, float value)
{
    paramService.setParameterAutomated(index, value);
}

bool Synth::beginEdit(VstInt32 index)
{
    // The remainder is the position within one stride: with a stride of 100 and 80 automatable,
    // index 170 passes and 185 is refused. Negative indices go first, since their remainder would
    // not be positive and could pass.
    if (index < 0 || index % figures_.getStride() >= figures_.getAutomatableParameters())
        return false;
    return AudioEffectX::beginEdit(index);
}

bool Synth::endEdit(VstInt32 index)
{
    // Same test as beginEdit, so an edit refused there is not ended towards the host either.
    if (index < 0 || index % figures_.getStride() >= figures_.getAutomatableParameters())
        return false;
    return AudioEffectX::endEdit(index);
}

void Synth::getParameterLabel(VstInt32 index, char* text)
{
    paramService.getParameterLabel(index, text);
}

void Synth::getParameterDisplay(VstInt32 index, char* text)
{
    paramService.getParameterDisplay(index, text);
}

void Synth::getParameterName(VstInt32 index, char* text)
{
    paramService.getParameterName(index, text);
}

void Synth::setCurrentPart(int part)
{
    part = clampInto(part, figures_.getPartCount());
    // currentPart is set before the writes below, so a nested call for the same part would stop
    // here.
    if (part == currentPart) return;
    currentPart = part;
    Part_c* settings = moduleTable().firstObjectOfTag(kSynthSettingsTag);
    Part_c* partSettings = moduleTable().firstObjectOfTag(kPartSettingsTag);
    if (settings) settings->setInt(0, kSettingEditPart, part);
    editorConnection().tellEditorEditedPart(part);
    if (partSettings)
    {
        curProgram = partSettings->getInt(part, kPartSettingProgram);
        // Rewriting every part leaves a single flag set: with 4 parts and part 2 chosen, the
        // values are 0, 0, 1, 0.
        for (int p = 0; p < figures_.getPartCount(); ++p)
            partSettings->setInt(p, kPartSettingEdited, p == part ? 1 : 0);
    }
    // Comes after the settings writes, so the editor redraws from the new part's values.
    editorConnection().refreshEditor();
    if (!lifeCycle_.initialising) updateDisplayIfOpen();
}
