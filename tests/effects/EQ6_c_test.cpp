// The parametric equaliser measured on rendered audio: band gains, peak
// frequencies, "Wet" as a gain scale, gain modulation, flat settings, the
// inert shelf parameters and the bands near half the sample rate.
#include "effects/EQ6_c.h"

#include "effects/SlotEffectRig.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using testsupport::SlotEffectRig;
using testsupport::StereoSignal;
using E = EQ6_c;

namespace
{
// Bundles an EQ6_c with its rate, so a test can set shown values, render, and hand the result to
// the measuring helpers.
struct EqRig : SlotEffectRig<EQ6_c>
{
    // The parameter hides the member of the same name, so the base gets the float and the member
    // keeps a double copy for the frequency sums.
    explicit EqRig(float rate = 44100.0f) : SlotEffectRig(rate), rate(rate) {}
    // Band 1 at hz, db, q (shown values).
    void band1(int hz, double db, double q)
    {
        set(E::kFreq1, hz);
        set(E::kGain1, static_cast<int>(std::lround(db * 10.0)));
        set(E::kQ1, static_cast<int>(std::lround(q * 100.0)));
    }
    // The response, from the rendered impulse response.
    std::vector<float> impulseResponse()
    {
        // 32768 samples, about 0.74 s at 44100 Hz. The band's ringing has to die out within this,
        // because responseDb can only sum what was rendered.
        std::vector<float> x(1 << 15, 0.0f);
        // A height of exactly 1 makes the result an absolute gain, so an untouched signal measures
        // 0 dB.
        x[0] = 1.0f;
        return render(x).left;
    }
    double rate;
};

// Sums the Fourier transform at one frequency instead of using FFT bins, so hz can be any value
// and peakHz can search finer than a bin's width.
double responseDb(const std::vector<float>& h, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * 3.14159265358979323846 * hz / rate;
    for (size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, w * static_cast<double>(n));
    return 20.0 * std::log10(std::abs(sum));
}

// Frequency of the response's extreme between lo and hi (golden section).
double peakHz(const std::vector<float>& h, double rate, double lo, double hi)
{
    // About 0.618, the factor by which the bracket shrinks on each pass. From 500..2000 Hz down to
    // 0.01 Hz takes 25 passes, each with two full sums over h.
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = lo, b = hi;
    while (b - a > 0.01)
    {
        // c lies left of d. The half with the higher response is kept, so the bracket must hold a
        // single maximum.
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (responseDb(h, c, rate) > responseDb(h, d, rate))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

// Gain of a sine through the rig, measured on its second half.
double sineGainDb(EqRig& rig, double hz)
{
    // The first 32768 samples are dropped so that the start-up of the filter and its controls does
    // not enter the measured level.
    const size_t n = 1 << 16;
    const StereoSignal y = rig.render(testsupport::sine(hz, rig.rate, n));
    const std::vector<float> tail(y.left.begin() + n / 2, y.left.end());
    // The reference has the length of the tail, so both amplitudes are taken over equally long
    // windows.
    const std::vector<float> x = testsupport::sine(hz, rig.rate, n / 2);
    return 20.0 * std::log10(testsupport::componentAmplitude(tail, rig.rate, hz) /
                             testsupport::componentAmplitude(x, rig.rate, hz));
}

void expectUnchanged(EqRig& rig)
{
    const std::vector<float> x = testsupport::noise(16384, 1.0f);
    const StereoSignal y = rig.render(x);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The tolerance has a fixed part for samples near zero and one that grows with the sample:
        // 4e-7 at a level of 1.
        ASSERT_NEAR(y.left[i], x[i], 2e-7f * (1.0f + std::fabs(x[i]))) << i;
        ASSERT_NEAR(y.right[i], x[i], 2e-7f * (1.0f + std::fabs(x[i]))) << i;
    }
}
} // namespace

TEST(ParametricEq, PeakingBandGainsAndWetScale)
{
    struct Case
    {
        int wet;
        float gainInput;
        double db;
        double hz;
        double expectDb;
    };
    // Half wet halves the decibels, 12 to 6, not the linear gain. An input of 1.0 expects +18 dB
    // from a flat band and -2.0 expects only -18 dB, so the gain does not follow the input in
    // proportion. 993.6 Hz is where a band set to 1000 peaks.
    const Case cases[] = {
        {100, 0.0f, 12.0, 993.6, 12.00},  {100, 0.0f, 12.0, 100.0, 0.16},
        {100, 0.0f, 12.0, 10000.0, 0.11}, {50, 0.0f, 12.0, 993.6, 6.00},
        {100, 1.0f, 0.0, 993.6, 18.00},   {100, -2.0f, 0.0, 993.6, -18.00},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case keeps filter state and modulation from carrying over.
        EqRig rig;
        rig.band1(1000, c.db, 1.0);
        rig.set(E::kWet, c.wet);
        rig.modulate(2, c.gainInput);
        EXPECT_NEAR(sineGainDb(rig, c.hz), c.expectDb, 0.05)
            << c.wet << " " << c.gainInput << " " << c.hz;
    }
}

TEST(ParametricEq, PeakFrequenciesOfBothBands)
{
    struct Case
    {
        int freqParam, gainParam, hz;
        double expectHz;
    };
    // The peaks lie slightly below the shown settings, 0.64 % at 1000 Hz and about 0.4 % at 400
    // and 4000 Hz. The 0.5 Hz tolerance tells them apart from the nominal values.
    const Case cases[] = {{E::kFreq1, E::kGain1, 1000, 993.6},
                          {E::kFreq1, E::kGain1, 400, 398.5},
                          {E::kFreq2, E::kGain2, 4000, 3983.8}};
    for (const Case& c : cases)
    {
        EqRig rig;
        rig.set(c.freqParam, c.hz);
        // The raw gain counts tenths of a decibel, so 120 is +12 dB, a boost as peakHz needs.
        rig.set(c.gainParam, 120);
        EXPECT_NEAR(peakHz(rig.impulseResponse(), 44100.0, c.hz * 0.5, c.hz * 2.0), c.expectHz, 0.5)
            << c.hz;
    }
}

TEST(ParametricEq, FlatSettingsInertShelvesAndInactiveRate)
{
    {
        EqRig defaults;
        expectUnchanged(defaults);
    }
    {
        EqRig dry;
        dry.band1(1000, 18.0, 0.5);
        // Band 2 is cut by 18 dB while band 1 is boosted, so both bands would be heard if a wet
        // level of 0 let them through.
        dry.set(E::kGain2, -180);
        dry.set(E::kWet, 0);
        expectUnchanged(dry);
    }
    {
        EqRig a, b;
        a.band1(2000, 9.0, 2.0);
        b.band1(2000, 9.0, 2.0);
        b.set(E::kFreqLo, 1000);
        b.set(E::kGainLo, 90);
        b.set(E::kFreqHi, 440);
        b.set(E::kGainHi, -96);
        const std::vector<float> x = testsupport::noise(8192, 1.0f);
        // Compares for exact equality: moving the shelf parameters may not change even a rounding.
        EXPECT_EQ(a.render(x).left, b.render(x).left);
    }
    {
        // The limit lies between the two rates tried here: 22000 Hz leaves the effect inactive,
        // 22050 Hz activates it.
        EqRig slow(22000.0f);
        slow.band1(1000, 12.0, 1.0);
        EXPECT_FALSE(slow.fx.isActive());
        // An inactive effect leaves silence in the rig, not the dry input.
        EXPECT_EQ(testsupport::rms(slow.render(testsupport::noise(1024, 1.0f)).left), 0.0);
        EXPECT_TRUE(EqRig(22050.0f).fx.isActive());
    }
}

TEST(ParametricEq, BandsAtOrAboveHalfTheRatePassTheSignal)
{
    {
        EqRig rig(32000.0f);
        // 20480 Hz is above the 16000 Hz limit of this rate. The very low Q makes the band so wide
        // that it would still colour the audible range if it ran.
        rig.band1(20480, 18.0, 0.08);
        expectUnchanged(rig);
    }
    {
        EqRig rig(24000.0f);
        rig.band1(15000, 12.0, 1.0);
        expectUnchanged(rig);
    }
    EqRig below(32000.0f);
    below.band1(15000, 12.0, 1.0);
    const std::vector<float> h = below.impulseResponse();
    // The search stops just short of 16000 Hz, half the rate, beyond which the response mirrors
    // itself.
    const double f = peakHz(h, 32000.0, 12000.0, 15990.0);
    EXPECT_NEAR(f, 15025.0, 15.0);
    EXPECT_NEAR(responseDb(h, f, 32000.0), 12.0, 0.05);
}
