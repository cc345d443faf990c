// The noise generator measured on its rendered output.
#include "core/ConstantBlocks.h"
#include "import/OscNoiseWPB_c.h"

#include "instrument/InBuffer2_c.h"
#include "platform/os/Rand15.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

// A generator whose colour filter can be preset.
class PresetNoise : public OscNoiseWPB_c
{
public:
    void presetFilter(float y) { filter_ = y; }
};

struct NoiseRig
{
    static constexpr int kBlock = 64;

    explicit NoiseRig(float rateHz = 44100.0f)
    {
        noise.declareParameters(holder, 1);
        noise.attach(nullptr, level.data());
        noise.setSampleRate(rateHz);
        out.init("out", kBlock, 1, silenceBlock(), false, true);
        in.init("in", kBlock, 1, silenceBlock(), false, true);
        noise.setPendingOutput(&out);
        noise.setPendingInput(&in);
        level.fill(1.0f);
        Note_c note;
        note.setKeyVelocity(60, 100);
        noise.noteOn(0, note, 0, 0);
    }
    // Renders in blocks of `block` through the generator's mode dispatch.
    std::vector<float> render(int samples, int inputMode = 0, float input = 1.0f,
                              int block = kBlock)
    {
        noise.setRenderMode(inputMode);
        std::vector<float> result;
        const std::vector<float> inputBlock(static_cast<size_t>(block), input);
        while (static_cast<int>(result.size()) < samples)
        {
            out.beginBlock(block);
            in.beginBlock(block);
            in.writeMono(inputBlock.data(), block);
            noise.renderGate(block);
            const float* o = out.getArray(0);
            result.insert(result.end(), o, o + block);
        }
        result.resize(static_cast<size_t>(samples));
        return result;
    }

    PresetNoise noise;
    ParaSet_c* holder = nullptr;
    InBuffer2_c out, in;
    std::array<float, kBlock / 8> level{};
};

// RMS of the first difference against RMS of the signal: about 1.41 for
// white noise, lower the more the spectrum falls towards high frequencies.
double brightness(const std::vector<float>& x)
{
    std::vector<float> d(x.size() - 1);
    for (size_t k = 1; k < x.size(); ++k)
        d[k - 1] = x[k] - x[k - 1];
    return testsupport::rms(d) / testsupport::rms(x);
}

TEST(OscNoiseWPB, EachModeHasItsColourInEveryInputMode)
{
    // 0 plain, 1 frequency modulation (plays plain), 2 amplitude modulation.
    for (int inputMode : {0, 1, 2})
    {
        SCOPED_TRACE(inputMode);
        NoiseRig r; // one table for the three colours
        double bright[3] = {};
        double level[3] = {};
        for (int mode : {OscNoiseWPB_c::kWhite, OscNoiseWPB_c::kPink, OscNoiseWPB_c::kBrown})
        {
            r.noise.setInt(0, OscNoiseWPB_c::kMode, mode);
            const std::vector<float> x = r.render(44100 * 2, inputMode, 1.0f);
            bright[mode] = brightness(x);
            level[mode] = testsupport::rms(x);
        }
        EXPECT_NEAR(level[0], 0.577, 0.06) << "white: uniform in -1..1";
        EXPECT_NEAR(bright[0], 1.41, 0.1) << "white: flat";
        EXPECT_LT(bright[1], 0.8) << "pink falls towards high frequencies";
        EXPECT_LT(bright[2], 0.5 * bright[1]) << "brown falls further";
        for (double l : level)
            EXPECT_GT(l, 0.1);
    }
}

TEST(OscNoiseWPB, TheAmplitudeInputScalesTheLevel)
{
    NoiseRig r;
    const double plain = testsupport::rms(r.render(44100 * 2, 0));
    const double half = testsupport::rms(r.render(44100 * 2, 2, 0.5f));
    const double none = testsupport::rms(r.render(64, 2, 0.0f));
    EXPECT_NEAR(half / plain, 0.5, 0.03);
    EXPECT_EQ(none, 0.0);
}

TEST(OscNoiseWPB, BrownNoiseStaysBoundedAndScalesWithTheRate)
{
    // At 88200 Hz each step of the walk is half as large.
    double b[2] = {};
    int k = 0;
    for (float rate : {44100.0f, 88200.0f})
    {
        NoiseRig r(rate);
        r.noise.setInt(0, OscNoiseWPB_c::kMode, OscNoiseWPB_c::kBrown);
        const std::vector<float> x = r.render(static_cast<int>(rate) * 10);
        const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        // Level 0.6: the walk itself stays within a few units of +-0.5.
        EXPECT_LT(*hi, 2.0f) << "the leak holds the walk";
        EXPECT_GT(*lo, -2.0f);
        std::vector<float> d(x.size() - 1);
        for (size_t i = 1; i < x.size(); ++i)
            d[i - 1] = x[i] - x[i - 1];
        b[k++] = testsupport::rms(d);
    }
    EXPECT_NEAR(b[1] / b[0], 0.5, 0.05) << "steps of 11000 Hz / rate";
}

TEST(OscNoiseWPB, BeyondHalfScaleTheFilterLeaksBack)
{
    // With the filter at 0.7 the leak of the next tick is (0.7 - 0.5) x k:
    // -0.0125 for pink, -0.01 for brown.
    struct Case
    {
        int mode;
        float (*first)(float w, float y); // the first sample after the tick
    };
    const Case cases[] = {
        {OscNoiseWPB_c::kPink, [](float w, float y) { return 0.33f * ((w + y) * 0.9f - 0.0125f); }},
        {OscNoiseWPB_c::kBrown,
         [](float w, float y) { return 0.6f * (11000.0f / 44100.0f * w + y - 0.01f); }},
        {OscNoiseWPB_c::kPink, nullptr}, // at 0.3: no leak
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        NoiseRig r;
        r.noise.setInt(0, OscNoiseWPB_c::kMode, c.mode);
        const float y = c.first ? 0.7f : 0.3f;
        r.noise.presetFilter(y);
        // The tick's window starts where the next random value points.
        os::srand15(11);
        const int start = os::rand15() % 128;
        os::srand15(11);
        const float w = OscNoiseWPB_c::noiseTable()[start];
        const std::vector<float> x = r.render(8, 0, 1.0f, 8);
        const float expected = c.first ? c.first(w, y) : 0.33f * ((w + y) * 0.9f);
        EXPECT_NEAR(x[0], expected, 1e-6f);
    }
}

TEST(OscNoiseWPB, TheLevelStreamIsReadOncePerEightSamples)
{
    NoiseRig r;
    r.level.fill(0.0f);
    r.level[1] = 1.0f;
    const std::vector<float> x = r.render(9, 0, 1.0f, 9);
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(x[s], 0.0f) << s;
    EXPECT_NE(x[8], 0.0f) << "sample 8 starts the second control tick";
}

TEST(OscNoiseWPB, NothingRendersWithoutABusOrWhileInactive)
{
    {
        NoiseRig r;
        r.noise.setPendingOutput(nullptr);
        r.noise.renderGate(64);
        EXPECT_FALSE(r.noise.isBusy()) << "the block was ended";
    }
    {
        NoiseRig r;
        r.noise.setPendingInput(nullptr);
        const std::vector<float> x = r.render(64, 2);
        EXPECT_EQ(testsupport::rms(x), 0.0) << "amplitude modulation without an input bus";
    }
    {
        NoiseRig r(22000.0f);
        EXPECT_FALSE(r.noise.isActive());
        EXPECT_EQ(testsupport::rms(r.render(64)), 0.0);
    }
}

} // namespace
