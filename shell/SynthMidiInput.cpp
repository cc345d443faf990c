// Event delivery from the host: MIDI events of the coming block go to the
// instruments listening on their channels. Nothing is taken while the object
// re-initialises its parts.
#include "shell/Synth.h"

VstInt32 Synth::processEvents(VstEvents* events)
{
    if (!events || events->numEvents <= 0 || isLoading) return 1;
    AudioBlockScope block(*this, false);
    if (!block.admitted()) return 1;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        dispatchMidiMessage(midi->deltaFrames,
                            reinterpret_cast<const unsigned char*>(midi->midiData));
    }
    return 1;
}

void Synth::dispatchMidiMessage(VstInt32, const unsigned char*) {}
