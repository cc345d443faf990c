// The plug-in object's side of rendering: the host's block calls and pin
// questions go to the render driver (RenderDriver), and the hooks the driver
// calls back (a new tempo, the instruments' render, the display refresh
// after the outputs were configured) live here.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "core/Part_c.h"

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

void Synth::renderInstrumentsAndEffects(VstInt32 frames)
{
    if (Instrument_c* const* instruments = openTables_.instruments())
        for (int i = 0; i < figures_.getPartCount(); ++i)
            if (instruments[i]) instruments[i]->render(frames);
}

void Synth::setTempo(double beatPeriod)
{
    (void)beatPeriod;
    if (Instrument_c* const* instruments = openTables_.instruments())
        for (int i = 0; i < figures_.getPartCount(); ++i)
            if (instruments[i]) instruments[i]->notifyChange();
    // Rows whose modules follow the tempo (the synced effects) hear of it.
    for (int row = 0; row < moduleTable_.getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow& r = *moduleTable_.getModuleRow(row);
        if (!r.objects || !r.objects[0] || !r.objects[0]->dependsOnTempo()) continue;
        for (int column = 0; column < r.count; ++column)
            if (Part_c* object = r.objects[column]) object->notifyChange();
    }
    onRateOrTempoChanged();
}

void Synth::updateDisplayIfOpen()
{
    if (lifeCycle_.stateEstablished) updateDisplay();
}
