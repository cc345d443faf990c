// Editing a wave object: octave and filter shifts, the processing-menu
// operations, the clipboard, the import's transformations and the blends with
// their undo records. Levels are read back from the stored texts; where an
// edit re-renders, the rendered table's spectrum is measured.
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/EditPattern_c.h"
#include "platform/os/Rand15.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "support/FakeHost.h"
#include "support/HarmonicSpectrum.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using Set = WavetableSet_c;
// Target number of the filter curve in the wave object's editing calls and in the fixture helpers;
// 0 and 1 are Wave A and Wave B.
constexpr int kFilter = -1;
const float kSilentDb = LevelArray_c::decodeLevel(1, 2); // the code of an amplitude of 0

class EditedWave : public WaveROMVeltrana_c
{
public:
    using WaveROMVeltrana_c::WaveROMVeltrana_c;
};

LevelArray_c waveArray()
{
    return LevelArray_c(Set::kWaveEntries, true);
}
LevelArray_c curveArray()
{
    return LevelArray_c(Set::kFilterPoints, false);
}

// Partial n at -20 log10(n) dB (a saw) with phase 0.004 n.
LevelArray_c saw()
{
    LevelArray_c a = waveArray();
    for (int n = 1; n <= 256; ++n)
    {
        a.setAmplitude(n, 1.0f / static_cast<float>(n));
        // The factor wraps at 200, so phases stay between 0 and 0.796: partial 199 gets 0.796,
        // partial 200 gets 0 and partial 201 gets 0.004 again.
        a.setValue(n, 0.004f * static_cast<float>(n % 200));
    }
    return a;
}

// Point i at -0.3 i dB: every point different.
LevelArray_c rampCurve()
{
    LevelArray_c c = curveArray();
    // From point 0 to point 240 the curve falls from 0 to -72 dB. Points 60 to 180, the rendered
    // ones, run from -18 to -54 dB, which gives the 36 dB span that several tests count on.
    for (int i = 0; i < Set::kFilterPoints; ++i)
        c.setLevel(i, -0.3f * static_cast<float>(i));
    return c;
}

// Most edits are checked on the stored arrays of an object without tables
// (bound, so blends work, but rendering nothing); RenderedWaveEditing has
// the tables, for the edits whose rendered spectra are measured.
class WaveEditing : public ::testing::Test
{
protected:
    explicit WaveEditing(
        WavetableSet_c::Allocation allocation = WavetableSet_c::Allocation::kFailForTest)
        : wave(allocation)
    {
    }

    void SetUp() override
    {
        // Only the two controls that the blend tests set and expect back at 0 get a name and a
        // range; the other entries of this row are left undefined.
        Parameter_c* r = editorState.getRow(0);
        r[WaveROMVeltrana_c::kEditorWaveBlendAmount].defineNumeric("Wave Blend Amount", "", 0.0f, 0,
                                                                   100, 0, 0);
        r[WaveROMVeltrana_c::kEditorFilBlendShift].defineNumeric("Fil Blend Shift", "", 0.0f, -60,
                                                                 60, 0, 0);
        editorState.finishDeclaration();
        editorState.resetAll();
        wave.declareParameters(holder, 1);
        // The null stands where WaveUndo passes its synth. The editor state alone is enough for a
        // blend to open, close and be discarded, so these tests run without an undo history.
        wave.bindOwner(1, nullptr, &editorState);
    }

    // Decodes the text held by the target's parameter: -1 reads parameter 1 (filter), 0 reads
    // parameter 2 (Wave A) and 1 reads parameter 3 (Wave B). Results have therefore been through
    // the text encoding, which is why many comparisons allow a few thousandths of a dB.
    LevelArray_c stored(int target)
    {
        LevelArray_c a = target < 0 ? curveArray() : waveArray();
        std::string s;
        wave.getString(0, target < 0 ? 1 : 2 + target, s);
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(a.setFromString(s));
        return a;
    }
    // The undecoded text, for checks that a wave came back exactly or was not touched, and for
    // text that is deliberately malformed.
    std::string text(int target)
    {
        std::string s;
        wave.getString(0, target < 0 ? 1 : 2 + target, s);
        return s;
    }
    // Writes the text straight into the parameter row without calling an edit. A test that
    // measures tables must render afterwards, either with renderTarget() or through an edit that
    // renders by itself.
    void store(int target, const LevelArray_c& a)
    {
        holder->getRow(0)[target < 0 ? 1 : 2 + target].setString(a.toString());
    }
    // Harmonic amplitudes of pitch step 0 of one wave, with index k for partial k, so index 1 is
    // the fundamental. The parameter hides the member of the same name, hence this->wave.
    std::vector<double> renderedSpectrum(int wave)
    {
        return testsupport::harmonicAmplitudes(this->wave.tables().step(wave, 0),
                                               Set::kTableLength);
    }

    EditedWave wave;
    ParaSet_c* holder = nullptr;
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 81};
    // A pattern in its default mode, passed wherever an edit should take every entry of its range.
    EditPattern_c all;
};

class RenderedWaveEditing : public WaveEditing
{
protected:
    // Same set-up and helpers as the base fixture; only the allocation differs, so that the tables
    // exist and can be measured.
    RenderedWaveEditing() : WaveEditing(WavetableSet_c::Allocation::kNormal) {}
};

// ------------------------------------------------------------------ shifts

TEST_F(RenderedWaveEditing, OctaveUpMovesASineToPartialTwoAndRendersIt)
{
    LevelArray_c sine = waveArray();
    // Entry 0 lies an octave below partial 1 for the shift: going up, its -12 dB arrive at partial
    // 1 while the 0 dB of partial 1 arrive at partial 2. The rendered ratio of the two is then
    // 10^(-12/20), about 0.25.
    sine.setLevel(0, -12.0f);
    sine.setLevel(1, 0.0f);
    store(0, sine);
    wave.shiftOctaves(0, 1);
    const LevelArray_c a = stored(0);
    EXPECT_EQ(a.getLevel(2), 0.0f);
    EXPECT_EQ(a.getLevel(1), sine.getLevel(0));
    EXPECT_EQ(a.getLevel(0), kSilentDb);
    const auto spectrum = renderedSpectrum(0);
    EXPECT_NEAR(spectrum[1] / spectrum[2], std::pow(10.0, -12.0 / 20.0),
                0.01); // coarse amplitudes render
    for (int k = 3; k < 40; ++k)
        EXPECT_LT(spectrum[k], 1e-5 * spectrum[2]) << k;
}

TEST_F(WaveEditing, OctaveDownThenUpKeepsEvenPartialsAndSilencesOddOnes)
{
    const LevelArray_c original = saw();
    store(0, original);
    // Down moves partial 2n to n and the fundamental to entry 0; up reverses both. Partial 6 goes
    // to 3 and back to 6, and partial 1 goes to 0 and back to 1. Odd partials from 3 on have no
    // whole number at half their place, so they are lost on the way down.
    wave.shiftOctaves(0, -1);
    wave.shiftOctaves(0, 1);
    const LevelArray_c a = stored(0);
    EXPECT_EQ(a.getLevel(1), original.getLevel(1)); // the fundamental comes back from entry 0
    for (int n = 2; n <= 256; n += 2)
    {
        ASSERT_EQ(a.getLevel(n), original.getLevel(n)) << n;
        ASSERT_EQ(a.getValue(n), original.getValue(n)) << n;
    }
    for (int n = 3; n <= 255; n += 2)
        ASSERT_EQ(a.getLevel(n), kSilentDb) << n;
}

TEST_F(WaveEditing, OctaveUpThenDownLosesThePartialsAbove128)
{
    const LevelArray_c original = saw();
    store(1, original);
    // Up moves partial n to 2n, and anything above 128 would land past 256 and drops out. Partial
    // 128 survives as 256 and returns. The way down has nothing to read for 129 to 256, so it must
    // fill them with silence and phase 0 instead of leaving old values.
    wave.shiftOctaves(1, 1);
    wave.shiftOctaves(1, -1);
    const LevelArray_c b = stored(1);
    for (int n = 1; n <= 128; ++n)
        ASSERT_EQ(b.getLevel(n), original.getLevel(n)) << n;
    for (int n = 129; n <= 256; ++n)
    {
        ASSERT_EQ(b.getLevel(n), kSilentDb) << n;
        ASSERT_EQ(b.getValue(n), 0.0f) << n;
    }
}

TEST_F(WaveEditing, HugeOctaveShiftsEndInSilenceWithoutRunningLong)
{
    store(0, saw());
    // Ten octaves already empty the array in either direction. Going down, partial 256 reaches
    // partial 1 after eight shifts and entry 0 after nine, and the tenth pushes it out. No time is
    // measured here: a pass for each octave asked for would show up as a test that hardly ends.
    wave.shiftOctaves(0, 2147483647);
    LevelArray_c a = stored(0);
    for (int n = 0; n <= 256; ++n)
        ASSERT_LE(a.getLevel(n), kSilentDb) << n;
    store(0, saw());
    // The smallest int, written as a difference because 2147483648 does not fit an int literal.
    // Negating this value overflows, so a shift must not simply flip its sign.
    wave.shiftOctaves(0, -2147483647 - 1);
    a = stored(0);
    for (int n = 0; n <= 256; ++n)
        ASSERT_LE(a.getLevel(n), kSilentDb) << n;
}

TEST_F(WaveEditing, FilterShiftsFillTheVacatedEndAndClampTheirDistance)
{
    const LevelArray_c ramp = rampCurve();
    struct Case
    {
        int points;
        int from;   // point i takes the former point i - points ...
        int to;     // ... for i in from..to
        int fillLo; // the rest holds the former level of `fillFrom`
        int fillHi;
        int fillFrom;
    };
    // With 5, points 0 to 4 repeat the former point 0; with -5, points 236 to 240 repeat the
    // former point 240. Distances of 240 and more leave a single moved point, so the whole curve
    // takes one end's level. In the last case fillLo is above fillHi, so the fill loop does not
    // run.
    const Case cases[] = {
        {5, 5, 240, 0, 4, 0},       {-5, 0, 235, 236, 240, 240}, {240, 240, 240, 0, 239, 0},
        {300, 240, 240, 0, 239, 0}, {-300, 0, 0, 1, 240, 240},   {0, 0, 240, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        store(kFilter, ramp);
        wave.shiftFilterCurve(c.points);
        const LevelArray_c shifted = stored(kFilter);
        // The expected distance is limited in the same way as the shift: for 300 it is 240, so
        // point 240 is compared with the former point 0. Unlimited, the index would be -60.
        const int n = std::clamp(c.points, -240, 240);
        for (int i = c.from; i <= c.to; ++i)
            ASSERT_EQ(shifted.getLevel(i), ramp.getLevel(i - n)) << c.points << " point " << i;
        for (int i = c.fillLo; i <= c.fillHi; ++i)
            ASSERT_EQ(shifted.getLevel(i), ramp.getLevel(c.fillFrom)) << c.points << " point " << i;
    }
}

TEST_F(RenderedWaveEditing, FilterOctaveShiftIsTwelvePointsAndReRendersBothWaves)
{
    store(kFilter, rampCurve());
    // Point i takes the former point i + 12, so point 100 changes from -30 to -33.6 dB.
    wave.shiftOctaves(kFilter, -1);
    const LevelArray_c shifted = stored(kFilter);
    EXPECT_EQ(shifted.getLevel(100), rampCurve().getLevel(112));
    // A ramp falling 36 dB over the rendered points leaves the top pitch step
    // quiet; shifted by the whole curve (the octaves clamped before they are
    // multiplied), the curve is flat at the former point 0 and every step
    // renders at full level.
    store(kFilter, rampCurve());
    wave.renderTarget(0);
    wave.renderTarget(1);
    // Fundamental amplitude at pitch step 216, the top step, which reads the high end of the
    // rendered curve and so shows best whether the curve moved. The waves keep their default
    // content.
    auto topStep = [&](int w)
    { return testsupport::harmonicAmplitudes(wave.tables().step(w, 216), Set::kTableLength)[1]; };
    // 36 dB down is a factor of about 0.016, so the limit of 0.05 leaves room. The check also
    // proves that the full level measured later comes from the shift and was not there before.
    ASSERT_LT(topStep(0), 0.05);
    // At 12 points an octave this would be 12,000,000,000 points, far beyond a 32-bit int.
    wave.shiftOctaves(kFilter, 1000000000);
    for (int i = 0; i <= 240; ++i)
        ASSERT_EQ(stored(kFilter).getLevel(i), rampCurve().getLevel(0)) << i;
    // Both waves are measured without another renderTarget() call: they share the curve, so the
    // shift itself has to render the two of them.
    for (int w = 0; w < 2; ++w)
        EXPECT_NEAR(topStep(w), 1.0, 1e-3) << w;
}

// ------------------------------------------------------------------- menus

TEST_F(WaveEditing, InitToFlatOverTheRenderedRangeClearsTheWholeCurve)
{
    store(kFilter, rampCurve());
    // Points 60 to 180 are the complete rendered range, and choosing exactly that also clears the
    // points outside it, which the loop checks from 0 to 240.
    wave.filterMenuCommand(WaveROMVeltrana_c::kMenuInit, 60, 180);
    for (int i = 0; i <= 240; ++i)
        ASSERT_EQ(stored(kFilter).getLevel(i), 0.0f) << i;
    store(kFilter, rampCurve());
    // A narrower range stays a partial edit. Both its ends are cleared, while the neighbours 99
    // and 121 keep -29.7 and -36.3 dB.
    wave.filterMenuCommand(WaveROMVeltrana_c::kMenuInit, 100, 120);
    const LevelArray_c c = stored(kFilter);
    EXPECT_EQ(c.getLevel(99), rampCurve().getLevel(99));
    EXPECT_EQ(c.getLevel(100), 0.0f);
    EXPECT_EQ(c.getLevel(120), 0.0f);
    EXPECT_EQ(c.getLevel(121), rampCurve().getLevel(121));
}

TEST_F(WaveEditing, InitToSineOverARangeLeavesTheRestAlone)
{
    store(0, saw());
    wave.waveMenuCommand(0, WaveROMVeltrana_c::kMenuInit, 0, 256, all);
    LevelArray_c a = stored(0);
    EXPECT_EQ(a.getLevel(1), 0.0f);
    for (int n = 2; n <= 256; ++n)
        ASSERT_EQ(a.getLevel(n), kSilentDb) << n;
    store(0, saw());
    // The range leaves out partial 1, the only partial a sine has, so here the command amounts to
    // silence from 10 to 20 with both ends included.
    wave.waveMenuCommand(0, WaveROMVeltrana_c::kMenuInit, 10, 20, all);
    a = stored(0);
    EXPECT_EQ(a.getLevel(9), saw().getLevel(9));
    EXPECT_EQ(a.getLevel(10), kSilentDb); // the floor, interpolated and encoded again
    EXPECT_EQ(a.getLevel(20), kSilentDb);
    EXPECT_EQ(a.getLevel(21), saw().getLevel(21));
}

TEST_F(WaveEditing, SwapHarmonicsExchangesNeighbourPairsAndKeepsPartial256)
{
    const LevelArray_c original = saw();
    store(0, original);
    wave.waveMenuCommand(0, WaveROMVeltrana_c::kWaveMenuSwapHarmonics, 1, 256, all);
    const LevelArray_c a = stored(0);
    EXPECT_EQ(a.getLevel(1), original.getLevel(1));
    for (int i = 2; i <= 254; i += 2)
    {
        // The pairs are 2 and 3, 4 and 5, up to 254 and 255, and phases travel with the levels.
        // Partial 1 is in no pair, and partial 256 would need a partial 257, which the array does
        // not have.
        ASSERT_EQ(a.getLevel(i), original.getLevel(i + 1)) << i;
        ASSERT_EQ(a.getValue(i), original.getValue(i + 1)) << i;
        ASSERT_EQ(a.getLevel(i + 1), original.getLevel(i)) << i;
    }
    EXPECT_EQ(a.getLevel(256), original.getLevel(256));
    EXPECT_EQ(a.getLevel(0), kSilentDb);

    // Only the partials the pattern picks take their neighbour's values.
    store(0, original);
    EditPattern_c even;
    even.setMode(EditPattern_c::kEven); // entries 1, 2, 4, 6, ...
    wave.swapHarmonics(0, 1, 256, even);
    const LevelArray_c b = stored(0);
    EXPECT_EQ(b.getLevel(2), original.getLevel(3));
    // Partial 3 is not picked and keeps its own level, so 2 and 3 now hold the same one and the
    // former level of partial 2 is gone. With a partial pattern the operation copies instead of
    // exchanging.
    EXPECT_EQ(b.getLevel(3), original.getLevel(3));
}

TEST_F(WaveEditing, RandomProfileKeepsItsFixedPointsAndItsRange)
{
    const LevelArray_c original = saw();
    store(0, original);
    // The profile draws from the global generator, so it has to be seeded right before each run
    // that is to be repeatable.
    os::srand15(1234);
    wave.waveMenuCommand(0, WaveROMVeltrana_c::kWaveMenuRandom, 20, 40, all);
    const LevelArray_c a = stored(0);
    EXPECT_EQ(a.getLevel(1), 0.0f);
    EXPECT_EQ(a.getLevel(0),
              LevelArray_c::decodeLevel(1, 2)); // -100 dB, clamped to the lowest code
    int changed = 0;
    for (int n = 2; n <= 256; ++n)
    {
        if (n < 20 || n > 40)
            ASSERT_EQ(a.getLevel(n), original.getLevel(n)) << n;
        else
        {
            changed += a.getLevel(n) != original.getLevel(n);
            ASSERT_LE(a.getLevel(n), 0.0f) << n; // a level and a falling tilt, both at most 0 dB
        }
        ASSERT_EQ(a.getValue(n), original.getValue(n)) << n;
    }
    // The range 20 to 40 holds 21 partials. Asking for more than 15 changes tolerates a few random
    // levels that happen to equal the saw's.
    EXPECT_GT(changed, 15);

    // The same seed gives the same profile.
    store(0, original);
    os::srand15(1234);
    // This time the method is called directly, without the menu. Equal texts show that the menu
    // command draws no extra random numbers and edits nothing else.
    wave.randomizeLevels(0, 20, 40, all);
    EXPECT_EQ(text(0), a.toString());
}

TEST_F(WaveEditing, ResetPhasesClearsSelectedPhasesAndAlwaysTheFundamental)
{
    const LevelArray_c original = saw();
    store(1, original);
    EditPattern_c odd;
    odd.setMode(EditPattern_c::kOdd);
    wave.waveMenuCommand(1, WaveROMVeltrana_c::kWaveMenuResetPhases, 0, 100, odd);
    const LevelArray_c b = stored(1);
    EXPECT_EQ(b.getValue(1), 0.0f);
    EXPECT_EQ(b.getValue(3), 0.0f);
    EXPECT_EQ(b.getValue(99), 0.0f);
    EXPECT_EQ(b.getValue(2), original.getValue(2));
    // Partial 99 is the last odd one inside the range. Partial 101 is odd too but lies beyond 100,
    // so it shows the range limit and partial 2 shows the pattern. The saw gives all of them
    // phases other than 0, so a clearing is visible.
    EXPECT_EQ(b.getValue(101), original.getValue(101));
    for (int n = 0; n <= 256; ++n)
        ASSERT_EQ(b.getLevel(n), original.getLevel(n));
}

TEST_F(RenderedWaveEditing, NormalizeRaisesTheLoudestSelectedEntryToZeroAndReRenders)
{
    LevelArray_c quiet = waveArray();
    quiet.setLevel(1, -20.0f);
    quiet.setLevel(2, -26.0f);
    store(0, quiet);
    wave.waveMenuCommand(0, WaveROMVeltrana_c::kMenuNormalize, 0, 256, all);
    const LevelArray_c a = stored(0);
    EXPECT_EQ(a.getLevel(1), 0.0f);
    // The gain that lifts the loudest entry from -20 to 0 dB is applied to all, so partial 2 goes
    // from -26 to -6 dB.
    EXPECT_NEAR(a.getLevel(2), -6.0f, 0.004);
    const auto spectrum = renderedSpectrum(0);
    EXPECT_NEAR(spectrum[2] / spectrum[1], std::pow(10.0, -6.0 / 20.0), 0.03);

    // The filter's range is cut to the rendered points 60..180.
    LevelArray_c curve = curveArray();
    // A louder point outside the rendered range. If it were counted, the gain would be -5 dB;
    // since only 60 to 180 are searched, point 100 sets the gain to +10 dB, and point 10 must keep
    // its 5 dB.
    curve.setLevel(10, 5.0f);
    curve.setLevel(100, -10.0f);
    for (int i = 60; i <= 180; ++i)
        if (i != 100) curve.setLevel(i, -20.0f);
    store(kFilter, curve);
    wave.filterMenuCommand(WaveROMVeltrana_c::kMenuNormalize, 0, 240);
    const LevelArray_c c = stored(kFilter);
    EXPECT_NEAR(c.getLevel(100), 0.0f, 0.004);
    EXPECT_NEAR(c.getLevel(150), -10.0f, 0.004);
    EXPECT_EQ(c.getLevel(10), 5.0f);
}

TEST_F(WaveEditing, FilterFlipsAndSmoothingWorkOnTheRenderedRange)
{
    const LevelArray_c ramp = rampCurve();
    store(kFilter, ramp);
    // Point i swaps with point 240 - i, but only from 60 to 180, although the whole curve was
    // asked for; 59 and 181 stay as they were.
    wave.filterMenuCommand(WaveROMVeltrana_c::kFilterMenuLeftRight, 0, 240);
    LevelArray_c c = stored(kFilter);
    EXPECT_EQ(c.getLevel(60), ramp.getLevel(180));
    EXPECT_EQ(c.getLevel(180), ramp.getLevel(60));
    EXPECT_EQ(c.getLevel(59), ramp.getLevel(59));
    EXPECT_EQ(c.getLevel(181), ramp.getLevel(181));

    // Top <-> Bottom mirrors the normalised range around -48 dB, then
    // normalises again: the quietest point becomes the loudest.
    store(kFilter, ramp);
    // The range runs from -18 to -54 dB, normalised from 0 to -36. Mirrored around -48, 0 becomes
    // -96 and -36 becomes -60; the second normalising adds 60, which leaves point 60 at -36 dB and
    // point 180 at 0.
    wave.filterMenuCommand(WaveROMVeltrana_c::kFilterMenuTopBottom, 60, 180);
    c = stored(kFilter);
    EXPECT_NEAR(c.getLevel(180), 0.0f, 0.01);
    EXPECT_NEAR(c.getLevel(60), -36.0f, 0.01);

    // Smoothing keeps a straight ramp straight inside the range and bends its ends.
    store(kFilter, ramp);
    wave.filterMenuCommand(WaveROMVeltrana_c::kFilterMenuSmoothen, 0, 240);
    c = stored(kFilter);
    EXPECT_NEAR(c.getLevel(120), ramp.getLevel(120), 0.01);
    // In the middle, louder and quieter neighbours cancel out. At point 180 the result lies above
    // the ramp, so the louder points before it outweigh the quieter ones past the end of the
    // range.
    EXPECT_GT(c.getLevel(180), ramp.getLevel(180));
    EXPECT_EQ(c.getLevel(200), ramp.getLevel(200));
}

TEST_F(WaveEditing, ClipboardStretchesACopiedRangeOntoAnother)
{
    LevelArray_c source = waveArray();
    for (int n = 1; n <= 8; ++n)
        source.setLevel(n, -2.0f * static_cast<float>(n));
    store(0, source);
    LevelArray_c clipboard = waveArray();
    // The clipboard receives the whole array, not just entries 1 to 9. The copied range has to
    // travel with it, since the paste is told only where to write.
    wave.copyToClipboard(0, 1, 9, &clipboard);
    EXPECT_EQ(clipboard.toString(), source.toString());
    // Eight steps are spread over sixteen, so entry n reads the source at 1 + (n - 1) / 2. Entry 3
    // reads partial 2, -4 dB, and entry 4 reads halfway between partials 2 and 3, -5 dB.
    wave.pasteFromClipboard(1, 1, 17, &clipboard, all); // twice as wide
    const LevelArray_c b = stored(1);
    EXPECT_NEAR(b.getLevel(1), source.getLevel(1), 0.004);
    EXPECT_NEAR(b.getLevel(3), source.getLevel(2), 0.004);
    EXPECT_NEAR(b.getLevel(4), (source.getLevel(2) + source.getLevel(3)) / 2, 0.004);
    EXPECT_EQ(b.getLevel(18), LevelArray_c::kFloorDb); // untouched

    // No clipboard, or a target outside -1..1: nothing changes.
    const std::string before = text(1);
    wave.pasteFromClipboard(1, 1, 17, nullptr, all);
    wave.pasteFromClipboard(2, 1, 17, &clipboard, all);
    wave.copyToClipboard(-2, 1, 5, &clipboard);
    EXPECT_EQ(text(1), before);
    EXPECT_EQ(clipboard.toString(), source.toString());
}

// ------------------------------------------------- import transformations

TEST_F(WaveEditing, SumOfWavesReplacesANormalisedAndKeepsItsPhases)
{
    LevelArray_c a = waveArray();
    a.setLevel(1, 0.0f);
    a.setValue(1, 0.25f);
    a.setLevel(2, -6.0f);
    LevelArray_c b = waveArray();
    b.setLevel(1, 0.0f);
    b.setLevel(3, -6.0f);
    store(0, a);
    store(1, b);
    // Partial 1 adds up to 2 and sets the normalising. Partial 2 exists only in A and partial 3
    // only in B, each at about 0.5, so both end at 0.25, which is -12 dB. Partial 1 has a phase in
    // A and none in B, which shows whose phases win.
    wave.sumWavesIntoA();
    const LevelArray_c sum = stored(0);
    EXPECT_EQ(sum.getLevel(1), 0.0f);           // 1 + 1, normalised
    EXPECT_NEAR(sum.getLevel(2), -12.0f, 0.51); // 0.5 / 2 in coarse amplitudes
    EXPECT_NEAR(sum.getLevel(3), -12.0f, 0.51);
    EXPECT_EQ(sum.getValue(1), a.getValue(1));
    EXPECT_EQ(text(1), b.toString());
}

TEST_F(WaveEditing, BlendTowardSquareMovesBothWavesByItsShareOfTheDecibels)
{
    LevelArray_c sine = waveArray();
    sine.setLevel(1, 0.0f);
    store(0, sine);
    store(1, sine);
    // A square has its odd partials at 1/n and no even ones. The full amount should reach that
    // shape in both waves: partial 3 at -9.54 dB, partial 2 silent.
    wave.blendTowardSquare(1.0f);
    for (int w = 0; w < 2; ++w)
    {
        const LevelArray_c a = stored(w);
        // Two encodings on the way: within two codes.
        EXPECT_NEAR(a.getLevel(3), -20.0f * std::log10(3.0f), 0.0061);
        EXPECT_NEAR(a.getLevel(255), -20.0f * std::log10(255.0f), 0.0061);
        EXPECT_EQ(a.getLevel(2), kSilentDb);
    }
    store(0, sine);
    wave.blendTowardSquare(0.5f);
    // Half the amount lands midway in decibels between the floor, where the sine has partial 3,
    // and -9.54 dB. Midway in amplitude would be only about 6 dB below the target.
    EXPECT_NEAR(stored(0).getLevel(3), (LevelArray_c::kFloorDb - 20.0f * std::log10(3.0f)) / 2,
                0.0061);

    // A zero byte inside the text stops it without a change.
    std::string broken = sine.toString();
    broken[10] = '\0';
    // Written to Wave A's parameter directly, because store() takes only an array and could not
    // produce such a text. The std::string comparison below also covers what follows the zero
    // byte.
    holder->getRow(0)[2].setString(broken);
    wave.blendTowardSquare(1.0f);
    EXPECT_EQ(text(0), broken);
}

// ------------------------------------------------------------------ blends

TEST_F(WaveEditing, RaiseOnlyBlendNeverLowersAndPhasesAlwaysMove)
{
    // Levels off the 0.5 dB grid, so the coarse amplitudes sit below them.
    LevelArray_c start = waveArray();
    LevelArray_c source = waveArray();
    for (int n = 1; n <= 256; ++n)
    {
        start.setLevel(n, -0.3f - 0.37f * static_cast<float>(n % 50));
        start.setValue(n, 0.2f);
        // The factor 7 shuffles the levels so that the source is louder for some partials and
        // quieter for others. Partial 1 has -0.67 dB against -3.04 in the source, partial 8 has
        // -3.26 against -2.67. Otherwise a blend in one direction would have nothing to hold back.
        source.setLevel(n, -0.45f - 0.37f * static_cast<float>((n * 7) % 50));
        source.setValue(n, 0.6f);
    }
    store(0, start);
    for (float amount : {0.1f, 0.5f, 1.0f})
    {
        // The two flags allow raising and lowering. The blend stays open through the loop, so each
        // amount counts from the first state: at 0.5 the phase is 0.4, not something added to the
        // 0.24 left by the first pass. Phases move whichever flag is set.
        wave.blendWave(&source, 0, true, false, amount);
        const LevelArray_c a = stored(0);
        for (int n = 1; n <= 256; ++n)
        {
            ASSERT_GE(a.getLevel(n), start.getLevel(n)) << amount << " partial " << n;
            ASSERT_NEAR(a.getValue(n), 0.2f + 0.4f * amount, 0.0041f) << n;
        }
    }
    // Still the same open blend with the flags exchanged, so the result is again compared with
    // start and not with the raised levels of the last pass.
    wave.blendWave(&source, 0, false, true, 1.0f);
    const LevelArray_c lowered = stored(0);
    for (int n = 1; n <= 256; ++n)
        ASSERT_LE(lowered.getLevel(n), start.getLevel(n)) << n;
}

TEST_F(WaveEditing, BlendStartsFromItsSnapshotEveryTime)
{
    store(0, saw());
    LevelArray_c source = waveArray();
    for (int n = 1; n <= 256; ++n)
        source.setLevel(n, 0.0f);
    wave.blendWave(&source, 0, true, true, 0.5f);
    wave.blendWave(&source, 0, true, true, 0.2f);
    const std::string twoSteps = text(0);
    // False discards the blend and brings the saw back. Blending by 0.2 alone must then give the
    // same text as 0.5 followed by 0.2, which it would not if the second amount had been added to
    // the first result.
    wave.finishBlend(0, false);
    wave.blendWave(&source, 0, true, true, 0.2f);
    EXPECT_EQ(text(0), twoSteps);
    const LevelArray_c a = stored(0);
    EXPECT_GT(a.getLevel(100), saw().getLevel(100));
}

TEST_F(RenderedWaveEditing, DiscardedBlendRestoresTheWaveExactly)
{
    // Partial 2 at half the amplitude of partial 1.
    LevelArray_c two = waveArray();
    two.setAmplitude(1, 1.0f);
    two.setAmplitude(2, 0.5f);
    two.setValue(2, 0.25f);
    const std::string before = two.toString();
    store(1, two);
    // Both controls are moved off 0 beforehand so that their reset can be seen. Discarding a wave
    // blend resets the filter's shift control as well.
    editorState.setInt(0, WaveROMVeltrana_c::kEditorWaveBlendAmount, 40);
    editorState.setInt(0, WaveROMVeltrana_c::kEditorFilBlendShift, 7);
    LevelArray_c source = waveArray();
    source.setLevel(5, 3.0f);
    wave.blendWave(&source, 1, true, true, 0.7f);
    const std::string blended = text(1);
    ASSERT_NE(blended, before);

    wave.finishBlend(1, false);
    EXPECT_EQ(text(1), before);
    EXPECT_FALSE(wave.isBlendOpen());
    EXPECT_EQ(editorState.getInt(0, WaveROMVeltrana_c::kEditorWaveBlendAmount), 0);
    EXPECT_EQ(editorState.getInt(0, WaveROMVeltrana_c::kEditorFilBlendShift), 0);
    // The restored wave is rendered by the deferred render, which finishes.
    for (int i = 0; i < 12; ++i)
        wave.renderPending();
    EXPECT_NEAR(renderedSpectrum(1)[2] / renderedSpectrum(1)[1], 0.5,
                0.04); // 0.5 dB amplitude steps
}

TEST_F(RenderedWaveEditing, EditsAndParameterChangesCloseABlendKeepingItsResult)
{
    store(0, saw());
    LevelArray_c source = waveArray();
    source.setLevel(1, 0.0f);
    wave.blendWave(&source, 0, true, true, 1.0f);
    const std::string blended = text(0);
    editorState.setInt(0, WaveROMVeltrana_c::kEditorWaveBlendAmount, 50);
    // A change to a parameter that the blend does not touch still closes it. The blended text
    // becomes the new state and the snapshot is dropped, so the discard that follows finds nothing
    // to undo.
    wave.onParamChanged(0, WaveROMVeltrana_c::kParamWaveMix);
    EXPECT_FALSE(wave.isBlendOpen());
    EXPECT_EQ(editorState.getInt(0, WaveROMVeltrana_c::kEditorWaveBlendAmount), 0);
    wave.finishBlend(0, false); // nothing left to restore
    EXPECT_EQ(text(0), blended);

    wave.blendWave(&source, 0, true, true, 0.5f);
    wave.resetPhases(0, 0, 256, all);
    EXPECT_FALSE(wave.isBlendOpen());

    // A blend of Wave A that is discarded from Wave B's side restores Wave A.
    store(0, saw());
    const std::string waveB = text(1);
    wave.blendWave(&source, 0, true, true, 0.5f);
    // The open blend remembers which target it belongs to. The target passed here is Wave B, yet
    // Wave A is restored and Wave B keeps its text.
    wave.finishBlend(1, false);
    EXPECT_EQ(text(0), saw().toString());
    EXPECT_EQ(text(1), waveB);
}

TEST_F(WaveEditing, FilterBlendAddsAShiftedSourceInEitherMode)
{
    LevelArray_c flat = curveArray();
    for (int i = 0; i <= 240; ++i)
        flat.setLevel(i, 0.0f);
    store(kFilter, flat);
    LevelArray_c notch = curveArray();
    for (int i = 0; i <= 240; ++i)
        notch.setLevel(i, i == 100 ? -40.0f : 0.0f);

    // The notch at point 100 is read 10 points higher: half of -40 dB on a flat 0 gives -20 dB at
    // point 110, and point 100 itself stays at 0.
    wave.blendFilter(&notch, true, 0.5f, 10); // dB mode: half the notch, 10 points up
    LevelArray_c c = stored(kFilter);
    EXPECT_NEAR(c.getLevel(110), -20.0f, 0.004);
    EXPECT_EQ(c.getLevel(100), 0.0f);

    // Reading every point from the source's last one gives 0 dB throughout, so the notch
    // disappears. The blend counts from the flat snapshot again, so the -20 dB at point 110 are
    // gone too, and 1 + 1 in amplitude gives about 6 dB everywhere.
    wave.blendFilter(&notch, false, 1.0f,
                     -2147483647 - 1); // amplitude mode, source read at its last point
    c = stored(kFilter);
    const float doubled = 20.0f * std::log10(2.0f * flat.getAmplitude(0)); // coarse amplitudes add
    for (int i = 0; i <= 240; ++i)
        ASSERT_NEAR(c.getLevel(i), doubled, 0.004) << i;
    wave.finishBlend(kFilter, false);
    EXPECT_EQ(text(kFilter), flat.toString());
}

TEST(WaveEditingUnbound, BlendsNeedABoundObject)
{
    EditedWave wave;
    ParaSet_c* holder = nullptr;
    wave.declareParameters(holder, 1);
    std::string before;
    wave.getString(0, 2, before);
    LevelArray_c source(Set::kWaveEntries, true);
    source.setLevel(7, 0.0f);
    // There was no bindOwner() call. The source would visibly raise partial 7, so an unchanged
    // text means the blend was refused, not that it had no effect.
    wave.blendWave(&source, 0, true, true, 1.0f);
    wave.blendFilter(&source, true, 1.0f, 0);
    std::string after;
    wave.getString(0, 2, after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(wave.isBlendOpen());
}

// The undo history of a plug-in object whose map holds the wave and filter
// numbers, pointing at Wave B and the filter curve of the wave object.
class UndoSynth : public testsupport::MapSynth
{
public:
    UndoSynth() : MapSynth(testsupport::FakeHost::callback())
    {
        parameterService().undoRecording = true;
    }
    void open() override
    {
        // A second call must not register the module row and its entries again.
        if (lifeCycle().isOpen) return;
        MapSynth::open();
        int row = -1;
        moduleTable().registerModuleRow(&row, &wave, 5, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        // Links the history's wave number to the parameter a step is written back to. Only one
        // wave number is mapped here, and it leads to Wave B, so the test blends target 1.
        entry(WaveROMVeltrana_c::kUndoWaveNumber, "Wave", -1, &wave,
              WaveROMVeltrana_c::kParamWaveB);
        entry(WaveROMVeltrana_c::kUndoFilterNumber, "Filter", -1, &wave,
              WaveROMVeltrana_c::kParamFilter);
    }
    EditedWave wave{WavetableSet_c::Allocation::kFailForTest};

protected:
    // The wave object is a member of this class and not one of the base's modules, so it is
    // reported as part 0 here; other objects are left to the base class.
    int partOfObject(const Part_c* object) const override
    {
        return object == &wave ? 0 : MapSynth::partOfObject(object);
    }
};

TEST(WaveUndo, ABlendIsOneStepAndItsDiscardAnother)
{
    testsupport::FakeHost host;
    UndoSynth synth;
    synth.open();
    ASSERT_TRUE(synth.lifeCycle().isOpen);
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 81};
    editorState.finishDeclaration();
    EditedWave& wave = synth.wave;
    wave.bindOwner(1, &synth, &editorState);
    auto waveB = [&]
    {
        std::string s;
        wave.getString(0, WaveROMVeltrana_c::kParamWaveB, s);
        return s;
    };
    ParamHistory& history = synth.parameterService().getParamHistory();

    const std::string before = saw().toString();
    // Set directly on the row, so the starting wave is not a step of its own. The history is
    // expected to be empty after the blend and the discard have been undone.
    wave.getParaSet()->getRow(0)[WaveROMVeltrana_c::kParamWaveB].setString(before);
    LevelArray_c source = waveArray();
    for (int n = 1; n <= 256; ++n)
        source.setLevel(n, 0.0f);
    wave.blendWave(&source, 1, true, true, 0.5f);
    wave.blendWave(&source, 1, true, true, 0.2f);
    const std::string blended = waveB();
    ASSERT_NE(blended, before);
    wave.finishBlend(1, false);
    ASSERT_EQ(waveB(), before);

    // Steps come back in reverse order: first the discard, which returns the result of amount 0.2,
    // then the blend, which returns the saw. The intermediate result of amount 0.5 never appears,
    // as the open blend keeps extending its one step.
    history.undo(); // the discard
    EXPECT_EQ(waveB(), blended);
    history.undo(); // the blend, both amounts in one step
    EXPECT_EQ(waveB(), before);
    EXPECT_FALSE(history.canUndo());
    history.redo();
    EXPECT_EQ(waveB(), blended);

    // The filter curve's blends go under the filter number.
    std::string curve;
    wave.getString(0, WaveROMVeltrana_c::kParamFilter, curve);
    LevelArray_c lower = curveArray();
    for (int i = 0; i <= 240; ++i)
        lower.setLevel(i, -20.0f);
    history.markChanged();
    // Full amount in dB mode without a shift, which puts the curve 20 dB lower. One undo has to
    // bring the earlier text back exactly.
    wave.blendFilter(&lower, true, 1.0f, 0);
    std::string shaped;
    wave.getString(0, WaveROMVeltrana_c::kParamFilter, shaped);
    ASSERT_NE(shaped, curve);
    history.undo();
    std::string restored;
    wave.getString(0, WaveROMVeltrana_c::kParamFilter, restored);
    EXPECT_EQ(restored, curve);
}

} // namespace
