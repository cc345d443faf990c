// Hover status texts on the built product object: the partial or band under
// the mouse on the curve displays, which oscillator and wave it is read
// from, the rounding of its level, and the value display's reaction to the
// other controls.
#include "instrument/LevelArray_c.h"
#include "platform/gui/CControl.h"
#include "product/Veltrana_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "support/FakeHost.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::FakeHost;

namespace
{

class Hover : public ::testing::Test
{
protected:
    Hover()
    {
        plugin.open();
        plugin.setSampleRate(44100.0f);
        plugin.resume();
    }
    ~Hover() override { plugin.close(); }

    std::string status()
    {
        std::string text;
        plugin.editorState().getString(0, 88, text);
        return text;
    }
    void editor(int state, int osc = 0, int shown = 0)
    {
        // Written without the set's reaction, as the open editor leaves them.
        ParaSet_c* set = plugin.editorState().getParaSet();
        set->setInt(0, VeltranaTmp_c::kEditorOffFilGen, state);
        set->setInt(0, VeltranaTmp_c::kOscFilSelect, osc);
        set->setInt(0, VeltranaTmp_c::kShowWaveform, shown);
    }
    // Gives entry `entry` of target t (-1 filter, 0 A, 1 B) of oscillator
    // osc a level of db dB.
    void setLevel(int osc, int target, int entry, float db)
    {
        Parameter_c* row = plugin.waveObject(osc)->getParaSet()->getRow(0);
        Parameter_c& p = row[target < 0 ? WaveROMVeltrana_c::kParamFilter
                                        : WaveROMVeltrana_c::kParamWaveA + target];
        LevelArray_c levels(target < 0 ? 241 : 257, target >= 0);
        ASSERT_TRUE(levels.loadFromParam(p));
        levels.setLevel(entry, db);
        levels.storeToParam(p);
    }

    FakeHost host;
    Veltrana_c plugin{FakeHost::callback()};
    // The test's thread plays the host's user-interface thread and holds the
    // user-interface lock throughout, as the dispatcher holds it around each
    // call, so the idle timer's flush never runs beside a direct call.
    testsupport::UiLockHeld held{plugin};
};

TEST_F(Hover, CurveDisplaysShowTheEntryUnderTheMouse)
{
    // Closed editor: oscillator 1's Wave A, whatever is selected.
    editor(VeltranaTmp_c::kNoEditPage, 3, 1);
    plugin.hoverTag(1359, 0);
    EXPECT_EQ(status(), "Harm   1 Amp  0 dB Phase 0.00");
    plugin.hoverTag(1359, 1);
    EXPECT_EQ(status(), "Harm   2 Amp -97 dB Phase 0.00");
    EXPECT_EQ(plugin.editorConnection().getDisplayCountdown(), EditorConnection::kDisplayTicks);

    editor(VeltranaTmp_c::kFilterEditPage, 0);
    plugin.hoverTag(1360, 0);
    EXPECT_EQ(status(), "Band -60 Amp  0 dB");
    setLevel(2, -1, 130, -12.0f);
    editor(VeltranaTmp_c::kFilterEditPage, 2);
    plugin.hoverTag(1360, 70);
    EXPECT_EQ(status(), "Band 10 Amp -12 dB");
}

TEST_F(Hover, MixShowsWaveBOfTheSelectedOscillator)
{
    setLevel(1, 1, 1, -20.0f);
    editor(VeltranaTmp_c::kProfileEditPage, 1, VeltranaTmp_c::kShowMix);
    plugin.hoverTag(1359, 0);
    EXPECT_EQ(status(), "Harm   1 Amp -20 dB Phase 0.00");
    editor(VeltranaTmp_c::kProfileEditPage, 1, 0);
    plugin.hoverTag(1359, 0);
    EXPECT_EQ(status(), "Harm   1 Amp  0 dB Phase 0.00");
}

TEST_F(Hover, LevelsRoundAQuarterDecibelAwayFromZero)
{
    struct Case
    {
        float db;
        const char* text;
    };
    const Case cases[] = {{3.7f, "Harm   5 Amp  3 dB Phase 0.00"},
                          {3.8f, "Harm   5 Amp  4 dB Phase 0.00"},
                          {-3.7f, "Harm   5 Amp -3 dB Phase 0.00"},
                          {-3.8f, "Harm   5 Amp -4 dB Phase 0.00"}};
    editor(VeltranaTmp_c::kNoEditPage);
    for (const Case& c : cases)
    {
        setLevel(0, 0, 5, c.db);
        plugin.hoverTag(1359, 4);
        EXPECT_EQ(status(), c.text) << c.db;
    }
}

TEST_F(Hover, OtherControlsDriveTheValueDisplay)
{
    EXPECT_EQ(plugin.editorConnection().getDisplayCountdown(), -1);
    // A knob (the main volume) starts its display; a control reporting it
    // through the hook does the same.
    VSTGUI::CControl knob(VSTGUI::CRect(0, 0, 10, 10), nullptr, 1222);
    plugin.controlHovered(&knob, VSTGUI::CPoint(2, 2));
    EXPECT_EQ(plugin.editorConnection().getDisplayCountdown(), EditorConnection::kDisplayTicks);
    char text[64] = {};
    plugin.getParameterDisplay(Veltrana_c::kDisplayParameter, text);
    EXPECT_NE(std::string(text).find("Main Vol"), std::string::npos) << text;

    // The path buttons cut it to 3, and never raise a shorter one.
    plugin.hoverTag(1290, 0);
    EXPECT_EQ(plugin.editorConnection().getDisplayCountdown(), 3);
    plugin.editorConnection().tickDisplayCountdown();
    plugin.hoverTag(1488, 0);
    EXPECT_EQ(plugin.editorConnection().getDisplayCountdown(), 2);
}

} // namespace
