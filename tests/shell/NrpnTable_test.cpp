/*
 * Feeds timed controller messages into an NrpnTable and checks which ones come back as parameter
 * reports. The helper plays one sequence and collects the results, while the table keeps its state
 * between calls, so the order of sequences inside a test matters.
 */
#include "shell/NrpnTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Cc
{
    int controller, value;
    uint32_t atMs;
};

struct Report
{
    int number, value;
    bool operator==(const Report& o) const { return number == o.number && value == o.value; }
};

// Each message is copied because a successful decodeAt overwrites its controller and value, which
// then hold the parameter number and the combined value.
std::vector<Report> play(NrpnTable& table, int channel, std::initializer_list<Cc> sequence)
{
    std::vector<Report> reports;
    for (Cc cc : sequence)
        if (table.decodeAt(channel, cc.controller, cc.value, cc.atMs))
            reports.push_back({cc.controller, cc.value});
    return reports;
}

} // namespace

TEST(NrpnTable, SequencesReportNumberAndValue)
{
    NrpnTable t;
    // The number is 8 * 128 + 0 = 1024, from controllers 99 and 98.
    EXPECT_EQ(play(t, 0, {{99, 8, 10}, {98, 0, 11}, {6, 64, 12}}),
              (std::vector<Report>{{1024, 64}}));
    // The number is kept: a later fine data entry reports it again.
    EXPECT_EQ(play(t, 0, {{38, 5, 5000}}), (std::vector<Report>{{1024, 64 * 128 + 5}}));

    NrpnTable u;
    EXPECT_EQ(play(u, 3, {{99, 0, 0}, {98, 38, 1}, {6, 10, 2}}), (std::vector<Report>{{38, 10}}));

    NrpnTable clamp;
    EXPECT_EQ(play(clamp, 15, {{99, 127, 0}, {98, 127, 0}, {6, 300, 0}}),
              (std::vector<Report>{{16383, 127}}));
}

TEST(NrpnTable, StaleAndIncompleteSequencesReportNothing)
{
    NrpnTable t;
    // Data at 1200 is 1000 ms after the last number byte and already stale; the next sequence, at
    // 999 ms, still counts and reuses the 8 from controller 99: 8 * 128 + 1 = 1025.
    EXPECT_TRUE(play(t, 0, {{99, 8, 100}, {98, 1, 200}, {6, 70, 1200}}).empty());
    EXPECT_EQ(play(t, 0, {{98, 1, 1300}, {6, 70, 2299}}), (std::vector<Report>{{1025, 70}}));
    EXPECT_TRUE(play(t, 1, {{6, 70, 0}, {38, 3, 0}}).empty()); // no number on this channel
    EXPECT_TRUE(play(t, 16, {{99, 1, 0}, {98, 1, 0}, {6, 1, 0}}).empty());
    EXPECT_TRUE(play(t, -1, {{6, 1, 0}}).empty());
    // Staleness survives the wrap of the millisecond clock.
    EXPECT_TRUE(
        play(t, 2, {{99, 1, 0xFFFFFF00u}, {98, 1, 0xFFFFFF00u}, {6, 1, 0x00000300u}}).empty());
    // Here the gap is 0x110 = 272 ms across the wrap, against 0x400 = 1024 ms above.
    EXPECT_EQ(play(t, 2, {{98, 1, 0xFFFFFF00u}, {6, 1, 0x00000010u}}),
              (std::vector<Report>{{129, 1}}));
}

TEST(NrpnTable, OtherControllersPassThrough)
{
    NrpnTable t;
    int controller = 7, value = 100;
    EXPECT_FALSE(t.decode(0, controller, value));
    EXPECT_EQ(controller, 7);
    EXPECT_EQ(value, 100);
    controller = 101; // registered numbers are not decoded
    EXPECT_FALSE(t.decode(0, controller, value));
}
