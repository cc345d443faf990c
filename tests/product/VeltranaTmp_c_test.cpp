// The editor-state set: the actions its reaction starts on the wave objects,
// closing the harmonic-profile page on "Mix", the zoom fit of the two edit
// pages and the arpeggiator page selection.
#include "product/Veltrana_c.h"
#include "shell/EPAS_c.h"
#include "core/ParaSet_c.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Records the edit actions the set hands to the plug-in.
class RecordingPlugin : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    // Closed before this part goes, as the product closes in its own
    // destructor: the idle timer may call the overrides until then.
    ~RecordingPlugin() override { close(); }
    // Neither this override nor the two blends below call the base version, so an edit leaves only
    // a line of text in `calls`, and no wave or filter is worked on.
    void processWave(int osc, int wave, int action) override
    {
        calls.push_back("wave " + std::to_string(osc) + " " + std::to_string(wave) + " " +
                        std::to_string(action));
    }
    void blendFilter(int osc, bool serial, float amount, int shift) override
    {
        // The bool is written as 1 or 0 and the amount in thousandths, with the rest cut off: 0.5
        // on oscillator 0, serial, with shift 12 gives "filter blend 0 1 500 12".
        calls.push_back("filter blend " + std::to_string(osc) + " " + std::to_string(serial) + " " +
                        std::to_string(static_cast<int>(amount * 1000.0f)) + " " +
                        std::to_string(shift));
    }
    void blendWave(int osc, int wave, bool plus, bool minus, float amount) override
    {
        calls.push_back("wave blend " + std::to_string(osc) + " " + std::to_string(wave) + " " +
                        std::to_string(plus) + std::to_string(minus) + " " +
                        std::to_string(static_cast<int>(amount * 1000.0f)));
    }
    std::vector<std::string> calls;
};

class EditorState : public ::testing::Test
{
protected:
    EditorState() : plugin(std::make_unique<RecordingPlugin>(FakeHost::callback()))
    {
        plugin->resume();
        plugin->calls.clear();
        // Editor edits arrive under the user-interface lock, as the
        // dispatcher's calls do; elsewhere they wait for the idle flush.
        locked = plugin->getUiLock().lock();
    }
    ~EditorState() override
    {
        // A destructor's body runs before the members go, so the lock is given back while the
        // plug-in still exists. The flag keeps a failed lock() from being answered with an
        // unlock().
        if (locked) plugin->getUiLock().unlock();
    }
    VeltranaTmp_c& tmp() { return plugin->editorState(); }
    int value(int index) { return tmp().getInt(0, index); }

    FakeHost host;
    std::unique_ptr<RecordingPlugin> plugin;
    bool locked = false;
};

} // namespace

TEST_F(EditorState, IsDeclaredWithItsDefaults)
{
    EXPECT_EQ(tmp().getTypeId(), Part_c::makeTypeCode("STG3"));
    char name[ParaSet_c::kNameChars + 1] = {};
    tmp().getName(0, VeltranaTmp_c::kEcsTool, name);
    EXPECT_STREQ(name, "ECS Tool");
    EXPECT_EQ(value(VeltranaTmp_c::kEditorOffFilGen), VeltranaTmp_c::kNoEditPage);
    EXPECT_EQ(value(VeltranaTmp_c::kShowWaveform), VeltranaTmp_c::kShowMix);
    EXPECT_EQ(value(VeltranaTmp_c::kLeftModSelect), 7);
    std::string shown;
    tmp().formatCurrent(0, VeltranaTmp_c::kLeftModSelect, shown);
    EXPECT_EQ(shown, "EA ");
    tmp().formatCurrent(0, VeltranaTmp_c::kFirstFileIo + 30, shown);
    EXPECT_EQ(shown, "Copy ") << "the entries begin at the minimum, 2";
}

TEST_F(EditorState, ActionsReachTheSelectedOscillatorAndWave)
{
    tmp().setInt(0, VeltranaTmp_c::kOscFilSelect, 2);
    tmp().setInt(0, VeltranaTmp_c::kShowWaveform, 1);
    // Choosing the oscillator and the wave may record calls too. Clearing here leaves action 4 as
    // the one event, and the expected text carries the 2 and the 1 chosen above.
    plugin->calls.clear();
    tmp().setInt(0, VeltranaTmp_c::kWaveProcessing, 4);
    EXPECT_EQ(plugin->calls, std::vector<std::string>{"wave 2 1 4"});
}

TEST_F(EditorState, BlendsFollowTheOpenEditPage)
{
    tmp().setInt(0, VeltranaTmp_c::kEditorOffFilGen, VeltranaTmp_c::kFilterEditPage);
    tmp().setInt(0, VeltranaTmp_c::kFilBlendShift, 12);
    EXPECT_TRUE(plugin->calls.empty()) << "a shift with no blend amount does nothing";
    // Setting the amount starts a blend with the shift of 12 kept from before, and the new shift
    // then starts a second one with the kept amount of 500. Oscillator 0 and the serial flag are
    // not set here; they are the state the set starts with.
    tmp().setInt(0, VeltranaTmp_c::kWaveBlendAmount, 500);
    tmp().setInt(0, VeltranaTmp_c::kFilBlendShift, -5);
    EXPECT_EQ(plugin->calls,
              (std::vector<std::string>{"filter blend 0 1 500 12", "filter blend 0 1 500 -5"}));

    // Cleared before the page changes, so the single entry expected below also shows that choosing
    // wave 0 and opening the profile page start no blend, although the amount is still 500.
    plugin->calls.clear();
    tmp().setInt(0, VeltranaTmp_c::kShowWaveform, 0);
    tmp().setInt(0, VeltranaTmp_c::kEditorOffFilGen, VeltranaTmp_c::kProfileEditPage);
    tmp().setBool(0, VeltranaTmp_c::kWaveBlendMinus, false);
    EXPECT_EQ(plugin->calls, std::vector<std::string>{"wave blend 0 0 10 500"});
}

TEST_F(EditorState, ShowingTheMixClosesTheHarmonicProfilePage)
{
    tmp().setInt(0, VeltranaTmp_c::kShowWaveform, 0);
    tmp().setInt(0, VeltranaTmp_c::kEditorOffFilGen, VeltranaTmp_c::kFilterEditPage);
    tmp().setInt(0, VeltranaTmp_c::kShowWaveform, VeltranaTmp_c::kShowMix);
    EXPECT_EQ(value(VeltranaTmp_c::kEditorOffFilGen), VeltranaTmp_c::kFilterEditPage)
        << "the filter page stays open";

    tmp().setInt(0, VeltranaTmp_c::kShowWaveform, 0);
    tmp().setInt(0, VeltranaTmp_c::kEditorOffFilGen, VeltranaTmp_c::kProfileEditPage);
    // The edits above may have left undo steps. With the history emptied, what canUndo() reports
    // below comes from the switch to the mix alone.
    plugin->parameterService().getParamHistory().clear();
    tmp().setInt(0, VeltranaTmp_c::kShowWaveform, VeltranaTmp_c::kShowMix);
    EXPECT_EQ(value(VeltranaTmp_c::kEditorOffFilGen), VeltranaTmp_c::kNoEditPage);
    // Closed through its tag, as one undo step.
    ASSERT_TRUE(plugin->parameterService().getParamHistory().canUndo());
    plugin->parameterService().getParamHistory().undo();
    // One undo has to use up the history; a second step recorded for the page would still be
    // there.
    EXPECT_FALSE(plugin->parameterService().getParamHistory().canUndo());
}

TEST_F(EditorState, ZoomFitsTheEditToolRange)
{
    struct Case
    {
        int which; // 0 profile, -1 filter
        bool toolOn;
        int start, end, zoom;
        int zoomAfter;
        float factor;
    };
    const Case cases[] = {
        {0, true, 1, 256, 16, 2, 1.0f},    // every harmonic: the widest view
        {0, true, 200, 220, 2, 2, 1.0f},   // already visible
        {0, true, 200, 220, 16, 16, 8.0f}, // 32 points are enough; the window moves
        {0, false, 1, 256, 16, 16, 8.0f},  // tool off: nothing to fit
        {-1, true, 60, 180, 16, 4, 1.0f},  // every filter point
    };
    for (const Case& c : cases)
    {
        const bool profile = c.which == 0;
        const int zoomIndex = profile ? VeltranaTmp_c::kOscEditZoom : VeltranaTmp_c::kFilEditZoom;
        ParaSet_c& set = *tmp().getParaSet();
        set.setBool(0, VeltranaTmp_c::kEditToolOn, c.toolOn);
        set.setInt(0, profile ? VeltranaTmp_c::kEditToolGenStart : VeltranaTmp_c::kEditToolFilStart,
                   c.start);
        set.setInt(0, profile ? VeltranaTmp_c::kEditToolGenEnd : VeltranaTmp_c::kEditToolFilEnd,
                   c.end);
        set.setInt(0, profile ? VeltranaTmp_c::kOscEditSliderPos : VeltranaTmp_c::kFilEditSliderPos,
                   0);
        tmp().setInt(0, zoomIndex, c.zoom);
        // The set call may replace the zoom asked for: 16 is stored as 2 for harmonics 1 to 256,
        // but stays 16 for 200 to 220, which are only 21 points.
        EXPECT_EQ(value(zoomIndex), c.zoomAfter) << c.start << ".." << c.end << " at " << c.zoom;
        float factor = 0.0f, position = -1.0f;
        tmp().fitEditZoom(c.which, factor, position);
        EXPECT_FLOAT_EQ(factor, c.factor);
        // The slider size is the visible share of the range: a factor of 8 gives 0.125, a factor
        // of 1 the full size.
        EXPECT_NEAR(tmp().getNormalized(0, profile ? VeltranaTmp_c::kOscEditSliderSize
                                                   : VeltranaTmp_c::kFilEditSliderSize),
                    1.0f / c.factor, 0.01f);
        // With the tool off nothing is fitted, and the 32 points in view at factor 8 could not
        // hold 1 to 256, so that case is left out.
        if (profile && c.toolOn)
        {
            // Factor 8 leaves 1024 / 32 = 32 of the 256 harmonics in view. A position from 0 to 1
            // moves the first of them over 256 - 32 = 224 places, and the added 0.25 keeps a
            // product just under a whole number from being cut to the one below.
            const int visible = static_cast<int>(1024 / (4 * c.factor)); // zoom factor = e / 4
            const int first =
                static_cast<int>(static_cast<float>(256 - visible) * position + 0.25f);
            // The tool's bounds count from 1 and the view from 0, hence the minus ones. For 200 to
            // 220 with 32 points in view, first must lie between 188 and 199.
            EXPECT_LE(first, c.start - 1);
            EXPECT_GE(first + visible - 1, c.end - 1);
        }
    }
}

TEST_F(EditorState, ArpeggiatorPageFollowsItsTwoSwitches)
{
    tmp().setInt(0, VeltranaTmp_c::kArpStepsOrHelp, 1);
    EXPECT_EQ(value(VeltranaTmp_c::kArpPageOrInfo), 2) << "help shown";
    tmp().setInt(0, VeltranaTmp_c::kArpPage, 1);
    EXPECT_EQ(value(VeltranaTmp_c::kArpPageOrInfo), 1);
    EXPECT_EQ(value(VeltranaTmp_c::kArpStepsOrHelp), 0) << "choosing a step page leaves the help";
    // The help switch is already 0 here, so writing 0 again has to leave the chosen page 1
    // standing.
    tmp().setInt(0, VeltranaTmp_c::kArpStepsOrHelp, 0);
    EXPECT_EQ(value(VeltranaTmp_c::kArpPageOrInfo), 1);
}
