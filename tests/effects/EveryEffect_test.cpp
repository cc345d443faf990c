// Checks every processor of the effect rack shares, run for each of the
// fourteen slot effect kinds, the decimator, the master equaliser and the
// limiter: the output does not depend on how the host splits its blocks, a
// reset (the host's suspend and resume) leaves nothing of what went before,
// and every parameter at its ends with loud, silent, DC and impulse input
// leaves finite output without subnormal samples.
#include "effects/Chorus6_c.h"
#include "effects/Compressor6_c.h"
#include "effects/Crush6_c.h"
#include "effects/DelayMd6_c.h"
#include "effects/DelayPP6_c.h"
#include "effects/DelaySt6_c.h"
#include "effects/Downsample_c.h"
#include "effects/EQ4R_c.h"
#include "effects/EQ6_c.h"
#include "effects/Flanger6_c.h"
#include "effects/Gator6_c.h"
#include "effects/GloFil6_c.h"
#include "effects/LimiterR_c.h"
#include "effects/Phaser6_c.h"
#include "effects/Reverb6_c.h"
#include "effects/WahWah6_c.h"
#include "platform/os/DenormalGuard.h"

#include "support/EffectRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace effectrig;

namespace
{
constexpr float kRate = 44100.0f;

struct Kind
{
    const char* name;
    Drive drive;
    std::function<std::unique_ptr<VariatorInst_c>()> make;
    // The same bits however the passes fall: no control tick (the bus
    // processors), or ticks that work out only what stays put while the
    // parameters do (the parametric equaliser's band designs).
    bool anySplitExact = false;
    // An oscillator that runs on through a reset (the chorus's sweeps, the
    // filter's and the flanger's LFO, the reverb's comb sweeps), so a reset
    // instance matches a fresh one only once both have run as long.
    bool freeRunning = false;
};

template <class Fx> Kind kind(const char* name, Drive drive = Drive::slot)
{
    return {name, drive, [] { return std::make_unique<Fx>(); }, drive != Drive::slot};
}
Kind withFreeRunning(Kind k)
{
    k.freeRunning = true;
    return k;
}
Kind anySplitExact(Kind k)
{
    k.anySplitExact = true;
    return k;
}

std::vector<Kind> everyKind()
{
    return {
        withFreeRunning(kind<Chorus6_c>("Chorus")),
        withFreeRunning({"Chorus2", Drive::slot,
                         []
                         {
                             auto c = std::make_unique<Chorus6_c>();
                             c->setMode(true);
                             return std::unique_ptr<VariatorInst_c>(std::move(c));
                         }}),
        kind<Compressor6_c>("Compressor"),
        kind<Crush6_c>("Crusher"),
        kind<DelayMd6_c>("ModulatedDelay"),
        kind<DelayPP6_c>("PingPongDelay"),
        kind<DelaySt6_c>("StereoDelay"),
        anySplitExact(kind<EQ6_c>("ParametricEq")),
        withFreeRunning(kind<GloFil6_c>("Filter")),
        withFreeRunning(kind<Flanger6_c>("Flanger")),
        kind<Gator6_c>("Gator"),
        kind<Phaser6_c>("Phaser"),
        withFreeRunning(kind<Reverb6_c>("Reverb")),
        kind<WahWah6_c>("WahWah"),
        kind<Downsample_c>("Decimator", Drive::decimator),
        kind<EQ4R_c>("MasterEq", Drive::masterEq),
        kind<LimiterR_c>("Limiter", Drive::limiter),
    };
}

// One processor in its rig, with its parameters set by a pattern.
struct Bench
{
    enum Setting
    {
        defaults,
        middle, // every parameter halfway between its ends
        allLowest,
        allHighest,
        evenHigh, // even indices at the maximum, odd at the minimum
        oddHigh,
    };

    Bench(const Kind& k, Setting setting, float rateHz = kRate)
        : fx(k.make()), rig(*fx, k.drive, rateHz)
    {
        for (int i = 1; i < rig.parameterCount(); ++i)
        {
            const Parameter_c* p = rig.parameter(i);
            if (!p) continue;
            const bool high = setting == allHighest || (setting == evenHigh && i % 2 == 0) ||
                              (setting == oddHigh && i % 2 == 1);
            switch (setting)
            {
            case defaults:
                break;
            case middle:
                rig.set(i, p->getMin() + (p->getMax() - p->getMin()) / 2);
                break;
            default:
                rig.set(i, high ? p->getMax() : p->getMin());
                break;
            }
        }
        rig.switchOn();
    }

    std::unique_ptr<VariatorInst_c> fx;
    ProcessorRig rig;
};

class EveryEffect : public ::testing::TestWithParam<Kind>
{
protected:
    // Input frames for `frames` output frames.
    size_t in(size_t frames) const
    {
        return GetParam().drive == Drive::decimator ? 2 * frames : frames;
    }
};

bool same(const Stereo& a, const Stereo& b)
{
    return a.left == b.left && a.right == b.right;
}

TEST_P(EveryEffect, HowTheHostSplitsItsBlocksChangesNothingHeard)
{
    // A slot effect runs a control tick on the first sample of every pass and
    // every 8th after it, and ramps its controls from tick to tick. Passes
    // whose lengths are multiples of 8 keep every tick on the same sample and
    // give the same bits; other lengths move the ticks, which moves a ramp or
    // a sweep by a few samples: the sound stays the same.
    const std::vector<std::vector<int>> onTheGrid = {{8}, {32}, {24, 40, 8, 256, 16}};
    const std::vector<std::vector<int>> offTheGrid = {{1}, {7}, {255}, {1, 7, 32, 255, 13, 64, 3}};
    const Stereo input = noise(in(22050), 0.5f);
    for (Bench::Setting setting : {Bench::defaults, Bench::middle, Bench::evenHigh, Bench::oddHigh})
    {
        Bench whole(GetParam(), setting);
        const Stereo reference = whole.rig.render(input);
        if (setting == Bench::defaults ||
            setting == Bench::middle) // the other two switch some kinds off
        {
            ASSERT_GT(energy(reference), 1.0) << setting;
        }
        for (const auto& split : onTheGrid)
        {
            Bench b(GetParam(), setting);
            EXPECT_TRUE(same(reference, b.rig.render(input, split))) << setting << " " << split[0];
        }
        for (const auto& split : offTheGrid)
        {
            Bench b(GetParam(), setting);
            const Stereo y = b.rig.render(input, split);
            if (GetParam().anySplitExact)
                EXPECT_TRUE(same(reference, y)) << setting << " " << split[0];
            else
                EXPECT_LT(heardDifference(reference, y, kRate).rmsDb, 1.0)
                    << setting << " " << split[0];
        }
    }
}

TEST_P(EveryEffect, AResetLeavesNothingOfWhatWentBefore)
{
    // After loud noise and a reset the processor sounds as one that heard
    // silence for as long and was reset too; one without a free-running
    // oscillator also as a new one.
    const Stereo input = noise(in(16384), 0.5f);
    for (Bench::Setting setting :
         {Bench::defaults, Bench::middle, Bench::allHighest, Bench::oddHigh})
    {
        Bench used(GetParam(), setting);
        used.rig.render(noise(in(20000), 8.0f, 7), {255});
        used.rig.restart();
        Bench quiet(GetParam(), setting);
        quiet.rig.render(Stereo(in(20000)), {255});
        quiet.rig.restart();
        const Stereo y = used.rig.render(input);
        EXPECT_TRUE(same(quiet.rig.render(input), y)) << setting;
        if (!GetParam().freeRunning)
        {
            Bench fresh(GetParam(), setting);
            EXPECT_TRUE(same(fresh.rig.render(input), y)) << setting;
        }
    }
}

TEST_P(EveryEffect, EveryParameterAtItsEndsGivesFiniteNormalOutput)
{
    // Rendered as the plug-in renders, with flush-to-zero set for the block.
    const size_t n = in(11025);
    const Stereo inputs[] = {noise(n, 40.0f), Stereo(n), constant(n, 1.0f, -1.0f),
                             impulse(n, 40.0f, -40.0f)};
    const char* inputNames[] = {"loud", "silent", "DC", "impulse"};
    for (Bench::Setting setting :
         {Bench::allLowest, Bench::allHighest, Bench::evenHigh, Bench::oddHigh})
        for (float modulation : {0.0f, -2.0f, 2.0f})
            for (size_t k = 0; k < std::size(inputs); ++k)
            {
                Bench b(GetParam(), setting);
                for (int i = 0; modulation != 0.0f && i < VariatorInst_c::kMaxInputs; ++i)
                    b.rig.modulate(i, modulation);
                os::DenormalGuard flushDenormals;
                const Stereo y = b.rig.render(inputs[k]);
                const Stereo tail = b.rig.render(Stereo(in(44100)));
                EXPECT_EQ(badSamples(y) + badSamples(tail), 0u)
                    << setting << " modulation " << modulation << " " << inputNames[k];
            }
}

INSTANTIATE_TEST_SUITE_P(Rack, EveryEffect, ::testing::ValuesIn(everyKind()),
                         [](const ::testing::TestParamInfo<Kind>& info)
                         { return std::string(info.param.name); });
} // namespace
