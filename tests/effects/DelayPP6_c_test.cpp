// The ping-pong delay measured on rendered audio: where the pre-delay and
// the echoes of an impulse arrive and how loud, the synced and limited
// times, feedback, balance, the gliding tap, its rate limits, its rings'
// life and extreme settings.
#include "effects/DelayPP6_c.h"

#include "FxRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace fxrig;
using P = DelayPP6_c;

namespace
{
struct PingPongBench
{
    explicit PingPongBench(float rate = 44100.0f, double bpm = 120.0)
    {
        rig = std::make_unique<Rig>(fx);
        setSharedTempoBpm(bpm);
        fx.setSampleRate(rate);
        fx.requestReset(); // switched on in a slot
    }
    ~PingPongBench() { resetSharedTempo(); }
    // Starts rendering as after the framework's initialisation.
    Stereo impulseResponse(size_t n)
    {
        fx.markInitialised();
        return rig->render(impulse(n, 0, 1.0f, 1.0f));
    }
    DelayPP6_c fx;
    std::unique_ptr<Rig> rig;
};
} // namespace

TEST(PingPongDelay, DefaultsPutPreDelayAndEchoesWhereTheNotesSay)
{
    // 120 bpm: centre "1/16 " 5512, left " 1/4 " 22050, right " 1/8 " 11025.
    PingPongBench b;
    const Stereo out = b.impulseResponse(70000);
    struct Arrival
    {
        size_t at;
        double left, right;
    } arrivals[] = {{5512, 0.25, 0.25}, {27562, 0.25, 0.0}, {38587, 0.0, 0.25}, {60637, 0.1, 0.0}};
    for (const Arrival& a : arrivals)
    {
        EXPECT_NEAR(out.left[a.at], a.left, 1e-4) << a.at;
        EXPECT_NEAR(out.right[a.at], a.right, 1e-4) << a.at;
        // Nothing else near it: the delays are whole samples.
        EXPECT_LT(peakIn(out.left, a.at - 100, a.at) + peakIn(out.left, a.at + 1, a.at + 100), 1e-6)
            << a.at;
    }
    EXPECT_LT(peakIn(out.left, 1, 5512), 1e-6);
}

TEST(PingPongDelay, TimesFromMillisecondsNotesAndLimits)
{
    {
        // "Time Center" 0 ms with "Sync Center" off: the pre-delay keeps 8 samples.
        PingPongBench b;
        b.rig->set(P::kSyncCenter, 3);
        b.rig->set(P::kTimeCenter, 0);
        b.fx.markInitialised();
        const Stereo out = b.rig->render(impulse(300, 200, 1.0f, 1.0f)); // after the ramps
        EXPECT_NEAR(out.left[208], 0.25, 1e-4);
        EXPECT_LT(peakIn(out.left, 201, 208), 1e-6);
    }
    {
        // " 5/8 " at 60 bpm asks for 110250 samples; the ring holds 65520, so
        // the time is halved to 55125 behind the centre's 11025.
        PingPongBench b(44100.0f, 60.0);
        b.rig->set(P::kSyncLeft, 22);
        const Stereo out = b.impulseResponse(70000);
        EXPECT_NEAR(out.left[11025 + 55125], 0.25, 1e-4);
    }
    for (float rate : {44100.0f, 96000.0f})
    {
        // A "Time Left" input of +2 asks for about 991 times the time; the
        // tap stops at the ring's reach.
        PingPongBench b(rate);
        b.rig->modulate(2, 2.0f);
        const size_t centre = rate == 44100.0f ? 5512 : 12000;
        const size_t reach = rate == 44100.0f ? 65520 : 131056;
        const Stereo out = b.impulseResponse(centre + reach + 100);
        EXPECT_NEAR(out.left[centre + reach], 0.25, 1e-4) << rate;
        EXPECT_LT(peakIn(out.left, centre + 1, centre + reach), 1e-6) << rate;
    }
}

TEST(PingPongDelay, FeedbackAndBalanceShapeTheEchoes)
{
    struct Case
    {
        const char* what;
        int feedback, intermediate, balance;
        double pre, left, right, second; // at 5512, 27562 (left), 38587 (right), 60637 (left)
    } cases[] = {
        {"no feedback: one echo per tap", 0, 0, 50, 0.25, 0.25, 0.25, 0.0},
        {"intermediate without feedback: right tap silent", 0, 1, 50, 0.25, 0.25, 0.0, 0.0},
        {"intermediate: right echo and loop scaled", 40, 1, 50, 0.25, 0.25, 0.1, 0.04},
        {"balance 1.00: taps only", 40, 0, 100, 0.0, 0.5, 0.5, 0.2},
        {"balance 0.00: pre-delay only", 40, 0, 0, 0.5, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        PingPongBench b;
        b.rig->set(P::kFeedback, c.feedback);
        b.rig->set(P::kFeedbackIntermediate, c.intermediate);
        b.rig->set(P::kBalance, c.balance);
        const Stereo out = b.impulseResponse(70000);
        EXPECT_NEAR(out.left[5512], c.pre, 1e-4) << c.what;
        EXPECT_NEAR(out.right[5512], c.pre, 1e-4) << c.what;
        EXPECT_NEAR(out.left[27562], c.left, 1e-4) << c.what;
        EXPECT_NEAR(out.right[38587], c.right, 1e-4) << c.what;
        EXPECT_NEAR(out.left[60637], c.second, 1e-4) << c.what;
        EXPECT_LT(peakIn(out.right, 38588, 70000), 1e-6)
            << c.what; // nothing after, the second right echo is later
    }
}

TEST(PingPongDelay, WetLawFromDryToDelayedOnly)
{
    // Up to 50 % the wet part rises with the dry part at 1; above, the dry
    // part falls to 0. Balance 0.50 halves the pre-delay.
    struct Case
    {
        int wet;
        double dry, pre;
    } cases[] = {{0, 1.0, 0.0}, {25, 1.0, 0.25}, {50, 1.0, 0.5}, {100, 0.0, 0.5}};
    for (const Case& c : cases)
    {
        PingPongBench b;
        b.rig->set(P::kWet, c.wet);
        b.fx.markInitialised();
        const Stereo out = b.rig->render(impulse(9000, 3000, 1.0f, 1.0f)); // after the ramps
        EXPECT_NEAR(out.left[3000], c.dry, 1e-4) << c.wet;
        EXPECT_NEAR(out.right[3000 + 5512], c.pre, 1e-4) << c.wet;
    }
}

TEST(PingPongDelay, ChangedTimeGlidesWithinAQuarterAndFourTimesSpeed)
{
    // A rising input makes the tap's speed visible: the left output follows
    // the input at the left tap, so its slope over the input's slope is the
    // speed at which the tap reads.
    PingPongBench b;
    b.rig->set(P::kSyncLeft, 3);
    b.rig->set(P::kTimeLeft, 125);
    b.rig->set(P::kFeedback, 0);
    b.rig->set(P::kBalance, 100);
    b.rig->set(P::kWet, 100);
    b.fx.markInitialised();
    constexpr float kSlope = 1e-5f;
    const size_t n = 60000;
    Stereo in(n);
    for (size_t i = 0; i < n; ++i)
        in.left[i] = in.right[i] = 0.01f + kSlope * static_cast<float>(i);
    Stereo a(30000), c(30000);
    std::copy(in.left.begin(), in.left.begin() + 30000, a.left.begin());
    std::copy(in.right.begin(), in.right.begin() + 30000, a.right.begin());
    std::copy(in.left.begin() + 30000, in.left.end(), c.left.begin());
    std::copy(in.right.begin() + 30000, in.right.end(), c.right.begin());
    const Stereo before = b.rig->render(a);
    b.rig->set(P::kTimeLeft, 250);
    const Stereo after = b.rig->render(c);
    // Before the change the tap reads at normal speed.
    EXPECT_NEAR((before.left[29000] - before.left[28000]) / (1000 * kSlope), 1.0, 0.01);
    // No jump: the output moves by at most four input steps per sample.
    double slowest = 1e9, fastest = 0.0;
    for (size_t i = 1; i < after.size(); ++i)
    {
        const double speed = (after.left[i] - after.left[i - 1]) / kSlope;
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
    }
    EXPECT_GT(slowest, 0.25 - 0.02);
    EXPECT_LT(fastest, 4.0 + 0.02);
    EXPECT_LT(slowest, 0.5); // it did slow down to move back
    // Settled: 250 ms behind the pre-delay, reading at normal speed again.
    const size_t end = after.size() - 1;
    EXPECT_NEAR((after.left[end] - after.left[end - 1000]) / (1000 * kSlope), 1.0, 0.01);
    const double delay = (c.left[end] - after.left[end]) / kSlope;
    EXPECT_NEAR(delay, 5512 + 11025, 2.0);
}

TEST(PingPongDelay, RingsOnlyWhileSwitchedOnAndActiveFrom11025Hz)
{
    DelayPP6_c fx;
    Rig rig(fx);
    fx.setSampleRate(44100.0f);
    EXPECT_FALSE(fx.holdsRings()); // not in a slot yet
    EXPECT_FALSE(fx.isActive());
    fx.requestReset();
    EXPECT_TRUE(fx.holdsRings());
    EXPECT_EQ(fx.ringSize(), 65536);
    fx.setSampleRate(96000.0f);
    EXPECT_EQ(fx.ringSize(), 131072);
    fx.stopAndWait();
    EXPECT_FALSE(fx.holdsRings());
    EXPECT_FALSE(fx.isActive());

    struct Case
    {
        float rate;
        bool sounds;
    } cases[] = {{11000.0f, false}, {11025.0f, true}};
    for (const Case& c : cases)
    {
        PingPongBench b(c.rate);
        const Stereo out = b.impulseResponse(3000);
        EXPECT_EQ(peakIn(out.left, 0, 3000) > 0.0, c.sounds) << c.rate;
    }
}

TEST(PingPongDelay, SwitchedOnAgainStartsFromClearedRings)
{
    PingPongBench b;
    b.rig->set(P::kSyncCenter, 3);
    b.rig->set(P::kTimeCenter, 10); // 441 samples
    b.fx.markInitialised();
    b.rig->render(noise(400, 0.5f));
    b.fx.stopAndWait();
    b.fx.requestReset();
    b.fx.markInitialised();
    const Stereo out = b.rig->render(Stereo(30000));
    EXPECT_EQ(peakIn(out.left, 0, 30000) + peakIn(out.right, 0, 30000), 0.0);
}

TEST(PingPongDelay, IdleKeepsTheRingsAndTheirTimes)
{
    // While the rack is silent the indices run on and nothing is written: an
    // echo under way comes back as many samples later as the idle lasted.
    PingPongBench b;
    b.fx.markInitialised();
    b.rig->render(impulse(64, 0, 1.0f, 1.0f));
    b.rig->idle(2944); // up to sample 3008
    const Stereo out = b.rig->render(Stereo(4000));
    EXPECT_NEAR(out.left[5512 - 3008], 0.25, 1e-4);
}

TEST(PingPongDelay, ExtremeSettingsStayFinite)
{
    for (float rate : {22050.0f, 44100.0f, 96000.0f})
        for (bool high : {false, true})
            for (float mod : {-2.0f, 2.0f})
            {
                PingPongBench b(rate);
                Parameter_c* row = b.fx.getParamRow(0);
                for (int i = 0; i < P::kParamCount; ++i)
                    b.rig->set(i, high ? row[i].getMax() : row[i].getMin());
                for (int k = 0; k < P::kInputs; ++k)
                    b.rig->modulate(k, mod);
                b.fx.markInitialised();
                const Stereo out = b.rig->render(noise(static_cast<size_t>(rate) * 2, 40.0f), 61);
                EXPECT_TRUE(allFinite(out)) << rate << " " << high << " " << mod;
            }
}
