/*
 * Tests when an effect renders, clears its state or passes audio through, and how its modulation
 * inputs and panned output behave. A counting effect records render and clear calls while blocks
 * are fed in by hand. Buses are handed over as pending and taken up by beginBlock or bypass, so a
 * test sets them before either call. The tail tests go through processWithTail directly, the
 * routing test through processInput, and the pan test carries level and pan from block to block.
 */
#include "core/ConstantBlocks.h"
#include "instrument/VariatorBase_c.h"
#include "instrument/VariatorInst_c.h"
#include "instrument/VariatorTone_c.h"

#include "instrument/InBuffer2_c.h"
#include "shell/Synth.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int kN = 64;

// Counts renders and clears without producing audio. The clear still calls the base version, so
// the normal state reset takes place as well.
class CountingEffect : public VariatorInst_c
{
public:
    int renders = 0;
    int clears = 0;
    void renderEffect(int) override { ++renders; }
    void clearEffectState() override
    {
        ++clears;
        VariatorInst_c::clearEffectState();
    }
    // Input 1 is the one multiplicative input, which is why its idle stream has to be ones rather
    // than zeros.
    bool isModulationAdditive(int i) const override { return i != 1; }
    void setInputCount(int n) { inputCount_ = n; }
};

TEST(VariatorTail, SwitchedOffRendersTheTailInWholeSubBlocks)
{
    CountingEffect fx;
    fx.setSampleRate(44100.0f);
    EXPECT_TRUE(fx.processWithTail(true, kN));
    EXPECT_EQ(fx.clears, 1);
    fx.renders = 0;
    int rendered = 0;
    while (fx.processWithTail(false, kN))
        ++rendered;
    // The tail is a tenth of a second. After 68 sub-blocks 4352 samples are done, and the
    // remaining 58 still get a full sub-block of 64.
    EXPECT_EQ(rendered, 69); // 4410 samples: the last sub-block starts with 58 left
    EXPECT_EQ(fx.renders, 69);
    EXPECT_FALSE(fx.processWithTail(false, kN));
}

TEST(VariatorTail, OnAgainWithinTheTailKeepsTheState)
{
    CountingEffect fx;
    fx.setSampleRate(44100.0f);
    fx.processWithTail(true, kN);
    fx.processWithTail(false, kN);
    fx.processWithTail(false, kN);
    fx.processWithTail(true, kN);
    EXPECT_EQ(fx.clears, 1);
    // Runs the tail out completely, so that the next switch-on starts from silence.
    while (fx.processWithTail(false, kN))
    {
    }
    fx.processWithTail(true, kN); // from silence: cleared again
    EXPECT_EQ(fx.clears, 2);
}

TEST(VariatorTail, UnwrittenInputRunsOnlyTheTailAndBypassPassesAudio)
{
    CountingEffect fx;
    fx.setSampleRate(44100.0f);
    InBuffer2_c in, out;
    in.init("in", kN, 2, silenceBlock(), false, true);
    out.init("out", kN, 2, silenceBlock(), false, true);
    in.beginBlock(kN);
    out.beginBlock(kN);
    fx.setPendingInput(&in);
    fx.setPendingSideBuffers(&out, nullptr);
    ASSERT_TRUE(fx.beginBlock());
    fx.processInput(kN); // nothing written, never on: no tail either
    EXPECT_EQ(fx.renders, 0);
    std::vector<float> x(kN, 0.25f);
    in.writeMono(x.data(), kN);
    fx.processInput(kN);
    EXPECT_EQ(fx.renders, 1);
    // Starting a new block marks the bus as unwritten, which is how silent input is recognised.
    in.beginBlock(kN);
    fx.processInput(kN); // silent input: the tail runs
    EXPECT_EQ(fx.renders, 2);
    fx.endBlock();

    in.writeMono(x.data(), kN);
    // Called outside beginBlock and endBlock, so the effect must not be left busy; the input
    // reaches the output bus unchanged and still mono.
    fx.bypass(kN);
    EXPECT_FALSE(fx.isBusy());
    ASSERT_TRUE(out.isMono());
    EXPECT_FLOAT_EQ(out.getArray(0)[10], 0.25f);

    // A route handed over since goes to its new bus at once; a stopped
    // variator passes nothing.
    InBuffer2_c other;
    other.init("other", kN, 2, silenceBlock(), false, true);
    for (InBuffer2_c* bus : {&in, &out, &other})
        bus->beginBlock(kN);
    fx.setPendingSideBuffers(&other, nullptr);
    in.writeMono(x.data(), kN);
    fx.bypass(kN);
    EXPECT_TRUE(other.isMono());
    EXPECT_FALSE(out.isMono() || out.isStereo());
    for (InBuffer2_c* bus : {&in, &out, &other})
        bus->beginBlock(kN);
    fx.stopAndWait();
    in.writeMono(x.data(), kN);
    fx.bypass(kN);
    EXPECT_EQ(other.getLastAccess(), InBuffer2_c::kAccessNone);
}

TEST(VariatorInputs, ResetBindsIdleStreamsAndSetNeedsTheSynth)
{
    CountingEffect fx;
    fx.setInputCount(2);
    fx.resetInputs();
    // Idle streams are neutral for their kind: silence adds nothing, and ones multiply without
    // changing anything.
    EXPECT_EQ(fx.getInput(0), silenceBlock());
    EXPECT_EQ(fx.getInput(1), unityBlock());
    EXPECT_EQ(fx.getSavedInput(1), unityBlock());
    const float stream[10] = {};
    fx.setModulationInput(0, stream); // no Synth yet: ignored
    EXPECT_EQ(fx.getInput(0), silenceBlock());
}

class PannedFilter : public VariatorTone_c
{
};

TEST(VariatorPanned, CentredPanGivesEqualGains)
{
    PannedFilter f;
    InBuffer2_c in, out;
    in.init("in", 256, 1, silenceBlock(), false, true);
    out.init("out", 256, 2, silenceBlock(), false, true);
    f.setPendingInput(&in);
    f.setPendingSideBuffers(&out, nullptr);
    std::vector<float> x(kN, 1.0f), levels(kN / 8, 0.5f), pans(kN / 8, 0.0f);
    float level = 0.0f;
    float pan = 0.0f; // hard left to start with
    // Pan approaches its target gradually, so 20 blocks of 8 ticks give it time to travel from
    // hard left at 0 to the centre, which is 1 on this scale although the pan stream says 0.
    for (int block = 0; block < 20; ++block)
    {
        in.beginBlock(kN);
        out.beginBlock(kN);
        in.writeMono(x.data(), kN);
        ASSERT_TRUE(f.beginBlock());
        f.processPanned(kN, levels.data(), pans.data(), level, pan);
        f.endBlock();
    }
    EXPECT_NEAR(pan, 1.0f, 1e-5f);
    // At the centre both sides get the full level of 0.5. The last sample is read because the
    // level has settled by then.
    EXPECT_NEAR(out.getArray(0)[kN - 1], 0.5f, 1e-5f);
    EXPECT_NEAR(out.getArray(2)[kN - 1], 0.5f, 1e-5f);

    // The level reaches each tick's target linearly within the tick.
    level = 0.0f;
    levels.assign(kN / 8, 1.0f);
    in.beginBlock(kN);
    out.beginBlock(kN);
    in.writeMono(x.data(), kN);
    ASSERT_TRUE(f.beginBlock());
    f.processPanned(kN, levels.data(), pans.data(), level, pan);
    // The level climbs from 0 to 1 across the 8 samples of the first tick, so the fourth sample is
    // at 4/8 and the eighth at 1. Pan has already settled and does not disturb the reading.
    EXPECT_NEAR(out.getArray(0)[3], 0.5f, 1e-5f);
    EXPECT_NEAR(out.getArray(0)[7], 1.0f, 1e-5f);
}

} // namespace
