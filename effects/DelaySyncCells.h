// The note values of the ping-pong and stereo delays' sync parameters,
// values 3 (" Off ") to 22: the delay list, then " 9/16" and " 5/8 " of the
// rate list.
#pragma once

#include "core/NoteLengths.h"

inline constexpr NoteCellList<20> kDelaySyncList = []
{
    NoteCellList<20> list;
    constexpr int delayChars = (kNoteDelayListMax - kNoteDelayListMin + 1) * kNoteCellWidth;
    for (int i = 0; i < delayChars; ++i)
        list.text[i] = kNoteDelayCells[i];
    for (int i = 0; i < 2 * kNoteCellWidth; ++i)
        list.text[delayChars + i] = kNoteRateCells[(21 - kNoteRateListMin) * kNoteCellWidth + i];
    return list;
}();
