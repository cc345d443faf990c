// The bus decimator measured on its output bus: step response and DC decay
// at two rates, the pass band, when it writes and when it leaves the bus
// alone, channel independence, the clearing operations and the rack's group
// pass against each decimator alone.
#include "effects/Downsample_c.h"

#include "BusRig.h"
#include "SineGain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using effecttest::BusRig;

class Decimator
{
public:
    explicit Decimator(float rateHz) : rig(128, 64)
    {
        d.setSampleRate(rateHz);
        rig.bind(d);
    }
    // One sub-block of n output samples from 2n input samples (unwritten
    // input when left is null); returns the output channels' samples.
    void run(int n, const float* left, const float* right, std::vector<float>* outL = nullptr,
             std::vector<float>* outR = nullptr)
    {
        rig.begin(2 * n, n, left, right);
        d.renderEffect(n);
        if (outL) outL->insert(outL->end(), rig.output(0), rig.output(0) + n);
        if (outR) outR->insert(outR->end(), rig.output(1), rig.output(1) + n);
    }
    // `count` output samples of a constant input.
    std::vector<float> constant(float x, int count)
    {
        const std::vector<float> in(128, x);
        std::vector<float> out;
        while (static_cast<int>(out.size()) < count)
            run(64, in.data(), in.data(), &out);
        out.resize(static_cast<size_t>(count));
        return out;
    }
    Downsample_c d;
    BusRig rig;
};

TEST(Downsample, StepResponseAndDcDecayFollowTheRate)
{
    Decimator at44(44100.0f);
    const std::vector<float> y = at44.constant(1.0f, 2001);
    const float start[] = {0.698f, 1.072f, 1.027f, 0.991f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(y[static_cast<size_t>(i)], start[i], 0.001) << i;
    EXPECT_NEAR(y[735], 0.368, 0.001);
    EXPECT_NEAR(y[2000], 0.066, 0.001);

    // The tracker's corner follows the rate; a rate of 0 leaves it there.
    Decimator at96(96000.0f);
    at96.d.setSampleRate(0.0f);
    EXPECT_EQ(at96.d.getSampleRate(), 96000.0f);
    EXPECT_NEAR(at96.constant(1.0f, 1601)[1600], 0.368, 0.001);
}

TEST(Downsample, PassBandFallsTowardsTheOutputNyquistFrequency)
{
    struct Case
    {
        double hz;
        double db;
    };
    for (const Case c :
         {Case{1000.0, 0.01}, Case{10000.0, -0.53}, Case{14400.0, -3.02}, Case{20000.0, -7.76}})
    {
        Decimator dec(44100.0f);
        const int outputs = 44100 + 22050;
        // Whole sub-blocks: the last one runs past `outputs`.
        std::vector<float> in(2 * static_cast<size_t>(outputs + 64)), out;
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0.5f * static_cast<float>(std::sin(2.0 * effecttest::kPi * c.hz *
                                                       static_cast<double>(i) / 88200.0));
        for (int i = 0; i < outputs; i += 64)
            dec.run(64, in.data() + 2 * i, in.data() + 2 * i, &out);
        double sum = 0.0;
        for (int i = 22050; i < outputs; ++i)
            sum += static_cast<double>(out[static_cast<size_t>(i)]) * out[static_cast<size_t>(i)];
        const double db = 10.0 * std::log10(sum / 44100.0 / 0.125);
        EXPECT_NEAR(db, c.db, 0.05) << c.hz << " Hz";
    }
}

TEST(Downsample, WritesOverItsBusOnlyWhileItsInputOrItsTrackersAreAlive)
{
    Decimator dec(44100.0f);
    // A silent, unwritten input from rest: the output bus keeps what it held.
    dec.rig.begin(128, 64, nullptr, nullptr);
    float *l = nullptr, *r = nullptr;
    dec.rig.out.getStereoWrite(&l, &r);
    std::fill(l, l + 64, 0.25f);
    dec.rig.out.endStereoWrite();
    dec.d.renderEffect(64);
    EXPECT_EQ(dec.rig.output(0)[10], 0.25f);

    // A written input is stored over the bus, not added to it.
    const std::vector<float> ones(128, 1.0f);
    dec.rig.begin(128, 64, ones.data(), ones.data());
    dec.rig.out.getStereoWrite(&l, &r);
    std::fill(l, l + 64, 0.25f);
    dec.rig.out.endStereoWrite();
    dec.d.renderEffect(64);
    EXPECT_NEAR(dec.rig.output(0)[0], 0.698, 0.001);

    // After loud input the trackers settle, written out as the negative
    // remaining offset, and then the bus is left alone.
    for (int i = 0; i < 200; ++i)
        dec.run(64, ones.data(), ones.data());
    int written = 0;
    float last = 0.0f;
    for (int block = 0; block < 2000; ++block)
    {
        dec.run(64, nullptr, nullptr);
        if (dec.rig.out.getLastAccess() == InBuffer2_c::kAccessNone) break;
        ++written;
        last = dec.rig.output(0)[63];
    }
    EXPECT_GT(written, 100);
    EXPECT_LT(last, 0.0f);
    EXPECT_GT(last, -0.0002f);
    for (int block = 0; block < 50; ++block)
    {
        dec.run(64, nullptr, nullptr);
        EXPECT_EQ(dec.rig.out.getLastAccess(), InBuffer2_c::kAccessNone) << block;
    }
}

TEST(Downsample, ChannelsAreIndependent)
{
    Decimator dec(44100.0f);
    std::vector<float> left(128), right(128, 0.0f), outL, outR;
    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 128; ++i)
            left[static_cast<size_t>(i)] = static_cast<float>(std::sin(0.05 * (block * 128 + i)));
        dec.run(64, left.data(), right.data(), &outL, &outR);
    }
    double energy = 0.0;
    for (const float x : outL)
        energy += x * x;
    EXPECT_GT(energy, 100.0);
    for (const float x : outR)
        ASSERT_EQ(x, 0.0f);
}

TEST(Downsample, SuspendAndNoteStartRestartFromRest)
{
    const std::vector<float> loud(128, 0.9f);
    std::vector<float> ramp(128);
    for (int i = 0; i < 128; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<float>(i) / 128.0f;
    Decimator fresh(44100.0f);
    std::vector<float> expected;
    fresh.run(64, ramp.data(), ramp.data(), &expected);
    for (const bool bySuspend : {true, false})
    {
        Decimator dec(44100.0f);
        for (int i = 0; i < 10; ++i)
            dec.run(64, loud.data(), loud.data());
        if (bySuspend)
            dec.d.suspend();
        else
            dec.d.startNote(0, Note_c{}, 0);
        std::vector<float> out;
        dec.run(64, ramp.data(), ramp.data(), &out);
        EXPECT_EQ(out, expected) << (bySuspend ? "suspend" : "note start");
    }
}

// The filter computed the long way, two steps per output sample one after
// the other, against the decimator on loud noise, a square wave and a sweep,
// in two channels and then the same in both (a centred mono sound, which the
// decimator runs in pieces side by side): they may differ only by rounding.
TEST(Downsample, MatchesTheStepByStepFilter)
{
    constexpr float f = Downsample_c::kFrequencyCoeff;
    constexpr float dcCoeff = 60.0f / 44100.0f;
    struct Channel
    {
        float band = 0.0f, low = 0.0f, dc = 0.0f;
        float step(float x)
        {
            const float high = x - low - band;
            band = band + f * high;
            low = low + f * band;
            return low;
        }
        float output(float x1, float x2)
        {
            const float low1 = step(x1);
            const float low2 = step(x2);
            const float y = (low1 + low2) * 0.5f - dc;
            dc = dc + dcCoeff * y;
            return y;
        }
    };
    Decimator dec(44100.0f);
    Channel left, right;
    uint32_t noise = 1;
    double worst = 0.0;
    std::vector<float> inL(128), inR(128);
    for (long block = 0; block < 6000; ++block)
    {
        const bool mono = block >= 3000;
        const long part = block % 3000;
        for (int i = 0; i < 128; ++i)
        {
            const long t = part * 128 + i;
            noise = noise * 1664525u + 1013904223u;
            const float loud = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
            const float shaped =
                part < 1500 ? ((t / 150) % 2 ? 1.0f : -1.0f)
                            : static_cast<float>(std::sin(1e-7 * static_cast<double>(t * t)));
            inL[static_cast<size_t>(i)] = mono && part >= 1000 ? shaped : loud;
            inR[static_cast<size_t>(i)] = mono ? inL[static_cast<size_t>(i)] : shaped;
        }
        std::vector<float> outL, outR;
        // Sub-blocks that cut into quarters, one into uneven quarters, one
        // that only halves.
        constexpr int kMonoLengths[] = {64, 40, 42};
        const int n = mono ? kMonoLengths[block % 3] : 64;
        dec.run(n, inL.data(), inR.data(), &outL, &outR);
        for (int i = 0; i < n; ++i)
        {
            const size_t k = static_cast<size_t>(i);
            worst = std::max(worst, std::fabs(static_cast<double>(outL[k]) -
                                              left.output(inL[2 * k], inL[2 * k + 1])));
            worst = std::max(worst, std::fabs(static_cast<double>(outR[k]) -
                                              right.output(inR[2 * k], inR[2 * k + 1])));
        }
    }
    EXPECT_LT(worst, 1e-6);
}

// Five decimators as the rack runs them (renderGroup) and each on its own,
// over sub-blocks of uneven lengths: loud ones of two rates, three of them
// with the same sound in both channels (two with the same sound as each
// other, until one's input stops and its trackers settle), one never
// written; the output is the same bit for bit, also when one reads the bus
// another writes, from the start or once the never-written one is rewired
// onto another's output halfway.
TEST(Downsample, AGroupSoundsAsEachDecimatorAlone)
{
    constexpr int kCount = 5;
    struct Rack
    {
        explicit Rack(bool chained)
        {
            for (int k = 0; k < kCount; ++k)
            {
                rigs[k] = std::make_unique<BusRig>(128, 128);
                d[k].setSampleRate(k == 4 ? 48000.0f : 44100.0f);
                rigs[k]->bind(d[k]);
            }
            if (chained) d[1].setPendingInput(&rigs[0]->out);
        }
        Downsample_c d[kCount];
        std::unique_ptr<BusRig> rigs[kCount];
    };
    const int lengths[] = {64, 37, 1, 0, 64, 63, 5, 64, 2, 64};
    enum Wiring
    {
        kDistinct,
        kChained,
        kRewired
    };
    for (const Wiring wiring : {kDistinct, kChained, kRewired})
    {
        const bool chained = wiring == kChained;
        Rack group(chained), alone(chained);
        long t = 0;
        for (int block = 0; block < 60; ++block)
        {
            if (wiring == kRewired && block == 30)
                for (Rack* rack : {&group, &alone})
                    rack->d[2].setPendingInput(&rack->rigs[0]->out);
            const int n = lengths[block % 10];
            for (Rack* rack : {&group, &alone})
                for (int k = 0; k < kCount; ++k)
                {
                    std::vector<float> left(128), right(128);
                    for (int i = 0; i < 2 * n; ++i)
                    {
                        const double phase =
                            0.013 * (k == 1 ? 1 : k + 1) * static_cast<double>(t + i);
                        left[static_cast<size_t>(i)] = static_cast<float>(0.7 * std::sin(phase));
                        right[static_cast<size_t>(i)] =
                            k != 2 && k != 4
                                ? left[static_cast<size_t>(i)]
                                : static_cast<float>(0.5 * std::cos(1.7 * phase) + 0.1);
                    }
                    const bool written = k != 2 && (k != 1 || block < 3);
                    rack->rigs[k]->begin(2 * n, n, written ? left.data() : nullptr, right.data());
                }
            t += 2 * n;
            Downsample_c::renderGroup(group.d, kCount, n);
            for (Downsample_c& d : alone.d)
                d.renderEffect(n);
            for (int k = 0; k < kCount; ++k)
            {
                SCOPED_TRACE(testing::Message()
                             << "wiring " << wiring << " block " << block << " decimator " << k);
                ASSERT_EQ(group.rigs[k]->out.getLastAccess(), alone.rigs[k]->out.getLastAccess());
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ(std::memcmp(group.rigs[k]->output(c), alone.rigs[k]->output(c),
                                          sizeof(float) * static_cast<size_t>(n)),
                              0);
            }
        }
        // The settling decimator kept writing after its input stopped.
        EXPECT_NE(group.rigs[1]->out.getLastAccess(), InBuffer2_c::kAccessNone);
    }
}

} // namespace
