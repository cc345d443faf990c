// The Brunholt delay on its own: line sizes, delay times free and synced
// (with halving), echoes measured in the output, feedback per repeat, the
// loop filters, the stereo modulation, the tail and the lifecycle.
#include "import/Delay2_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include "VoiceModuleRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace importtest;
using D = Delay2_c;

struct TempoScope
{
    explicit TempoScope(double bpm) { setSharedTempoBpm(bpm); }
    ~TempoScope() { resetSharedTempo(); }
};

struct Echo
{
    Delay2_c delay;
    ParaSet_c* holder = nullptr;
    VoiceRig rig;
    std::vector<float> right;

    explicit Echo(float rate = 44100.0f)
    {
        delay.declareParameters(holder, 1);
        delay.setSampleRate(rate);
        delay.requestReset();
        delay.onParamChanged(0, -1); // as after reading a block: "Sync" off clears the note value
        rig.bind(delay);
    }
    // As the plug-in object would: the change, then the module hears of it.
    void set(int index, int value)
    {
        delay.setInt(0, index, value);
        delay.notify(PartGroup_c::kNotifyListenedChange, 0, index);
    }
    // Stereo input (right = left unless given); returns the left output and
    // keeps the right one.
    std::vector<float> run(const std::vector<float>& left,
                           const std::vector<float>* rightIn = nullptr)
    {
        return rig.runStereo(delay, left, rightIn, right);
    }
    // Lets the taps glide onto their targets.
    void settle() { run(std::vector<float>(44100 * 2, 0.0f)); }
};

// Index of the largest magnitude from `from` on.
size_t peakAt(const std::vector<float>& y, size_t from)
{
    size_t best = from;
    for (size_t i = from; i < y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[best])) best = i;
    return best;
}

// Sum of a window around a sample: the height of an interpolated echo.
double echoHeight(const std::vector<float>& y, size_t at)
{
    double s = 0.0;
    for (size_t i = at - 3; i <= at + 3; ++i)
        s += y[i];
    return s;
}

TEST(Delay2, LineSizesAndActivation)
{
    struct Case
    {
        float rate;
        int length;
        bool active;
    };
    const Case table[] = {{44100.0f, 32768, true},
                          {48000.0f, 32768, true},
                          {96000.0f, 65536, true},
                          {11000.0f, 0, false}};
    for (const Case& t : table)
    {
        Echo e(t.rate);
        EXPECT_EQ(e.delay.lineLength(), t.length) << t.rate;
        EXPECT_EQ(e.delay.isActive(), t.active) << t.rate;
    }
    // Built but not reset: no line until the reset; a rate change then rebuilds it.
    Delay2_c idle;
    ParaSet_c* holder = nullptr;
    idle.declareParameters(holder, 1);
    idle.setSampleRate(44100.0f);
    EXPECT_EQ(idle.lineLength(), 0);
    EXPECT_FALSE(idle.isActive());
    idle.requestReset();
    EXPECT_TRUE(idle.isActive());
    idle.setSampleRate(96000.0f);
    EXPECT_EQ(idle.lineLength(), 65536);
    EXPECT_TRUE(idle.isActive());
    idle.stopAndWait();
    EXPECT_FALSE(idle.isActive());
}

TEST(Delay2, DelayTimesFreeSyncedAndHalved)
{
    struct Case
    {
        double bpm;
        int timeTenthsMs, note;
        double seconds;
    };
    const Case table[] = {
        {120.0, 1000, D::kDelayNoteOff, 0.1},
        {120.0, 6800, D::kDelayNoteOff, 0.68}, // 29988 samples fit 32768
        {120.0, 1000, 7, 0.5},                 // " 1/4 " at 120: "Time" does not count
        {30.0, 1000, 4, 0.5},                  // " 1/2 " at 30 is 4 s, halved three times
        {90.0, 50, 10, 60.0 / 90.0 * 0.5},     // " 1/8 "
    };
    for (const Case& t : table)
    {
        TempoScope tempo(t.bpm);
        Echo e;
        e.set(D::kSync, 1);
        e.set(D::kTime, t.timeTenthsMs);
        e.set(D::kDelayNote, t.note);
        EXPECT_NEAR(e.delay.delaySeconds(), t.seconds, 1e-6) << t.note;
        EXPECT_NEAR(e.delay.delaySamples(), t.seconds * 44100.0, 0.01) << t.note;
    }
    // A tempo change reaches the delay time through the change notification.
    TempoScope tempo(120.0);
    Echo e;
    e.set(D::kSync, 1);
    e.set(D::kDelayNote, 7);
    setSharedTempoBpm(160.0);
    e.delay.notifyChange();
    EXPECT_NEAR(e.delay.delaySamples(), 0.375f * 44100.0f, 0.01f);
    EXPECT_TRUE(e.delay.dependsOnTempo());
}

TEST(Delay2, EchoesAfterTheDelayAndRepeatsAtTheFeedback)
{
    Echo e;
    e.set(D::kTime, 1000); // 100 ms: 4410 samples
    e.set(D::kWet, 100);
    e.set(D::kFeed, 50);
    e.settle();
    const auto y = e.run(impulse(20000, 10));
    EXPECT_NEAR(y[10], 1.0f, 1e-6); // the dry signal at full level
    const size_t first = peakAt(y, 100);
    EXPECT_NEAR(static_cast<double>(first), 10 + 4410, 2.0);
    // Mono sum x 0.5 into the line; each repeat feeds (left + right) x Feed / 2.
    const double h1 = echoHeight(y, first), h2 = echoHeight(y, first + 4410);
    EXPECT_NEAR(h1, 1.0, 0.02);
    EXPECT_NEAR(h2 / h1, 0.5, 0.02);
    // Without modulation both sides hear the same echo.
    EXPECT_NEAR(echoHeight(e.right, first), h1, 1e-6);
}

TEST(Delay2, LoopFiltersShapeTheRepeats)
{
    // Echo level of a steady sine after several repeats, relative to the plain loop.
    auto repeats = [](int filter, double hz)
    {
        Echo e;
        e.set(D::kTime, 200);
        e.set(D::kWet, 100);
        e.set(D::kFeed, 90);
        e.set(D::kFilter, filter);
        e.settle();
        const auto x = sine(44100, hz, 44100.0, 0.05f);
        auto y = e.run(x);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] -= x[i]; // the wet part only
        return rms(y, y.size() / 2);
    };
    const double plainLow = repeats(0, 100.0), plainHigh = repeats(0, 8000.0);
    const double darkLow = repeats(-100, 100.0) / plainLow,
                 darkHigh = repeats(-100, 8000.0) / plainHigh;
    const double thinLow = repeats(100, 100.0) / plainLow,
                 thinHigh = repeats(100, 8000.0) / plainHigh;
    EXPECT_LT(darkHigh, 0.3);
    EXPECT_GT(darkLow, 3.0 * darkHigh);
    EXPECT_LT(thinLow, 0.3);
    EXPECT_GT(thinHigh, 3.0 * thinLow);

    struct Case
    {
        int filter;
        bool plain, lowpass;
        float x;
    };
    const Case table[] = {{0, true, false, 0.0f},
                          {-1, false, true, 1.0f},
                          {-100, false, true, 0.04f},
                          {100, false, false, 0.125f},
                          {1, false, false, (0.0001f * 0.996f + 0.004f) * 0.125f}};
    for (const Case& t : table)
    {
        Echo e;
        e.set(D::kFilter, t.filter);
        EXPECT_EQ(e.delay.plainLoop(), t.plain) << t.filter;
        EXPECT_EQ(e.delay.lowpassLoop(), t.lowpass) << t.filter;
        if (!t.plain)
        {
            EXPECT_NEAR(e.delay.coefficient(), t.x, 1e-5) << t.filter;
        }
    }
}

TEST(Delay2, ModulationPushesTheTwoSidesApart)
{
    Echo e;
    e.set(D::kTime, 1000);
    e.set(D::kWet, 100);
    e.set(D::kModDepth, 500);
    e.set(D::kModRate, 50);
    e.settle();
    const auto x = sine(44100, 300.0, 44100.0);
    const auto left = e.run(x);
    double difference = 0.0;
    for (size_t i = 22050; i < left.size(); ++i)
        difference += std::fabs(left[i] - e.right[i]);
    EXPECT_GT(difference / 22050.0, 0.05);
    // Synced rate: " 1/4 " at 120 beats per minute is 2 Hz.
    TempoScope tempo(120.0);
    e.set(D::kModNote, 7);
    EXPECT_NEAR(e.delay.modulationRate(), 2.0f, 1e-5f);
    EXPECT_NEAR(e.delay.phaseIncrement(), 2.0f * 512.0f / 44100.0f * 8.0f, 1e-6f);
}

TEST(Delay2, ShortCallsPayBackTheirTicks)
{
    Echo e;
    e.set(D::kModRate, 1000);
    e.delay.init();
    const float step = e.delay.phaseIncrement();
    for (int call = 0; call < 3; ++call)
        e.run(std::vector<float>(5, 0.0f));
    // Three ticks taken, the third call's shortfall passes 8: one given back.
    EXPECT_NEAR(e.delay.phase(), 2.0f * step, 1e-5f);
}

TEST(Delay2, TailFollowsTheFeedback)
{
    struct Case
    {
        int feed;
        double seconds;
    };
    const Case table[] = {{0, 0.1 + 0.1}, {99, 0.1 * (-4.0 / std::log10(0.9901)) + 0.1}};
    for (const Case& t : table)
    {
        Echo e;
        e.set(D::kFeed, t.feed);
        EXPECT_NEAR(e.delay.getTailSeconds(), t.seconds, 1e-3 * t.seconds) << t.feed;
    }
    Delay2_c bare;
    EXPECT_EQ(bare.getTailSeconds(), 0.0f);
}

TEST(Delay2, LongRunsKeepTheirPositionsSmall)
{
    Echo e;
    e.set(D::kTime, 1000);
    e.set(D::kWet, 100);
    e.settle();
    for (int k = 0; k < 10; ++k)
        e.run(std::vector<float>(44100 * 3, 0.0f));
    EXPECT_LT(e.delay.writePosition(), 32 * e.delay.lineLength() + 64);
    const auto y = e.run(impulse(6000, 10));
    EXPECT_NEAR(static_cast<double>(peakAt(y, 100)), 10 + 4410, 2.0);
}

} // namespace
