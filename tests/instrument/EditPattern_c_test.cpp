// Edit patterns: which entries (k = entry - 1) each mode picks.
#include "instrument/EditPattern_c.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Entry 0 is asked for as k = -1, so the expected lists also pin down the answer for a negative k.
std::vector<int> selectedEntries(const EditPattern_c& p, int entries)
{
    std::vector<int> out;
    for (int e = 0; e < entries; ++e)
        if (p.isSelected(e - 1)) out.push_back(e);
    return out;
}

TEST(EditPattern, ModesPickTheirEntries)
{
    EditPattern_c p;
    p.setMode(EditPattern_c::kEven);
    EXPECT_EQ(selectedEntries(p, 9), (std::vector<int>{1, 2, 4, 6, 8}));
    p.setMode(EditPattern_c::kOdd);
    EXPECT_EQ(selectedEntries(p, 9), (std::vector<int>{1, 3, 5, 7}));
    p.setMode(EditPattern_c::kAll);
    // Four out of four means that entry 0 counts here too, unlike in the even and odd modes.
    EXPECT_EQ(selectedEntries(p, 4).size(), 4u);
    p.setMode(EditPattern_c::kSingle);
    EXPECT_EQ(selectedEntries(p, 4).size(), 4u);
    p.setMode(7);
    EXPECT_TRUE(selectedEntries(p, 4).empty());
}

TEST(EditPattern, PatternRunsAndPhase)
{
    EditPattern_c p;
    p.setPattern(2, 1, true, 0);
    EXPECT_EQ(p.mode(), EditPattern_c::kPattern);
    EXPECT_EQ(selectedEntries(p, 10), (std::vector<int>{1, 2, 4, 5, 7, 8}));
    // A phase of 1 moves the runs one entry later: the first run covers k = 1 and 2, which are
    // entries 2 and 3, and k = 0 is skipped.
    p.setPattern(2, 1, true, 1);
    EXPECT_EQ(selectedEntries(p, 10), (std::vector<int>{2, 3, 5, 6, 8, 9}));
    // With false the first run is the skipped one: two entries pass, then the third is picked.
    p.setPattern(2, 1, false, 0);
    EXPECT_EQ(selectedEntries(p, 10), (std::vector<int>{3, 6, 9}));
    EXPECT_FALSE(p.isSelected(-1)); // bit 31, never laid out for a period of 3
}

TEST(EditPattern, RejectedPatterns)
{
    EditPattern_c p;
    p.setPattern(2, 1, true, 0);
    const uint32_t bits = p.bits();
    // Each call has one bad argument: an empty first run, a negative second run, a negative phase.
    // The pattern set before must survive with its length of 2 + 1 = 3.
    p.setPattern(0, 3, true, 0);
    p.setPattern(3, -1, true, 0);
    p.setPattern(3, 1, true, -2);
    EXPECT_EQ(p.bits(), bits);
    EXPECT_EQ(p.length(), 3);
    p.setPattern(30, 10, true, 0); // too long: only the length changes
    EXPECT_EQ(p.length(), 40);
    EXPECT_EQ(p.bits(), bits);
    for (int k = -1; k < 100; ++k)
        p.isSelected(k); // stays within the 32 bits

    EditPattern_c copy;
    copy.assign(p);
    EXPECT_EQ(copy.bits(), p.bits());
    EXPECT_EQ(copy.mode(), p.mode());
}

} // namespace
