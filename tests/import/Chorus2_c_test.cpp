// The Brunholt chorus on its own: line sizes, the inner LFOs' rates, the
// output gain, echoes of a click within the swept delays, glide limits and
// the write-position wrap.
#include "import/Chorus2_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include "VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace importtest;
using C = Chorus2_c;

// The set-up order counts: parameters are declared first, the note start comes before init, and
// the rig is bound last, to a chorus that is ready to run.
struct Chorus
{
    Chorus2_c chorus;
    ParaSet_c* holder = nullptr;
    ParaSet_c* lfoHolders[C::kLfos] = {};
    VoiceRig rig;
    std::vector<float> right;

    explicit Chorus(float rate = 44100.0f)
    {
        chorus.declareParameters(holder, 1);
        for (int i = 0; i < C::kLfos; ++i)
            chorus.lfo(i).declareParameters(lfoHolders[i], 1);
        Note_c note;
        note.setKeyVelocity(60, 100);
        chorus.startNote(0, note, 0); // gives the chorus its voice index
        chorus.setSampleRate(rate);
        chorus.init();
        rig.bind(chorus);
    }
    // The tests read the LFO rates, depth and wet level right after this call without running
    // audio, so the derived values must be up to date when it returns.
    void set(int index, int value)
    {
        chorus.setInt(0, index, value);
        chorus.notify(PartGroup_c::kNotifyListenedChange, 0, index);
    }
    int lfoHz(int i) { return chorus.lfo(i).getInt(0, LFOSimp_c::kFrequencyHz); }
    // The same signal on both sides; returns the left output and keeps the
    // right one.
    std::vector<float> run(const std::vector<float>& x)
    {
        return rig.runStereo(chorus, x, nullptr, right);
    }
};

TEST(Chorus2, LineSizesAndActivation)
{
    struct Case
    {
        float rate;
        int length;
        bool active;
        float baseRate;
    };
    // The lengths are powers of two that cover a little over 10 ms: 512 / 44100 is 11.6 ms, 1024 /
    // 96000 is 10.7 ms. The last row asks for 8000 Hz but reports 11025, and 128 / 11025 is again
    // 11.6 ms.
    const Case table[] = {{44100.0f, 512, true, 44100.0f},
                          {48000.0f, 512, true, 48000.0f},
                          {96000.0f, 1024, true, 96000.0f},
                          {22000.0f, 256, false, 22000.0f},
                          {8000.0f, 128, false, 11025.0f}};
    for (const Case& t : table)
    {
        Chorus c(t.rate);
        EXPECT_EQ(c.chorus.lineLength(), t.length) << t.rate;
        EXPECT_EQ(c.chorus.isActive(), t.active) << t.rate;
        EXPECT_EQ(c.chorus.getSampleRate(), t.baseRate) << t.rate;
    }
}

TEST(Chorus2, SpeedSetsTheThreeLfoRatesAndTimeTheDepth)
{
    struct Case
    {
        int speed;
        int hz[3];
    };
    // The first LFO gets Speed / 10, the others 1.39 and 1.31 times that, with fractions cut off:
    // 500 gives 50, 69.5 -> 69 and 65.5 -> 65. At 20, the results 2, 2.78 and 2.62 all become 2.
    const Case table[] = {{500, {50, 69, 65}}, {4000, {400, 556, 524}}, {20, {2, 2, 2}}};
    for (const Case& t : table)
    {
        Chorus c;
        c.set(C::kSpeed, t.speed);
        for (int i = 0; i < C::kLfos; ++i)
        {
            EXPECT_EQ(c.lfoHz(i), t.hz[i]) << t.speed << " lfo " << i;
            EXPECT_EQ(c.chorus.lfo(i).getInt(0, LFOSimp_c::kNoteValue), LFOSimp_c::kNoteOff);
            EXPECT_EQ(c.chorus.lfo(i).getInt(0, LFOSimp_c::kWaveform), LFOSimp_c::kTriangle);
        }
    }
    Chorus c;
    // Time counts hundredths of a millisecond: 500 is 5 ms, or 220.5 samples. Twice that, 441,
    // still fits the 512-sample line.
    c.set(C::kTime, 500);
    EXPECT_FLOAT_EQ(c.chorus.depth(), 5.0f * 44.1f);
    c.set(C::kWet, 25);
    EXPECT_FLOAT_EQ(c.chorus.wet(), 0.25f);
}

TEST(Chorus2, DryPassesAtTheGainTheWetLevelSets)
{
    struct Case
    {
        int wet;
        float gain;
    };
    // The gain is 1 - 0.6 x wet: a wet level of 60 gives 1 - 0.36 = 0.64.
    const Case table[] = {{0, 1.0f}, {60, 0.64f}, {100, 0.4f}};
    for (const Case& t : table)
    {
        Chorus c;
        c.set(C::kWet, t.wet);
        c.set(C::kTime, 100); // 1 ms: echoes stay within 2 x 44.1 samples
        // Silence first, so that the taps have glided to the new time before the click goes in.
        c.run(std::vector<float>(4096, 0.0f));
        const auto y = c.run(impulse(512, 100));
        EXPECT_NEAR(y[100], t.gain, 1e-6) << t.wet;
        EXPECT_NEAR(c.right[100], t.gain, 1e-6) << t.wet;
        // Every echo lies within twice the depth.
        double late = 0.0, early = 0.0;
        // The limit of 90 samples is 2 x 44.1 = 88.2 with a little room. Index 100 is left out
        // because it holds the dry click.
        for (size_t i = 101; i < y.size(); ++i)
            (i <= 100 + 2 * 45 ? early : late) += std::fabs(y[i]);
        EXPECT_EQ(late, 0.0) << t.wet;
        if (t.wet > 0)
        {
            EXPECT_NEAR(early, 2.0 * t.wet / 100.0 * t.gain, 0.02)
                << t.wet; // two taps, each the whole click
        }
    }
}

TEST(Chorus2, TapsSweepBetweenZeroAndTwiceTheDepth)
{
    Chorus c;
    c.set(C::kTime, 200); // 88.2 samples
    c.set(C::kSpeed, 4000);
    double lowest = 1e9, highest = -1e9;
    for (int k = 0; k < 400; ++k)
    {
        c.run(std::vector<float>(64, 0.0f));
        // Skips the first 640 samples, in which the taps may still be gliding from the default
        // time.
        if (k < 10) continue;
        for (int tap : {0, 2})
        {
            lowest = std::min(lowest, c.chorus.tapDelay(tap));
            highest = std::max(highest, c.chorus.tapDelay(tap));
        }
    }
    // The first taps of the two sides move between 0 and the depth.
    EXPECT_LT(lowest, 10.0);
    EXPECT_GT(highest, 75.0);
    EXPECT_LT(highest, 88.2 + 10.0);
}

TEST(Chorus2, TimeJumpsGlideWithinAThirdOfAnOctave)
{
    Chorus c;
    c.set(C::kTime, 500);
    c.run(std::vector<float>(8192, 0.0f));
    // Cuts the depth from 220.5 samples to 0.44 at once. The limits below are 2^(1/3) = 1.26 and
    // its inverse, 0.7937.
    c.set(C::kTime, 1);
    for (int k = 0; k < 64; ++k)
    {
        c.run(std::vector<float>(64, 0.0f));
        for (int tap = 0; tap < 4; ++tap)
        {
            EXPECT_LE(c.chorus.tapStep(tap), 1.26);
            EXPECT_GE(c.chorus.tapStep(tap), 0.7937);
        }
    }
}

TEST(Chorus2, WritePositionWrapsWithoutMovingTheTaps)
{
    Chorus c;
    const std::vector<float> quiet(64, 0.0f);
    // Stops within one 64-sample call of the wrap, so the delays are read just before it and the
    // next call crosses it.
    while (c.chorus.writePosition() < C::kWrapAt - 64)
        c.run(quiet);
    double before[4];
    for (int tap = 0; tap < 4; ++tap)
        before[tap] = c.chorus.tapDelay(tap);
    c.run(quiet); // reaches the wrap
    // The position drops from near kWrapAt to below 1024. For the delays to stay the same, the
    // read positions have to move back by the same amount.
    EXPECT_LT(c.chorus.writePosition(), 2 * c.chorus.lineLength());
    for (int tap = 0; tap < 4; ++tap)
        EXPECT_NEAR(c.chorus.tapDelay(tap), before[tap], 0.5) << tap; // one call's drift at most
    // Still echoing within twice the depth.
    const auto y = c.run(impulse(512, 100));
    double energy = 0.0;
    for (size_t i = 101; i < 101 + 180; ++i)
        energy += std::fabs(y[i]);
    EXPECT_GT(energy, 0.1);
}

} // namespace
