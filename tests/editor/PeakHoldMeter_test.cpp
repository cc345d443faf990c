// The peak-hold meter: holding, falling, quantising and the pace of its
// reports, and its level reaching a display parameter of the built product
// through the idle queue, with the editor told.
#include "editor/PeakHoldMeter.h"
#include "product/Veltrana_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/SynGlo_c.h"
#include "support/FakeHost.h"
#include "support/RecordingEditor.h"
#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using testsupport::FakeHost;

namespace
{

class CountingSynth : public testsupport::StandInSynth
{
public:
    CountingSynth() : StandInSynth(FakeHost::callback()) { setSampleRate(1000.0f); }
    int queued() { return commandQueues().queuedIdleCommands(); }
};

class Meter : public ::testing::Test
{
protected:
    FakeHost host;
    CountingSynth synth;
};

TEST_F(Meter, HoldsThePeakForAFifthOfASecondThenFallsAndReportsAtThatPace)
{
    PeakHoldMeter meter(&synth, nullptr, 3, 8);
    meter.feed(0.8f, 50); // 1000 Hz: hold and report every 200 samples
    EXPECT_DOUBLE_EQ(meter.getReportedLevel(), 7.0 / 8);
    EXPECT_EQ(synth.queued(), 1);
    for (int i = 0; i < 3; ++i)
        meter.tick(50);
    EXPECT_EQ(synth.queued(), 1); // equal commands replace each other
    EXPECT_FLOAT_EQ(meter.getHeldLevel(), 0.8f);

    meter.tick(50); // 200 samples on: the hold ends and a report is due
    EXPECT_NEAR(meter.getHeldLevel(), 0.72f, 1e-6);
    EXPECT_DOUBLE_EQ(meter.getReportedLevel(), 7.0 / 8);
    meter.tick(50);
    EXPECT_NEAR(meter.getHeldLevel(), 0.648f, 1e-6);
    for (int i = 0; i < 2; ++i)
        meter.tick(50);
    meter.tick(50); // the next report
    EXPECT_DOUBLE_EQ(meter.getReportedLevel(), 6.0 / 8);

    // A louder peak reports at once.
    meter.feed(1.0f, 50);
    EXPECT_DOUBLE_EQ(meter.getReportedLevel(), 1.0);
}

TEST_F(Meter, ANegativePeakIsSilence)
{
    PeakHoldMeter meter(&synth, nullptr, 0, 8);
    meter.feed(-0.9f, 10);
    EXPECT_EQ(meter.getHeldLevel(), 0.0f);
    EXPECT_EQ(meter.getReportedLevel(), 0.0);
}

TEST_F(Meter, QuantisesToItsStepsOverTheEightThresholds)
{
    struct Case
    {
        int steps;
        float level;
        double expected;
    };
    const Case cases[] = {
        {8, 1.0f, 1.0},          {8, 0.71f, 7.0 / 8}, {8, 0.5f, 6.0 / 8},
        {8, 0.015625f, 1.0 / 8}, {8, 0.0156f, 0.0},   {12, 1.0f, 1.0},
        {12, 0.71f, 11.0 / 12},  {12, 0.0156f, 0.0},  {12, 0.015625f, 5.0 / 12},
        {4, 0.25f, 0.25},        {4, 0.2f, 0.0},      {0, 1.0f, 1.0},
        {0, 0.9f, 0.0}, // 0 steps: 1
    };
    for (const Case& c : cases)
    {
        PeakHoldMeter meter(&synth, nullptr, 0, c.steps);
        EXPECT_DOUBLE_EQ(meter.quantize(c.level), c.expected)
            << c.steps << " steps, level " << c.level;
    }
}

TEST_F(Meter, WithoutAnOwnerNothingHappens)
{
    PeakHoldMeter meter(nullptr, nullptr, 0, 8);
    meter.feed(0.8f, 64);
    meter.tick(64);
    EXPECT_EQ(meter.getHeldLevel(), 0.0f);
    EXPECT_EQ(meter.getReportedLevel(), 0.0);
    EXPECT_EQ(synth.queued(), 0);
}

// The built product, with the editor's refresh requests recorded.
class WatchedVeltrana : public Veltrana_c
{
public:
    WatchedVeltrana() : Veltrana_c(FakeHost::callback()) {}
    testsupport::RecordingEditor recorder{*this};
    std::vector<int>& refreshed = recorder.refreshed;
};

TEST(MeterInProduct, AnEffectsMeterLevelReachesItsDisplayParameterAtTheNextIdleFlush)
{
    FakeHost host;
    WatchedVeltrana plugin;
    plugin.open();
    plugin.setSampleRate(44100.0f);
    plugin.resume();
    // The test's flushes are the only ones: the timer's, on its own thread,
    // could run the queued level before the record is cleared.
    plugin.commandQueues().getIdleTimer().stop();

    // A display parameter: one of the settings' mapped parameters with a
    // range of at least 8 steps, found through the host-facing map.
    ParaSet_c* set = plugin.settingsSets().synthSettings()->getParaSet();
    ASSERT_NE(set, nullptr);
    int index = -1, tag = -1;
    for (int i = 0; i < set->getParamsPerSet() && tag < 0; ++i)
    {
        Parameter_c* p = set->getParam(0, i);
        if (!p || p->getMax() - p->getMin() < 8) continue;
        for (int l = 0; l < plugin.figures().getTotalParameters(); ++l)
            if (plugin.parameterService().getParameterObject(l) == p)
            {
                index = i;
                tag = l;
                break;
            }
    }
    ASSERT_GE(tag, 0);

    VariatorInst_c effect;
    effect.setMeter(std::make_unique<PeakHoldMeter>(&plugin, set, index, 8));
    static_cast<PeakHoldMeter*>(effect.getMeter())->feed(0.8f, 64);
    effect.tickMeter(64);
    plugin.refreshed.clear();
    plugin.commandQueues().flushIdleQueue();
    const Parameter_c* shown = set->getParam(0, index);
    EXPECT_NEAR(set->getNormalized(0, index), 7.0f / 8,
                0.5f / float(shown->getMax() - shown->getMin()) + 1e-4f);
    EXPECT_NE(std::find(plugin.refreshed.begin(), plugin.refreshed.end(), tag),
              plugin.refreshed.end());

    // A queued level for a set outside the module table changes nothing.
    double level = 0.25;
    ParaSet_c stray(0x54455354, 1, 4);
    plugin.commandQueues().postIdleCommand(28, 0, 0, &stray, reinterpret_cast<const char*>(&level),
                                           CommandQueues::kPushAppend);
    plugin.refreshed.clear();
    plugin.commandQueues().flushIdleQueue();
    EXPECT_TRUE(plugin.refreshed.empty());
    plugin.close();
}

} // namespace
