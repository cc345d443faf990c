/*
 * Checks a wave oscillator from its parameter table through to the sound it renders. The sound
 * tests build a rig that joins the oscillator to a wave set, a tuning table, held control streams
 * and mono buses, then set parameters, start a note, render, and compare frequency, RMS level,
 * sign or phase with worked-out values. The tests of declaration, storage and activation wire bare
 * oscillators by hand, because the rig's constructor already supplies everything needed to play.
 * Two scales run through the numbers: one wave cycle spans 1024 phase units, and each control
 * stream value covers eight samples.
 */
#include "core/ConstantBlocks.h"
#include "import/OscDigital3_c.h"

#include "DeclaredParameter.h"
#include "OscDigital3_c_rig.h"

#include "import/WaveROM3C_c.h"
#include "core/ParaSet_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/NoteFreqTable_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using O = OscDigital3_c;
using importtest::expectDeclared;
using Rig = testsupport::OscillatorRig;
using testsupport::TunedOscillator;

TEST(OscDigital3, DeclaresTheParametersAStoredSoundNames)
{
    O osc;
    ParaSet_c* holder = nullptr;
    osc.declareParameters(holder, 1);
    EXPECT_EQ(osc.getTypeId(), Part_c::makeTypeCode("GOD2"));
    ASSERT_EQ(holder->getParamsPerSet(), O::kParamCount);
    struct Case
    {
        // Position of the parameter within a set; row 0 of the holder is indexed with it below.
        int index;
        const char* name;
        const char* unit;
        int type, min, max, width, defaultValue;
    };
    const Case cases[] = {
        {O::kVersion, "Version", "", ParaInfo::kNumeric, 200, 9900, 2, 200},
        {O::kOnOff, "S0 On/Off", "", ParaInfo::kOnOff, 0, 1, 3, 1},
        {O::kCent, "Cent", "cent", ParaInfo::kNumeric, -100, 100, 0, 0},
        {O::kOctave, "Octave", "", ParaInfo::kNumeric, -2, 7, 0, 0},
        {O::kSemitone, "Semitone", "", ParaInfo::kNumeric, -11, 11, 0, 0},
        {O::kTrack, "Track", "", ParaInfo::kOnOff, 0, 1, 3, 1},
        {O::kFreeRun, "FreeRun", "", ParaInfo::kOnOff, 0, 1, 3, 0},
        {O::kPulseWidth, "PW", "", ParaInfo::kNumeric, 1, 99, 2, 50},
        {O::kPhase, "Phase", "", ParaInfo::kNumeric, 0, 100, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectDeclared(holder->getRow(0)[c.index], c.name, c.unit, c.type, c.min, c.max, c.width,
                       c.defaultValue);
    }
}

TEST(OscDigital3, ABlockWrittenByTheSetReadsBackIntoAnotherInstance)
{
    O from, to;
    ParaSet_c* fromHolder = nullptr;
    ParaSet_c* toHolder = nullptr;
    from.declareParameters(fromHolder, 1);
    to.declareParameters(toHolder, 1);
    // Taken in the order of the table in the test above, each value lies inside its declared range
    // and differs from its default, so a parameter lost on the way through the block would read
    // back as the default and fail.
    const int values[O::kParamCount] = {250, 0, -37, 7, -11, 0, 1, 12, 75};
    for (int i = 0; i < O::kParamCount; ++i)
        from.setInt(0, i, values[i]);
    std::vector<uint8_t> block(static_cast<size_t>(fromHolder->sizeOfSet(0)));
    fromHolder->writeSet(block.data(), 0);
    toHolder->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    for (int i = 0; i < O::kParamCount; ++i)
        EXPECT_EQ(to.getInt(0, i), values[i]) << i;
}

TEST(OscDigital3, StaysInactiveUntilStreamsWaveMemorySetAndRateAreThere)
{
    WaveROM3C_c waves;
    float level = 1.0f, pitch = 0.0f, width = 0.0f;
    O osc;
    osc.attach(nullptr, &waves, &level, &pitch, &width);
    EXPECT_FALSE(osc.isActive()); // no parameter set, no rate
    ParaSet_c* holder = nullptr;
    osc.declareParameters(holder, 1);
    // Having a rate is not enough: 1000 Hz leaves the oscillator inactive although the set,
    // streams and wave memory are in place, while 44100 Hz activates it.
    osc.setSampleRate(1000.0f);
    EXPECT_FALSE(osc.isActive());
    osc.setSampleRate(44100.0f);
    EXPECT_TRUE(osc.isActive());
    // Attaching again with one stream null takes the activity back, even though the set and the
    // rate are still there.
    osc.attach(nullptr, &waves, &level, nullptr, &width);
    EXPECT_FALSE(osc.isActive());
    // A note on an inactive oscillator changes nothing.
    Note_c note;
    note.setKeyVelocity(60, 100);
    osc.startNote(0, note, 0);
    EXPECT_EQ(osc.getBaseIncrement(), 0.0f);
}

TEST(OscDigital3, PlaysTheNoteAfterOctaveSemitoneCentAndTracking)
{
    struct Case
    {
        int key, octave, semitone, cent, track;
        double note;    // with the cents
        int noteNumber; // without them
    };
    // The fifth case stacks the lowest settings: 60 - 24 - 11 gives note number 25, and -100 cents
    // lowers the sounding note to 24.0. With tracking off the key is ignored and 24 takes its
    // place, so key 80 with octave 1 and semitone 2 gives 24 + 12 + 2 = 38.
    const Case cases[] = {
        {69, 0, 0, 0, 1, 69.0, 69},  {57, 1, 0, 0, 1, 69.0, 69},       {60, 0, 7, 0, 1, 67.0, 67},
        {60, 0, 0, 50, 1, 60.5, 60}, {60, -2, -11, -100, 1, 24.0, 25}, {80, 0, 0, 0, 0, 24.0, 24},
        {80, 1, 2, 0, 0, 38.0, 38},
    };
    Rig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " note " << c.note);
        rig.osc.setInt(0, O::kOctave, c.octave);
        rig.osc.setInt(0, O::kSemitone, c.semitone);
        rig.osc.setInt(0, O::kCent, c.cent);
        rig.osc.setInt(0, O::kTrack, c.track);
        rig.start(c.key);
        const double expected = rig.tuning.noteToFreq(c.note);
        // One cent is a ratio of about 1.0006, so a tolerance of 2e-4 catches an error of a single
        // cent.
        EXPECT_NEAR(rig.hz(rig.render(44100)) / expected, 1.0, 2e-4);
        EXPECT_EQ(rig.osc.getNoteNumber(), c.noteNumber);
    }
}

TEST(OscDigital3, PitchModulationMovesFrequencyAndWaveZone)
{
    struct Case
    {
        float p;
        // Counted in steps of three keys, as the wave comparison below shows.
        int zoneStep;
        double lo, hi; // frequency factor
    };
    // One stream unit spans about four octaves, a factor near 16, and 3.0 is held to the same
    // result as 1.0. The zone step matches the stream times 16 cut to a whole number: 0.06 gives
    // 0.96 and stays in zone 0, 0.0625 gives exactly 1.
    const Case cases[] = {
        {1.0f, 16, 15.85, 15.95}, {-1.0f, -16, 0.0615, 0.0628}, {3.0f, 16, 15.85, 15.95},
        {0.06f, 0, 1.17, 1.19},   {0.0625f, 1, 1.18, 1.20},     {0.0f, 0, 0.9999, 1.0001},
    };
    Rig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.p);
        rig.streams(1.0f, c.p, 0.0f);
        rig.start(45);
        const double base = rig.tuning.noteToFreq(45.0);
        const double factor = rig.hz(rig.render(44100)) / base;
        EXPECT_GE(factor, c.lo);
        EXPECT_LE(factor, c.hi);
        // Comparing pointers shows which wave was picked: a step of 16 from key 45 must give the
        // wave of key 45 + 48 = 93.
        EXPECT_EQ(rig.osc.getCurrentWave(), rig.waveForKey(45 + 3 * c.zoneStep));
    }
    // The wave set's lower range moves the whole mix.
    rig.streams(1.0f, 0.0f, 0.0f);
    rig.waves.setInt(0, WaveROM3C_c::kRange1, 1);
    rig.waves.setInt(0, WaveROM3C_c::kRange2, 1);
    rig.start(45);
    EXPECT_NEAR(rig.hz(rig.render(44100)) / rig.tuning.noteToFreq(45.0), 2.0, 4e-4);
}

TEST(OscDigital3, PulseWidthBendsTheWavesHalvesIntoTheCycle)
{
    struct Case
    {
        float stream;
        double firstHalf; // share of the cycle the sine's positive half takes
    };
    // With the pulse width at its default of 50 the share is 0.5 + stream / 2, limited to
    // 0.025..0.975. So -0.5 gives 0.25, while -2.0 would give -0.5 and stops at 0.025.
    const Case cases[] = {{0.0f, 0.5}, {-2.0f, 0.025}, {-0.5f, 0.25}, {0.5f, 0.75}, {5.0f, 0.975}};
    Rig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stream);
        rig.streams(1.0f, 0.0f, c.stream);
        rig.start(45);
        const auto x = rig.render(44100);
        const auto positive = std::count_if(x.begin(), x.end(), [](float v) { return v > 0.0f; });
        // Key 45 is about 110 Hz, so a second holds some 110 cycles and a cut-off last one hardly
        // shifts the share.
        EXPECT_NEAR(static_cast<double>(positive) / static_cast<double>(x.size()), c.firstHalf,
                    0.01);
    }
}

TEST(OscDigital3, LevelAndInputsShapeTheOutput)
{
    struct Case
    {
        const char* what;
        int mode;
        float level, input;
        double rms, frequency; // relative to the plain oscillator at level 1
    };
    // In mode 2 the input multiplies the level, and a negative input only flips the sign, which
    // RMS does not show. In mode 1 it multiplies the speed: -0.5 runs the phase backwards at half
    // the frequency with the level unchanged.
    const Case cases[] = {
        {"plain at level 1", 0, 1.0f, 0.0f, 1.0, 1.0},
        {"plain at a quarter", 0, 0.25f, 0.0f, 0.25, 1.0},
        {"amplitude modulation by one half", 2, 1.0f, 0.5f, 0.5, 1.0},
        {"amplitude modulation at a quarter", 2, 0.25f, -1.0f, 0.25, 1.0},
        {"frequency modulation backwards at half speed", 1, 1.0f, -0.5f, 1.0, 0.5},
        {"frequency modulation at double speed", 1, 1.0f, 2.0f, 1.0, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.osc.setRenderMode(c.mode);
        rig.streams(c.level, 0.0f, 0.0f);
        rig.start(57);
        const auto x = rig.render(44100, c.input);
        // The square root of 0.5 is the RMS of a full-scale sine, so the quotient is the level
        // itself.
        EXPECT_NEAR(testsupport::rms(x) / std::sqrt(0.5), c.rms, 0.01);
        EXPECT_NEAR(rig.hz(x) / rig.tuning.noteToFreq(57.0), c.frequency, 3e-4);
        if (c.input < 0.0f && c.mode == 1)
        {
            // Backwards: the phase falls from render to render.
            const double before = rig.osc.getPhase(0);
            // Asking for 8 samples still runs a whole block of 64. At 220 Hz and half speed the
            // phase falls by about 2.55 a sample, 163 in all, or ends about 860 higher if it
            // wrapped below zero; hence the 512 threshold.
            rig.render(8, c.input);
            const double after = rig.osc.getPhase(0);
            EXPECT_TRUE(after < before || after > before + 512.0) << before << " " << after;
        }
    }
}

TEST(OscDigital3, StartPhasesFollowPhaseFreeRunAndTheReusedFlag)
{
    Rig rig;
    rig.osc.setInt(0, O::kPhase, 50);
    rig.start(60);
    for (int copy = 0; copy < O::kCopies; ++copy)
        EXPECT_EQ(rig.osc.getPhase(copy), 512.0) << copy;
    // Moves the phase away from its start value, so that a wrongly restarted phase would be
    // noticed after the reused note.
    rig.render(100);
    const double running = rig.osc.getPhase(0);
    rig.start(64, 1); // reused: the phases run on
    EXPECT_EQ(rig.osc.getPhase(0), running);

    // A phase of exactly one cycle reads the wave's first samples, as 0 does.
    Rig full(2), none(2);
    full.osc.setInt(0, O::kPhase, 100);
    full.start(60);
    none.start(60);
    EXPECT_EQ(full.osc.getPhase(0), 1024.0);
    EXPECT_EQ(full.render(256), none.render(256));

    std::srand(7);
    rig.osc.setInt(0, O::kFreeRun, 1);
    rig.start(60);
    std::vector<double> phases;
    for (int copy = 0; copy < O::kCopies; ++copy)
    {
        const double p = rig.osc.getPhase(copy);
        EXPECT_EQ(p, std::floor(p));
        EXPECT_GE(p, 0.0);
        EXPECT_LT(p, 1024.0);
        phases.push_back(p);
    }
    std::sort(phases.begin(), phases.end());
    // std::unique only drops equal neighbours, so the sort must come first. What remains counts
    // the distinct phases, and two different ones among the copies are enough.
    EXPECT_GT(std::unique(phases.begin(), phases.end()) - phases.begin(), 1);
}

TEST(OscDigital3, SyncBitsMarkTheCycleStarts)
{
    Rig rig;
    std::array<uint8_t, Rig::kMaxBlock / 8> row{};
    // All gate copies share one row of 8 bytes, a bit for each of the block's 64 samples.
    uint8_t* rows[Generator_c::kMaxGateCopies] = {row.data(), row.data(), row.data(),
                                                  row.data(), row.data(), row.data()};
    // The qualified name selects the base's two-argument attach for the gate rows rather than the
    // oscillator's own five-argument one.
    rig.osc.Generator_c::attach(nullptr, rows);
    rig.osc.setGateBuffersOn(true);
    rig.start(69);
    int bits = 0;
    for (int block = 0; block < 44100 / Rig::kMaxBlock; ++block)
    {
        rig.render(Rig::kMaxBlock);
        // The row holds a single block, so its bits are counted before the next render reuses it.
        for (uint8_t byte : row)
            bits += std::popcount(byte);
    }
    // The integer division comes first: 689 blocks of 64 make 44096 samples, just under a second.
    // The tolerance of one covers a cycle start falling at either edge.
    const double seconds = 44100 / Rig::kMaxBlock * Rig::kMaxBlock / 44100.0;
    EXPECT_NEAR(bits, 440.0 * seconds, 1.0);
}

TEST(OscDigital3, BlockSizesDoNotChangeTheSoundWithHeldStreams)
{
    Rig a, b;
    a.start(50);
    b.start(50);
    // Exact equality is expected, so position and phase must carry over between blocks without
    // rounding differences, whether 64 blocks of 64 or 256 of 16 are rendered.
    EXPECT_EQ(a.render(4096, 0.0f, 64), b.render(4096, 0.0f, 16));
}

TEST(OscDigital3, ExtremeNotesAndMissingPiecesStayQuiet)
{
    {
        Rig rig(2);
        rig.osc.setInt(0, O::kOctave, 7);
        rig.streams(1.0f, 1.0f, 0.0f);
        rig.start(127);
        for (float v : rig.render(4096))
            ASSERT_TRUE(std::isfinite(v));
        // Key 127 raised seven octaves, with the pitch stream at full, lies far above the sample
        // rate. The phase may pass the end of the cycle, but by no more than one further cycle.
        EXPECT_LE(rig.osc.getPhase(0), 1024.0 + 1024.0);
    }
    {
        Rig rig;
        rig.start(60);
        rig.osc.setPendingOutput(nullptr);
        EXPECT_FALSE(rig.osc.renderGate(64));
        rig.osc.setRenderMode(1);
        rig.osc.setPendingOutput(&rig.out);
        const auto x = rig.render(256, 0.0f); // no input written: nothing to modulate
        EXPECT_EQ(testsupport::rms(x), 0.0);
    }
    {
        // A memory whose key table was never built answers no wave.
        WaveROM3C_c waves;
        // Eight values a stream cover the 64 samples rendered below. The parts are wired by hand
        // here because the rig would build the key table.
        float level[8] = {1, 1, 1, 1, 1, 1, 1, 1}, pitch[8] = {}, width[8] = {};
        TunedOscillator osc;
        NoteFreqTable_c tuning;
        tuning.declareGlobalParameters();
        ParaSet_c* holder = nullptr;
        osc.declareParameters(holder, 1);
        osc.useTuning(&tuning);
        osc.attach(nullptr, &waves, level, pitch, width);
        osc.setSampleRate(44100.0f);
        InBuffer2_c out;
        out.init("out", 64, 1, silenceBlock(), false, true);
        osc.setPendingOutput(&out);
        Note_c note;
        note.setKeyVelocity(60, 100);
        osc.startNote(0, note, 0);
        out.beginBlock(64);
        osc.renderGate(64);
        EXPECT_EQ(osc.getCurrentWave(), nullptr);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(out.getArray(0)[i], 0.0f);
    }
}

} // namespace
