// The main page's global controls and the pages of their own (setup,
// controller assignments, sound identity) in the product's window, driven
// through the AEffect as a host and a musician drive them.
#include "ProductEditorRig.h"

#include "editor/CModDepthDisp.h"
#include "editor/TextDisplays.h"
#include "instrument/ECS3_c.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using testsupport::ProductEditorRig;
using EditorPages = ProductEditorRig;

std::string classOf(const VSTGUI::CView& v)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(v).name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : typeid(v).name();
}

bool overlap(const VSTGUI::CRect& a, const VSTGUI::CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(EditorPages, TheMainPageHoldsItsGlobalControlsWhereNothingElseStands)
{
    openEditor();
    // view, tag, class
    const std::tuple<int, int, const char*> expected[] = {
        {1, 1231, "CMenuECS"},         {1, 1483, "CRadioButtonKb"}, {1, 1224, "CMIKnob"},
        {1, 1225, "CMenuWithSub"},     {1, 1487, "CTriggerPad"},    {1, 1296, "CTouchAreaKb"},
        {1, 1297, "CTouchAreaKb"},     {1, 1278, "CMenuECS"},       {1, 1236, "COnOffButtonKb"},
        {1, 1223, "CMIKnob"},          {1, 1222, "CMIKnob"},        {8, 1243, "COnOffButtonFile"},
        {8, 1245, "COnOffButtonFile"}, {9, 1233, "CLabelKb"},       {3, 1488, "COnLightKb"},
        {3, 1489, "COnLightKb"},       {3, 1490, "COnLightKb"},     {3, 1491, "COnLightKb"},
        {15, 1525, "CMenuWithSub"}};
    for (const auto& [viewTag, tag, className] : expected)
    {
        VSTGUI::CControl* c = controlIn(viewTag, tag);
        ASSERT_NE(c, nullptr) << "tag " << tag << " in view " << viewTag;
        EXPECT_EQ(classOf(*c), className) << "tag " << tag;
    }
    // The 2 x 2 block of activity lights at its given places in the name bar.
    for (int i = 0; i < 4; ++i)
    {
        const VSTGUI::CRect& r = controlIn(3, 1488 + i)->getViewSize();
        EXPECT_EQ(r.left, 362 + 24 * (i % 2));
        EXPECT_EQ(r.top, 6 + 16 * (i / 2));
    }
    // The controls of the main page lie in the window, apart from each other,
    // from the name bar, the panels above and the save button's place.
    std::vector<std::pair<int, VSTGUI::CRect>> placed;
    for (int i = 0; i < view(1)->getNbViews(); ++i)
        if (auto* c = dynamic_cast<VSTGUI::CControl*>(view(1)->getView(i)))
            placed.push_back({int(c->getTag()), c->getViewSize()});
    EXPECT_EQ(placed.size(),
              13u); // with the file pages' save button 1290 and the oscillator selector 1246
    const VSTGUI::CRect nameBar(322, 608, 800, 680), saveButton(804, 618, 868, 642),
        panels(0, 0, 1056, 608);
    // The oscillator selector stands left of the oscillator panel, above the tuning frame.
    const VSTGUI::CRect oscillatorPanel(58, 0, 1056, 214), tuning(0, 124, 58, 214);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const auto& [tag, r] = placed[i];
        EXPECT_TRUE(r.left >= 0 && r.right <= 1056 && r.bottom <= 680) << tag;
        const bool inPanels =
            tag == 1246 ? overlap(r, oscillatorPanel) || overlap(r, tuning) : overlap(r, panels);
        EXPECT_FALSE(overlap(r, nameBar) || (tag != 1290 && overlap(r, saveButton)) || inPanels)
            << tag;
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(overlap(r, placed[j].second)) << tag << " " << placed[j].first;
    }

    // The setup button opens the setup page; its leave button there comes back.
    click(inWindow(*controlIn(1, VeltranaEditor_c::kSetupVisibleTag)));
    idle();
    EXPECT_EQ(containerOf(2), 265);
    click(inWindow(*controlIn(2, 1241)));
    idle();
    EXPECT_EQ(containerOf(1), 265);
    EXPECT_EQ(plugin->parameterService().getParameterInt(1230), 0);
}

TEST_F(EditorPages, TheSetupPageEditsTheSettingsOfItsRows)
{
    openEditor();
    setTag(1230, 1);
    idle();
    // The plus-minus rows: value field, minus and plus zones at their base rows.
    int plusMinusRows = 0;
    for (const panel::Control& c : panel::kSetupPage)
    {
        if (c.kind != panel::Kind::PlusMinus) continue;
        const int tag = panel::tagOf(c.tag, 0), x = c.x, y = c.y;
        SCOPED_TRACE("tag " + std::to_string(tag));
        auto* row = dynamic_cast<CPlusMinusDisplay*>(controlIn(2, tag));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getViewSize(), VSTGUI::CRect(x, y - 2, x + 116, y + 24));
        EXPECT_EQ(row->getTextRect(), VSTGUI::CRect(x, y + 2, x + 54, y + 18));
        EXPECT_EQ(row->getMinusRect(), VSTGUI::CRect(x + 58, y - 2, x + 88, y + 24));
        EXPECT_EQ(row->getPlusRect(), VSTGUI::CRect(x + 88, y - 2, x + 116, y + 24));
        ++plusMinusRows;
    }
    EXPECT_EQ(plusMinusRows, 3) << "bend up, bend down, global tune";
    // A musician steps the pitch-bend range up and down.
    setTag(1279, 2);
    idle();
    auto* bendUp = dynamic_cast<CPlusMinusDisplay*>(controlIn(2, 1279));
    click(bendUp->getPlusRect());
    idle();
    EXPECT_EQ(plugin->parameterService().getParameterInt(1279), 3);
    click(bendUp->getMinusRect());
    click(bendUp->getMinusRect());
    idle();
    EXPECT_EQ(plugin->parameterService().getParameterInt(1279), 1);

    // The on-off rows switch their setting.
    for (int tag : {1281, 1284, 1285, 1288, 1482, 1477, 1481})
    {
        SCOPED_TRACE("tag " + std::to_string(tag));
        VSTGUI::CControl* button = controlIn(2, tag);
        ASSERT_NE(button, nullptr);
        const int before = plugin->parameterService().getParameterInt(tag);
        click(inWindow(*button));
        idle();
        EXPECT_EQ(plugin->parameterService().getParameterInt(tag), 1 - before);
    }
    // The FM high-pass radio: one column of three, the lowest cell picks the last mode.
    VSTGUI::CControl* radio = controlIn(2, 1289);
    ASSERT_NE(radio, nullptr);
    const VSTGUI::CRect r = inWindow(*radio);
    EXPECT_EQ(r.left, 376);
    EXPECT_EQ(r.top, 182);
    EXPECT_EQ(r.getHeight(), 54);
    screen->press(int(r.left) + 5, int(r.bottom) - 5);
    screen->release(int(r.left) + 5, int(r.bottom) - 5);
    idle();
    EXPECT_EQ(plugin->parameterService().getParameterInt(1289),
              plugin->parameterService().getParameterMax(1289));

    // Displays that only show: the version and the two paths; the library path answers a click.
    for (int tag : {1472, 1485, 1623})
        EXPECT_FALSE(controlIn(2, tag)->getMouseEnabled()) << tag;
    EXPECT_TRUE(controlIn(2, 1625)->getMouseEnabled());
    for (int tag : {1486, 1624})
        EXPECT_EQ(classOf(*controlIn(2, tag)), "CFileDialog4Kb") << tag;
    for (int tag : {1476, 1475})
        EXPECT_EQ(classOf(*controlIn(2, tag)), "CMenuWithSub") << tag;
    EXPECT_EQ(classOf(*controlIn(2, 1474)), "CMIKnob");
    EXPECT_EQ(controlIn(2, 1474)->getViewSize().getHeight(), 50);

    // The close zone leaves the page: its command goes out at the next drawing.
    click(VSTGUI::CRect(0, 40, 128, 120));
    for (int i = 0; i < 3; ++i)
        idle();
    EXPECT_EQ(plugin->parameterService().getParameterInt(1230), 0);
    EXPECT_EQ(containerOf(1), 265);
}

TEST_F(EditorPages, TheControllerPageShowsEveryAssignmentRowAndLocksTheUnusedOnes)
{
    ASSERT_TRUE(plugin->getUiLock().lock());
    ASSERT_EQ(plugin->settingsSets().midiLearnMap()->assign(0, 7, 0,
                                                            VeltranaEditor_c::kMainVolumeTag, true),
              0);
    ASSERT_EQ(plugin->settingsSets().midiLearnMap()->assign(0, 1, 0,
                                                            VeltranaEditor_c::kExactnessTag, true),
              1);
    plugin->getUiLock().unlock();
    openEditor();
    setTag(1242, 1); // as the learn menu's Edit entry opens the page
    idle();
    EXPECT_EQ(plugin->parameterService().getParameterInt(1230), 2);
    EXPECT_EQ(containerOf(4), 265);
    EXPECT_EQ(view(265)->getNbViews(), 1);

    for (int k : {0, 1, 2, 40, 41, 82, 122})
    {
        SCOPED_TRACE("row " + std::to_string(k));
        const int x0 = 340 * (k / 41), y = 58 + 14 * (k % 41), tag = 1626 + 7 * k;
        const std::tuple<int, int, const char*> cells[] = {
            {0, 10, "CVarDisplay"},   {1, 54, "CVarDisplay"},   {2, 84, "CParaSelect"},
            {3, 222, "CParaDisplay"}, {4, 266, "CParaDisplay"}, {5, 322, "CMIKnob"},
            {6, 344, "CTouchAreaKb"}};
        for (const auto& [offset, dx, className] : cells)
        {
            VSTGUI::CControl* c = controlIn(4, tag + offset);
            ASSERT_NE(c, nullptr) << "tag " << tag + offset;
            EXPECT_EQ(classOf(*c), className);
            EXPECT_EQ(c->getViewSize().left, x0 + dx);
            EXPECT_EQ(c->getViewSize().top, offset == 6 ? y + 2 : y);
        }
        for (int offset : {0, 1, 2})
            EXPECT_FALSE(controlIn(4, tag + offset)->getMouseEnabled());
        const bool inUse = k < 2;
        for (int offset = 3; offset <= 6; ++offset)
            EXPECT_EQ(controlIn(4, tag + offset)->getMouseEnabled(), inUse)
                << "tag " << tag + offset;
    }
    EXPECT_EQ(classOf(*controlIn(4, 1622)), "CMenuWithSub");

    // The delete zone of row 0 removes that assignment; the next moves up and
    // the row it leaves is locked.
    click(inWindow(*controlIn(4, 1632)));
    for (int i = 0; i < 3; ++i)
        idle();
    EXPECT_EQ(plugin->parameterService().getParameterInt(1628), VeltranaEditor_c::kExactnessTag);
    EXPECT_LT(plugin->parameterService().getParameterInt(1628 + 7), 0);
    for (int offset = 3; offset <= 6; ++offset)
    {
        EXPECT_TRUE(controlIn(4, 1626 + offset)->getMouseEnabled()) << offset;
        EXPECT_FALSE(controlIn(4, 1626 + 7 + offset)->getMouseEnabled()) << offset;
    }

    // Its leave button returns to the main page.
    click(inWindow(*controlIn(4, 1242)));
    idle();
    EXPECT_EQ(containerOf(1), 265);
}

TEST_F(EditorPages, TheSoundIdentityPageShowsTheHistoryAndItsTools)
{
    openEditor();
    setTag(1230, 9);
    idle();
    EXPECT_EQ(containerOf(5), 265);
    EXPECT_EQ(containerOf(3), 5);
    // The history's rows as labels, the tools as zones, where the page's table puts them.
    int historyRows = 0, tools = 0;
    for (const panel::Control& c : panel::kSoundIdPage)
    {
        const int tag = panel::tagOf(c.tag, 0);
        VSTGUI::CControl* control = controlIn(5, tag);
        ASSERT_NE(control, nullptr) << tag;
        if (c.kind == panel::Kind::ParameterLabel)
        {
            EXPECT_EQ(classOf(*control), "CLabelKb") << tag;
            EXPECT_EQ(control->getViewSize(), VSTGUI::CRect(c.x, c.y, c.x + c.a, c.y + c.b)) << tag;
            EXPECT_EQ(tag, 2530 + historyRows++);
        }
        else if (c.kind == panel::Kind::Zone)
        {
            EXPECT_EQ(classOf(*control), "CTouchAreaKb") << tag;
            EXPECT_EQ(control->getViewSize(), VSTGUI::CRect(c.x, c.y, c.x + c.w, c.y + c.h)) << tag;
            ++tools;
        }
    }
    EXPECT_EQ(historyRows, 25);
    EXPECT_EQ(tools, 3);
    EXPECT_EQ(classOf(*controlIn(5, 2557)), "CVarDisplay");
}

struct MatrixAmounts : ProductEditorRig
{
    int range(int slot) const
    {
        auto* display = dynamic_cast<CModDepthDisp*>(editor()->getTagEntry(443 + slot).primary);
        return display ? display->getDepthRange() : -1;
    }
};

TEST_F(MatrixAmounts, AnAmountCountsInSemitonesWhileItsChainEndsAtAPitch)
{
    setTag(1594 + 2, 22);  // slot 2 to a pitch
    setTag(1594 + 3, 152); // slot 3 to the amount of slot 2
    setTag(1594 + 4, 5);   // slot 4 elsewhere
    openEditor();
    EXPECT_EQ(range(2), 48);
    EXPECT_EQ(range(3), 48);
    EXPECT_EQ(range(4), 0);
    for (int d : {0, 11, 33, 80})
    {
        setTag(1594 + 4, d);
        idle();
        EXPECT_EQ(range(4), 48) << "destination " << d;
    }
    // Slot 2 leaves the pitch: the slot whose amount it feeds follows at the refresh.
    setTag(1594 + 2, 5);
    idle();
    EXPECT_EQ(range(2), 0);
    EXPECT_EQ(range(3), 0);
}

} // namespace
