// The harmonic oscillator measured on its rendered audio: pitch, band
// limiting, spread voices, fixed note, start phase, the filter curve, LP+,
// resonance, routing, cross-modulation and the failure paths.
#include "core/ConstantBlocks.h"
#include "engine/GenVeltrana_c.h"

#include "engine/FilterCurveShaper.h"
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/InBuffer2_c.h"
#include "instrument/LevelArray_c.h"
#include "core/NoteFreqTable_c.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "support/HarmonicSpectrum.h"

#include <gtest/gtest.h>
#include <kiss_fftr.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr double kHostRate = 44100.0;
constexpr double kGenRate = 2.0 * kHostRate;
constexpr int kHostBlock = 32; // host samples per render call
constexpr int kStride = 10;    // floats per input stream

using G = GenVeltrana_c;

// A generator converting notes through a given tuning table, as the plug-in
// object's attach would.
class TunedGenerator : public GenVeltrana_c
{
public:
    void useTuning(NoteFreqTable_c* table) { tuning_ = table; }
};

// A saw's 1/n partials.
std::string sawProfile()
{
    LevelArray_c p(WavetableSet_c::kWaveEntries, true);
    for (int k = 1; k < WavetableSet_c::kWaveEntries; ++k)
        p.setLevel(k, static_cast<float>(-20.0 * std::log10(k)));
    return p.toString();
}

// Drives one generator as a voice does: inputs held for the whole render,
// buses begun before every call.
class Harness
{
public:
    explicit Harness(int wavesUsed = 1, float rateHz = 44100.0f)
    {
        tuning.declareGlobalParameters();
        for (int k = 0; k < wavesUsed; ++k)
        {
            waves[k] = std::make_unique<WaveROMVeltrana_c>();
            waves[k]->declareParameters(waveHolders[k], 1);
            waves[k]->bindOwner(k, nullptr, &editorState);
            waves[k]->onParamChanged(0, -1);
            wavePointers[k] = waves[k].get();
        }
        for (int b = 0; b < G::kBuses; ++b)
        {
            buses[b].init("bus", 2 * kHostBlock, 2, silenceBlock(), false, true);
            busPointers[b] = &buses[b];
        }
        gen.declareParameters(genHolder, 1);
        gen.useTuning(&tuning);
        gen.setSampleRate(rateHz);
        gen.bindInputs(nullptr, wavePointers, streams.data(), kStride, busPointers, flags);
    }

    void set(int index, int value) { gen.setInt(0, index, value); }
    void setInput(int pair, int j, float v) { setStream(pair * G::kInputsPerPair + j, v); }
    void setStream(int stream, float v)
    {
        std::fill_n(streams.begin() + stream * kStride, kStride, v);
    }
    // Inputs at their unmodulated values, full amplitude, the main level 1.
    void resetInputs()
    {
        std::fill(streams.begin(), streams.end(), 0.0f);
        for (int k = 0; k < G::kPairs; ++k)
        {
            for (int r = 0; r < G::kInputsPerPair; ++r)
                setInput(k, r, gen.getBaseValue(r * G::kPairs + k));
            setInput(k, G::kInAmplitude, 1.0f);
            setInput(k, G::kInFilterAmplitude, 1.0f);
            setInput(k, G::kInWaveMix, -1.0f); // Wave A only
        }
        setStream(G::kMainLevelInput, 1.0f);
    }
    void setWave(int k, const std::string& profile)
    {
        waveHolders[k]->getRow(0)[WaveROMVeltrana_c::kParamWaveA].setString(profile);
        waves[k]->renderTarget(0);
    }
    void setFilterCurve(int k, int preset)
    {
        waves[k]->setString(0, WaveROMVeltrana_c::kParamFilter,
                            FilterCurveShaper().build(preset).toString());
        waves[k]->renderTarget(0);
        waves[k]->renderTarget(1);
    }
    // The note start refreshes the settings; the inputs then take their bases.
    void start(int key, bool legato = false)
    {
        Note_c note;
        note.setKeyVelocity(key, 100);
        gen.startNote(0, note, legato ? 1 : 0);
        resetInputs();
    }
    // Generator samples of bus b's left (or right) channel, in calls of
    // hostBlock host samples.
    std::vector<float> render(int samples, int bus = 0, bool right = false,
                              int hostBlock = kHostBlock)
    {
        std::vector<float> out;
        out.reserve(samples);
        while (static_cast<int>(out.size()) < samples)
        {
            for (auto& b : buses)
                b.beginBlock(2 * kHostBlock);
            gen.render(hostBlock);
            const float* ch = buses[bus].getArray(right && buses[bus].isStereo() ? 2 : 0);
            out.insert(out.end(), ch, ch + 2 * hostBlock);
        }
        out.resize(samples);
        return out;
    }

    NoteFreqTable_c tuning;
    std::array<std::unique_ptr<WaveROMVeltrana_c>, 4> waves;
    WaveROMVeltrana_c* wavePointers[4] = {};
    ParaSet_c* waveHolders[4] = {};
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 1};
    std::array<InBuffer2_c, G::kBuses> buses;
    InBuffer2_c* busPointers[G::kBuses] = {};
    std::vector<float> streams = std::vector<float>(G::kInputs * kStride);
    uint8_t flags[16] = {};
    TunedGenerator gen;
    ParaSet_c* genHolder = nullptr;
};

// Frequency from interpolated rising zero crossings.
double zeroCrossingHz(const std::vector<float>& x, size_t skip = 256)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = skip + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++count;
        }
    return count > 1 ? (count - 1) * kGenRate / (last - first) : 0.0;
}

// Flat-top windowed magnitude spectrum in dB (a component's level does not
// depend on where it falls between bins); bin width kGenRate / n.
std::vector<double> spectrumDb(const std::vector<float>& x, size_t offset, int n)
{
    kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    std::vector<float> in(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const double w = 2.0 * M_PI * i / n;
        const double window = 0.21557895 - 0.41663158 * std::cos(w) +
                              0.277263158 * std::cos(2 * w) - 0.083578947 * std::cos(3 * w) +
                              0.006947368 * std::cos(4 * w);
        in[i] = x[offset + i] * static_cast<float>(window);
    }
    std::vector<kiss_fft_cpx> out(static_cast<size_t>(n / 2 + 1));
    kiss_fftr(cfg, in.data(), out.data());
    kiss_fftr_free(cfg);
    std::vector<double> db(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        db[i] = 10.0 * std::log10(static_cast<double>(out[i].r) * out[i].r +
                                  static_cast<double>(out[i].i) * out[i].i + 1e-30);
    return db;
}

double peakNear(const std::vector<double>& db, double hz, int n, double widthHz = 4.0)
{
    const double bin = hz * n / kGenRate;
    const int lo = std::max(0, static_cast<int>(bin - widthHz * n / kGenRate) - 1);
    const int hi = std::min(static_cast<int>(db.size()) - 1,
                            static_cast<int>(bin + widthHz * n / kGenRate) + 1);
    double best = -1e9;
    for (int i = lo; i <= hi; ++i)
        best = std::max(best, db[i]);
    return best;
}

float peakAbs(const std::vector<float>& x, size_t from = 0)
{
    float m = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

TEST(GenVeltrana, DeclaresItsParametersWithDefaults)
{
    Harness h;
    const Parameter_c* row = h.genHolder->getRow(0);
    char name[64];
    h.gen.getName(0, G::kOscXMod1Src, name);
    EXPECT_STREQ(name, "Osx XMod 1 Src");
    EXPECT_TRUE(row[G::kOscOn].isOn());
    EXPECT_FALSE(row[G::kOscOn + 3].isOn());
    EXPECT_EQ(row[G::kOscVoices].getValue(), 3);
    EXPECT_EQ(row[G::kOscXMod2Type + 1].getValue(), 1);
    EXPECT_EQ(row[G::kFilXMod2Type].getValue(), 4);
    EXPECT_EQ(row[G::kFilRoute2].getValue(), 1);
    EXPECT_EQ(row[G::kLpOffset].getValue(), 61);
    EXPECT_EQ(row[G::kLpType].getValue(), 2);
    EXPECT_NEAR(row[G::kFilVolume].getGain(), 0.5012f, 3e-3f); // -6 dB
    h.gen.takeSettings(); // as the audio thread does before it renders
    EXPECT_NEAR(h.gen.getBaseValue(11 * 4), 0.5f, 1e-6f); // 640 Hz
    EXPECT_NEAR(h.gen.getBaseValue(4 * 4 + 2), 1.0f, 1e-6f);
    EXPECT_NEAR(h.gen.getBaseValue(999), h.gen.getBaseValue(75), 0.0f);
}

TEST(GenVeltrana, KeyTracksToTheTuningAndAFixedNoteWithoutTracking)
{
    Harness h;
    h.start(69);
    EXPECT_NEAR(zeroCrossingHz(h.render(88200)), 440.0, 0.01);

    h.set(G::kOscTrack, 0);
    const double fixedHz = h.tuning.noteToFreq(Generator_c::kDefaultFixedNote);
    for (int key : {40, 90})
    {
        h.start(key);
        EXPECT_NEAR(zeroCrossingHz(h.render(44100)), fixedHz, 0.02) << key;
    }
}

TEST(GenVeltrana, SawAt1000HzCarriesExactlyTwentyHarmonics)
{
    Harness h;
    const double cents = 1200.0 * std::log2(1000.0 / NoteFreqTable_c::kNote0Hz);
    const std::string tun = "note84=" + std::to_string(cents) + "\n";
    ASSERT_TRUE(h.tuning.readTunText(reinterpret_cast<const uint8_t*>(tun.data()), tun.size()));
    h.setWave(0, sawProfile());
    h.set(G::kFilOn, 0);
    h.start(84);
    const int n = 16384;
    const auto x = h.render(n + 1024);
    const auto db = spectrumDb(x, 1024, n);
    const double fundamental = peakNear(db, 1000.0, n);
    for (int k = 1; k <= 20; ++k)
        EXPECT_GT(peakNear(db, 1000.0 * k, n), fundamental - 40.0) << k;
    double above = -1e9;
    const int from = static_cast<int>(20500.0 * n / kGenRate);
    for (size_t i = static_cast<size_t>(from); i < db.size(); ++i)
        above = std::max(above, db[i]);
    EXPECT_LT(above, fundamental - 60.0);
}

// The oscillator keeps its mip level and table pointers from call to call;
// bound to other wave objects it reads theirs from the next call on.
TEST(GenVeltrana, RebindingReadsTheNewWaveObjectsTables)
{
    Harness h(2);
    h.setWave(0, sawProfile()); // wave object 1 keeps its sine
    h.set(G::kFilOn, 0);
    const int n = 8192;
    auto secondHarmonicDb = [&]
    {
        h.start(60);
        const auto x = h.render(n + 1024);
        const auto db = spectrumDb(x, 1024, n);
        const double f = h.tuning.noteToFreq(60);
        return peakNear(db, 2.0 * f, n) - peakNear(db, f, n);
    };
    EXPECT_GT(secondHarmonicDb(), -10.0); // a saw's is 6 dB down
    WaveROMVeltrana_c* swapped[4] = {h.wavePointers[1], h.wavePointers[0], nullptr, nullptr};
    h.gen.bindInputs(nullptr, swapped, h.streams.data(), kStride, h.busPointers, h.flags);
    EXPECT_LT(secondHarmonicDb(), -60.0);
}

TEST(GenVeltrana, SpreadVoicesSitOnOppositeSides)
{
    Harness h;
    h.set(G::kOscSpread, 5000);
    h.set(G::kOscVoices, 2);
    h.start(69);
    EXPECT_EQ(h.gen.getSpreadCount(0), 2);
    const int n = 65536;
    const auto left = spectrumDb(h.render(n + 2048, 0, false), 2048, n);
    h.start(69);
    const auto right = spectrumDb(h.render(n + 2048, 0, true), 2048, n);
    const double up = 440.0 * 1.0293, down = 440.0 * 0.9707;
    EXPECT_GT(peakNear(left, up, n, 1.0), peakNear(left, down, n, 1.0) + 6.0);
    EXPECT_GT(peakNear(right, down, n, 1.0), peakNear(right, up, n, 1.0) + 6.0);
    // Both are real components, well above the spectrum between them.
    EXPECT_GT(peakNear(left, up, n, 1.0), peakNear(left, 440.0, n, 1.0) + 20.0);
}

TEST(GenVeltrana, SpreadPatternsFollowVoicesAndMode)
{
    Harness h;
    struct Case
    {
        int spread, mode, count;
        double detune0;
        float pan0;
    };
    const Case cases[] = {{0, 7, 1, 0.0, 0.0f},    {100, 2, 2, 1.0, -1.0f},  {100, 3, 3, 0.0, 0.0f},
                          {100, 4, 4, 1.0, -1.0f}, {100, 5, 4, 0.94, -1.0f}, {100, 6, 5, 0.0, 0.0f},
                          {100, 7, 6, 0.94, -1.0f}};
    for (const Case& c : cases)
    {
        h.set(G::kOscSpread, c.spread);
        h.set(G::kOscVoices, c.mode);
        h.start(60);
        EXPECT_EQ(h.gen.getSpreadCount(0), c.count) << c.mode;
        EXPECT_EQ(h.gen.getDetunePattern(0)[0], c.detune0) << c.mode;
        EXPECT_EQ(h.gen.getPanPattern(0)[0], c.pan0) << c.mode;
    }
}

TEST(GenVeltrana, PhaseAndFreeRunStarts)
{
    Harness h;
    h.set(G::kOscPhase, 500);
    h.start(60);
    EXPECT_DOUBLE_EQ(h.gen.getPhase(0), 1024.0);
    EXPECT_DOUBLE_EQ(h.gen.getDetunePhase(0), 512.0);
    const auto x = h.render(8);
    EXPECT_NEAR(x[0], 0.0f, 0.02f); // half a sine cycle in
    EXPECT_LT(x[4], x[1]);          // and falling

    h.set(G::kOscFreeRunSwitch, 1);
    h.start(60);
    const int first = h.gen.getStartIndex();
    EXPECT_DOUBLE_EQ(h.gen.getDetunePhase(0), G::startPhase(first));
    h.start(62);
    EXPECT_EQ(h.gen.getStartIndex(), (first + 1) % G::kStartPhases);
    EXPECT_GE(h.gen.getPhase(0), 0.0);
    EXPECT_LT(h.gen.getPhase(0), 2048.0);

    // Stored programs' "Free " entry turns into the switch.
    h.set(G::kOscFreeRunSwitch + 1, 0);
    h.genHolder->getRow(0)[G::kOscFreeRunMode + 1].setValue(1);
    h.gen.onParamChanged(0, -1);
    EXPECT_TRUE(h.genHolder->getRow(0)[G::kOscFreeRunSwitch + 1].isOn());
    EXPECT_EQ(h.genHolder->getRow(0)[G::kOscFreeRunMode + 1].getValue(), 0);
}

TEST(GenVeltrana, LegatoKeepsThePhaseRunning)
{
    Harness h;
    h.start(60);
    h.render(100);
    const double before = h.gen.getPhase(0);
    h.start(64, true);
    EXPECT_DOUBLE_EQ(h.gen.getPhase(0), before);
    EXPECT_NEAR(zeroCrossingHz(h.render(44100)), h.tuning.noteToFreq(64), 0.05);
}

double levelDb(Harness& h, double hz, int samples = 16384)
{
    const auto x = h.render(samples + 4096);
    return peakNear(spectrumDb(x, 4096, samples), hz, samples);
}

TEST(GenVeltrana, FilterCurveSlopeAndBypass)
{
    Harness h;
    h.setWave(0, sawProfile());
    const float cutoff440 =
        static_cast<float>((std::log(440.0) - 6.461468176) * 0.144269504088895 + 0.5);
    auto harmonics = [&](double out[3])
    {
        h.start(69);
        h.setInput(0, G::kInCutoff, cutoff440);
        const auto x = h.render(16384 + 4096);
        const auto db = spectrumDb(x, 4096, 16384);
        for (int i = 0; i < 3; ++i)
            out[i] = peakNear(db, 440.0 * (1 << i), 16384);
    };
    double flat[3], low[3], bypass[3];
    h.setFilterCurve(0, 0);
    harmonics(flat);
    h.setFilterCurve(0, 2);
    harmonics(low);
    h.set(G::kFilOn, 0);
    harmonics(bypass);
    // Each octave above the cutoff loses 12 dB more than the flat curve.
    EXPECT_NEAR((low[1] - low[0]) - (flat[1] - flat[0]), -12.0, 0.5);
    EXPECT_NEAR((low[2] - low[0]) - (flat[2] - flat[0]), -24.0, 0.5);
    // Bypassed, the unfiltered table of the profile as it stands.
    const auto table = testsupport::harmonicAmplitudes(h.waves[0]->tables().step(0, 0),
                                                       WavetableSet_c::kTableLength);
    EXPECT_NEAR(bypass[1] - bypass[0], 20.0 * std::log10(table[2] / table[1]), 0.1);
    EXPECT_NEAR(bypass[2] - bypass[0], 20.0 * std::log10(table[4] / table[1]), 0.1);
}

TEST(GenVeltrana, LpPlusStagesAtTheCutoff)
{
    Harness h;
    const float cutoff440 =
        static_cast<float>((std::log(440.0) - 6.461468176) * 0.144269504088895 + 0.5);
    auto fundamental = [&](int offset, int type)
    {
        h.set(G::kLpOffset, offset);
        h.set(G::kLpType, type);
        h.gen.applyParameters(3, 0, -1);
        h.start(69);
        h.setInput(0, G::kInCutoff, cutoff440);
        h.setInput(0, G::kInLpOffset, 0.0f);
        return levelDb(h, 440.0);
    };
    const double off = fundamental(61, 3);
    const double one = fundamental(0, 0);
    const double four = fundamental(0, 3);
    EXPECT_LT(one, off - 1.5);
    EXPECT_NEAR(four - off, 4.0 * (one - off), 1.0);
}

TEST(GenVeltrana, RouteBalanceAndResonance)
{
    Harness h;
    h.start(60);
    const float centre = peakAbs(h.render(4096), 1024);
    EXPECT_GT(centre, 0.1f);
    h.start(60);
    h.setInput(0, G::kInRouteBalance, -1.0f);
    EXPECT_NEAR(peakAbs(h.render(4096, 0), 1024), 2.0f * centre, 0.01f * centre);
    h.start(60);
    h.setInput(0, G::kInRouteBalance, -1.0f);
    EXPECT_LT(peakAbs(h.render(4096, 1), 1024), 1e-6f);

    for (float cutoff : {0.0f, 0.3f, 0.7f, 1.0f})
    {
        h.start(36);
        h.setInput(0, G::kInResonance, 1.0f);
        h.setInput(0, G::kInCutoff, cutoff);
        const auto x = h.render(44100);
        for (float v : x)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f) << cutoff;
    }
}

TEST(GenVeltrana, CrossModulationAmThroughTheSaturator)
{
    Harness h(2);
    h.set(G::kFilVolume, 0); // 0 dB
    h.set(G::kFilOn, 0);
    h.start(60);
    // No route: the AM destination rests at 1, which the saturator turns into 0.9671.
    EXPECT_NEAR(peakAbs(h.render(8192), 2048), 0.9671f, 0.003f);

    // Oscillator 2 held at its trough (-1): tracking off, lowest pitch, phase 75 %.
    auto prepare = [&](int amountParam, bool flagged)
    {
        h.set(G::kOscOn + 1, 1);
        h.set(G::kOscTrack + 1, 0);
        h.set(G::kOscPhase + 1, 750);
        h.set(G::kFilOn + 1, 0);
        h.set(G::kFilRoute1 + 1, 4);
        h.set(G::kFilRoute2 + 1, 5);
        h.set(G::kOscXMod1Type, 0);
        h.set(G::kOscXMod1Src, 1);
        h.set(G::kOscXMod1Amt, amountParam);
        h.flags[0] = flagged ? 1 : 0;
        h.gen.applyParameters(3, 0, -1);
        h.start(60);
        h.setInput(1, G::kInPitch, -1.0f);
        h.setInput(1, G::kInAmplitude, 1.0f / 0.9671f);
        h.setInput(0, G::kInOscXMod1, 0.5f);
    };
    prepare(500, false);
    EXPECT_EQ(h.gen.getRouteCount(), 0); // built at the next render
    auto x = h.render(64);
    EXPECT_EQ(h.gen.getRouteCount(), 1);
    EXPECT_LT(peakAbs(x, 2), 0.01f); // more than 40 dB down

    prepare(0, true); // the matrix drives the amount
    x = h.render(64);
    EXPECT_EQ(h.gen.getRouteCount(), 1);
    EXPECT_LT(peakAbs(x, 2), 0.01f);

    prepare(0, false); // no route: oscillator 1 sounds
    x = h.render(256);
    EXPECT_EQ(h.gen.getRouteCount(), 0);
    EXPECT_GT(peakAbs(x, 2), 0.5f);
}

TEST(GenVeltrana, FailurePathsRenderNothing)
{
    {
        Harness h(1, 11000.0f);
        EXPECT_FALSE(h.gen.isReady());
        h.start(60);
        h.render(256);
        EXPECT_EQ(h.buses[0].getLastAccess(), InBuffer2_c::kAccessNone);
    }
    {
        Harness h;
        h.busPointers[1] = nullptr; // route 2 has no bus
        h.gen.bindInputs(nullptr, h.wavePointers, h.streams.data(), kStride, h.busPointers,
                         h.flags);
        h.start(60);
        EXPECT_LT(peakAbs(h.render(512)), 1e-9f);
        EXPECT_EQ(h.buses[0].getLastAccess(), InBuffer2_c::kAccessNone);
    }
    {
        Harness h(0); // no wave object ready
        h.start(60);
        const auto x = h.render(512);
        EXPECT_LT(peakAbs(x), 1e-9f);
    }
}

// The voice writes control streams only for the pairs it latched; the render
// that follows keeps to them even if an oscillator is switched in between.
TEST(GenVeltrana, ARenderKeepsToThePairsLatchedBeforeIt)
{
    Harness h;
    h.start(60);
    h.render(512);
    h.gen.latchActivePairs();
    EXPECT_TRUE(h.gen.activePairs() & 1u);  // pair 0
    EXPECT_FALSE(h.gen.activePairs() & 2u); // pair 1
    h.set(G::kOscOn, 0);
    EXPECT_GT(peakAbs(h.render(2 * kHostBlock)), 0.01f); // one call, as latched
    EXPECT_LT(peakAbs(h.render(2 * kHostBlock)), 1e-9f); // the next reads the switch
}

TEST(GenVeltrana, FmHighPassModes)
{
    Harness h;
    h.gen.setFmHighPassMode(1);
    h.start(60);
    EXPECT_FLOAT_EQ(h.gen.getFmHighPassCoefficient(), 50.0f / 44100.0f);
    h.render(256);
    EXPECT_FLOAT_EQ(h.gen.getFmHighPassCoefficient(), 50.0f / 44100.0f);
    h.gen.setFmHighPassMode(2);
    h.start(60);
    EXPECT_FLOAT_EQ(h.gen.getFmHighPassCoefficient(), 200.0f / 44100.0f);
    h.render(44100);
    const float k = h.gen.getFmHighPassCoefficient();
    EXPECT_LT(k, 200.0f / 44100.0f);
    EXPECT_GT(k, 40.0f / 44100.0f * 0.99f);
}

} // namespace

// A route whose amount the matrix holds at zero changes nothing, so a voice
// with one (rendered sample by sample, the pairs interleaved) must sound
// exactly as the same voice without (each pair rendered a tick at a time):
// filter on and off, one and six spread voices, LP+ and resonance, the plain
// and a bent symmetry; levels, pan, balance and phase held, or moving in some
// ticks and still in others.
TEST(GenVeltrana, AZeroAmountRouteLeavesTheSoundBitIdentical)
{
    struct Case
    {
        const char* name;
        bool filterOn;
        int spread; // "Osc Spread" in hundredths of a cent
        int resonance;
        int lpOffset;
        bool moving;
        float symmetry = 1.0f; // the input: 1 is the plain shape
    };
    const Case cases[] = {
        {"filter, one voice", true, 0, 0, 61, false},
        {"filter, six voices, LP+ and resonance", true, 1500, 60, 12, false},
        {"bypass, one voice", false, 0, 0, 61, false},
        {"bypass, six voices", false, 1500, 0, 61, false},
        {"filter, one voice, moving inputs", true, 0, 0, 61, true},
        {"filter, six voices, moving inputs", true, 1500, 60, 12, true},
        {"filter, six voices, bent symmetry", true, 1500, 60, 12, false, 0.6f},
        {"bypass, six voices, bent symmetry", false, 1500, 0, 61, false, 1.7f},
    };
    // Per tick: two still, then a step, then still at the new value.
    auto moveInput = [](Harness& h, int stream, float a, float b)
    {
        for (int t = 0; t < kStride; ++t)
            h.streams[static_cast<size_t>(stream * kStride + t)] = t % 4 < 2 ? a : b;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto renderWith = [&](bool route)
        {
            Harness h(2);
            h.setWave(0, sawProfile());
            h.setWave(1, sawProfile());
            for (int k = 0; k < 2; ++k)
            {
                h.set(G::kOscOn + k, 1);
                h.set(G::kFilOn + k, c.filterOn ? 1 : 0);
                h.set(G::kOscSpread + k, c.spread);
                h.set(G::kOscVoices + k, 7);
                h.set(G::kFilResonance + k, c.resonance);
                h.set(G::kLpOffset + k, c.lpOffset);
                h.set(G::kLpType + k, 3);
                h.set(G::kOscSemitone + k, 7 * k);
            }
            h.set(G::kOscXMod1Type + 1, 1); // FM of oscillator 2 by oscillator 1
            h.set(G::kOscXMod1Src + 1, 0);
            h.flags[1 * 4 + 0] = route ? 1 : 0;
            h.gen.applyParameters(3, 0, -1);
            h.start(57);
            for (int k = 0; k < 2; ++k)
            {
                h.setInput(k, G::kInResonance, c.resonance * 0.01f);
                h.setInput(k, G::kInWaveMix, 0.3f);
                h.setInput(k, G::kInPitch, 0.05f);
                h.setInput(k, G::kInSymmetry, c.symmetry);
            }
            h.setInput(1, G::kInOscXMod1, 0.0f);
            if (c.moving)
                for (int k = 0; k < 2; ++k)
                {
                    const int first = k * G::kInputsPerPair;
                    moveInput(h, first + G::kInAmplitude, 1.0f, 0.75f);
                    moveInput(h, first + G::kInGain, 0.9f, 1.0f);
                    moveInput(h, first + G::kInFilterAmplitude, 1.0f, 0.8f);
                    moveInput(h, first + G::kInPan, -0.2f, 0.3f);
                    moveInput(h, first + G::kInRouteBalance, 0.0f, -0.05f);
                    moveInput(h, first + G::kInPhase, 0.0f, 0.25f);
                    moveInput(h, G::kMainLevelInput, 1.0f, 0.9f);
                }
            std::vector<float> out = h.render(3000, 0);
            const std::vector<float> right = h.render(3000, 1, true);
            EXPECT_EQ(h.gen.getRouteCount(), route ? 1 : 0);
            out.insert(out.end(), right.begin(), right.end());
            return out;
        };
        const std::vector<float> plain = renderWith(false);
        EXPECT_GT(peakAbs(plain), 0.01f);
        EXPECT_EQ(renderWith(true), plain);
    }
}

// A filter curve rendered while a note plays reaches that note at once: from
// then on it sounds as a note started under the new curve. Without LP+ and
// resonance the output stage keeps no state, and the phases do not depend on
// the tables, so both give the same samples.
TEST(GenVeltrana, ACurveRenderedUnderAPlayingNoteReachesItAtOnce)
{
    // The cutoff among the saw's partials, where neighbouring pitch steps differ.
    const float cutoff440 =
        static_cast<float>((std::log(440.0) - 6.461468176) * 0.144269504088895 + 0.5);
    auto renderWith = [cutoff440](int startCurve, int key)
    {
        Harness h;
        h.setWave(0, sawProfile());
        h.setFilterCurve(0, startCurve);
        h.start(key);
        h.setInput(0, G::kInCutoff, cutoff440);
        h.render(3000);
        h.setFilterCurve(0, 2);
        return h.render(3000);
    };
    for (int key : {48, 60, 73})
    {
        SCOPED_TRACE(key);
        const std::vector<float> throughout = renderWith(2, key);
        EXPECT_GT(peakAbs(throughout), 0.01f);
        EXPECT_EQ(renderWith(0, key), throughout);
    }
}

// A held note renders its later ticks, and the next call's, from the values
// of a held tick; one input moving in the last tick of a call, or in the
// first, must end that hold. The sample by sample path (a route of zero
// amount) never holds and is the reference.
TEST(GenVeltrana, AnInputMovingInACallEndsAHeldNote)
{
    struct Case
    {
        int input;
        float from, to;
        int spread = 0;
    };
    const Case cases[] = {
        {G::kInPitch, 0.05f, 0.07f},
        {G::kInPhase, 0.0f, 0.25f},
        {G::kInAmplitude, 1.0f, 0.75f},
        {G::kInWaveMix, 0.3f, 0.1f},
        {G::kInSymmetry, 1.0f, 0.8f},
        {G::kInSpreadDetune, 0.03f, 0.02f, 1500},
        {G::kInSpreadVolume, 0.5f, 0.8f, 1500},
        {G::kInStereo, 0.5f, 0.9f, 1500},
        {G::kInGain, 1.0f, 0.75f},
        {G::kInCutoff, 0.6f, 0.5f},
        {G::kInResonance, 0.6f, 0.3f},
        {G::kInLpOffset, 0.2f, -0.2f},
        {G::kInFilterAmplitude, 1.0f, 0.75f},
        {G::kInPan, 0.0f, 0.03125f},
        {G::kInRouteBalance, 0.0f, -0.0625f},
    };
    // The ramped inputs move by steps that reach the new value exactly, so
    // that the note holds again. The smoothed values reach their last bits
    // within the settling calls.
    constexpr int kSettleCalls = 80;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        auto renderWith = [&](bool route)
        {
            Harness h(2);
            h.setWave(0, sawProfile());
            h.setWave(1, sawProfile());
            for (int k = 0; k < 2; ++k)
            {
                h.set(G::kOscOn + k, 1);
                h.set(G::kOscSpread + k, c.spread);
                h.set(G::kOscVoices + k, 7);
                h.set(G::kFilResonance + k, 60);
                h.set(G::kLpOffset + k, 12);
                h.set(G::kOscSemitone + k, 7 * k);
            }
            h.set(G::kOscXMod1Type + 1, 1);
            h.set(G::kOscXMod1Src + 1, 0);
            h.flags[1 * 4 + 0] = route ? 1 : 0;
            h.gen.applyParameters(3, 0, -1);
            h.start(57);
            auto setBoth = [&](float v, int fromTick)
            {
                for (int k = 0; k < 2; ++k)
                    for (int t = fromTick; t < kStride; ++t)
                        h.streams[static_cast<size_t>((k * G::kInputsPerPair + c.input) * kStride +
                                                      t)] = v;
            };
            setBoth(c.from, 0);
            std::vector<float> out = h.render(kSettleCalls * 2 * kHostBlock);
            setBoth(c.to, kHostBlock / 8 - 1); // the call's last tick
            const std::vector<float> late = h.render(2 * kHostBlock);
            setBoth(c.to, 0);
            const std::vector<float> after = h.render(kSettleCalls * 2 * kHostBlock);
            setBoth(c.from, 0); // from the call's first tick on
            const std::vector<float> back = h.render(20 * 2 * kHostBlock);
            for (const std::vector<float>* part : {&late, &after, &back})
                out.insert(out.end(), part->begin(), part->end());
            return out;
        };
        const std::vector<float> plain = renderWith(false);
        EXPECT_GT(peakAbs(plain), 0.01f);
        EXPECT_EQ(renderWith(true), plain);
    }
}

TEST(GenVeltrana, TheWidePathsSoundAsTheSse2Ones)
{
    struct Case
    {
        const char* name;
        int pairs;
        bool filterOn;
        int resonance;
        int lpOffset;
        float symmetry;             // the symmetry input, 1 is the plain shape
        int hostBlock = kHostBlock; // host samples per call: short calls end ticks early
        float phase = 0.0f; // the phase input, cycles: far out, the phases leave the integer range
        bool lpFlips = false; // full cutoff, the LP+ offset swinging: the stages run in some ticks
                              // of a call only
        int spread = 1500;    // "Osc Spread" in hundredths of a cent, 0 for one voice
        bool panMoves =
            false; // the pan input steps from tick to tick, so that it ramps within a call
    };
    const Case cases[] = {
        {"two pairs, LP+ and resonance", 2, true, 60, 12, 1.0f},
        {"four pairs, LP+ and resonance", 4, true, 60, 12, 1.0f},
        {"four pairs, LP+ and resonance, short calls", 4, true, 60, 12, 1.0f, 5},
        {"four pairs, resonance alone", 4, true, 45, 61, 1.0f},
        {"filter, bent shape", 2, true, 0, 61, 0.6f},
        {"bypass", 2, false, 0, 61, 1.0f},
        {"bypass, bent shape", 2, false, 0, 61, 1.4f},
        {"bypass, short calls", 2, false, 0, 61, 1.4f, 7},
        {"phases beyond 2^31 table samples", 4, true, 60, 12, 1.0f, kHostBlock, 1.5e6f},
        {"phases beyond 2^31 cycles", 4, true, 60, 12, 1.0f, kHostBlock, 3.0e9f},
        {"LP+ stages on and off within a call", 4, true, 60, 12, 1.0f, kHostBlock, 0.0f, true},
        {"one voice, filter", 2, true, 0, 61, 1.0f, kHostBlock, 0.0f, false, 0},
        {"one voice, resonance, short calls", 2, true, 60, 12, 1.0f, 5, 0.0f, false, 0},
        {"one voice, bent shape, short calls", 2, true, 0, 61, 0.6f, 7, 0.0f, false, 0},
        {"one voice, bypass, bent shape", 2, false, 0, 61, 1.4f, kHostBlock, 0.0f, false, 0},
        {"one voice, phases beyond 2^31 cycles", 2, true, 0, 61, 1.0f, kHostBlock, 3.0e9f, false,
         0},
        {"four pairs, pan ramping", 4, true, 60, 12, 1.0f, kHostBlock, 0.0f, false, 1500, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto renderWith = [&](bool wide)
        {
            G::allowWideReads(wide);
            Harness h(c.pairs);
            for (int k = 0; k < c.pairs; ++k)
                h.setWave(k, sawProfile());
            for (int k = 0; k < c.pairs; ++k)
            {
                h.set(G::kOscOn + k, 1);
                h.set(G::kFilOn + k, c.filterOn ? 1 : 0);
                h.set(G::kOscSpread + k, c.spread);
                h.set(G::kOscVoices + k, 7);
                h.set(G::kFilResonance + k, c.resonance);
                h.set(G::kLpOffset + k, c.lpOffset);
                h.set(G::kLpType + k, 3);
                h.set(G::kOscSemitone + k, 7 * k);
            }
            h.gen.applyParameters(3, 0, -1);
            h.start(57);
            for (int k = 0; k < c.pairs; ++k)
            {
                h.setInput(k, G::kInResonance, c.resonance * 0.01f);
                h.setInput(k, G::kInWaveMix, 0.3f);
                h.setInput(k, G::kInPitch, 0.05f * static_cast<float>(k + 1));
                h.setInput(k, G::kInSymmetry, c.symmetry);
                h.setInput(k, G::kInPan, 0.2f * static_cast<float>(k) - 0.3f);
                h.setInput(k, G::kInPhase, c.phase);
                if (c.panMoves)
                {
                    float* pans = h.streams.data() + (k * G::kInputsPerPair + G::kInPan) * kStride;
                    for (int tick = 0; tick < kStride; ++tick)
                        pans[tick] = 0.2f * static_cast<float>(k) - 0.3f +
                                     0.125f * static_cast<float>(tick % 3);
                }
                if (c.lpFlips)
                {
                    h.setInput(k, G::kInCutoff, 1.0f);
                    float* offsets =
                        h.streams.data() + (k * G::kInputsPerPair + G::kInLpOffset) * kStride;
                    for (int tick = 0; tick < kStride; ++tick)
                        offsets[tick] = tick % 4 < 2 ? 1.0f : -1.0f;
                }
            }
            std::vector<float> out = h.render(3000, 0, false, c.hostBlock);
            const std::vector<float> right = h.render(3000, 1, true, c.hostBlock);
            out.insert(out.end(), right.begin(), right.end());
            G::allowWideReads(true);
            return out;
        };
        const std::vector<float> narrow = renderWith(false);
        EXPECT_GT(peakAbs(narrow), 0.01f);
        EXPECT_EQ(renderWith(true), narrow);
    }
}
