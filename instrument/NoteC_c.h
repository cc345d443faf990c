// A note value with its MIDI channel (0..15, -1 while unset): the form in
// which notes travel from MIDI decoding to the voices.
#pragma once

#include "core/Note_c.h"

class NoteC_c : public Note_c
{
public:
    NoteC_c() = default;

    Note_c& set(int key, int velocity, int channel) override;
    void reset() override;
    bool isNoteOn() const override;
    bool isValid() const override;
    void clampNoteOn() override;
    void clamp() override;

    int channel = -1; // MIDI channel 0..15; -1 when unset
};
