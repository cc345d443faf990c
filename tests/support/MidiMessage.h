// One short MIDI message packed as a host hands it to processEvents.
#pragma once

#include "platform/vst/VstAbi.h"

namespace testsupport
{

class MidiMessage
{
public:
    MidiMessage(int status, int data1, int data2, int offsetFrames = 0)
    {
        event_.type = kVstMidiType;
        event_.byteSize = sizeof(VstMidiEvent);
        event_.deltaFrames = offsetFrames;
        event_.midiData[0] = static_cast<char>(status);
        event_.midiData[1] = static_cast<char>(data1);
        event_.midiData[2] = static_cast<char>(data2);
        list_.numEvents = 1;
        list_.events[0] = reinterpret_cast<VstEvent*>(&event_);
    }
    MidiMessage(const MidiMessage&) = delete;
    MidiMessage& operator=(const MidiMessage&) = delete;

    VstEvents* events() { return &list_; }
    VstMidiEvent& event() { return event_; }

private:
    VstMidiEvent event_{};
    VstEvents list_{};
};

} // namespace testsupport
