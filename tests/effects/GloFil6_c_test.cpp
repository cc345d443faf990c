// The filter effect measured on what it renders: the responses of its four
// taps, resonance, the level of the filtered part and the Volume input, the
// input stage, the LFO's rate (free, synced, after a tempo change) and
// range, and a band path that stays finite at full resonance on hot buses.
#include "effects/GloFil6_c.h"

#include "SweepFxRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <string>

using namespace sweepfx;

namespace
{
using Fil = GloFil6_c;
constexpr float kRate = 44100.0f;

// Sat 0, Depth 0, Wet 100, Level 0 dB: the plain filter.
void plain(Rig<Fil>& rig, int type, int cutoffHz, int resonance)
{
    rig.set(Fil::kSat, 0);
    rig.set(Fil::kModDepth, 0);
    rig.set(Fil::kWet, 100);
    rig.set(Fil::kLevel, 0);
    rig.set(Fil::kType, type);
    rig.set(Fil::kCutoff, cutoffHz);
    rig.set(Fil::kResonance, resonance);
}

// Gain of the left output for a sine of level 0.01, after the ramps.
double gainDb(Rig<Fil>& rig, double hz)
{
    const size_t n = static_cast<size_t>(rig.rate() * 0.6);
    const Stereo out = rig.render(tone(n, hz, rig.rate(), 0.01f));
    return dB(toneLevel(slice(out.left, n / 3, n), hz, rig.rate()) / 0.01);
}

// The left impulse response to an impulse of 0.01, after the ramps.
std::vector<float> impulseResponse(Rig<Fil>& rig, size_t n = 16384)
{
    rig.silence(4096);
    const Stereo out = rig.render(impulse(n, 0.01f));
    std::vector<float> h(out.left);
    for (float& x : h)
        x *= 100.0f;
    return h;
}

// The swept filter coefficient recovered from the band-pass peak of a filter
// with little damping: 2 sin(pi f / rate).
double coefficientAtPeak(const std::vector<float>& h, double lo, double hi)
{
    const double peak = extremum([&](double hz) { return transfer(h, hz, kRate); }, lo, hi, true);
    return 2.0 * std::sin(kPi * peak / kRate);
}
} // namespace

TEST(GloFil6, TapsAndResonanceGiveTheirResponses)
{
    struct Case
    {
        int type, cutoff, resonance;
        double hz, expectDb;
    };
    const Case cases[] = {
        {Fil::kLowPass, 1000, 0, 100.0, 0.39},      {Fil::kLowPass, 1000, 0, 317.0, 0.00},
        {Fil::kLowPass, 1000, 0, 1000.0, -19.32},   {Fil::kLowPass, 1000, 0, 3000.0, -38.65},
        {Fil::kHighPass, 1000, 0, 100.0, -19.67},   {Fil::kHighPass, 1000, 0, 317.0, 0.00},
        {Fil::kBandPass, 1000, 0, 100.0, -9.64},    {Fil::kBandPass, 1000, 0, 1000.0, -9.35},
        {Fil::kLowPass, 1000, 50, 317.0, 12.05},    {Fil::kLowPass, 10000, 0, 5000.0, -4.36},
        {Fil::kLowPass, 10000, 0, 10000.0, -15.28},
    };
    for (const Case& c : cases)
    {
        Rig<Fil> rig(kRate);
        plain(rig, c.type, c.cutoff, c.resonance);
        EXPECT_NEAR(gainDb(rig, c.hz), c.expectDb, 0.05)
            << "type " << c.type << " cutoff " << c.cutoff << " res " << c.resonance << " at "
            << c.hz;
    }
}

TEST(GloFil6, BandPassPeaksAtUnityAndTheBandRejectDipsAtTheCorner)
{
    Rig<Fil> bp(kRate), br(kRate);
    plain(bp, Fil::kBandPass, 1000, 0);
    plain(br, Fil::kBandReject, 1000, 0);
    const std::vector<float> hBp = impulseResponse(bp);
    const std::vector<float> hBr = impulseResponse(br);
    const double peak =
        extremum([&](double hz) { return transfer(hBp, hz, kRate); }, 100.0, 3000.0, true);
    EXPECT_NEAR(peak, 321.0, 2.0);
    EXPECT_NEAR(dB(transfer(hBp, peak, kRate)), 0.0, 0.05);
    const double notch =
        extremum([&](double hz) { return transfer(hBr, hz, kRate); }, 100.0, 3000.0, false);
    EXPECT_NEAR(notch, 317.0, 3.0);
    EXPECT_LT(dB(transfer(hBr, notch, kRate)), -20.0);
    EXPECT_NEAR(dB(transfer(hBr, 20.0, kRate)), 0.0, 0.1);
}

TEST(GloFil6, LevelScalesTheFilteredPartAndVolumeIsAGainInput)
{
    struct Case
    {
        int wet, level;
        float volume;  // < 0: unbound
        double expect; // output / input at 100 Hz, in the pass band
    };
    const Case cases[] = {
        {100, -60, -1.0f, 0.25}, {100, 0, -1.0f, 1.0}, {100, 30, -1.0f, 2.0},
        {100, 0, 0.5f, 0.5},     {100, 30, 0.5f, 1.0}, {0, 30, -1.0f, 1.0},
    };
    Rig<Fil> reference(kRate);
    plain(reference, Fil::kLowPass, 20480, 0);
    const double unity = std::pow(10.0, gainDb(reference, 100.0) / 20.0);
    for (const Case& c : cases)
    {
        Rig<Fil> rig(kRate);
        plain(rig, Fil::kLowPass, 20480, 0);
        rig.set(Fil::kWet, c.wet);
        rig.set(Fil::kLevel, c.level);
        if (c.volume >= 0.0f) rig.fx.bindConstant(Fil::kVolumeInput, c.volume);
        const double ratio = std::pow(10.0, gainDb(rig, 100.0) / 20.0) / (c.wet == 0 ? 1.0 : unity);
        EXPECT_NEAR(ratio, c.expect, 0.002 * c.expect)
            << "wet " << c.wet << " level " << c.level << " volume " << c.volume;
    }
}

TEST(GloFil6, WetZeroGivesTheInputAndAnUnknownTypeRendersNothing)
{
    const Stereo in = noise(8192, 0.5f);
    Rig<Fil> dry(kRate);
    dry.set(Fil::kResonance, 100);
    dry.set(Fil::kWet, 0);
    const Stereo out = dry.render(in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);

    Rig<Fil> unknown(kRate);
    unknown.fx.getParam(0, Fil::kType)->setValue(4); // as no declared cell
    unknown.fx.notify(PartGroup_c::kNotifyListenedChange, 0, Fil::kType);
    const Stereo silent = unknown.render(in);
    EXPECT_EQ(silent.left, std::vector<float>(in.size(), 0.0f));
    EXPECT_EQ(silent.right, std::vector<float>(in.size(), 0.0f));
}

TEST(GloFil6, SaturationBendsTheInputTowardsASquareOfPoint35)
{
    // LP at the top of the scale passes the input stage's output; a sine of
    // 0.5 at 100 Hz. Full drive (the setting or the Drive input) gives about
    // 0.35 x the sign of the input: a square's fundamental and a third of it
    // at the third harmonic. No drive passes the sine unshaped.
    struct Case
    {
        int sat;
        float drive;
        double fundamental, third;
    };
    const Case cases[] = {
        {0, 0.0f, 0.5, 0.0},
        {100, 0.0f, 0.35 * 4.0 / kPi, 0.35 * 4.0 / (3.0 * kPi)},
        {0, 2.0f, 0.35 * 4.0 / kPi, 0.35 * 4.0 / (3.0 * kPi)},
    };
    for (const Case& c : cases)
    {
        Rig<Fil> rig(kRate);
        plain(rig, Fil::kLowPass, 20480, 0);
        rig.set(Fil::kSat, c.sat);
        rig.fx.bindConstant(1, c.drive);
        const size_t n = 44100;
        const Stereo out = rig.render(tone(n, 100.0, kRate, 0.5f));
        const std::vector<float> tail = slice(out.left, n / 2, n);
        EXPECT_NEAR(toneLevel(tail, 100.0, kRate), c.fundamental, 0.02 * c.fundamental)
            << "sat " << c.sat;
        EXPECT_NEAR(toneLevel(tail, 300.0, kRate), c.third, 0.03 * c.fundamental)
            << "sat " << c.sat;
    }
}

TEST(GloFil6, FullDepthSweepsTheCoefficientThreeOctavesEitherWayAndARestartKeepsThePhase)
{
    // Speed 1 Hz from the LFO's start (rising through zero): the top after a
    // quarter cycle, the bottom after three. The Mod Rate input of -2 then all
    // but stops the LFO, and the band-pass peak of a lightly damped filter
    // shows the coefficient. A restart between changes nothing.
    struct Case
    {
        size_t samples;
        double factor;
    };
    const Case cases[] = {{0, 1.0}, {11025, 8.113}, {33075, 0.12638}};
    auto configure = [](Rig<Fil>& rig)
    {
        plain(rig, Fil::kBandPass, 1000, 90);
        rig.set(Fil::kModSpeed, 100);
        rig.set(Fil::kModDepth, 100);
    };
    Rig<Fil> centre(kRate);
    configure(centre);
    centre.set(Fil::kModDepth, 0);
    centre.fx.bindConstant(5, -2.0f);
    const double c0 = coefficientAtPeak(impulseResponse(centre), 20.0, 10000.0);
    for (const Case& c : cases)
    {
        Rig<Fil> rig(kRate);
        configure(rig);
        rig.silence(c.samples);
        rig.fx.init();
        rig.fx.bindConstant(5, -2.0f);
        EXPECT_NEAR(coefficientAtPeak(impulseResponse(rig), 20.0, 10000.0) / c0, c.factor,
                    0.015 * c.factor)
            << "after " << c.samples << " samples";
    }
}

TEST(GloFil6, TheSweepRunsAtItsSpeedOrItsNoteAndFollowsATempoChangeAtTheNextNotification)
{
    // A band-pass swept across a sine at its centre: the output swells each
    // time the sweep passes, twice a cycle; every second swell is a period.
    struct Case
    {
        int speed, sync;
        double tempo, expectHz;
    };
    const Case cases[] = {
        {100, Fil::kModSyncOff, 120.0, 1.0},
        {100, 7, 120.0, 2.0}, // " 1/4 "
        {100, 7, 60.0, 1.0},
        {100, 13, 120.0, 8.0}, // "1/16 "
    };
    for (const Case& c : cases)
    {
        setSharedTempoBpm(120.0);
        Rig<Fil> rig(kRate);
        plain(rig, Fil::kBandPass, 1000, 50);
        rig.set(Fil::kModDepth, 100);
        rig.set(Fil::kModSpeed, c.speed);
        rig.set(Fil::kModSync, c.sync);
        setSharedTempoBpm(c.tempo);
        rig.set(Fil::kResonance, 50); // any notification takes the new tempo
        const size_t n = static_cast<size_t>(kRate * 4.0);
        const Stereo out = rig.render(tone(n, 321.0, kRate, 0.01f));
        constexpr size_t kWindow = 147;
        std::vector<double> envelope;
        for (size_t at = 0; at + kWindow <= n; at += kWindow)
        {
            double sum = 0.0;
            for (size_t i = at; i < at + kWindow; ++i)
                sum += static_cast<double>(out.left[i]) * out.left[i];
            envelope.push_back(std::sqrt(sum / kWindow));
        }
        const double top = *std::max_element(envelope.begin(), envelope.end());
        std::vector<double> swells;
        for (size_t i = 1; i + 1 < envelope.size(); ++i)
            if (envelope[i] > 0.5 * top && envelope[i] >= envelope[i - 1] &&
                envelope[i] > envelope[i + 1] &&
                (swells.empty() ||
                 (static_cast<double>(i) * kWindow / kRate) - swells.back() > 0.25 / c.expectHz))
                swells.push_back(static_cast<double>(i) * kWindow / kRate);
        ASSERT_GE(swells.size(), 5u) << "sync " << c.sync << " tempo " << c.tempo;
        const size_t last = swells.size() - 1 - (swells.size() - 1) % 2;
        const double period = (swells[last] - swells[0]) / static_cast<double>(last / 2);
        EXPECT_NEAR(1.0 / period, c.expectHz, 0.02 * c.expectHz)
            << "sync " << c.sync << " tempo " << c.tempo;
    }
    setSharedTempoBpm(120.0);
}

TEST(GloFil6, FullResonanceStaysFiniteOnHotBuses)
{
    // No damping at the top of the scale: only the band path's own limit
    // holds the filter. Ten seconds of a +-20 square and of noise of peak 20.
    const size_t n = static_cast<size_t>(kRate * 10.0);
    Stereo square(n);
    for (size_t i = 0; i < n; ++i)
        square.left[i] = square.right[i] = (i / 50) % 2 ? 20.0f : -20.0f;
    const Stereo inputs[] = {square, noise(n, 20.0f)};
    for (int type = Fil::kLowPass; type <= Fil::kBandReject; ++type)
        for (const Stereo& in : inputs)
        {
            Rig<Fil> rig(kRate);
            rig.set(Fil::kType, type);
            rig.set(Fil::kResonance, 100);
            rig.set(Fil::kCutoff, 20480);
            rig.set(Fil::kSat, 0);
            const Stereo out = rig.render(in);
            EXPECT_TRUE(allFinite(out)) << "type " << type;
        }
}
