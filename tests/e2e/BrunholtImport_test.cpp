// A Brunholt sound through the built plug-in: a program chunk of hand-made
// Brunholt records, handed over with effSetChunk as a host loads a preset,
// becomes this instrument's program - the host's parameters show the
// converted values and the played note sounds from the converted
// oscillator at the converted level and pitch.
#include "import/BrunholtRecords.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using brunholt::analogOscillator;
using brunholt::Bytes;
using brunholt::operator+;
using brunholt::packed;
using brunholt::patchGlobals;
using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

constexpr float kRateHz = 44100.0f;
constexpr int kBlock = 256;
constexpr int kFilVolume1 = 68; // "Fil 1 Volume"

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
