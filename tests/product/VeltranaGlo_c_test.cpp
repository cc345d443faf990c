// The global sound set: what its stored block holds and reads back, and
// the two identity histories.
#include "product/VeltranaGlo_c.h"
#include "core/ParaSet_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class GlobalSet : public ::testing::Test
{
protected:
    // The member initialisers further down run before this body, so declareParameters gets a
    // constructed set and a holder that is still null. Each test starts from freshly declared
    // defaults.
    GlobalSet() { glo.declareParameters(holder, 1); }

    std::string shown(int index)
    {
        std::string out;
        glo.formatCurrent(0, index, out);
        // Leading blanks stay, hence " 16" in the defaults table. For a text of blanks alone the
        // search gives npos, and npos + 1 wraps to 0, so the result is empty.
        return out.substr(0, out.find_last_not_of(' ') + 1); // shown without trailing blanks
    }
    std::string string(int index)
    {
        std::string out;
        glo.getString(0, index, out);
        return out;
    }
    std::vector<uint8_t> block()
    {
        // writeSet is given no length, so the buffer must have its full size from sizeOfSet
        // beforehand.
        std::vector<uint8_t> bytes(static_cast<size_t>(set().sizeOfSet(0)));
        set().writeSet(bytes.data(), 0);
        return bytes;
    }
    // Replaces the stored text `from` (unique in the block) by `to`.
    static void patchText(std::vector<uint8_t>& bytes, const char* from, const char* to)
    {
        const auto at = std::search(bytes.begin(), bytes.end(), from, from + std::strlen(from));
        // A failed ASSERT leaves only this helper. The calling test goes on with the bytes
        // unpatched.
        ASSERT_NE(at, bytes.end()) << from;
        ASSERT_EQ(std::search(at + 1, bytes.end(), from, from + std::strlen(from)), bytes.end())
            << from;
        // The old text is zeroed first so that a shorter replacement leaves no tail of it. A
        // longer one runs on into the bytes behind: "Ping Pong" has nine characters where "CHORUS
        // 2" had eight.
        std::fill(at, at + static_cast<long>(std::strlen(from)), 0);
        std::memcpy(&*at, to, std::strlen(to));
    }
    ParaSet_c& set() { return *glo.getParaSet(); }

    VeltranaGlo_c glo{nullptr};
    ParaSet_c* holder = nullptr;
};

// Splits at ';' and drops empty pieces, so a leading separator adds no token and an empty history
// gives none.
std::vector<std::string> tokens(const std::string& history)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= history.size())
    {
        // Without a further ';' find returns npos, which min cuts to the length. The last piece
        // then ends there, and start moves past the end and stops the loop.
        const size_t stop = std::min(history.find(';', start), history.size());
        if (stop > start) out.push_back(history.substr(start, stop - start));
        start = stop + 1;
    }
    return out;
}

} // namespace

TEST_F(GlobalSet, DefaultsShowAsTheSoundStarts)
{
    struct Case
    {
        int index;
        const char* shown;
    };
    // The effect parameters of one slot lie four apart, so + 8 is slot 2 and + 20 is slot 5. Route
    // value n shows as "FX n+1", except that slot 5's default, 6, shows as "OUT".
    const Case cases[] = {
        {VeltranaGlo_c::kVoices, " 16"},
        {VeltranaGlo_c::kOscFmHpMode, "F100"},
        {VeltranaGlo_c::kFirstLfoMode + 4, "Nrm"},
        {VeltranaGlo_c::kFirstFxType + 0, "CHORUS 2"},
        {VeltranaGlo_c::kFirstFxType + 4, "CRUSHER"},
        {VeltranaGlo_c::kFirstFxType + 8, "DELAY PING PONG"},
        {VeltranaGlo_c::kFirstFxType + 12, "EQ (PARAM.)"},
        {VeltranaGlo_c::kFirstFxType + 16, "FLANGER"},
        {VeltranaGlo_c::kFirstFxType + 20, "PHASER"},
        {VeltranaGlo_c::kFirstFxRoute + 0, "FX 2"},
        {VeltranaGlo_c::kFirstFxRoute + 16, "FX 6"},
        {VeltranaGlo_c::kFirstFxRoute + 20, "OUT"},
        {VeltranaGlo_c::kFirstFxOn + 8, "Off"},
        {VeltranaGlo_c::kFirstGlideToOscPitch + 3, "On"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.index), c.shown) << "parameter " << c.index;
    EXPECT_EQ(glo.getInt(0, VeltranaGlo_c::kDspVersion), 1072);
    EXPECT_EQ(glo.getInt(0, VeltranaGlo_c::kExactness), 100);
    EXPECT_EQ(glo.getInt(0, VeltranaGlo_c::kVelToVol), 73);
    EXPECT_NEAR(glo.getGain(0, VeltranaGlo_c::kMainVolume), 0.501f, 0.002f) << "-6 dB";
    // By the decibel formula -121 dB would still be a gain of about 0.0000009, so the exact
    // comparison with zero proves that this step is treated apart.
    glo.setInt(0, VeltranaGlo_c::kMainVolume, -121);
    EXPECT_EQ(glo.getGain(0, VeltranaGlo_c::kMainVolume), 0.0f) << "the lowest step is silence";
}

TEST_F(GlobalSet, RoutesOnlyReachLaterSlotsOrTheOutput)
{
    for (int s = 0; s < VeltranaGlo_c::kFxSlots; ++s)
    {
        Parameter_c* route = glo.getParam(0, VeltranaGlo_c::kFirstFxRoute + 4 * s);
        // With the minimum at s + 1 a slot can feed neither itself nor an earlier one, so the
        // routes can't form a loop.
        EXPECT_EQ(route->getMin(), s + 1);
        EXPECT_EQ(route->getMax(), VeltranaGlo_c::kRouteToOutput);
        EXPECT_EQ(route->getValue(), s + 1) << "by default a slot feeds the next one";
    }
}

TEST_F(GlobalSet, StoredBlockKeepsReservedWordsAndReadsOldTexts)
{
    // 69 parameters, of which 4..7 are undeclared but still take one word.
    const std::vector<uint8_t> fresh = block();
    ASSERT_GT(fresh.size(), 12u + 69u * 4u);

    glo.setInt(0, VeltranaGlo_c::kFirstFxRoute + 16,
               6); // slot 4 to OUT: "FX 6" is now slot 3's alone
    glo.setInt(0, VeltranaGlo_c::kFirstFxRoute + 12, 5); // slot 3 to FX 6
    std::vector<uint8_t> bytes = block();
    patchText(bytes, "FX 6", "FX 2");          // not an entry of slot 3
    patchText(bytes, "CHORUS 2", "Ping Pong"); // slot 0's type under its older name
    // Changed after the block was taken, so that a 5 read back below can only come from the stored
    // text and not from the live value.
    glo.setInt(0, VeltranaGlo_c::kFirstFxType, 11);
    ASSERT_EQ(set().readSet(bytes.data(), static_cast<int64_t>(bytes.size()), 0),
              static_cast<int64_t>(bytes.size()));
    // The live value was 5 when the block was read, so 4 shows that an unknown text resets the
    // route instead of leaving it alone. "FX 2" would be value 1, below slot 3's minimum of 4.
    EXPECT_EQ(glo.getInt(0, VeltranaGlo_c::kFirstFxRoute + 12), 4)
        << "unknown text: the slot's default";
    EXPECT_EQ(glo.getInt(0, VeltranaGlo_c::kFirstFxType), 5) << "\"Ping Pong\" is DELAY PING PONG";
    EXPECT_EQ(glo.getInt(0, VeltranaGlo_c::kFirstFxRoute + 16), 6);
}

TEST_F(GlobalSet, SoundSetNumberIsTheLastTokenOfTheBankHistory)
{
    struct Case
    {
        const char* history;
        int id;
    };
    // Only the last token counts: "4;abc" gives 0 and doesn't fall back to 4, and "5;9x" gives its
    // leading digits, 9. Without a token the result is -1.
    const Case cases[] = {{"", -1},      {";;;", -1},  {"3", 3},
                          {"0;12;7", 7}, {"4;abc", 0}, {"5;9x", 9}};
    for (const Case& c : cases)
    {
        set().setString(0, VeltranaGlo_c::kSoundBankId, c.history);
        EXPECT_EQ(glo.getSoundSetId(), c.id) << '"' << c.history << '"';
    }
}

TEST_F(GlobalSet, SettingTheSoundSetAppendsOnlyANewNumber)
{
    struct Case
    {
        const char* before;
        int id;
        const char* after;
    };
    // The new number is compared with the last token alone: 1 is appended to "1;2" although it
    // occurs earlier, while 0 after "3;0" changes nothing.
    const Case cases[] = {
        {"", 5, "5"}, {"0", 0, "0"}, {"3", 0, "3;0"}, {"3;0", 0, "3;0"}, {"1;2", 1, "1;2;1"}};
    for (const Case& c : cases)
    {
        set().setString(0, VeltranaGlo_c::kSoundBankId, c.before);
        glo.setSoundSetId(c.id);
        EXPECT_EQ(string(VeltranaGlo_c::kSoundBankId), c.after)
            << '"' << c.before << "\" + " << c.id;
    }
}

TEST(SoundId, StampCountsYearsFrom2000AndTheTimeOfDay)
{
    // 2026-12-14 10:17:05 UTC is 20801 days after 1970-01-01: 56 whole
    // 365-day years (year field 26) and 361 days.
    const int64_t t = 20801LL * 86400 + 10 * 3600 + 17 * 60 + 5;
    std::string history;
    VeltranaGlo_c::makeSoundId(history, t, 4711);
    // The fields are year 26, day 361, time 101705 and the number padded to five digits, 04711.
    // Leap days aren't taken out, so the day field runs ahead of the calendar.
    EXPECT_EQ(history, ";2636110170504711");

    std::string early;
    VeltranaGlo_c::makeSoundId(early, 86400 * 365 * 10, 99999);
    EXPECT_EQ(early, ";0000000000099999") << "before 2000 the year field is 0";
}

TEST(SoundId, LongHistoriesKeepTwelveOldestDotsAndTwelveNewest)
{
    std::string history = "00000000000"
                          "12345";
    for (int i = 1; i <= 24; ++i)
        VeltranaGlo_c::makeSoundId(history, 1000000000 + i, i);
    std::vector<std::string> ids = tokens(history);
    // One starting id and 24 appended ones also make 25, so the count alone doesn't prove the cut.
    // The dots at index 12 do.
    ASSERT_EQ(ids.size(), 25u) << history;
    EXPECT_EQ(ids[0], "0000000000012345");
    EXPECT_EQ(ids[12], "...");
    // The stamp takes 2 + 3 + 6 = 11 digits, so the rest is the five-digit number.
    EXPECT_EQ(ids[24].substr(11), "00024");
    // Checked on the raw text because tokens would hide a leading separator.
    EXPECT_NE(history.front(), ';');

    VeltranaGlo_c::makeSoundId(history, 1000000100, 25);
    const std::vector<std::string> next = tokens(history);
    ASSERT_EQ(next.size(), 25u);
    EXPECT_EQ(std::vector<std::string>(next.begin(), next.begin() + 13),
              std::vector<std::string>(ids.begin(), ids.begin() + 13))
        << "the oldest twelve and the dots stay";
    EXPECT_EQ(std::vector<std::string>(next.begin() + 13, next.end() - 1),
              std::vector<std::string>(ids.begin() + 14, ids.end()))
        << "the oldest of the newest twelve goes";
    EXPECT_EQ(next.back().substr(11), "00025");
}

TEST_F(GlobalSet, AppendedIdsAreSixteenDigits)
{
    set().setString(0, VeltranaGlo_c::kSoundId, "0000000000054321");
    glo.appendSoundId();
    const std::vector<std::string> ids = tokens(string(VeltranaGlo_c::kSoundId));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], "0000000000054321");
    ASSERT_EQ(ids[1].size(), 16u);
    // The call is handed no time or number to compare with, so only the form of the new id is
    // checked.
    EXPECT_TRUE(
        std::all_of(ids[1].begin(), ids[1].end(), [](char c) { return c >= '0' && c <= '9'; }));
}
