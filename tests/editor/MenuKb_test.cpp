/*
 * Checks enumerated menus built from fixed-width name cells, without a synth behind them: trimming
 * of texts, conversion between normalized values and entries, popups, grouping into submenus and
 * table limits. MenuRig places each menu in the same rectangle, gives it an enumeration and then
 * fills or rebuilds it. Simulated mouse clicks open the popup and walk its levels, and
 * PickListener keeps the tag, value and sending control of each report. Since the menus share one
 * place, a test removes an earlier menu before it clicks or measures pixels on a later one.
 */
#include "editor/CMenuKb.h"

#include "ControlRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VSTGUI;
using controlrig::Rig;

namespace
{

// Records what the editor reads after a pick: the menu's tag and value.
struct PickListener : CControlListenerKb
{
    struct Pick
    {
        int32_t tag;
        float value;
        // Kept because a pick inside a submenu is reported by that submenu and not by the
        // top-level menu.
        CControl* from;
    };
    std::vector<Pick> picks;
    int touched = 0;
    void valueChanged(CControl* control) override
    {
        picks.push_back({control->getTag(), control->getValue(), control});
    }
    void controlTouched(CControl*, bool) override { ++touched; }
};

// Entry texts of width cells, each padded with blanks.
std::string cells(const std::vector<std::string>& texts, size_t width)
{
    std::string out;
    for (std::string t : texts)
    {
        // Pads short texts and also cuts long ones, so entry e starts at character e * width. With
        // width 8, "Wide text" loses its last letter.
        t.resize(width, ' ');
        out += t;
    }
    return out;
}

CPoint centre(const CRect& r)
{
    return CPoint(r.left + r.width() / 2, r.top + r.height() / 2);
}

constexpr int32_t kTag = 33;

struct MenuRig : Rig
{
    PickListener picks;

    // Only hands over the range and names. The caller must still call fill() on a simple menu or
    // rebuild() on a grouped one to create the entries.
    template <class Menu>
    Menu* enumerate(Menu* menu, int32_t min, int32_t max, int32_t width, const std::string& names)
    {
        menu->setEnumeration(min, max, width, names.c_str());
        return menu;
    }
    CMenuSimple* simple(int32_t min, int32_t max, int32_t width, const std::string& names,
                        bool showText = true)
    {
        auto* m = add(new CMenuSimple(CRect(10, 10, 110, 30), &picks, kTag, nullptr,
                                      CColor{255, 255, 255, 255}, showText, nullptr, nullptr, 0,
                                      false, 0));
        enumerate(m, min, max, width, names)->fill();
        return m;
    }
    CMenuWithSub* grouped(int32_t min, int32_t max, int32_t width, const std::string& names,
                          bool strip)
    {
        auto* m =
            add(new CMenuWithSub(CRect(10, 10, 110, 30), &picks, kTag, nullptr,
                                 CColor{255, 255, 255, 255}, true, nullptr, nullptr, 0, strip, 0));
        enumerate(m, min, max, width, names);
        m->rebuild();
        return m;
    }
    // Opens the menu with a left press and picks item index of each level in turn.
    void pick(COptionMenu* menu, std::vector<int32_t> path)
    {
        screen.press(50, 20);
        screen.release(50, 20);
        CMenuPopup* popup = menu->getPopup();
        // A failed ASSERT leaves only this helper and not the calling test, so callers also check
        // how many picks were recorded.
        ASSERT_NE(popup, nullptr);
        // The level is the popup column. A column's item rectangle is asked for only after the
        // click on the level before it has opened that column, so {3, 2} clicks top item 3 and
        // then item 2 of its submenu.
        for (size_t level = 0; level < path.size(); ++level)
        {
            const CPoint p = centre(popup->itemRect(int32_t(level), path[level]));
            screen.press(int(p.x), int(p.y));
            screen.release(int(p.x), int(p.y));
        }
    }
    // Counts pixels that differ from the ground colour, after an idle that lets pending drawing
    // finish. Zero means the menu left no visible mark.
    int litPixels(const CRect& r)
    {
        screen.idle();
        int lit = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x)
                lit += (screen.pixel(x, y) & 0xffffff) !=
                       (controlrig::opaque(controlrig::kGround) & 0xffffff);
        return lit;
    }
};

const std::vector<std::string> kDestinations = {
    "Off",         // 0 no label
    "Osc 1$Pitch", // 1..3 the first "Osc 1" group
    "Osc 1$Gain",  //
    "Osc 1$Pan",   //
    "Flt$Cut",     // 4 alone
    "Osc 1$Wide",  // 5..7 the label again: a second group
    "Osc 1$Shape", //
    "Osc 1$Sync",  //
    "Osc 1$Last",  // 8 the last entry, joining the group before it
};

} // namespace

TEST(MenuKb, EntryTextsAreTrimmedWithTheirFirstDollarAsABlank)
{
    MenuRig rig;
    CMenuSimple* m = rig.simple(0, 2, 20, cells({"Osc 1    $Pitch", "Plain   ", "a$b$c"}, 20));
    // Four blanks and the "$" turned into a blank make the five blanks between "1" and "Pitch".
    EXPECT_EQ(m->entryText(0, 0), "Osc 1     Pitch");
    EXPECT_EQ(m->entryText(1, 0), "Plain");
    EXPECT_EQ(m->entryText(2, 0), "a b$c");
    ASSERT_EQ(m->getNbEntries(), 3);
    EXPECT_STREQ(m->getEntry(0), "Osc 1     Pitch");

    char text[] = "ab   ";
    // The result is the index of the last character kept: 1 for the "b" of "ab", and -1 when
    // nothing but blanks was there.
    EXPECT_EQ(trimTrailingBlanks(text), 1);
    char blank[] = "   ";
    EXPECT_EQ(trimTrailingBlanks(blank), -1);

    // Texts shorter than their cells, and unusable cell widths, stay in bounds.
    CMenuSimple* shortNames = rig.simple(0, 9, 8, "ab");
    // The range alone decides the number of entries. Entry 5 would begin at character 40 of a
    // two-character string, so it has to read as empty and not past the end.
    EXPECT_EQ(shortNames->getNbEntries(), 10);
    EXPECT_EQ(shortNames->entryText(5, 0), "");
    for (int32_t width : {0, -3, 320})
        EXPECT_EQ(rig.simple(0, 2, width, cells({"a", "b", "c"}, 8))->getNbEntries(), 0) << width;
}

TEST(MenuKb, NormalizedValuesSelectEntriesAndPicksAnswerNormalized)
{
    MenuRig rig;
    CMenuSimple* m = rig.simple(0, 4, 4, cells({"a", "b", "c", "d", "e"}, 4));
    struct Case
    {
        // Five entries span four steps, and x * 4 is rounded to the nearest: 0.74 gives 2.96 and
        // entry 3, 0.48 gives 1.92 and entry 2, 0.249 gives 0.996 and entry 1. Truncation would
        // miss all three by one.
        float x;
        int32_t entry;
    } cases[] = {{1.0f, 4}, {0.0f, 0}, {0.74f, 3}, {0.5f - 0.02f, 2}, {0.249f, 1}};
    for (const Case& c : cases)
    {
        m->setNormalized(c.x);
        EXPECT_EQ(m->getCurrent(), c.entry) << c.x;
    }
    rig.pick(m, {2});
    ASSERT_EQ(rig.picks.picks.size(), 1u);
    EXPECT_EQ(rig.picks.picks[0].tag, kTag);
    // Entry 2 of the range 0 to 4 is reported as 2 / 4.
    EXPECT_FLOAT_EQ(rig.picks.picks[0].value, 0.5f);

    // Minimum and maximum are equal here, so the value must come out as 0 without a division by
    // the zero span.
    CMenuSimple* single = rig.simple(3, 3, 4, "only");
    EXPECT_FLOAT_EQ(single->getValue(), 0.0f) << "no span, no value";
}

TEST(MenuKb, FaceAndButtons)
{
    MenuRig rig;
    const CRect face(10, 10, 110, 30);
    CMenuSimple* hidden = rig.simple(0, 1, 8, cells({"Wide text", "b"}, 8), false);
    EXPECT_EQ(rig.litPixels(face), 0) << "showText off draws nothing";
    // The hidden menu has to go first, because the next one takes the same rectangle and must
    // receive the clicks below.
    rig.frame->removeView(hidden, true);
    CMenuSimple* shown = rig.simple(0, 1, 8, cells({"Wide txt", "b"}, 8), true);
    EXPECT_GT(rig.litPixels(face), 0);

    rig.screen.press(50, 20, kMButton);
    rig.screen.release(50, 20, kMButton);
    EXPECT_FALSE(shown->isPopupOpen()) << "the middle button opens nothing";
    // The middle press still reaches the listener as a touch although no popup opens.
    EXPECT_EQ(rig.picks.touched, 1);
    rig.screen.press(50, 20, kRButton);
    rig.screen.release(50, 20, kRButton);
    EXPECT_TRUE(shown->isPopupOpen());
    EXPECT_TRUE(shown->wasOpenedWithRightButton());
}

TEST(MenuKb, GroupsFollowConsecutiveLabels)
{
    MenuRig rig;
    CMenuWithSub* flat = rig.grouped(0, 2, 6, cells({"a", "b", "c"}, 6), false);
    EXPECT_EQ(flat->getNbEntries(), 3);
    EXPECT_EQ(flat->getSubCount(), 0);
    // Without any "$" there are no labels to group by, so top-level positions and entry numbers
    // coincide.
    for (int32_t e = 0; e < 3; ++e)
        EXPECT_EQ(flat->positionOf(e), e);
    rig.frame->removeView(flat, true);

    // Nine entries fold into four top-level items: entry 0, the group 1 to 3, entry 4 and the
    // group 5 to 8.
    CMenuWithSub* m = rig.grouped(0, 8, 12, cells(kDestinations, 12), false);
    ASSERT_EQ(m->getNbEntries(), 4);
    EXPECT_STREQ(m->getEntry(0), "Off");
    EXPECT_STREQ(m->getEntry(1), "Osc 1");
    EXPECT_STREQ(m->getEntry(2), "Flt Cut") << "a lone entry stays on top, its \"$\" a blank";
    EXPECT_STREQ(m->getEntry(3), "Osc 1") << "a label that returns starts a second submenu";
    ASSERT_EQ(m->getSubCount(), 2);
    // The argument is a top-level position, not a running submenu number: 3 finds the second of
    // the two submenus.
    COptionMenu* second = m->getSubMenu(3);
    ASSERT_NE(second, nullptr);
    // Entries 5 to 7 and the last entry, 8, which joins the group before it.
    EXPECT_EQ(second->getNbEntries(), 4);
    EXPECT_STREQ(second->getEntry(0), "Osc 1 Wide");
    EXPECT_FALSE(m->sameGroup(8, 9)) << "the last entry never starts a group";

    rig.pick(m, {3, 2});
    ASSERT_EQ(rig.picks.picks.size(), 1u);
    EXPECT_EQ(rig.picks.picks[0].from, second) << "the submenu that holds the item";
    EXPECT_EQ(rig.picks.picks[0].tag, kTag);
    // The group starts at entry 5 and item 2 was picked, which is entry 7 of a span of 8, so 0.875
    // is reported.
    EXPECT_FLOAT_EQ(rig.picks.picks[0].value, (5.0f + 2.0f) / 8.0f);

    m->setNormalized(2.0f / 8.0f);
    EXPECT_EQ(m->getSelectedEntry(), 2);
    // Entry 2 lies in the group that starts at entry 1, hence item 1. The submenu's own value is
    // still that of the whole range, 2 / 8, and not its position among its three items.
    EXPECT_EQ(m->getSubMenu(1)->getCurrent(), 1);
    EXPECT_FLOAT_EQ(m->getSubMenu(1)->getValue(), 2.0f / 8.0f);
    m->setNormalized(4.0f / 8.0f);
    // Entry 4 stands alone at top-level position 2. The value follows the entry number, 4 / 8, so
    // position and entry must not be mixed up.
    EXPECT_EQ(m->getCurrent(), 2);
    EXPECT_FLOAT_EQ(m->getValue(), 4.0f / 8.0f);
    m->setNormalized(1.0f / 8.0f);
    m->setCurrent(1); // the top level shows a submenu: its value is the one last set
    EXPECT_FLOAT_EQ(m->getValue(), 1.0f / 8.0f);
    rig.frame->removeView(m, true);

    CMenuWithSub* strip = rig.grouped(0, 8, 12, cells(kDestinations, 12), true);
    EXPECT_STREQ(strip->getSubMenu(1)->getEntry(0), "Pitch")
        << "strip-prefix items show the text after \"$\"";
    EXPECT_STREQ(strip->getSubMenu(3)->getEntry(3), "Last");
    // Stripping applies only inside submenus. A lone entry has no title above it, so it keeps its
    // label.
    EXPECT_STREQ(strip->getEntry(2), "Flt Cut");
}

TEST(MenuKb, OversizedEnumerationsStayInsideTheTables)
{
    MenuRig rig;
    std::vector<std::string> texts;
    for (int e = 0; e < 300; ++e)
    {
        // The 300 entries fall into 40 runs of seven or eight with the same 100-character label.
        // The letter repeats after 26 runs and the digit after 10, so neighbouring runs always
        // differ and each starts a new group.
        std::string label(100, char('A' + (e * 40 / 300) % 26));
        label[0] = char('0' + (e * 40 / 300) % 10); // neighbours' labels differ
        texts.push_back(label + "$" + std::to_string(e));
    }
    CMenuWithSub* m = rig.grouped(0, 299, 110, cells(texts, 110), false);
    EXPECT_EQ(m->getSubCount(), CMenuWithSub::kMaxGroups);
    EXPECT_LE(m->getNbEntries(), CMenuWithSub::kMaxEntries);
    // The 100-character label is cut to 79 characters, which leaves room for the terminating zero.
    EXPECT_EQ(std::string(m->getEntry(0)).size(), 79u) << "titles end within 80 characters";
    int32_t listed = 0;
    // Adds up the entries that can be picked: a submenu counts with its items, a plain top-level
    // item counts as one.
    for (int32_t i = 0; i < m->getNbEntries(); ++i)
        listed += m->getSubMenu(i) ? m->getSubMenu(i)->getNbEntries() : 1;
    EXPECT_EQ(listed, CMenuWithSub::kMaxEntries);
    // Nothing is compared in this loop. It selects and draws entries from the start to the very
    // end of the range, which must work even where the tables hold no such entry.
    for (float x : {0.0f, 0.3f, 0.9f, 1.0f})
    {
        m->setNormalized(x);
        m->invalid();
        rig.screen.idle();
    }
    // A second rebuild runs over tables that are already full.
    m->rebuild();
    rig.screen.idle();
}
