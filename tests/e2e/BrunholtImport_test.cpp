// A Brunholt sound through the built plug-in: a program chunk of hand-made
// Brunholt records, handed over with effSetChunk as a host loads a preset,
// becomes this instrument's program - the host's parameters show the
// converted values and the played note sounds from the converted
// oscillator at the converted level and pitch. Most records are written
// word by word in the stored layout (BrunholtRecords.h), so that a module
// declaration that drifts from the layout fails here; sounds saved by older
// Brunholt versions keep their settings.
#include "import/BrunholtRecords.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using brunholt::analogOscillator;
using brunholt::Bytes;
using brunholt::operator+;
using brunholt::packed;
using brunholt::patchGlobals;
using brunholt::Stored;
using brunholt::storedGenerator;
namespace syg2 = brunholt::syg2;
namespace vd02 = brunholt::vd02;
namespace ml01 = brunholt::ml01;
using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

constexpr float kRateHz = 44100.0f;
constexpr int kBlock = 256;
constexpr int kFilVolume1 = 68; // "Fil 1 Volume"
constexpr const char* kAnalog = " Analog       ";
constexpr const char* kDigital = " Digital      ";

// Frequency of the strongest component in 46 ms windows every 10 ms: the
// pitch of a held note over time, one value per 10 ms.
std::vector<double> pitchTrack(const std::vector<float>& x, double loHz, double hiHz)
{
    constexpr size_t kWindow = 2048;
    constexpr size_t kHop = 441;
    std::vector<double> track;
    for (size_t at = 0; at + kWindow <= x.size(); at += kHop)
        track.push_back(testsupport::peakFrequencyHz(
            std::vector<float>(x.begin() + static_cast<long>(at),
                               x.begin() + static_cast<long>(at + kWindow)),
            kRateHz, loHz, hiHz));
    return track;
}

// Rate of a vibrato: the strongest component of the pitch track.
double vibratoHz(const std::vector<float>& x, double loHz, double hiHz)
{
    const std::vector<double> track = pitchTrack(x, loHz, hiHz);
    double mean = 0.0;
    for (double f : track)
        mean += f;
    mean /= static_cast<double>(track.size());
    std::vector<float> wobble;
    for (double f : track)
        wobble.push_back(static_cast<float>(f - mean));
    return testsupport::peakFrequencyHz(wobble, 100.0, 0.5, 20.0);
}

// The stored cell of an LFO note value -13..26.
std::string noteCell(int value)
{
    static const std::string kCells =
        " Off 16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2 "
        " 1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 "
        "11/1613/16 7/8 15/16";
    return kCells.substr(static_cast<size_t>(value + 13) * 5, 5);
}

// The stored name of a Classic wave 26..100.
std::string waveCell(int wave)
{
    const char* group = wave <= 50 ? "VeltranaA" : wave <= 75 ? "VeltranaB" : "VeltranaC";
    char cell[32];
    std::snprintf(cell, sizeof cell, "%s$Veltra%02d", group, wave - 25);
    return cell;
}

// Seconds from the start of `x` to the first sample above `threshold`; -1 for none.
double firstSoundSeconds(const std::vector<float>& x, float threshold = 1e-3f)
{
    for (size_t n = 0; n < x.size(); ++n)
        if (std::fabs(x[n]) > threshold) return static_cast<double>(n) / kRateHz;
    return -1.0;
}

class BrunholtImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.loaded()) << library.error();
        plugin = testsupport::startInstance(library, kRateHz, kBlock);
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override
    {
        if (plugin) plugin->dispatch(effMainsChanged, 0, 0);
    }

    VstIntPtr load(const Bytes& records)
    {
        Bytes chunk = packed(records);
        return plugin->dispatch(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    }
    VstIntPtr load(const Stored& record) { return load(record.bytes()); }

    // Host parameter index of a name; -1 when none has it.
    int param(const std::string& name) const
    {
        for (VstInt32 i = 0; i < plugin->get()->numParams; ++i)
            if (plugin->text(effGetParamName, i) == name) return i;
        ADD_FAILURE() << "no parameter " << name;
        return -1;
    }
    std::string display(const std::string& name) const
    {
        return plugin->text(effGetParamDisplay, param(name));
    }
    // The display without the padding of its cell, to compare whole.
    std::string shownText(const std::string& name) const
    {
        std::string shown = display(name);
        shown.erase(0, shown.find_first_not_of(' '));
        shown.erase(shown.find_last_not_of(' ') + 1);
        return shown;
    }

    // The left output from the note-on of `key` while it is held for
    // `seconds`; the release is rendered afterwards.
    std::vector<float> hold(double seconds, int key = 69)
    {
        AEffect* e = plugin->get();
        testsupport::MidiMessage on(0x90, key, 100);
        plugin->dispatch(effProcessEvents, 0, 0, on.events());
        std::vector<float> left, l(kBlock), r(kBlock);
        float* outputs[2] = {l.data(), r.data()};
        for (int n = static_cast<int>(seconds * kRateHz / kBlock); n > 0; --n)
        {
            e->processReplacing(e, nullptr, outputs, kBlock);
            left.insert(left.end(), l.begin(), l.end());
        }
        testsupport::MidiMessage off(0x80, key, 0);
        plugin->dispatch(effProcessEvents, 0, 0, off.events());
        for (int n = static_cast<int>(1.0 * kRateHz / kBlock); n > 0; --n)
            e->processReplacing(e, nullptr, outputs, kBlock);
        return left;
    }

    // The left output while key 69 is held for `seconds`, after its attack;
    // the release is rendered afterwards.
    std::vector<float> play(double seconds)
    {
        AEffect* e = plugin->get();
        testsupport::MidiMessage on(0x90, 69, 100);
        plugin->dispatch(effProcessEvents, 0, 0, on.events());
        std::vector<float> left, l(kBlock), r(kBlock);
        float* outputs[2] = {l.data(), r.data()};
        for (int n = static_cast<int>(seconds * kRateHz / kBlock); n > 0; --n)
        {
            e->processReplacing(e, nullptr, outputs, kBlock);
            left.insert(left.end(), l.begin(), l.end());
        }
        testsupport::MidiMessage off(0x80, 69, 0);
        plugin->dispatch(effProcessEvents, 0, 0, off.events());
        for (int n = static_cast<int>(0.5 * kRateHz / kBlock); n > 0; --n)
            e->processReplacing(e, nullptr, outputs, kBlock);
        return std::vector<float>(left.begin() + static_cast<long>(left.size() / 3), left.end());
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    PluginLibrary library;
    std::unique_ptr<PluginInstance> plugin;
};

} // namespace

TEST_F(BrunholtImport, PatchGlobalsSetTheConvertedOscillatorsVolume)
{
    ASSERT_EQ(plugin->text(effGetParamName, kFilVolume1).rfind("Fil 1 Volume", 0), 0u);
    ASSERT_GT(load(patchGlobals(-30)), 0);
    const std::string loud = plugin->text(effGetParamDisplay, kFilVolume1);
    const double loudRms = testsupport::rms(play(0.6));
    ASSERT_GT(load(patchGlobals(-80)), 0);
    const std::string soft = plugin->text(effGetParamDisplay, kFilVolume1);
    const double softRms = testsupport::rms(play(0.6));
    EXPECT_NE(loud, soft);
    EXPECT_NE(loud.find("-6"), std::string::npos) << loud;
    // 50 fifths of a decibel apart: 10 dB.
    EXPECT_NEAR(20.0 * std::log10(loudRms / softRms), 10.0, 0.5);
}

TEST_F(BrunholtImport, AGeneratorAtMinusInfinityIsSilentAndTheOtherRouteSounds)
{
    ASSERT_GT(load(patchGlobals(-211)), 0);
    EXPECT_LT(testsupport::rms(play(0.5)), 1e-6);
    // Generator 1 alone takes route 0: the first oscillator plays it at 440 Hz.
    ASSERT_GT(load(patchGlobals(-30, 1)), 0);
    const std::vector<float> held = play(0.6);
    EXPECT_GT(testsupport::rms(held), 1e-3);
    EXPECT_NEAR(testsupport::peakFrequencyHz(held, kRateHz), 440.0, 5.0);
}

TEST_F(BrunholtImport, AConvertedOscillatorPlaysAtItsTransposedPitch)
{
    const struct
    {
        int octave, semitone;
        double hz;
    } cases[] = {{0, 0, 440.0}, {1, -5, 659.2551}, {-1, 3, 261.6256}};
    for (const auto& c : cases)
    {
        ASSERT_GT(load(patchGlobals(-30) + analogOscillator(c.octave, c.semitone)), 0);
        const std::vector<float> held = play(0.8);
        ASSERT_GT(testsupport::rms(held), 1e-3);
        EXPECT_NEAR(testsupport::peakFrequencyHz(held, kRateHz), c.hz, c.hz * 0.003) << c.octave;
    }
}

// ------------------------------------------------------- older layouts

TEST_F(BrunholtImport, OlderPatchGlobalsGiveTheSameProgramAsTheCurrentLayout)
{
    using namespace syg2;
    // Generator 0 on both filters, the balance towards the first, the first
    // effect slot to the output, 25 cents of spread: stored at the older
    // places, then at the current ones.
    Stored older = storedGenerator(0, kAnalog, 2, -30);
    older.num(kOldBalance, 40).num(kOldFx0Route, 1).num(kOldSpread, 2500);
    Stored current = storedGenerator(0, kAnalog, 2, -30);
    current.num(kBalance, -40).text(kFx0Route, "Out ").num(kSpread, 2500);
    const char* const names[] = {"Fil 1 Volume", "Fil 2 Volume", "Osc 1 Spread Detune",
                                 "Fx 1 Routing"};
    const char* const expected[] = {"-3.2", "-10", "25.00", "OUT"};
    std::vector<std::string> shown[2];
    int k = 0;
    for (const Stored* sound : {&older, &current})
    {
        ASSERT_GT(load(*sound), 0);
        for (const char* name : names)
            shown[k].push_back(shownText(name));
        ++k;
    }
    EXPECT_EQ(shown[0], shown[1]);
    for (size_t n = 0; n < 4; ++n)
        EXPECT_EQ(shown[0][n], expected[n]) << names[n];
}

TEST_F(BrunholtImport, ADelayOfEitherLayoutAnswersAfterItsTimeOrNoteValue)
{
    using namespace syg2;
    // Only the delayed signal reaches the output: slot 0 a delay at full
    // wet, straight to the output.
    Stored globals = storedGenerator(0, kAnalog, 0, -30);
    globals.num(kEff0On, 1).text(kFx0Route, "Out ");
    const struct
    {
        int sync;
        const char* note;
        double seconds;
    } cases[] = {
        {0, "1/16 ", 0.300}, // older: "Sync" off, "Time" 300 ms applies
        {1, " 1/4 ", 0.500}, // current: synced, a quarter note at 120 BPM
    };
    for (const auto& c : cases)
    {
        Stored delay = brunholt::storedDelay();
        delay.num(vd02::kSync, c.sync)
            .text(vd02::kDelayNote, c.note)
            .num(vd02::kTime, 3000)
            .num(vd02::kWet, 100);
        // A fresh instance: a running delay glides its taps to a new time.
        plugin = testsupport::startInstance(library, kRateHz, kBlock);
        ASSERT_NE(plugin, nullptr);
        ASSERT_GT(load(globals.bytes() + delay), 0);
        const std::vector<float> heard = hold(0.8);
        EXPECT_NEAR(firstSoundSeconds(heard), c.seconds, 0.005) << c.note;
    }
}

TEST_F(BrunholtImport, AnOlderDelayLoopFilterIsTheCurrentOneNegated)
{
    const Bytes globals = storedGenerator(0, kAnalog, 0, -30).bytes();
    ASSERT_GT(load(globals + brunholt::storedDelay()), 0);
    const std::string unfiltered = display("Delay Mod 1 Cut Lo");
    Stored older = brunholt::storedDelay();
    older.num(vd02::kOldFilter, 30);
    ASSERT_GT(load(globals + older), 0);
    const std::string fromOlder = display("Delay Mod 1 Cut Lo");
    Stored current = brunholt::storedDelay();
    current.num(vd02::kFilter, -30);
    ASSERT_GT(load(globals + current), 0);
    EXPECT_EQ(fromOlder, display("Delay Mod 1 Cut Lo"));
    EXPECT_NE(fromOlder, unfiltered);
}

TEST_F(BrunholtImport, AnLfoWithSyncOffRunsAtItsFreeRate)
{
    using namespace syg2;
    // LFO 1 on the first oscillator's pitch: a vibrato at the LFO's rate.
    Stored globals = storedGenerator(0, kAnalog, 0, -30);
    globals.text(kModSource, "LFO 1           ")
        .num(kModAmount, 300)
        .text(kModDest, "Osc 1$Pitch     ");
    const struct
    {
        int sync;
        const char* shown;
        double hz;
    } cases[] = {
        {0, "Off", 2.5}, // older: the free 2.50 Hz
        {1, "1/4", 2.0}, // current: a quarter note at 120 BPM
    };
    for (const auto& c : cases)
    {
        Stored lfo = brunholt::storedLfo();
        lfo.text(ml01::kWaveform, "Sine  ").num(ml01::kFrequency, 250).num(ml01::kSync, c.sync);
        ASSERT_GT(load(globals.bytes() + lfo), 0);
        EXPECT_EQ(shownText("LFO 1 Sync"), c.shown);
        const std::vector<float> heard = hold(4.0, 57);
        EXPECT_NEAR(vibratoHz(std::vector<float>(heard.begin() + 22050, heard.end()), 150.0, 300.0),
                    c.hz, 0.1)
            << c.shown;
    }
}

TEST_F(BrunholtImport, APanLeavesASilentGeneratorSilent)
{
    ASSERT_GT(load(storedGenerator(0, kAnalog, 2, -211) + brunholt::storedPan(30)), 0);
    EXPECT_LT(testsupport::rms(hold(0.5)), 1e-7);
    // An audible one moves towards the second filter: factors 0.7 and 1.3.
    ASSERT_GT(load(storedGenerator(0, kAnalog, 2, -30) + brunholt::storedPan(30)), 0);
    EXPECT_EQ(shownText("Fil 1 Volume"), "-9.0");
    EXPECT_EQ(shownText("Fil 2 Volume"), "-3.8");
}

// ------------------------------------------------------- LFOs and waves

TEST_F(BrunholtImport, AnLfoStartsAtItsStoredPhase)
{
    using namespace syg2;
    Stored globals = storedGenerator(0, kAnalog, 0, -30);
    globals.text(kModSource, "LFO 1           ")
        .num(kModAmount, 300)
        .text(kModDest, "Osc 1$Pitch     ");
    const struct
    {
        int phase;
        const char* shown;
        bool falls;
    } cases[] = {{0, "0.0", false}, {25, "25.0", true}, {50, "50.0", true}}; // 0.25: from the crest
    for (const auto& c : cases)
    {
        // A free 1 Hz sine on the pitch.
        Stored lfo = brunholt::storedLfo();
        lfo.text(ml01::kWaveform, "Sine  ")
            .text(ml01::kNoteValue, noteCell(-13))
            .num(ml01::kPhase, c.phase);
        ASSERT_GT(load(globals.bytes() + lfo), 0);
        EXPECT_EQ(shownText("LFO 1 Phase"), c.shown);
        // Pitch over the first 200 ms, window centres 23 ms and 203 ms.
        const std::vector<double> track = pitchTrack(hold(0.3, 57), 150.0, 300.0);
        ASSERT_GT(track.size(), 18u);
        if (c.falls)
            EXPECT_LT(track[18], track[0] - 5.0) << c.phase;
        else
            EXPECT_GT(track[18], track[0] + 5.0) << c.phase;
    }
}

TEST_F(BrunholtImport, ARandomLfosNoteValueStepsFourTimesAsOftenUpToTheFastestValue)
{
    const struct
    {
        const char* wave;
        int stored;
        const char* shown;
    } cases[] = {
        {"Sam&Ho", 13, "1/64"}, // 1/16 four times as fast
        {"Sam&Ho", 12, "1/64"}, // the fastest value there is
        {"Sam&Ho", 18, "1/64"}, {"Sam&Ho", 0, "1/4*"},  {"Noise ", 7, "1/16"},
        {"Sine  ", 13, "1/16"}, {"Sam&Ho", 20, "7/16"}, // kept
    };
    const Bytes globals = storedGenerator(0, kAnalog, 0, -30).bytes();
    for (const auto& c : cases)
    {
        Stored lfo = brunholt::storedLfo();
        lfo.text(ml01::kWaveform, c.wave).text(ml01::kNoteValue, noteCell(c.stored));
        ASSERT_GT(load(globals + lfo), 0);
        EXPECT_EQ(shownText("LFO 1 Sync"), c.shown) << c.wave << " " << c.stored;
    }
}

TEST(BrunholtImportLog, OnlyARandomLfoBeyondTheShiftableValuesWritesALine)
{
    // A copy of the plug-in in a folder of its own, where it writes Mapper.log.
    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    const std::filesystem::path folder = temp.path() / "plug";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VELTRANA_PLUGIN_PATH, folder / "Veltrana.so");
    FakeHost host;
    PluginLibrary library((folder / "Veltrana.so").string());
    ASSERT_TRUE(library.loaded()) << library.error();
    auto plugin = testsupport::startInstance(library, kRateHz, kBlock);
    ASSERT_NE(plugin, nullptr);
    auto lines = [&]
    {
        std::ifstream in(folder / "Mapper.log");
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    };
    const Bytes globals = storedGenerator(0, kAnalog, 0, -30).bytes();
    for (const char* wave : {"Sine  ", "Sam&Ho"})
    {
        Stored lfo = brunholt::storedLfo();
        lfo.text(ml01::kWaveform, wave).text(ml01::kNoteValue, noteCell(20));
        const Bytes chunk = packed(globals + lfo);
        ASSERT_GT(plugin->dispatch(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()),
                                   const_cast<uint8_t*>(chunk.data())),
                  0);
    }
    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("<Incompatible: Noise with unconvertible Fract-Sync setting>"),
              std::string::npos)
        << written[0];
    plugin->dispatch(effMainsChanged, 0, 0);
}

TEST_F(BrunholtImport, HandMadeClassicWavesPlayTheirPartials)
{
    using namespace syg2;
    struct Partial
    {
        int n;
        double amplitude;
    };
    const struct
    {
        int wave;
        std::vector<Partial> partials;
    } cases[] = {
        {30, {{1, 1.0}, {3, 0.74}, {6, 1.0}, {8, 0.27}, {9, 0.11}, {13, 0.53}, {18, 0.01}}},
        {49,
         {{1, 1.0},
          {3, 0.92},
          {5, 0.86},
          {7, 0.79},
          {11, 0.67},
          {13, 0.60},
          {15, 0.54},
          {19, 0.41},
          {21, 0.33},
          {23, 0.26}}},
        {63, {{1, 1.0}, {5, 0.48}, {8, 0.49}, {28, 0.01}, {31, 0.07}}},
        {67, {{1, 1.0},   {2, 0.77},  {3, 0.39}, {4, 0.19},  {5, 1.0},   {6, 0.04},
              {7, 0.52},  {8, 0.76},  {9, 0.84}, {10, 0.66}, {11, 0.58}, {12, 0.54},
              {13, 1.0},  {14, 0.76}, {15, 1.0}, {16, 1.0},  {17, 0.71}, {18, 0.60},
              {19, 0.55}, {20, 0.52}, {21, 1.0}, {22, 0.75}, {23, 1.0},  {24, 1.0}}},
        {79, {{1, 1.0}, {15, 0.13}, {17, 0.26}, {25, 0.18}, {26, 0.04}}},
        {94, {{1, 1.0}, {11, 0.28}, {18, 0.45}}},
        {100,
         {{1, 1.0},
          {2, 0.72},
          {3, 0.22},
          {13, 0.55},
          {14, 0.41},
          {15, 0.30},
          {16, 0.27},
          {17, 0.22},
          {18, 0.12},
          {19, 0.12},
          {20, 0.07},
          {21, 0.09},
          {22, 0.07},
          {23, 0.04},
          {24, 0.05},
          {25, 0.01}}},
    };
    // A digital generator with its filter switched off: the wave alone.
    Stored globals = storedGenerator(0, kDigital, 0, -30);
    globals.num(kVar0On, 0);
    constexpr int kKey = 33;
    const double fundamentalHz = 440.0 * std::pow(2.0, (kKey - 69) / 12.0);
    for (const auto& c : cases)
    {
        ASSERT_GT(load(globals + brunholt::storedWaveSet(waveCell(c.wave), waveCell(c.wave), 0)),
                  0);
        const std::vector<float> heard = hold(1.5, kKey);
        const std::vector<float> steady(heard.begin() + 22050, heard.end());
        std::vector<double> harmonicsHz;
        for (int n = 1; n <= 32; ++n)
            harmonicsHz.push_back(n * fundamentalHz);
        const std::vector<double> levels =
            testsupport::componentAmplitudes(steady, kRateHz, harmonicsHz);
        const double first = levels[0];
        ASSERT_GT(first, 1e-3) << c.wave;
        for (int n = 1; n <= 32; ++n)
        {
            double expected = 0.0;
            for (const Partial& p : c.partials)
                if (p.n == n) expected = p.amplitude;
            const double played = levels[static_cast<size_t>(n - 1)] / first;
            // One step of the level table is half a decibel.
            const double tolerance = std::max(0.03, expected * (std::pow(10.0, 0.5 / 20.0) - 1.0));
            if (expected > 0.0)
                EXPECT_NEAR(played, expected, tolerance) << "wave " << c.wave << " partial " << n;
            else
                EXPECT_LT(played, 0.01) << "wave " << c.wave << " partial " << n;
        }
    }
}
