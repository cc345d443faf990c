// The LFO with delay measured on its output: the inner LFO times the inner
// envelope, followed segment by segment. The inner modules get sets of their
// own here, as a user of the class outside the import model would give them.
#include "import/AdvLFO_c.h"

#include "SourceModulatorRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr double kControlRateHz = 44100.0 / 8.0;

struct Rig : SourceModulatorRig<AdvLFO_c>
{
    ParaSet_c* lfoHolder = nullptr;
    ParaSet_c* envHolder = nullptr;
    Rig()
    {
        module.innerLfo().declareParameters(lfoHolder, 1);
        module.innerEnvelope().declareParameters(envHolder, 1);
        module.innerLfo().setSampleRate(kSampleRateHz);
        module.innerEnvelope().setSampleRate(kSampleRateHz);
        module.onParamChanged(0, -1); // hands the defaults on
        setSharedTempoBpm(120.0);
    }
    // Free rate in hundredths of a hertz.
    void freeRate(int waveform, int centiHz)
    {
        set(AdvLFO_c::kWaveform, waveform);
        set(AdvLFO_c::kSync, 0); // springs back on with the note value "Off"
        set(AdvLFO_c::kFrequencyHz, centiHz);
    }
};

// Ticks between the first two upward zero crossings.
double periodTicks(const std::vector<float>& trace)
{
    std::vector<size_t> ups;
    for (size_t k = 1; k < trace.size(); ++k)
        if (trace[k - 1] < 0.0f && trace[k] >= 0.0f) ups.push_back(k);
    return ups.size() >= 2 ? static_cast<double>(ups[1] - ups[0]) : 0.0;
}

TEST(AdvLFO, DefaultsPlayATriangleOnQuarterNotesAtFullDepth)
{
    Rig r;
    r.noteOn();
    r.ticks(static_cast<int>(kControlRateHz * 2));
    EXPECT_NEAR(periodTicks(r.trace), kControlRateHz / 2.0, 2.0)
        << "a quarter note at 120 beats per minute: 2 Hz";
    const auto [lo, hi] = std::minmax_element(r.trace.begin() + 3, r.trace.end());
    EXPECT_NEAR(*hi, 1.0f, 0.01f);
    EXPECT_NEAR(*lo, -1.0f, 0.01f);
}

TEST(AdvLFO, DelayAndAttackFadeTheModulationIn)
{
    Rig r;
    r.freeRate(LFOSimp_c::kSquare, 1000); // 10 Hz, +-1
    r.set(AdvLFO_c::kDelay, 1000);
    r.set(AdvLFO_c::kAttack, 1000);
    r.set(AdvLFO_c::kDecay, 2000);
    r.noteOn();
    r.ticks(static_cast<int>(kControlRateHz * 4.5));
    // The depth in windows of a whole LFO cycle, against the envelope.
    for (double t : {0.5, 1.5, 2.0, 3.0, 4.2})
    {
        const size_t from = static_cast<size_t>((t - 0.05) * kControlRateHz);
        const size_t to = static_cast<size_t>((t + 0.05) * kControlRateHz);
        float depth = 0.0f;
        for (size_t k = from; k < to; ++k)
            depth = std::max(depth, std::fabs(r.trace[k]));
        auto envelope = [](double s) {
            return s < 1.0 ? 0.0 : s < 2.0 ? s - 1.0 : s < 4.0 ? 1.0 - (s - 2.0) / 2.0 : 0.0;
        };
        double expected = 0.0;
        for (size_t k = from; k < to; ++k)
            expected = std::max(expected, envelope((k + 1) / kControlRateHz));
        EXPECT_NEAR(depth, expected, 0.01) << t;
    }
}

TEST(AdvLFO, TheProductIsFollowedFromCornerToCornerOfBothModules)
{
    // A triangle whose first corner falls on the tick the delay ends; the
    // attack then ends on the triangle's third corner.
    Rig r;
    r.freeRate(LFOSimp_c::kTriangle, 100);
    r.set(AdvLFO_c::kDelay, 250);
    r.set(AdvLFO_c::kAttack, 500);
    r.noteOn();
    r.ticks(static_cast<int>(kControlRateHz * 1.5));
    const int quarter = static_cast<int>(0.25 * kControlRateHz); // 1378 ticks
    // The product at each corner: triangle x envelope.
    const struct
    {
        int tick;
        float value;
    } corners[] = {
        {quarter, 0.0f}, {2 * quarter, 0.0f}, {3 * quarter, -1.0f}, {4 * quarter + 1, 0.0f}};
    for (auto c : corners)
        EXPECT_NEAR(r.trace[c.tick - 1], c.value, 2e-3f) << c.tick;
    // One straight segment from corner to corner: no bends in between.
    for (int k = 3 * quarter + 2; k < 4 * quarter - 2; ++k)
        EXPECT_NEAR(r.trace[k + 1] - 2 * r.trace[k] + r.trace[k - 1], 0.0f, 1e-5f) << k;
    EXPECT_NEAR(r.trace[3 * quarter + quarter / 2], -0.5f, 0.01f);
}

TEST(AdvLFO, PhaseSetsTheStartExceptForTheRandomWaveforms)
{
    Rig sine;
    sine.freeRate(LFOSimp_c::kSine, 100);
    sine.set(AdvLFO_c::kPhase, 50);
    sine.noteOn();
    sine.ticks(200);
    EXPECT_NEAR(sine.trace[1], 0.0f, 0.01f) << "the middle of the cycle";
    EXPECT_LT(sine.trace[199], -0.1f) << "falling";

    // Sample-and-hold ignores "Phase": its first value lasts an eighth of a cycle.
    Rig held;
    held.freeRate(LFOSimp_c::kSampleHold, 100);
    held.set(AdvLFO_c::kPhase, 50);
    held.noteOn();
    held.ticks(800);
    size_t firstChange = 0;
    for (size_t k = 3; k < held.trace.size() && firstChange == 0; ++k)
        if (held.trace[k] != held.trace[k - 1]) firstChange = k;
    EXPECT_NEAR(static_cast<double>(firstChange), kControlRateHz / 8.0, 3.0);
}

TEST(AdvLFO, RateModulationAndAPhaseJumpReachTheInnerLfo)
{
    Rig r;
    r.freeRate(LFOSimp_c::kTriangle, 100);
    r.noteOn();
    r.ticks(10);
    r.module.setRateMod(0.5f);
    r.trace.clear();
    r.ticks(static_cast<int>(kControlRateHz));
    EXPECT_NEAR(periodTicks(r.trace), kControlRateHz / 2.0, 3.0) << "twice as fast";

    r.module.jumpToPhase(0.25f);
    EXPECT_NEAR(r.value, 1.0f, 0.01f) << "the top, at full depth";
}

} // namespace
