// The host's MIDI events reach the plug-in object here: the events of the
// coming block go through the dispatchMidiMessage hook (RenderHooks) to the
// instruments listening on their channels (system messages to the first part
// only); what the instruments hand back is its MidiInput's. Stepping a part's
// program is a hook the product extends.
#include "shell/Synth.h"

#include "services/FileList_c.h"
#include "core/Parameter_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"

#include <algorithm>

VstInt32 Synth::processEvents(VstEvents* events)
{
    if (!events || events->numEvents <= 0 || lifeCycle_.isLoading) return 1;
    RenderDriver::AudioBlockScope block(render, false);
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

void Synth::stepProgram(int part, bool up)
{
    if (figures_.getPartCount() <= 0) return;
    part = std::clamp(part, 0, figures_.getPartCount() - 1);
    const int p = programOfPart(part);
    const FileList_c* list = programStore_.getProgramList(part);
    const int n = list ? list->count() : 0;
    if (n <= 0) return;
    const int q = std::clamp(up ? p + 1 : p - 1, 0, n - 1);
    if (q == p) return;
    selectProgram(part, q);
    clearSnapshot(part);
}
