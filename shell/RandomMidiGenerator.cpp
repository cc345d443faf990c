// Random note-ons, note-offs of held keys and program changes, each with
// the chance of its rate per minute at a fixed 44100 Hz.
#include "shell/RandomMidiGenerator.h"

#include "shell/Synth.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr int kLowestKey = 36;
constexpr int kKeySpan = 61; // keys 36..96

int randomBelow(int n)
{
    return n > 0 ? std::rand() % n : 0;
}

} // namespace

// The cap is held to 0..16, so heldCount can never run past heldKeys; a cap of 0 turns notes off
// and a program count of 0 turns program changes off.
RandomMidiGenerator::RandomMidiGenerator(Synth* owner, int maxHeldNotes, int programs)
    : owner(owner), maxHeld(std::clamp(maxHeldNotes, 0, kMaxHeldNotes)),
      programCount(std::max(programs, 0))
{
}

bool RandomMidiGenerator::chance(int frames, int eventsPerMinute)
{
    // The product is taken in 64 bits so a large block cannot overflow it. For 512 frames at 750
    // events per minute, 2646000 / 384000 gives k = 6, a one in six chance.
    const int64_t per = static_cast<int64_t>(frames) * eventsPerMinute;
    if (per <= 0) return false;
    const int64_t k = static_cast<int64_t>(kSampleRateHz) * 60 / per;
    return k < 2 || std::rand() % k == 0;
}

void RandomMidiGenerator::send(int frames, unsigned char status, int data1, int data2)
{
    if (!owner) return;
    const unsigned char bytes[4] = {status, static_cast<unsigned char>(data1),
                                    static_cast<unsigned char>(data2), 0};
    owner->dispatchMidiMessage(randomBelow(frames), bytes);
}

void RandomMidiGenerator::step(int frames)
{
    if (frames <= 0) return;
    if (heldCount < maxHeld && chance(frames, kNotesPerMinute))
    {
        const int key = kLowestKey + randomBelow(kKeySpan);
        // Velocity is drawn from 1..127, because a MIDI note-on with velocity 0 means note-off.
        send(frames, 0x90, key, 1 + randomBelow(127));
        heldKeys[static_cast<size_t>(heldCount++)] = key;
    }
    if (heldCount > 0 && chance(frames, kNotesPerMinute))
    {
        const int i = randomBelow(heldCount);
        send(frames, 0x80, heldKeys[static_cast<size_t>(i)], 1 + randomBelow(127));
        // The last held key fills the freed slot, so the list stays packed without shifting; its
        // order does not matter, as the release is drawn at random.
        heldKeys[static_cast<size_t>(i)] = heldKeys[static_cast<size_t>(--heldCount)];
    }
    if (programCount > 0 && chance(frames, kProgramChangesPerMinute))
        send(frames, 0xC0, randomBelow(programCount), 0);
}
