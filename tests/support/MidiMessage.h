// One short MIDI message packed as a host hands it to processEvents.
#pragma once

#include "platform/vst/VstAbi.h"

#include <cstddef>
#include <vector>

namespace testsupport
{

// The event and the list that points at it live in one object, so the object must outlive the call
// that is handed events().
class MidiMessage
{
public:
    MidiMessage(int status, int data1, int data2, int offsetFrames = 0)
    {
        event_.type = kVstMidiType;
        event_.byteSize = sizeof(VstMidiEvent);
        event_.deltaFrames = offsetFrames;
        // A status such as 0x90 does not fit a signed char; the cast keeps its bits.
        event_.midiData[0] = static_cast<char>(status);
        event_.midiData[1] = static_cast<char>(data1);
        event_.midiData[2] = static_cast<char>(data2);
        list_.numEvents = 1;
        list_.events[0] = reinterpret_cast<VstEvent*>(&event_);
    }
    // A copy's list would still point at the event of the original.
    MidiMessage(const MidiMessage&) = delete;
    MidiMessage& operator=(const MidiMessage&) = delete;

    VstEvents* events() { return &list_; }
    VstMidiEvent& event() { return event_; }

private:
    VstMidiEvent event_{};
    VstEvents list_{};
};

// Any number of short MIDI messages in one event list.
class MidiList
{
public:
    // Only stores the event. Growing the vector may move the earlier ones, so the pointers to them
    // are made in events(), not here.
    void add(int status, int data1, int data2, int offsetFrames)
    {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = offsetFrames;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(data1);
        e.midiData[2] = static_cast<char>(data2);
        events_.push_back(e);
    }
    size_t size() const { return events_.size(); }
    // Valid until the next add.
    VstEvents* events()
    {
        const size_t n = events_.size();
        // VstEvents declares a short array at its end, so room is made for the struct plus n more
        // pointers. Storage made of pointers also gives the list their alignment. An empty list
        // still yields a header, with numEvents 0.
        storage_.assign(sizeof(VstEvents) / sizeof(VstEvent*) + n, nullptr);
        auto* list = reinterpret_cast<VstEvents*>(storage_.data());
        list->numEvents = static_cast<VstInt32>(n);
        for (size_t i = 0; i < n; ++i)
            list->events[i] = reinterpret_cast<VstEvent*>(&events_[i]);
        return list;
    }

private:
    std::vector<VstMidiEvent> events_;
    std::vector<VstEvent*> storage_;
};

} // namespace testsupport
