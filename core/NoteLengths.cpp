// The note-length table and the synced times and rates at the host tempo.
#include "core/NoteLengths.h"

#include "core/HostTempo.h"

namespace
{
// Triplets as stored, not as thirds.
constexpr double kNoteBeats[] = {
    96,      64,   42.6666, 48,     32,    21.3333,  24,     16,
    10.6666, 12,   8,       5.3333, // 16/1* .. 2/1T
    6,       4,    2.6666,  3,      2,     1.3333,   1.5,    1,
    0.6666,  0.75, 0.5,     0.3333,                                 // 1/1* .. 1/8T
    0.375,   0.25, 0.16666, 0.1875, 0.125, 0.083333, 0.0625,        // 1/16* .. 1/64
    1.25,    1.75, 2.25,    2.5,    2.75,  3.25,     3.5,    3.75}; // 5/16 .. 15/16

// One entry per index: 26 - (-12) + 1 = 39. An entry added without moving the limits stops the
// build.
static_assert(sizeof kNoteBeats / sizeof kNoteBeats[0] == kNoteLengthLast - kNoteLengthFirst + 1);
// The extra 1 is the terminating zero: 40 cells of 5 characters need 201 bytes.
static_assert(sizeof kNoteRateCells ==
              (kNoteRateListMax - kNoteRateListMin + 1) * kNoteCellWidth + 1);
static_assert(sizeof kNoteDelayCells ==
              (kNoteDelayListMax - kNoteDelayListMin + 1) * kNoteCellWidth + 1);
} // namespace

double noteSyncBeats(int index)
{
    // The check has to precede the subtraction, which would otherwise address outside the table.
    // Index 7 reads entry 19, one beat.
    if (index < kNoteLengthFirst || index > kNoteLengthLast) return 1.0;
    return kNoteBeats[index - kNoteLengthFirst];
}

double noteSyncSeconds(int index)
{
    // One beat at 120 BPM gives 1 * 60 / 120 = 0.5 s.
    return noteSyncBeats(index) * 60.0 / sharedTempoBpm();
}

double noteSyncRateHz(int index)
{
    // Narrowing to float rounds the result, so it can differ slightly from the reciprocal of
    // noteSyncSeconds.
    const float perBeat = 1.0f / (static_cast<float>(noteSyncBeats(index)) * 60.0f);
    return static_cast<double>(perBeat) * sharedTempoBpm();
}
