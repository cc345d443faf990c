// The one table of tempo-synced note lengths, in quarter-note beats, for the
// sync indices -12 ("16/1*") to 26 ("15/16"); any other index counts as one
// beat. Modulators, glides, the framework's time constants and the effects
// all take their synced times and rates from it, at the process-wide host
// tempo. The two cell lists are the effects' sync enumerations at their
// longest: a rate list for values -13 ("Off") to 26 and a delay list for
// values 3 ("Off") to 20; an effect with a shorter list declares the same
// text with a smaller maximum, or cuts its own copy with cutNoteCells.
#pragma once

#include <cstddef>

constexpr int kNoteLengthFirst = -12;
constexpr int kNoteLengthLast = 26;
constexpr int kNoteCellWidth = 5;

// Values -13 .. 26, 40 cells.
constexpr int kNoteRateListMin = -13;
constexpr int kNoteRateListMax = 26;
inline constexpr char kNoteRateCells[] =
    " Off 16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1 "
    " 2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8 "
    " 1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 "
    "11/1613/16 7/8 15/16";
// Values 3 .. 20, 18 cells.
constexpr int kNoteDelayListMin = 3;
constexpr int kNoteDelayListMax = 20;
inline constexpr char kNoteDelayCells[] =
    " Off  1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T"
    "1/32*1/32 1/32T 1/64 5/16 7/16";

// The first `Cells` cells of a list, as a text of its own.
template <int Cells> struct NoteCellList
{
    char text[Cells * kNoteCellWidth + 1] = {};
};

template <int Cells> constexpr NoteCellList<Cells> cutNoteCells(const char* list)
{
    NoteCellList<Cells> cut;
    for (int i = 0; i < Cells * kNoteCellWidth; ++i)
        cut.text[i] = list[i];
    return cut;
}

// Length in beats of note index; 1.0 outside -12..26.
double noteSyncBeats(int index);
// Its length in seconds at the host tempo.
double noteSyncSeconds(int index);
// Its repetition rate in hertz at the host tempo: 1 / (beats x 60) in float,
// times the tempo in double.
double noteSyncRateHz(int index);
