// The shared render pass, measured on what a probe effect built on it renders:
// the wet fade-in after a restart, the control ticks and their sample counts,
// one modulation value per tick, store or add, and the handshake that keeps
// a stopped or inactive effect silent.
#include "effects/EffectPass.h"
#include "instrument/InBuffer2_c.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const float kSilence[64] = {};
ModuleHost* const kSomeSynth = reinterpret_cast<ModuleHost*>(0x1000); // never called through

// Left: dry x input (the processed signal is silence), so 1 - left is the wet
// level for an input of 1. Right: a sample clock advanced on each tick by the
// tick's sample count and read at the tick, or input 1's value at the tick.
class PassProbe_c : public VariatorInst_c
{
public:
    explicit PassProbe_c(bool stores = false) : stores_(stores)
    {
        inputCount_ = 2;
        resetInputs();
        setSynth(kSomeSynth);
    }
    bool storesSamples() const override { return stores_; }
    void markInitialised() override
    {
        VariatorInst_c::markInitialised();
        wet.restart();
    }
    void activate() override { active_ = usable; }
    void renderEffect(int n) override
    {
        runEffectPass(
            *this, n, [&] { wet.pass(); },
            [&](const EffectTick& t)
            {
                wet.tick(t.input(0));
                atTick_ = showInput ? t.input(1) : clock_;
                clock_ += static_cast<float>(t.samples);
            },
            [&](float inL, float, float& l, float& r)
            {
                wet.sample();
                l = wet.dry() * inL;
                r = atTick_;
            });
    }

    EffectWetDry wet;
    bool showInput = false;
    bool usable = true;

private:
    bool stores_;
    float clock_ = 0.0f;
    float atTick_ = 0.0f;
};

struct Rack
{
    InBuffer2_c in, out;
    std::vector<float> left, right;

    explicit Rack(PassProbe_c& fx)
    {
        in.init("in", 64, 2, kSilence, false, true);
        out.init("out", 64, 2, kSilence, false, true);
        fx.setPendingInput(&in);
        fx.setPendingSideBuffers(&out, nullptr);
    }
    // Renders one pass of n samples of a constant input over an output bus
    // that already holds `before`; appends what the bus holds afterwards.
    void pass(PassProbe_c& fx, int n, float input = 1.0f, float before = 0.0f)
    {
        std::vector<float> x(static_cast<size_t>(n), input), b(static_cast<size_t>(n), before);
        in.beginBlock(n);
        out.beginBlock(n);
        in.writeStereo(x.data(), x.data(), n);
        if (before != 0.0f) out.writeStereo(b.data(), b.data(), n);
        fx.renderEffect(n);
        for (int i = 0; i < n; ++i)
        {
            left.push_back(out.getArray(InBuffer2_c::kChannelArray[0])[i]);
            right.push_back(out.getArray(InBuffer2_c::kChannelArray[1])[i]);
        }
    }
};
} // namespace

TEST(EffectPass, WetFadesInAfterARestartByAtMostOnePercentPerSample)
{
    PassProbe_c fx;
    fx.setSampleRate(44100.0f);
    fx.wet.setTarget(1.0f);
    Rack rack(fx);
    for (int restart = 0; restart < 2; ++restart)
    {
        fx.init(); // a restart, the second time from full wet
        rack.left.clear();
        for (int p = 0; p < 4; ++p)
            rack.pass(fx, 64);
        EXPECT_GE(rack.left[0], 0.99f - 1e-6f);
        for (size_t i = 1; i < rack.left.size(); ++i)
            ASSERT_LE(std::abs(rack.left[i] - rack.left[i - 1]), 0.01f + 1e-6f) << i;
        EXPECT_NEAR(rack.left.back(), 0.0f, 1e-5); // fully wet within the four passes
    }
}

TEST(EffectPass, EveryPassStartsWithATickAndTicksCountTheSamplesLeft)
{
    PassProbe_c fx;
    fx.setSampleRate(44100.0f);
    fx.init();
    Rack rack(fx);
    const int lengths[] = {20, 64, 3, 9};
    for (int n : lengths)
        rack.pass(fx, n);
    size_t i = 0;
    float passStart = 0.0f;
    for (int n : lengths)
    {
        for (int k = 0; k < n; ++k, ++i)
            EXPECT_EQ(rack.right[i], passStart + static_cast<float>(k / 8 * 8)) << n << " " << k;
        passStart += static_cast<float>(n); // the ticks advanced by exactly n
    }
}

TEST(EffectPass, ABoundInputIsReadOneValuePerTick)
{
    PassProbe_c fx;
    fx.setSampleRate(44100.0f);
    fx.init();
    fx.showInput = true;
    float stream[64];
    for (int i = 0; i < 64; ++i)
        stream[i] = 100.0f + static_cast<float>(i);
    fx.setModulationInput(1, stream);
    Rack rack(fx);
    rack.pass(fx, 20);
    rack.pass(fx, 64);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(rack.right[static_cast<size_t>(k)], 100.0f + static_cast<float>(k / 8)) << k;
    for (int k = 0; k < 64; ++k) // rewound at the pass start
        EXPECT_EQ(rack.right[static_cast<size_t>(20 + k)], 100.0f + static_cast<float>(k / 8)) << k;
}

TEST(EffectPass, OutputIsAddedOrStoredAsTheEffectSays)
{
    for (bool stores : {false, true})
    {
        PassProbe_c fx(stores);
        fx.setSampleRate(44100.0f);
        fx.init();
        Rack rack(fx);
        rack.pass(fx, 16, 1.0f, 5.0f);
        EXPECT_EQ(rack.left[0], (stores ? 0.0f : 5.0f) + 1.0f) << stores;
    }
}

TEST(EffectPass, StoppedOrInactiveEffectsRenderNothingAndHoldNoBusyFlag)
{
    for (int state = 0; state < 2; ++state)
    {
        PassProbe_c fx;
        fx.usable = state != 0;
        fx.setSampleRate(44100.0f);
        fx.init();
        if (state == 1) fx.stopAndWait();
        Rack rack(fx);
        rack.pass(fx, 16, 1.0f, 0.5f);
        EXPECT_EQ(rack.left[0], 0.5f) << state;
        EXPECT_FALSE(fx.isBusy()) << state;
    }
}
