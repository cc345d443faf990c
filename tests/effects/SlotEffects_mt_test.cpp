// The equaliser, flanger, gator, filter effect, phaser, wah, compressor and
// crusher render on one thread while another changes their parameters,
// suspends and re-initialises them and, for the flanger, changes the rate
// (which replaces its rings): the output stays finite and nothing races.
#include "effects/Compressor6_c.h"
#include "effects/Crush6_c.h"
#include "effects/EQ6_c.h"
#include "effects/Flanger6_c.h"
#include "effects/Gator6_c.h"
#include "effects/GloFil6_c.h"
#include "effects/Phaser6_c.h"
#include "effects/WahWah6_c.h"

#include "effects/SlotEffectRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// An audio thread renders the same 1024 samples of noise over and over through one rig while the
// calling thread makes 40 edits to that rig. The edit is a callable given the rig and the round
// number, and the next round waits until the audio thread has finished two more passes. Setting
// done ends the loop, and the result is read after the join.
template <class Effect, class Edit> void renderWhileEditing(Edit edit)
{
    testsupport::SlotEffectRig<Effect> rig(44100.0f);
    std::atomic<bool> done{false};
    std::atomic<int> rendered{0};
    // A plain bool is enough: the audio thread alone touches it until join, which orders its last
    // write before the check below.
    bool finite = true;
    std::thread audio(
        [&]
        {
            const std::vector<float> x = testsupport::noise(1024, 1.0f);
            while (!done.load())
            {
                // Once a pass has failed, && skips further renders, yet the count still goes up,
                // so the editing thread is not left waiting.
                finite = finite && testsupport::allFinite(rig.render(x));
                ++rendered;
            }
        });
    for (int round = 0; round < 40; ++round)
    {
        edit(rig, round);
        // Each edit meets a running render.
        const int seen = rendered.load();
        // Two passes, because the first to finish may have begun before the edit; the second
        // starts after it. With seen at 10 the wait ends at 12.
        while (rendered.load() < seen + 2)
            std::this_thread::yield();
    }
    done.store(true);
    audio.join();
    EXPECT_TRUE(finite);
}
} // namespace

TEST(SlotEffectThreads, ParametricEqEditedWhileRendering)
{
    renderWhileEditing<EQ6_c>(
        [](auto& rig, int round)
        {
            rig.set(EQ6_c::kFreq1, 100 + 400 * round);
            rig.set(EQ6_c::kGain1, round % 2 ? 150 : -150);
            rig.set(EQ6_c::kWet, round % 3 ? 100 : 0);
            if (round % 10 == 0) rig.fx.init();
        });
}

TEST(SlotEffectThreads, FlangerEditedSuspendedAndRateChangedWhileRendering)
{
    renderWhileEditing<Flanger6_c>(
        [](auto& rig, int round)
        {
            rig.set(Flanger6_c::kTime, 100 + 200 * round);
            rig.set(Flanger6_c::kFeed, round % 2 ? 999 : 0);
            rig.set(Flanger6_c::kFrequency, round % 2 ? -13 : 7);
            if (round % 5 == 0) rig.fx.suspend();
            // Rounds 0, 14 and 28 ask for 44100 Hz and 7, 21 and 35 for 48000 Hz, so from round 7
            // on each call is a real change of rate.
            if (round % 7 == 0) rig.fx.setSampleRate(round % 2 ? 48000.0f : 44100.0f);
            if (round % 11 == 0) rig.fx.init();
        });
}

TEST(SlotEffectThreads, GatorEditedWhileRendering)
{
    renderWhileEditing<Gator6_c>(
        [](auto& rig, int round)
        {
            rig.set(Gator6_c::kLink, round % 3);
            rig.setText(Gator6_c::kStepsLeft, round % 2 ? "1100110011001100" : "1");
            rig.set(Gator6_c::kSmooth, round % 2 ? 100 : 0);
            if (round % 10 == 0) rig.fx.init();
        });
}

// Every parameter but the version walks its range, a step a round.
template <class Effect> void walkEveryParameter(testsupport::SlotEffectRig<Effect>& rig, int round)
{
    for (int i = 1; i < Effect::kParamCount; ++i)
    {
        const Parameter_c* p = rig.fx.getParam(0, i);
        // The + 1 makes the maximum reachable and keeps the divisor at 1 when both ends are equal.
        // For a range of 0 to 100, parameter 2 in round 3 gets (111 + 22) % 101 = 32.
        rig.set(i, p->getMin() + (round * 37 + i * 11) % (p->getMax() - p->getMin() + 1));
    }
    if (round % 5 == 0) rig.fx.suspend();
    if (round % 11 == 0) rig.fx.init();
}

TEST(SlotEffectThreads, FilterPhaserAndWahEditedWhileRendering)
{
    renderWhileEditing<GloFil6_c>([](auto& rig, int round) { walkEveryParameter(rig, round); });
    renderWhileEditing<Phaser6_c>([](auto& rig, int round) { walkEveryParameter(rig, round); });
    renderWhileEditing<WahWah6_c>([](auto& rig, int round) { walkEveryParameter(rig, round); });
}

TEST(SlotEffectThreads, CompressorAndCrusherEditedWhileRendering)
{
    renderWhileEditing<Compressor6_c>([](auto& rig, int round) { walkEveryParameter(rig, round); });
    renderWhileEditing<Crush6_c>([](auto& rig, int round) { walkEveryParameter(rig, round); });
}
