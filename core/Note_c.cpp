// Note_c: range checks and clamps of key and velocity.
#include "core/Note_c.h"

#include <algorithm>

Note_c& Note_c::set(int, int, int)
{
    return *this;
}

Note_c& Note_c::setKeyVelocity(int newKey, int newVelocity)
{
    key = newKey;
    velocity = newVelocity;
    // Virtual, so a derived class applies its own check. Here it clamps: passing -1 stores 0, and
    // only reset brings back the unset state.
    validate();
    return *this;
}

void Note_c::reset()
{
    key = -1;
    velocity = -1;
}

bool Note_c::isNoteOn() const
{
    // Velocity 0 fails here yet passes isValid, since MIDI treats a note-on with velocity 0 as a
    // note-off.
    return key >= 0 && key <= 127 && velocity >= 1 && velocity <= 127;
}

bool Note_c::isValid() const
{
    return key >= 0 && key <= 127 && velocity >= 0 && velocity <= 127;
}

void Note_c::clampNoteOn()
{
    key = std::clamp(key, 0, 127);
    // The lower bound 1 makes isNoteOn true afterwards.
    velocity = std::clamp(velocity, 1, 127);
}

void Note_c::clamp()
{
    key = std::clamp(key, 0, 127);
    velocity = std::clamp(velocity, 0, 127);
}

bool Note_c::equals(Note_c other) const
{
    return key == other.key && velocity == other.velocity;
}
