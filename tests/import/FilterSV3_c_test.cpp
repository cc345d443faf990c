// The Brunholt state-variable filter on its own: smoothing per rate, the
// parameter reading, the nine types measured as gains of steady sines on the
// mono path, the stereo and modulated paths, the level ramp and the restart.
#include "import/FilterSV3_c.h"
#include "core/Parameter_c.h"

#include "VoiceFilterRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace importtest;
using F = FilterSV3_c;

struct Svf : FilterRig<FilterSV3_c>
{
    explicit Svf(int type = F::kLp12, float rate = 44100.0f) : FilterRig(rate)
    {
        filter.attach(nullptr, rig.cutoff.data(), rig.resonance.data(), rig.level.data(),
                      rig.pan.data());
        bindTyped(F::kType, type);
    }
};

TEST(FilterSV3, SmoothingAndActivationPerRate)
{
    struct Case
    {
        float rate, k;
        bool active;
    };
    const Case table[] = {{22000.0f, 0.2f, false}, {22001.0f, 0.2f, true},
                          {22050.0f, 0.2f, true},  {44100.0f, 0.2f, true},
                          {88200.0f, 0.1f, true},  {500000.0f, 0.02f, true}};
    for (const Case& t : table)
    {
        Svf s(F::kLp12, t.rate);
        EXPECT_FLOAT_EQ(s.filter.smoothing(), t.k) << t.rate;
        EXPECT_EQ(s.filter.isActive(), t.active) << t.rate;
    }
    // At 88200 Hz a steady cutoff settles at half the curve value.
    Svf s(F::kLp12, 88200.0f);
    s.rig.cutoff = steady(0.6f);
    s.rig.run(s.filter, std::vector<float>(2048, 0.0f));
    EXPECT_NEAR(s.filter.cutoffSmoothed(), F::cutoffCurve(0.6f) / 2.0f, 1e-6);
}

TEST(FilterSV3, ReadsItsParametersAtNoteStartsAndChanges)
{
    struct Case
    {
        int cutoff, keyFollow, key;
        float fraction, base;
    };
    const Case table[] = {{20000, 0, 60, 1.0f, 1.0f},
                          {20000, 100, 72, 2.0f, 1.125f},
                          {40, 0, 60, 0.002f, 1.0f + std::log2(0.002f) / 8.0f}};
    for (const Case& t : table)
    {
        Svf s;
        s.filter.setInt(0, F::kCutoff, t.cutoff);
        s.filter.setInt(0, F::kCutKeyF, t.keyFollow);
        s.filter.setInt(0, F::kResonance, 70);
        s.filter.setInt(0, F::kType, F::kBp24);
        s.start(false, t.key);
        EXPECT_NEAR(s.filter.cutoffFraction(), t.fraction, 1e-6 * t.fraction);
        EXPECT_NEAR(s.filter.getModBase(0), t.base, 1e-5);
        EXPECT_FLOAT_EQ(s.filter.getModBase(1), 0.7f);
        EXPECT_EQ(s.filter.type(), F::kBp24);
    }
    // A change notification leaves the values; another kind reads them.
    Svf s;
    s.holder->getRow(0)[F::kType].setValue(F::kHp24);
    s.filter.notify(PartGroup_c::kNotifyChange, -1, -1);
    EXPECT_EQ(s.filter.type(), F::kLp12);
    s.filter.notify(PartGroup_c::kNotifyListenedChange, 0, F::kType);
    EXPECT_EQ(s.filter.type(), F::kHp24);
}

TEST(FilterSV3, CutoffCurveAndFastSine)
{
    EXPECT_NEAR(F::cutoffCurve(0.0f), 0.00096f, 0.00001f);
    EXPECT_FLOAT_EQ(F::cutoffCurve(0.5f), 0.03125f);
    EXPECT_NEAR(F::cutoffCurve(1.0f), 0.9855f, 0.0005f);
    EXPECT_EQ(F::cutoffCurve(1.7f), F::cutoffCurve(1.0f));
    for (double t = 0.0; t < 2.0 * M_PI; t += 0.1)
        EXPECT_NEAR(F::fastSine(t), std::sin(t), 0.016) << t;
}

// Cutoff value 0.5: e = 1/32, so the sections sit near 432 Hz; no resonance
// (damping 1).
TEST(FilterSV3, EachTypeShapesTheSpectrum)
{
    const TypeGain table[] = {
        {F::kLp12, 50.0, 0.95, 1.05},     {F::kLp12, 432.0, 0.85, 1.1},
        {F::kLp12, 4000.0, 0.008, 0.016}, {F::kLp24, 50.0, 0.93, 1.05},
        {F::kLp24, 4000.0, 0.0, 0.0003},  {F::kHp12, 8000.0, 0.93, 1.05},
        {F::kHp12, 50.0, 0.0, 0.02},      {F::kHp24, 8000.0, 0.9, 1.05},
        {F::kHp24, 50.0, 0.0, 0.0005},    {F::kBp12, 432.0, 0.9, 1.05},
        {F::kBp12, 50.0, 0.0, 0.15},      {F::kBp12, 4000.0, 0.0, 0.15},
        {F::kBp24, 432.0, 0.9, 1.05},     {F::kBp24, 4000.0, 0.0, 0.02},
        {F::kBr12, 432.0, 0.0, 0.1},      {F::kBr12, 50.0, 0.95, 1.05},
        {F::kBr12, 8000.0, 0.95, 1.05},   {F::kBr24, 432.0, 0.0, 0.1},
        {F::kBr24, 50.0, 0.9, 1.05},      {F::kLp2Plus, 50.0, 0.95, 1.05},
        {F::kLp2Plus, 8000.0, 0.0, 0.01},
    };
    expectTypeGains<Svf>(table, 0.5f);
}

TEST(FilterSV3, ResonanceRaisesThePeakAndTheClampsHold)
{
    Svf s(F::kBp12);
    s.rig.cutoff = steady(0.5f);
    const double plain = s.gain(432.0);
    s.rig.resonance = steady(1.0f);
    EXPECT_GT(s.gain(432.0), 10.0 * plain); // damping 0.01: a narrow, high peak
    EXPECT_NEAR(s.filter.damping(), 0.01f, 1e-7);
    s.rig.resonance = steady(1.5f);
    s.rig.run(s.filter, std::vector<float>(8, 0.0f));
    EXPECT_NEAR(s.filter.damping(), 0.01f, 1e-7);
    s.rig.resonance = steady(-0.5f);
    s.rig.run(s.filter, std::vector<float>(8, 0.0f));
    EXPECT_FLOAT_EQ(s.filter.damping(), 1.0f);

    // Full-scale input at full resonance: the clamps keep the outputs bounded.
    for (int type : {F::kLp24, F::kLp2Plus})
    {
        Svf loud(type);
        loud.rig.cutoff = steady(0.5f);
        loud.rig.resonance = steady(1.0f);
        loud.start();
        for (float v : loud.rig.run(loud.filter, sine(4096, 430.0, 44100.0, 1.0f)))
            ASSERT_LE(std::fabs(v), 1.42f * 1.0001f) << type;
    }
}

TEST(FilterSV3, SteadyInputAndTheLevelRamp)
{
    Svf s(F::kLp12);
    s.rig.cutoff = steady(1.0f);
    s.start();
    const auto y = s.rig.run(s.filter, std::vector<float>(512, 0.5f));
    EXPECT_NEAR(y.back(), 0.5f, 1e-4);
    EXPECT_NEAR(s.filter.cutoffSmoothed(), 0.9855f, 0.0005f);

    // A level stepping from 0 to 1 ramps over exactly 8 samples. With the
    // cutoff at the bottom, low plus high of a step is the step itself.
    Svf r(F::kBr12);
    r.rig.cutoff = steady(0.0f);
    r.rig.level = steady(0.0f);
    r.start();
    r.rig.run(r.filter, std::vector<float>(8, 0.0f));
    EXPECT_EQ(r.filter.level(), 0.0f);
    r.rig.level = steady(1.0f);
    const auto ramp = r.rig.run(r.filter, std::vector<float>(16, 1.0f));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ramp[static_cast<size_t>(i)], std::min(i + 1, 8) / 8.0f, 0.035)
            << i; // minus the band
    EXPECT_EQ(r.filter.level(), 1.0f);
}

TEST(FilterSV3, StereoPathFiltersEachChannelWithThePanState)
{
    Svf s(F::kLp12);
    s.rig.cutoff = steady(0.5f);
    s.start();
    const auto x = sine(64 * 64, 100.0, 44100.0);
    std::vector<float> left, right;
    for (int call = 0; call < 64; ++call)
    {
        const auto from = x.begin() + 64 * call;
        for (InBuffer2_c* b : {&s.rig.in, &s.rig.out, &s.rig.second, &s.rig.out2})
            b->beginBlock(64);
        float *l = nullptr, *r = nullptr;
        s.rig.in.getStereoWrite(&l, &r);
        std::copy(from, from + 64, l);
        s.rig.in.endStereoWrite();
        ASSERT_TRUE(s.rig.in.isStereo());
        s.filter.renderEffect(64);
        left.insert(left.end(), s.rig.out.getArray(0), s.rig.out.getArray(0) + 64);
        right.insert(right.end(), s.rig.out.getArray(2), s.rig.out.getArray(2) + 64);
    }
    EXPECT_NEAR(sineGain(x, left), 1.0, 0.05); // pan state 1: both sides at level x 1
    EXPECT_EQ(rms(right), 0.0);                // the silent right channel stays silent

    // "LP2+" has no stereo loop: nothing is added.
    Svf plus(F::kLp2Plus);
    for (InBuffer2_c* b : {&plus.rig.in, &plus.rig.out})
        b->beginBlock(64);
    float *l = nullptr, *r = nullptr;
    plus.rig.in.getStereoWrite(&l, &r);
    std::fill(l, l + 64, 0.5f);
    std::fill(r, r + 64, -0.5f);
    plus.rig.in.endStereoWrite();
    plus.filter.renderEffect(64);
    EXPECT_EQ(plus.rig.out.getLastAccess(), InBuffer2_c::kAccessClosed);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(plus.rig.out.getArray(0)[i], 0.0f);
}

TEST(FilterSV3, SecondInputMovesTheCutoffOnTheModulatedPath)
{
    const std::vector<float> none(8192, 0.0f), up(8192, 0.5f), shut(8192, -1.3f);
    Svf mono(F::kLp12), modulated(F::kLp12);
    mono.rig.cutoff = modulated.rig.cutoff = steady(0.5f);
    modulated.filter.setModInputMode(1);
    // With the second input at 0 the smoother relaxes to 0 and the response
    // matches the plain path (two half steps make one).
    EXPECT_NEAR(modulated.gain(2000.0, 0.1f, &none) / mono.gain(2000.0), 1.0, 0.1);
    EXPECT_NEAR(modulated.filter.modulation(), 0.0f, 1e-6);
    EXPECT_GT(modulated.gain(2000.0, 0.1f, &up), 2.0 * modulated.gain(2000.0, 0.1f, &none));
    EXPECT_LT(modulated.gain(100.0, 0.1f, &shut),
              0.1 * modulated.gain(100.0, 0.1f, &none)); // coefficient at its floor

    Svf plus(F::kLp2Plus);
    plus.rig.cutoff = steady(0.5f);
    plus.filter.setModInputMode(1);
    EXPECT_NEAR(plus.gain(50.0, 0.1f, &none), 1.0, 0.05);
    EXPECT_GT(plus.gain(3000.0, 0.1f, &up), 2.0 * plus.gain(3000.0, 0.1f, &none));

    // A stereo second input gives no mono pointer: nothing is written.
    Svf stereo(F::kLp12);
    stereo.filter.setModInputMode(1);
    for (InBuffer2_c* b : {&stereo.rig.in, &stereo.rig.out, &stereo.rig.second})
        b->beginBlock(64);
    float *l = nullptr, *r = nullptr;
    stereo.rig.second.getStereoWrite(&l, &r);
    std::fill(l, l + 64, 0.5f);
    std::fill(r, r + 64, 0.25f);
    stereo.rig.second.endStereoWrite();
    float* x = nullptr;
    stereo.rig.in.getMonoWrite(&x, false);
    std::fill(x, x + 64, 0.5f);
    stereo.rig.in.endMonoWrite();
    stereo.filter.renderEffect(64);
    EXPECT_EQ(stereo.rig.out.getLastAccess(), InBuffer2_c::kAccessNone);
    EXPECT_FALSE(stereo.filter.isBusy());
}

TEST(FilterSV3, NoteStartsJumpTheCutoffUnlessLegato)
{
    Svf s(F::kLp12);
    s.rig.cutoff = steady(0.9f);
    s.start();
    EXPECT_TRUE(s.filter.restartPending());
    s.rig.run(s.filter, std::vector<float>(8, 0.0f));
    EXPECT_FLOAT_EQ(s.filter.cutoffSmoothed(),
                    F::cutoffCurve(0.9f)); // jumped, then one tick at the same value
    EXPECT_FALSE(s.filter.restartPending());

    s.rig.cutoff = steady(0.2f);
    s.start();
    s.start(true); // cancels the pending jump: the cutoff glides from where it was
    EXPECT_FALSE(s.filter.restartPending());
    s.rig.run(s.filter, std::vector<float>(8, 0.0f));
    EXPECT_NEAR(s.filter.cutoffSmoothed(),
                0.8f * F::cutoffCurve(0.9f) + 0.2f * F::cutoffCurve(0.2f), 1e-6);

    // Before any notification the type is 0: nothing is processed, the bus
    // is still finished.
    FilterSV3_c bare;
    ParaSet_c* holder = nullptr;
    bare.declareParameters(holder, 1);
    VoiceRig rig;
    bare.setSampleRate(44100.0f);
    bare.attach(nullptr, rig.cutoff.data(), rig.resonance.data(), rig.level.data(), nullptr);
    rig.bind(bare);
    for (float v : rig.run(bare, std::vector<float>(64, 0.5f)))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(rig.out.getLastAccess(), InBuffer2_c::kAccessClosed);
}

} // namespace
