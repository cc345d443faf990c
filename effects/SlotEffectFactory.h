// Makes the effect objects of the rack's slots by type index, so the rack
// knows no effect type but through this table.
#pragma once

#include <memory>

class Instrument_c;
class VariatorInst_c;

class SlotEffectFactory
{
public:
    static constexpr int kTypes = 14;

    // A new effect of type 0..13 (0 chorus, 1 "Chorus 2", 2 compressor,
    // 3 crusher, 4 modulated delay, 5 ping-pong delay, 6 stereo delay,
    // 7 parametric equaliser, 8 filter, 9 flanger, 10 gator, 11 phaser,
    // 12 reverb, 13 wah-wah), set up for the rack whose song position it may
    // follow; null for a type out of range. User-interface side only: it
    // allocates.
    static std::unique_ptr<VariatorInst_c> make(int type, Instrument_c* rack);

    // What an effect of the type does when the rack starts a note (the gator
    // re-syncs its grid), whichever effect its slot shows; null for a type
    // that does not care. Safe on the audio thread.
    using NoteStartHook = void (*)(VariatorInst_c& effect);
    static NoteStartHook noteStartHook(int type);
};
