// The command-line host's MIDI file reading path (its own walk, then libsmf)
// on arbitrary bytes: no crash, no read past the end, and what it accepts is
// a time-ordered list of channel messages at finite times.
#include "MidiFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vhost::MidiSong song;
    std::string error;
    if (!vhost::readMidiFile(data, size, 0.0, song, error))
    {
        if (error.empty()) std::abort();
        return 0;
    }
    double last = 0.0;
    for (const vhost::MidiFileEvent& event : song.events)
    {
        if (!std::isfinite(event.seconds) || event.seconds < last || event.bytes[0] < 0x80 ||
            event.bytes[0] >= 0xF0 || event.bytes[1] >= 0x80 || event.bytes[2] >= 0x80)
            std::abort();
        last = event.seconds;
    }
    if (!std::isfinite(song.lastSeconds) || song.lastSeconds < last) std::abort();
    const double quarters = song.tempo.quartersAt(song.lastSeconds);
    if (!std::isfinite(quarters) || !std::isfinite(song.tempo.meterAt(quarters).barStartQuarters))
        std::abort();
    return 0;
}
