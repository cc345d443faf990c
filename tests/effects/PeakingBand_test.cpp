// The peaking band's response, measured with sines run through its step.
#include "effects/PeakingBand.h"

#include "SineGain.h"

#include <gtest/gtest.h>

namespace
{

double bandGainDb(float centreHz, float gainDb, float q, double rateHz, double hz)
{
    const PeakingBand band =
        designPeakingBand(centreHz, gainDb, q, static_cast<float>(1.0 / rateHz));
    PeakingBandState state;
    return effecttest::sineGainDb(
        [&](const float* in, float* out, int n)
        {
            for (int i = 0; i < n; ++i)
                out[i] = runPeakingBand(band, state, in[i]);
        },
        hz, rateHz);
}

TEST(PeakingBand, BoostsItsCentreByItsGainAndLeavesFarFrequencies)
{
    struct Case
    {
        double rateHz;
        double hz;
        double expectedDb;
    };
    for (const Case c : {Case{44100.0, 1000.0, 12.0}, Case{48000.0, 1000.0, 12.0},
                         Case{44100.0, 100.0, 0.16}, Case{44100.0, 10000.0, 0.11}})
        EXPECT_NEAR(bandGainDb(1000.0f, 12.0f, 1.0f, c.rateHz, c.hz), c.expectedDb, 0.05)
            << c.hz << " Hz at " << c.rateHz;
    // A cut is the mirror of the boost at the centre.
    EXPECT_NEAR(bandGainDb(1000.0f, -12.0f, 1.0f, 44100.0, 1000.0), -12.0, 0.05);
    // A narrow band leaves an octave away nearly alone.
    EXPECT_LT(bandGainDb(1000.0f, 12.0f, 8.0f, 44100.0, 2000.0), 0.5);
}

TEST(PeakingBand, ZeroGainPassesTheSignalAndEdgeSettingsStayFinite)
{
    const PeakingBand flat = designPeakingBand(440.0f, 0.0f, 1.0f, 1.0f / 44100.0f);
    PeakingBandState state;
    for (int i = 0; i < 10000; ++i)
    {
        const float x = static_cast<float>(std::sin(i * 0.37) * 0.8);
        ASSERT_NEAR(runPeakingBand(flat, state, x), x, 1e-6f) << i;
    }
    // The centre clamped at the sample rate, and the narrowest and widest Q.
    for (const float q : {0.08f, 0.33f, 12.5f})
        for (const float hz : {20.0f, 11000.0f, 22050.0f, 96000.0f})
        {
            const PeakingBand band = designPeakingBand(hz, 18.0f, q, 1.0f / 44100.0f);
            PeakingBandState s;
            float y = 0.0f;
            for (int i = 0; i < 4096; ++i)
                y = runPeakingBand(band, s, i % 7 == 0 ? 1.0f : -0.3f);
            EXPECT_TRUE(std::isfinite(y)) << hz << " Hz, Q " << q;
        }
}

} // namespace
