// NoteC_c: the channel joins every range check and clamp.
#include "instrument/NoteC_c.h"

#include <algorithm>

Note_c& NoteC_c::set(int newKey, int newVelocity, int newChannel)
{
    key = newKey;
    velocity = newVelocity;
    channel = newChannel;
    validate();
    return *this;
}

void NoteC_c::reset()
{
    Note_c::reset();
    // The value -1 fails both channel range checks below, so a reset note is neither valid nor a
    // note-on.
    channel = -1;
}

bool NoteC_c::isNoteOn() const
{
    return Note_c::isNoteOn() && channel >= 0 && channel <= 15;
}

bool NoteC_c::isValid() const
{
    return Note_c::isValid() && channel >= 0 && channel <= 15;
}

void NoteC_c::clampNoteOn()
{
    Note_c::clampNoteOn();
    channel = std::clamp(channel, 0, 15);
}

void NoteC_c::clamp()
{
    Note_c::clamp();
    // An unset channel of -1 becomes channel 0 here, so afterwards it no longer reads as unset.
    channel = std::clamp(channel, 0, 15);
}
