// A source of random MIDI traffic for trying the plug-in without a keyboard:
// per block it may start a note, release a held one or change the program,
// each at a random offset in the block, through the owner's MIDI dispatch.
// Built and destroyed with the plug-in object; nothing calls its step.
#pragma once

#include <array>

class Synth;

class RandomMidiGenerator
{
public:
    static constexpr int kMaxHeldNotes = 16;
    static constexpr int kSampleRateHz = 44100;
    static constexpr int kNotesPerMinute = 750;
    static constexpr int kProgramChangesPerMinute = 150;

    RandomMidiGenerator(Synth* owner, int maxHeldNotes, int programs);

    // True with probability 1/k, k = rate x 60 / (frames x eventsPerMinute)
    // in integers (always when k is below 2).
    static bool chance(int frames, int eventsPerMinute);
    // One block of `frames` frames.
    void step(int frames);

    int getHeldCount() const { return heldCount; }
    int getMaxHeldNotes() const { return maxHeld; }

private:
    void send(int frames, unsigned char status, int data1, int data2);

    Synth* owner;
    int maxHeld;
    int programCount;
    int heldCount = 0;
    std::array<int, kMaxHeldNotes> heldKeys{};
};
