// The chorus in both modes and the two delays render on one thread while
// another changes their parameters, suspends, re-initialises and switches
// them off and on, and changes the rate (which replaces their rings): the
// output stays finite and nothing races.
#include "effects/Chorus6_c.h"
#include "effects/DelayPP6_c.h"
#include "effects/DelaySt6_c.h"

#include "effects/SlotEffectRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The rig declares the parameters at construction, so the mode is set first.
struct Chorus2_c : Chorus6_c
{
    static constexpr int kParamCount = kChorus2ParamCount;
    Chorus2_c() { setMode(true); }
};
struct Chorus1_c : Chorus6_c
{
    static constexpr int kParamCount = kChorusParamCount;
};

template <class Effect, class Edit> void renderWhileEditing(Edit edit)
{
    testsupport::SlotEffectRig<Effect> rig(44100.0f);
    std::atomic<bool> done{false};
    std::atomic<int> rendered{0};
    bool finite = true;
    std::thread audio(
        [&]
        {
            const std::vector<float> x = testsupport::noise(1024, 1.0f);
            while (!done.load())
            {
                finite = finite && testsupport::allFinite(rig.render(x));
                rig.fx.idle(64);
                ++rendered;
            }
        });
    for (int round = 0; round < 40; ++round)
    {
        edit(rig, round);
        // Each edit meets a running render.
        const int seen = rendered.load();
        while (rendered.load() < seen + 2)
            std::this_thread::yield();
    }
    done.store(true);
    audio.join();
    EXPECT_TRUE(finite);
}

template <class Rig> void lifeCycle(Rig& rig, int round)
{
    if (round % 5 == 0) rig.fx.suspend();
    if (round % 7 == 0) rig.fx.setSampleRate(round % 2 ? 96000.0f : 44100.0f);
    if (round % 9 == 0)
    {
        rig.fx.stopAndWait();
        rig.fx.requestReset();
    }
    if (round % 11 == 0) rig.fx.init();
}
} // namespace

TEST(ChorusDelayThreads, ChorusEditedSuspendedAndRateChangedWhileRendering)
{
    renderWhileEditing<Chorus1_c>(
        [](auto& rig, int round)
        {
            rig.set(2, 1 + 40 * round);         // "Chorus Time"
            rig.set(4, 20 + 100 * round);       // "Chorus Speed"
            rig.set(11, round % 2 ? 100 : -60); // "Chorus Pan"
            rig.set(12, round % 3 ? 100 : 0);   // "Chorus Wet"
            lifeCycle(rig, round);
        });
    renderWhileEditing<Chorus2_c>(
        [](auto& rig, int round)
        {
            rig.set(1, 1 + 14 * round);   // "Chorus Time"
            rig.set(2, 20 + 200 * round); // "Chorus Speed"
            rig.set(6, round % 3 ? 100 : 0);
            lifeCycle(rig, round);
        });
}

TEST(ChorusDelayThreads, DelaysEditedSwitchedAndRateChangedWhileRendering)
{
    renderWhileEditing<DelayPP6_c>(
        [](auto& rig, int round)
        {
            rig.set(DelayPP6_c::kSyncLeft, 3 + round % 20);
            rig.set(DelayPP6_c::kTimeCenter, 30 * round);
            rig.set(DelayPP6_c::kFeedback, round % 2 ? 99 : 0);
            rig.set(DelayPP6_c::kFeedbackIntermediate, round % 2);
            lifeCycle(rig, round);
        });
    renderWhileEditing<DelaySt6_c>(
        [](auto& rig, int round)
        {
            rig.set(DelaySt6_c::kSyncR, 3 + round % 20);
            rig.set(DelaySt6_c::kCutLo, 20 + 500 * round);
            rig.set(DelaySt6_c::kFiltersInFeedback, round % 2);
            rig.set(DelaySt6_c::kStereo, round % 2 ? -100 : 100);
            lifeCycle(rig, round);
        });
}
