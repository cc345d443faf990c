// A note value on the note road: MIDI key and velocity, -1 while unset.
// Copied by value everywhere (MIDI decoding, instrument, arpeggiator, chord
// memory, voice table, voice), so it stays small and allocation-free; the
// virtual operations let the channel-carrying NoteC_c extend the checks.
#pragma once

class Note_c
{
public:
    Note_c() = default;
    Note_c(const Note_c&) = default;
    Note_c& operator=(const Note_c&) = default;
    virtual ~Note_c() = default;

    // A plain note has no channel: set leaves it unchanged.
    virtual Note_c& set(int key, int velocity, int channel);
    virtual Note_c& setKeyVelocity(int key, int velocity);
    virtual void reset();
    virtual bool isNoteOn() const;
    virtual bool isValid() const;
    virtual void clampNoteOn();
    virtual void clamp();
    virtual void validateNoteOn() { clampNoteOn(); }
    virtual void validate() { clamp(); }
    // Key and velocity only: the channel of a NoteC_c is not compared.
    virtual bool equals(Note_c other) const;

    int key = -1;      // MIDI key 0..127; -1 when unset
    int velocity = -1; // MIDI velocity 0..127; -1 when unset
};
