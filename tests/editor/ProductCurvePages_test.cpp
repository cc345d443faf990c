// The curve edit pages through the product's AEffect, offscreen: the level-bar
// editors the pages hold and what the plug-in does with them (zoom, full
// range, curve, pattern, reset, hover read-out), an edit reaching the wave's
// text, the zoom knob's travel and the close buttons.
#include "ProductEditorRig.h"

#include "editor/CMIKnob.h"
#include "editor/CScrollbar3.h"
#include "editor/CSliderN5.h"
#include "instrument/LevelArray_c.h"
#include "product/VeltranaTmp_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <span>
#include <string>
#include <utility>

namespace
{

using testsupport::ProductEditorRig;
using VSTGUI::CRect;

constexpr int kEditorOffFilGen = 1232;
constexpr int kPageTop = 214; // the edit pages' place in the main page

struct CurvePages : ProductEditorRig
{
    CSliderN5* slider(int tag) const
    {
        return dynamic_cast<CSliderN5*>(editor()->getTagEntry(tag).primary);
    }
    CControlKb* control(int tag) const { return editor()->getTagEntry(tag).primary; }
    std::string status() const
    {
        std::string text;
        plugin->editorState().getString(0, 88, text);
        return text;
    }
    std::string waveText() const
    {
        std::string text;
        plugin->waveObject(0)->getParaSet()->getRow(0)[2].getString(text);
        return text;
    }
    // Window pixels of base point (x, y) of an edit page, at size 0.
    static int wx(int x) { return x; }
    static int wy(int y) { return kPageTop + y; }
};

TEST_F(CurvePages, EachPageHoldsItsLevelBarEditor)
{
    for (int size : {0, 2})
    {
        openEditor(size);
        const int k = size == 2 ? 2 : 1;
        CSliderN5* profile = slider(1359);
        CSliderN5* curve = slider(1360);
        ASSERT_NE(profile, nullptr);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(profile->getParentView(), view(30));
        EXPECT_EQ(curve->getParentView(), view(31));
        EXPECT_EQ(profile->getViewSize(), CRect(14 * k, 30 * k, 1042 * k, 312 * k));
        EXPECT_EQ(profile->getArea(), CRect(16 * k, 42 * k, 1040 * k, 310 * k));
        EXPECT_EQ(curve->getArea(), CRect(44 * k, 42 * k, 1012 * k, 310 * k));
        EXPECT_TRUE(profile->hasPhases());
        EXPECT_FALSE(curve->hasPhases());
        EXPECT_EQ(profile->getStepCount(), 256);
        EXPECT_EQ(curve->getStepCount(), 121);
        EXPECT_EQ(profile->getViewStart(), 1);
        EXPECT_EQ(curve->getViewStart(), 60);
        EXPECT_EQ(profile->getStepWidth(), 4 * k);
        EXPECT_EQ(curve->getStepWidth(), 8 * k);
        // Every other page control is in its page, the pattern panels' in theirs.
        for (int page : {0, 1})
        {
            const int tag = panel::tagOf(panel::kCurvePageHead[0].tag, page);
            const VSTGUI::CView* bound = control(tag);
            if (!bound) bound = editor()->getTagEntry(tag).secondary;
            ASSERT_NE(bound, nullptr) << tag;
            EXPECT_EQ(bound->getParentView(), view(30 + page)) << tag;
        }
        for (const auto& [rows, frame] :
             {std::pair{std::span<const panel::Control>(panel::kProfilePage), 30},
              {std::span<const panel::Control>(panel::kFilterCurvePage), 31}})
            for (const panel::Control& c : rows)
            {
                const int tag = panel::tagOf(c.tag, 0);
                const VSTGUI::CView* bound = control(tag);
                if (!bound) bound = editor()->getTagEntry(tag).secondary;
                ASSERT_NE(bound, nullptr) << tag;
                EXPECT_EQ(bound->getParentView(), view(c.view ? c.view : frame)) << tag;
            }
        EXPECT_NE(dynamic_cast<CScrollbar3*>(control(1302)), nullptr);
        EXPECT_EQ(control(1301), control(1302));
        closeEditor();
    }
}

TEST_F(CurvePages, ThePluginDrivesTheOpenSliders)
{
    openEditor();
    setTag(kEditorOffFilGen, 0); // the profile page
    idle();
    CSliderN5* profile = slider(1359);
    CSliderN5* curve = slider(1360);
    ASSERT_NE(profile, nullptr);

    // Zoom 8 (the setting's top) at the left, then at the right end.
    setTag(1300, 16);
    EXPECT_EQ(profile->getLast() - profile->getFirst() + 1, 32);
    EXPECT_EQ(profile->getFirst(), 0);
    setTag(1302, 100);
    EXPECT_EQ(profile->getFirst(), 224);
    setTag(1303, 16); // the filter curve's zoom 4
    EXPECT_EQ(curve->getLast() - curve->getFirst() + 1, 30);
    setTag(1300, 2);
    EXPECT_EQ(profile->getFirst(), 0);
    EXPECT_EQ(profile->getLast(), 255);

    // The edit tool gives both their whole window as the range.
    setTag(1298, 1);
    EXPECT_TRUE(profile->isRangeOn());
    EXPECT_TRUE(curve->isRangeOn());
    EXPECT_EQ(profile->getRangeFirst(), 0);
    EXPECT_EQ(profile->getRangeLast(), 255);

    // Edit mode and curve.
    setTag(1442, 4); // odd
    EXPECT_EQ(profile->pattern.mode(), 4);
    setTag(1445, 50);
    EXPECT_FLOAT_EQ(profile->getCurve(), 0.5f);
    EXPECT_FLOAT_EQ(curve->getCurve(), 0.5f);

    // New programs reset both.
    ASSERT_TRUE(plugin->getUiLock().lock());
    plugin->instrumentProgramsChanged(0, 1);
    plugin->getUiLock().unlock();
    EXPECT_FALSE(profile->isRangeOn());
    EXPECT_EQ(profile->pattern.mode(), 0);

    // The hover read-out names the partial under the mouse.
    screen->move(wx(16 + 4 * 10 + 1), wy(200), 0);
    EXPECT_EQ(status().rfind("Harm  11 Amp", 0), 0u) << status();
    closeEditor();
    // Closed: the settings reach no slider and nothing breaks.
    ASSERT_TRUE(plugin->getUiLock().lock());
    plugin->setParameterAutomated(1300, 0.7f);
    plugin->setParameterAutomated(1298, 0.0f);
    plugin->instrumentProgramsChanged(0, 1);
    plugin->getUiLock().unlock();
}

TEST_F(CurvePages, ARampOnTheProfileBecomesTheWavesText)
{
    openEditor();
    setTag(kEditorOffFilGen, 0);
    setTag(1298, 1);
    idle();
    CSliderN5* profile = slider(1359);
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->isRangeOn());
    const std::string before = waveText();
    LevelArray_c old(257, true);
    ASSERT_TRUE(old.setFromString(before));
    old.setViewStart(1);
    // Zone 3, the ramp strongest at the last step, dragged half the area up.
    screen->press(wx(1040), wy(42));
    screen->move(wx(1040), wy(42 - 134));
    screen->release(wx(1040), wy(42 - 134));
    idle();
    EXPECT_NE(waveText(), before);
    EXPECT_EQ(waveText(), profile->getLevels().toString());
    LevelArray_c wave(257, true);
    ASSERT_TRUE(wave.setFromString(waveText()));
    wave.setViewStart(1);
    // Half the area's height at the last step, 1/256 of it at the first.
    EXPECT_NEAR(wave.getViewLevelNorm(255) - old.getViewLevelNorm(255), 0.5f, 0.01f);
    EXPECT_NEAR(wave.getViewLevelNorm(0) - old.getViewLevelNorm(0), 0.5f / 256.0f, 0.01f);
}

TEST_F(CurvePages, ZoomKnobTravelAndCloseButtons)
{
    openEditor();
    setTag(kEditorOffFilGen, 0);
    setTag(1300, 2);
    idle();
    auto* zoom = dynamic_cast<CMIKnob*>(control(1300));
    ASSERT_NE(zoom, nullptr);
    const CRect r = zoom->getViewSize();
    const int x = int(r.left + r.right) / 2, y = kPageTop + int(r.top + r.bottom) / 2;
    // Half the travel of an ordinary knob (240 pixels) covers the range.
    screen->press(x, y);
    screen->move(x, y - 60);
    EXPECT_FLOAT_EQ(zoom->getValueAt(0), 0.5f);
    EXPECT_LT(plugin->parameterService().getParameterInt(1300), 16);
    screen->move(x, y - 120);
    screen->release(x, y - 120);
    EXPECT_EQ(plugin->parameterService().getParameterInt(1300), 16);

    for (const auto& [page, close] : {std::pair{0, 1306}, {-1, 1307}})
    {
        setTag(VeltranaEditor_c::kEditPageTag, 0);
        setTag(kEditorOffFilGen, page);
        idle();
        screen->press(wx(1016 + 15), wy(360 + 12));
        screen->release(wx(1016 + 15), wy(360 + 12));
        idle();
        idle();
        EXPECT_EQ(plugin->parameterService().getParameterInt(kEditorOffFilGen), -2) << close;
        EXPECT_EQ(plugin->parameterService().getParameterInt(VeltranaEditor_c::kEditPageTag), 0)
            << close;
        EXPECT_TRUE(view(1)->isChild(view(15))) << close;
    }
}

} // namespace
