// One record of the sound-identity database: a Sound Id, the name of the
// program file it was found in, the Sound Id it was derived from, and the
// number of the sound set it belongs to.
#pragma once

#include <string>

struct SoundIdRecord
{
    std::string soundId;     // the key, compared without regard to case
    std::string programName; // file name without folder and extension
    std::string previousId;  // the id this sound was saved from
    int soundSet = -1;       // sound-set number, -1 unknown

    void set(std::string id, std::string name, std::string previous, int set)
    {
        soundId = std::move(id);
        programName = std::move(name);
        previousId = std::move(previous);
        soundSet = set;
    }
    void get(std::string& id, std::string& name, std::string& previous, int& set) const
    {
        id = soundId;
        name = programName;
        previous = previousId;
        set = soundSet;
    }
    void clearNumber() { soundSet = -1; }
};
