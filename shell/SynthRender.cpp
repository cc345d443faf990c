// The audio side of the plug-in object: clearing the host's outputs, noting
// changed output pointers, and admitting a block only while the object is
// ready. Nothing here allocates, locks or does I/O.
#include "shell/Synth.h"

#include <cstring>

namespace
{

// True when every output channel the plug-in announced exists.
bool allChannelsPresent(float** outputs, int count)
{
    for (int i = 0; i < count; ++i)
        if (!outputs[i]) return false;
    return true;
}

} // namespace

void Synth::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    (void)inputs;
    if (frames <= 0 || !outputs) return;
    clearOutputs(outputs, frames);
    if (!allChannelsPresent(outputs, outputCount)) return;
    detectOutputChange(outputs);
    renderBlock(frames);
}

// The accumulating form: the same without clearing first.
void Synth::process(float** inputs, float** outputs, VstInt32 frames)
{
    (void)inputs;
    if (frames <= 0 || !outputs) return;
    if (!outputsConfigured) configureOutputs();
    if (!allChannelsPresent(outputs, outputCount)) return;
    detectOutputChange(outputs);
    renderBlock(frames);
}

void Synth::clearOutputs(float** outputs, VstInt32 frames)
{
    if (!outputsConfigured) configureOutputs();
    const float* silence = silenceBlock();
    for (int i = 0; i < outputCount; ++i)
    {
        float* channel = outputs[i];
        if (!channel) continue;
        VstInt32 left = frames;
        while (left > 0)
        {
            const VstInt32 n = left < kSubBlockFrames ? left : kSubBlockFrames;
            std::memcpy(channel, silence, sizeof(float) * static_cast<size_t>(n));
            channel += n;
            left -= n;
        }
    }
}

void Synth::detectOutputChange(float** outputs)
{
    if (!outputsConfigured) configureOutputs();
    if (!outputPointers) return;
    bool changed = false;
    for (int i = 0; i < outputCount; ++i)
    {
        outputUnchanged[i] = outputs && outputs[i] == outputPointers[i];
        if (!outputUnchanged[i])
        {
            outputPointers[i] = outputs ? outputs[i] : nullptr;
            changed = true;
        }
    }
    if (changed) outputsChanged();
}

void Synth::renderBlock(VstInt32 frames)
{
    if (!isReady)
    {
        if (!outputsConfigured) configureOutputs();
        updateReadyState();
        if (!isReady) return;
    }
    AudioBlockScope block(*this, true);
    if (!block.admitted()) return;
    seamRenderParts(frames);
    samplesRendered += frames;
    sampleClock += frames;
}
