// The plug-in object's access to its MIDI-learn map for controller handling
// and MIDI-out feedback.
#include "shell/Synth.h"

// Gives the rest of the plug-in controller learning, matching and value conversion by forwarding
// to the member midiLearnMap. The lookups take pointers for their results and hand them on as
// references once none of them is null.
void Synth::mapLearnController(int channel, int controller, int value)
{
    midiLearnMap.learnController(channel, controller, value);
}

bool Synth::mapNextMatch(int channel, int controller, int value, int* position, int* part,
                         int* parameter, int* kind, float* speed)
{
    // The null tests come first because && stops at the first failure: with a result pointer
    // missing, the map is not asked and the answer is false.
    return position && part && parameter && kind && speed &&
           midiLearnMap.nextMatch(channel, controller, value, *position, *part, *parameter, *kind,
                                  *speed);
}

float Synth::mapControllerToParam(int entry, int value)
{
    return midiLearnMap.controllerToParam(entry, value);
}

float Synth::mapApplyCurve(int entry, float x)
{
    return midiLearnMap.applyCurve(entry, x);
}

bool Synth::mapFindByParam(int part, int parameter, int n, int* channel, int* controller,
                           int* entry)
{
    // All three results are required, even from a caller that wants only the entry.
    return channel && controller && entry &&
           midiLearnMap.findByParam(part, parameter, n, *channel, *controller, *entry);
}

bool Synth::mapEntryTarget(int entry, int* channel, int* controller, int* part, int* parameter)
{
    return channel && controller && part && parameter &&
           midiLearnMap.getEntryTarget(entry, *channel, *controller, *part, *parameter);
}

int Synth::mapParamToController(int entry, float x)
{
    return midiLearnMap.paramToController(entry, x);
}
