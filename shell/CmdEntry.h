// One command record of the queues between the audio and the user-interface
// side. Copied by value; the record never owns what its pointers point to.
#pragma once

#include <cstdint>

struct CmdEntry
{
    uint32_t type = 0;              // command code in the low byte; 0 = empty or cancelled
    int32_t a = 0;                  // first integer
    int32_t b = 0;                  // second integer
    void* data = nullptr;           // per command: a module, a message text, ...
    const char* text = nullptr;     // per command: a title, the address of a value, ...
    uint8_t midi[4] = {0, 0, 0, 0}; // status, data 1, data 2, 0

    void clear() { *this = CmdEntry{}; }
    void copy(const CmdEntry& other) { *this = other; }

    // Equal fields; any two program changes ('I') count as equal, so the push
    // modes that look for equals keep at most one queued.
    bool compare(const CmdEntry& other) const
    {
        if (type != other.type) return false;
        if (type == 'I') return true;
        return data == other.data && b == other.b && text == other.text && a == other.a &&
               midi[0] == other.midi[0] && midi[1] == other.midi[1] && midi[2] == other.midi[2] &&
               midi[3] == other.midi[3];
    }
};
