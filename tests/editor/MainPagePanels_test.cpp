// The main page's panels in the product's window, offscreen through its
// AEffect: what the selectors show and swap, the envelope and LFO knob sets,
// the matrix rows with their ranges, colours and page arrow, the step pads,
// and the effect slots' panels, labels and destination names.
#include "ProductEditorRig.h"

#include "editor/CMIKnob.h"
#include "editor/CMenuKb.h"
#include "editor/CModDepthDisp.h"
#include "editor/CStepSeqPad.h"
#include "editor/CWaveDisplay2_c.h"
#include "editor/RadioControls.h"
#include "editor/TextDisplays.h"

#include <string>

using testsupport::ProductEditorRig;
using VSTGUI::CRect;

namespace
{

constexpr VSTGUI::CColor kText{232, 231, 226, 255};
constexpr VSTGUI::CColor kSecond{255, 255, 255, 255};

struct MainPagePanels : ProductEditorRig
{
    CControlKb* primary(int tag) const { return editor()->getTagEntry(tag).primary; }
    template <class T> T* primaryAs(int tag) const { return dynamic_cast<T*>(primary(tag)); }
    template <class T> T* secondaryAs(int tag) const
    {
        return dynamic_cast<T*>(editor()->getTagEntry(tag).secondary);
    }
    int parentOf(VSTGUI::CView* v) const
    {
        for (int t = 1; t < VeltranaEditor_c::kViewSlots; ++t)
            if (v && view(t) == v->getParentView()) return t;
        return 0;
    }
    void press(VSTGUI::CView* v, int dx, int dy, VSTGUI::CButtonState buttons = VSTGUI::kLButton)
    {
        ASSERT_NE(v, nullptr);
        const CRect r = v->getFrameRect();
        screen->press(int(r.left) + dx, int(r.top) + dy, buttons);
        screen->release(int(r.left) + dx, int(r.top) + dy, buttons);
        settle();
    }
    // Idle commands the first pass queues run in the second.
    void settle()
    {
        idle();
        idle();
    }
    std::string text(int tag)
    {
        std::string t;
        plugin->parameterService().getParameterText(tag, t);
        return t;
    }
};

} // namespace

TEST_F(MainPagePanels, TheOscillatorSelectorSwapsTheOscillatorsFramesAndLightsTheOnesThatPlay)
{
    openEditor();
    setHostParameter(37, 30); // oscillator 2's Wave-Mix
    setHostParameter(7, 80);  // oscillator 0's
    idle();
    auto* selector = primaryAs<CRadioInfo2>(1246);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(parentOf(selector), 1);
    EXPECT_EQ(selector->buttonLabel(2), "3");

    setTag(1246, 2);
    idle();
    EXPECT_EQ(containerOf(20), 1);
    EXPECT_EQ(containerOf(24), 1);
    EXPECT_EQ(containerOf(18), 0);
    EXPECT_EQ(containerOf(22), 0);
    // Each oscillator's frame keeps its own knobs and values.
    EXPECT_EQ(parentOf(primary(37)), 20);
    EXPECT_EQ(parentOf(primary(7)), 18);
    EXPECT_FLOAT_EQ(primary(37)->getNewValue(0), plugin->parameterService().getParameterRaw(37));
    EXPECT_FLOAT_EQ(primary(7)->getNewValue(0), plugin->parameterService().getParameterRaw(7));
    EXPECT_NE(primary(37)->getNewValue(0), primary(7)->getNewValue(0));

    setHostParameter(30, 1);
    idle();
    EXPECT_GT(selector->getNewValue(3), 0.5f);
    setHostParameter(30, 0);
    idle();
    EXPECT_LT(selector->getNewValue(3), 0.5f);
}

TEST_F(MainPagePanels, ACurveDisplayClickOpensItsEditor)
{
    openEditor();
    auto* wave = primaryAs<CWaveDisplay2_c>(1362);
    auto* filter = primaryAs<CWaveDisplay2_c>(1370);
    ASSERT_TRUE(wave && filter);
    EXPECT_EQ(wave->getPointCount(), 2048);
    EXPECT_TRUE(wave->hasPhaseValue());
    EXPECT_EQ(filter->getPointCount(), 396);
    EXPECT_FALSE(filter->hasPhaseValue());
    EXPECT_EQ(*filter->getSource(), plugin->waveObject(0)->getFilterDisplay());
    press(filter, 100, 70);
    EXPECT_EQ(plugin->parameterService().getParameterInt(1232), -1); // the filter-curve page
    EXPECT_EQ(containerOf(31), 1);
}

TEST_F(MainPagePanels, EnvelopeSetsLfoSubFramesAndSyncMenus)
{
    openEditor();
    setTag(1247, 0);          // the left place shows envelope 0
    setHostParameter(124, 1); // synced
    idle();
    EXPECT_EQ(containerOf(74), 50);
    EXPECT_EQ(containerOf(62), 0);
    // The scale knobs stand only in the free set.
    EXPECT_EQ(parentOf(primary(122)), 62);
    EXPECT_EQ(parentOf(primary(123)), 62);
    for (int tag = 125; tag <= 134; ++tag)
        EXPECT_EQ(parentOf(primary(tag)), 74) << tag;
    for (int tag : {112, 128, 125, 126, 127, 129, 130})
    {
        auto* knob = primaryAs<CMIKnob>(tag);
        ASSERT_NE(knob, nullptr) << tag;
        EXPECT_EQ(knob->getDragRange(), tag == 112 || tag == 128 ? 120.0f : 128.0f) << tag;
    }
    EXPECT_TRUE(primary(118)->isInverted()); // the attack curve
    EXPECT_FALSE(primary(119)->isInverted());

    // Sustain is one parameter in both sets.
    effect->setParameter(effect, 115, 0.3f);
    idle();
    EXPECT_FLOAT_EQ(primary(128)->getNewValue(0), primary(115)->getNewValue(0));
    EXPECT_FLOAT_EQ(primary(128)->getNewValue(0), plugin->parameterService().getParameterRaw(115));

    // LFO 0 in mode Mon loses delay and attack; its sync menu shows the rate while Off.
    setHostParameter(391, 1);
    idle();
    EXPECT_EQ(containerOf(37), 0);
    EXPECT_EQ(parentOf(primary(393)), 37);
    auto* sync = secondaryAs<CMenuFreq>(388);
    ASSERT_NE(sync, nullptr);
    setHostParameter(388, -13); // Off
    idle();
    EXPECT_EQ(sync->faceText(), text(389));
    setHostParameter(388, 3);
    idle();
    EXPECT_EQ(sync->faceText(), text(388));
}

TEST_F(MainPagePanels, MatrixRowsTakeTheirRangesColoursAndPlaces)
{
    dispatch(effMainsChanged, 0, 1); // the matrix follows its slots once resumed
    openEditor();
    auto range = [this](int slot) { return primaryAs<CModDepthDisp>(443 + slot)->getDepthRange(); };
    ASSERT_NE(primaryAs<CModDepthDisp>(448), nullptr);
    setTag(1599, 22);
    idle();
    EXPECT_EQ(range(5), 48);
    setTag(1596, 0); // slot 2 aims at a pitch
    setTag(1599, 152);
    idle();
    EXPECT_EQ(range(5), 48);
    setTag(1599, 60);
    idle();
    EXPECT_EQ(range(5), 0);

    // An unused slot is drawn in the second colour until it has a source and a destination.
    auto colours = [this](int slot)
    {
        return std::vector<VSTGUI::CColor>{secondaryAs<CMenuWithSub>(1570 + slot)->getFontColor(),
                                           primary(443 + slot)->getColor(),
                                           secondaryAs<CMenuWithSub>(1594 + slot)->getFontColor()};
    };
    EXPECT_EQ(colours(7), std::vector<VSTGUI::CColor>(3, kSecond));
    setTag(1577, 3);
    setTag(1601, 5);
    setHostParameter(450, 80);
    settle();
    EXPECT_EQ(colours(7), std::vector<VSTGUI::CColor>(3, kText));
    // Asked without the user-interface lock, the recolouring waits for the next idle.
    primary(450)->setColor(VSTGUI::kRedCColor);
    editor()->refreshMatrixRows();
    EXPECT_EQ(primary(450)->getColor(), VSTGUI::kRedCColor);
    idle();
    EXPECT_EQ(primary(450)->getColor(), kText);

    // Page 0's arrow turns the page even while the other page is unused.
    ASSERT_EQ(plugin->parameterService().getParameterInt(1618), 0);
    press(primary(1618), 4, 4);
    EXPECT_EQ(plugin->parameterService().getParameterInt(1251), 1);
    EXPECT_EQ(containerOf(17), 15);

    // Step 16 is the first pad of the second step page.
    auto* pad = primaryAs<CStepSeqPad>(1542);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getStep(), 16);
    EXPECT_EQ(parentOf(pad), 48);
    EXPECT_EQ(pad->getViewSize().left, 6);
    EXPECT_EQ(pad->getViewSize().top, 2);
}

TEST_F(MainPagePanels, MatrixRowsSitTwoPixelsLowerAtOneAndAHalf)
{
    for (int size : {0, 1, 2})
    {
        openEditor(size);
        const float s = size == 0 ? 1.0f : size == 1 ? 1.5f : 2.0f;
        for (int r : {0, 11})
        {
            const int y = 12 + 14 * r + (size == 1 ? 2 : 0);
            for (int tag : {1570 + r, 1582 + r})
                EXPECT_EQ(secondaryAs<CMenuWithSub>(tag)->getViewSize().top, int(y * s))
                    << size << " " << tag;
            EXPECT_EQ(primary(443 + r)->getViewSize().top, int(y * s)) << size;
        }
        closeEditor();
    }
}

TEST_F(MainPagePanels, AStepPadEditsItsArpeggiatorStep)
{
    openEditor();
    auto* pad = primaryAs<CStepSeqPad>(1526);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(parentOf(pad), 47);
    EXPECT_EQ(pad->getStepText(), text(1526));
    const CRect r = pad->getFrameRect();
    const int vx = int(r.right) - 6, vy = int(r.top) + 4; // the velocity cell
    ASSERT_TRUE(screen->wheel(vx, vy, 1));
    idle();
    const int before = int(uint8_t(text(1526)[3]));
    screen->press(vx, vy, VSTGUI::kLButton | VSTGUI::kControl);
    screen->release(vx, vy, VSTGUI::kLButton | VSTGUI::kControl);
    idle();
    EXPECT_NE(before, 101);
    EXPECT_EQ(int(uint8_t(text(1526)[3])), 101);
    EXPECT_EQ(pad->getStepText(), text(1526));
}

TEST_F(MainPagePanels, EffectSlotsFollowTheirTypes)
{
    openEditor();
    const int type3 = 491 + 3 * 117 + 1;
    setHostParameter(type3, 12);
    setTag(1250, 3);
    idle();
    EXPECT_EQ(containerOf(140), 92);
    setHostParameter(type3, 3);
    idle();
    EXPECT_EQ(containerOf(146), 92);
    EXPECT_EQ(containerOf(230), 92);
    EXPECT_EQ(containerOf(140), 0);
    EXPECT_EQ(containerOf(224), 0);
    auto* selector = primaryAs<CRadioInfo2>(1250);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->buttonLabel(3), "Crush");
    EXPECT_EQ(selector->buttonLabel(6), "EQMs");
    setHostParameter(1211, 1);
    idle();
    EXPECT_GT(selector->getNewValue(7), 0.5f);
    setHostParameter(1211, 0);
    idle();
    EXPECT_LT(selector->getNewValue(7), 0.5f);

    // Grid cells beyond the ten stay on the grid.
    EXPECT_EQ(VeltranaEditor_c::gridX(12), VeltranaEditor_c::gridX(9));
    EXPECT_EQ(VeltranaEditor_c::gridY(12), VeltranaEditor_c::gridY(9));
    EXPECT_EQ(VeltranaEditor_c::gridX(-1), VeltranaEditor_c::gridX(0));
    EXPECT_EQ(VeltranaEditor_c::gridY(-1), VeltranaEditor_c::gridY(0));

    // A grid knob's label: as wide as the knob, 14 high, standing on its top.
    Edit& time = editor()->getEdit(491 + 14); // chorus Time of slot 0
    ASSERT_TRUE(time.getControl() && time.getLabel());
    const CRect knob = time.getControl()->getViewSize(), label = time.getLabel()->getViewSize();
    EXPECT_EQ(knob.left, VeltranaEditor_c::gridX(0));
    EXPECT_EQ(knob.top, VeltranaEditor_c::gridY(0));
    EXPECT_EQ(label.getWidth(), knob.getWidth());
    EXPECT_EQ(label.getHeight(), 14);
    EXPECT_EQ(label.left + label.right, knob.left + knob.right);
    EXPECT_EQ(label.bottom, knob.top);
    EXPECT_EQ(parentOf(time.getLabel()), 113);

    // A delay time knob carries no label; its sync menu shows the time while Off.
    Edit& delay = editor()->getEdit(491 + 4);
    ASSERT_NE(delay.getControl(), nullptr);
    EXPECT_EQ(delay.getLabel(), nullptr);
    auto* sync = secondaryAs<CMenuFreq>(491 + 5);
    ASSERT_NE(sync, nullptr);
    setHostParameter(491 + 5, 3); // Off
    idle();
    EXPECT_EQ(sync->faceText(), text(491 + 4));
}

namespace
{

void collectEntries(const VSTGUI::COptionMenu* menu, std::string& out)
{
    for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i)
    {
        if (const char* entry = menu->getEntry(i)) out += std::string(entry) + ";";
        collectEntries(menu->getSubMenu(i), out);
    }
}

} // namespace

TEST_F(MainPagePanels, DestinationMenusNameTheParametersOfTheSlotsNewEffect)
{
    openEditor();
    const int type0 = 491 + 1;
    setHostParameter(type0, 4); // modulated delay
    settle();
    auto entries = [this](int slot)
    {
        std::string all;
        collectEntries(secondaryAs<CMenuWithSub>(1594 + slot), all);
        return all;
    };
    ASSERT_EQ(entries(0).find("Room-Size"), std::string::npos);
    setHostParameter(type0, 12); // reverb
    settle();
    for (int slot : {0, 11, 23})
    {
        const std::string all = entries(slot);
        EXPECT_NE(all.find("Room-Size"), std::string::npos) << slot << ": " << all.substr(0, 400);
        EXPECT_NE(all.find("Pre-Delay"), std::string::npos) << slot;
    }
}
