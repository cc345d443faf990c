// The plug-in object's side of rendering: the host's block calls and pin
// questions go to the render driver (RenderDriver), and the display refresh
// after the outputs were configured lives here. The hooks the driver calls
// back are the object's RenderHooks.
#include "shell/Synth.h"

void Synth::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    render.processReplacing(inputs, outputs, frames);
}

void Synth::process(float** inputs, float** outputs, VstInt32 frames)
{
    render.process(inputs, outputs, frames);
}

bool Synth::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    return render.getOutputProperties(index, properties);
}

void Synth::updateDisplayIfOpen()
{
    if (lifeCycle_.stateEstablished) updateDisplay();
}
