// The plug-in object's access to its MIDI-learn map for controller handling
// and MIDI-out feedback; each answers as an empty map when there is none.
#include "shell/Synth.h"

#include "instrument/ECS3_c.h"

void Synth::mapLearnController(int channel, int controller, int value)
{
    if (midiLearnMap) midiLearnMap->learnController(channel, controller, value);
}

bool Synth::mapNextMatch(int channel, int controller, int value, int* position, int* part,
                         int* parameter, int* kind, float* speed)
{
    return midiLearnMap && position && part && parameter && kind && speed &&
           midiLearnMap->nextMatch(channel, controller, value, *position, *part, *parameter, *kind,
                                   *speed);
}

float Synth::mapControllerToParam(int entry, int value)
{
    return midiLearnMap ? midiLearnMap->controllerToParam(entry, value) : 0.0f;
}

float Synth::mapApplyCurve(int entry, float x)
{
    return midiLearnMap ? midiLearnMap->applyCurve(entry, x) : 0.0f;
}

bool Synth::mapFindByParam(int part, int parameter, int n, int* channel, int* controller,
                           int* entry)
{
    return midiLearnMap && channel && controller && entry &&
           midiLearnMap->findByParam(part, parameter, n, *channel, *controller, *entry);
}

bool Synth::mapEntryTarget(int entry, int* channel, int* controller, int* part, int* parameter)
{
    return midiLearnMap && channel && controller && part && parameter &&
           midiLearnMap->getEntryTarget(entry, *channel, *controller, *part, *parameter);
}

int Synth::mapParamToController(int entry, float x)
{
    return midiLearnMap ? midiLearnMap->paramToController(entry, x) : 0;
}
