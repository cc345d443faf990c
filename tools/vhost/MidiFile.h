// Standard MIDI files (format 0 and 1, any division) read through libsmf:
// the tracks merged into one time-ordered list of channel messages, each at
// its time in seconds, and the file's tempo map and time signatures.
//
// The bytes are walked once before libsmf sees them, and anything it would
// misread, read past or quietly cut short is refused: chunks that run past
// the file, tracks without an end, data bytes with no status to run on, tempo
// or time signature events of the wrong length. Libsmf gets a checked copy
// without what it cannot read: text events of 128 bytes or more, which it
// misreads, and system exclusive events (not played here), on whose escaped
// form (0xF7) it stops the program.
#pragma once

#include "TempoMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vhost
{

struct MidiFileEvent
{
    double seconds;
    uint8_t bytes[3];
};

struct MidiSong
{
    std::vector<MidiFileEvent> events; // ascending seconds
    TempoMap tempo;
    double lastSeconds = 0.0; // the last event of any kind, end of track included
};

// bpm > 0 replaces the file's tempo changes by that one tempo. False, with
// the reason, for anything that is not a whole MIDI file.
bool readMidiFile(const uint8_t* data, size_t size, double bpm, MidiSong& song, std::string& error);

} // namespace vhost
