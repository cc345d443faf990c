// Tempo-synced times and rates from the one note-length table, in a test
// program that builds no modulator.
#include "core/NoteLengths.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(NoteLengths, SyncedRatesFollowTheTempo)
{
    // At 120 BPM a beat lasts 0.5 s, so one beat is 2 Hz, and a sixteenth, a quarter of a beat, is
    // 8 Hz.
    setSharedTempoBpm(120.0);
    EXPECT_NEAR(noteSyncRateHz(13), 8.0, 1e-6);    // "1/16 "
    EXPECT_NEAR(noteSyncRateHz(7), 2.0, 1e-6);     // " 1/4 "
    EXPECT_NEAR(noteSyncRateHz(99), 2.0, 1e-6);    // outside the table: one beat
    EXPECT_NEAR(noteSyncSeconds(-12), 48.0, 1e-9); // "16/1*", 96 beats
    setSharedTempoBpm(90.0);
    EXPECT_NEAR(noteSyncRateHz(13), 6.0, 1e-6);
    EXPECT_NEAR(noteSyncSeconds(7), 60.0 / 90.0, 1e-12);
    // The tempo is shared by the whole process, so leaving 90 BPM set would reach tests that run
    // later.
    resetSharedTempo();
}

TEST(NoteLengths, CellListsLineUpWithTheirValues)
{
    // Cuts one fixed-width cell out of the joined string: value -12 in a list starting at -13
    // begins at character 5 and gives "16/1*".
    const auto cell = [](const char* list, int min, int value)
    { return std::string(list + (value - min) * kNoteCellWidth, kNoteCellWidth); };
    EXPECT_EQ(std::strlen(kNoteRateCells), 40u * 5);
    EXPECT_EQ(std::strlen(kNoteDelayCells), 18u * 5);
    const struct
    {
        int value;
        const char* rate;
    } rates[] = {{-13, " Off "}, {-12, "16/1*"}, {-1, " 2/1T"}, {7, " 1/4 "}, {13, "1/16 "},
                 {18, " 1/64"},  {22, " 5/8 "},  {23, "11/16"}, {26, "15/16"}};
    for (const auto& r : rates)
        EXPECT_EQ(cell(kNoteRateCells, kNoteRateListMin, r.value), r.rate) << r.value;
    EXPECT_EQ(cell(kNoteDelayCells, kNoteDelayListMin, 3), " Off ");
    for (int value = 4; value <= kNoteDelayListMax; ++value) // the same cells from value 4 on
        EXPECT_EQ(cell(kNoteDelayCells, kNoteDelayListMin, value),
                  cell(kNoteRateCells, kNoteRateListMin, value));
    // Three five-character cells give 15 characters, and the string comparison also needs a
    // terminator after them; constexpr makes the cut happen at compile time.
    constexpr auto cut = cutNoteCells<3>(kNoteDelayCells);
    EXPECT_STREQ(cut.text, " Off  1/2  1/2T");
}
