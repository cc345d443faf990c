// A held note hears every change. Once a note has settled, each host call
// keeps the voice's control values from the last where nothing they are
// worked out from has moved; a parameter, controller or bend changed between
// two host blocks must still reach the sound within the next few blocks.
// Small host blocks, where a held note keeps the most, through the built
// plug-in.
#include "instrument/Matrix_c.h"
#include "product/Veltrana_c.h"
#include "engine/VeltranaTone_c.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/StereoSignal.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{
constexpr float kRateHz = 44100.0f;
constexpr int kBlock = 32;
constexpr int kOsc1Semi = 1;    // -72..72 semitones
constexpr int kOsc2On = 15;     // "Osc 2 On/Off"
constexpr int kOsc2Semi = 16;   // -72..72 semitones
constexpr int kFil1Volume = 68; // "Fil 1 Volume"
constexpr int kFil1Pan = 69;    // "Fil 1 Pan"
constexpr int kMatrixAmount1 = 443;

float semitones(int n)
{
    return static_cast<float>(n + 72) / 144.0f;
}

using teststereo::Stereo;

Stereo render(const PluginInstance& plugin, double seconds)
{
    Stereo out;
    for (int n = static_cast<int>(seconds * kRateHz / kBlock); n > 0; --n)
    {
        const auto channels = plugin.render(kBlock, 0.0f);
        out.left.insert(out.left.end(), channels[0].begin(), channels[0].end());
        out.right.insert(out.right.end(), channels[1].begin(), channels[1].end());
    }
    return out;
}

void midi(AEffect* e, int status, int data1, int data2)
{
    testsupport::MidiMessage message(status, data1, data2);
    e->dispatcher(e, effProcessEvents, 0, 0, message.events(), 0.0f);
}

// Key 69 held long enough for every smoothing to come to rest, the change,
// then the last 0.4 s of 0.6 s after it.
struct Heard
{
    Stereo before, after;
};

Heard holdAndChange(const std::function<void(AEffect*)>& change,
                    const std::vector<uint8_t>& program = {})
{
    testsupport::FakeHost host;
    PluginLibrary library;
    auto plugin = testsupport::startInstance(library, kRateHz, kBlock);
    if (!plugin) return Heard{Stereo(), Stereo()};
    AEffect* e = plugin->get();
    if (!program.empty())
    {
        EXPECT_EQ(e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(program.size()),
                                const_cast<uint8_t*>(program.data()), 0.0f),
                  static_cast<VstIntPtr>(program.size()));
    }
    midi(e, 0x90, 69, 100);
    render(*plugin, 1.4);
    Heard heard{render(*plugin, 0.4), Stereo()};
    change(e);
    render(*plugin, 0.2);
    heard.after = render(*plugin, 0.4);
    midi(e, 0x80, 69, 0);
    return heard;
}

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}
} // namespace

TEST(HeldNoteChanges, APitchSettingOrBendChangedMidNoteMovesTheHeldNote)
{
    struct Case
    {
        const char* what;
        std::function<void(AEffect*)> change;
        double hz;
    };
    const Case cases[] = {
        {"Osc 1 Semi +12", [](AEffect* e) { e->setParameter(e, kOsc1Semi, semitones(12)); }, 880.0},
        {"Osc 1 Semi -12", [](AEffect* e) { e->setParameter(e, kOsc1Semi, semitones(-12)); },
         220.0},
        // The default bend range is two semitones up.
        {"pitch bend up", [](AEffect* e) { midi(e, 0xE0, 0x7F, 0x7F); },
         440.0 * std::exp2(2.0 / 12.0)},
    };
    for (const Case& c : cases)
    {
        const Heard heard = holdAndChange(c.change);
        ASSERT_GT(testsupport::rms(heard.before.left), 1e-3) << c.what;
        EXPECT_NEAR(testsupport::peakFrequencyHz(heard.before.left, kRateHz), 440.0, 0.5) << c.what;
        EXPECT_NEAR(testsupport::peakFrequencyHz(heard.after.left, kRateHz), c.hz, 0.01 * c.hz)
            << c.what;
    }
}

TEST(HeldNoteChanges, AnOscillatorSwitchedOnMidNoteJoinsTheHeldNote)
{
    // Oscillator 2 a fifth up (+7 semitones) comes in beside oscillator 1.
    const double fifthHz = 440.0 * std::exp2(7.0 / 12.0);
    const Heard heard = holdAndChange(
        [](AEffect* e)
        {
            e->setParameter(e, kOsc2Semi, semitones(7));
            e->setParameter(e, kOsc2On, 1.0f);
        });
    const double root = testsupport::componentAmplitude(heard.before.left, kRateHz, 440.0);
    ASSERT_GT(root, 1e-3);
    EXPECT_LT(testsupport::componentAmplitude(heard.before.left, kRateHz, fifthHz), root * 1e-2);
    EXPECT_GT(testsupport::componentAmplitude(heard.after.left, kRateHz, fifthHz), root * 0.1);
}

TEST(HeldNoteChanges, ALevelOrPanChangedMidNoteReachesTheOutputs)
{
    // The filter's volume halfway down its range: the held note follows
    // within the 0.2 s the smoothing takes.
    {
        const Heard heard = holdAndChange(
            [](AEffect* e)
            { e->setParameter(e, kFil1Volume, e->getParameter(e, kFil1Volume) * 0.5f); });
        const double drop =
            db(testsupport::rms(heard.after.left) / testsupport::rms(heard.before.left));
        EXPECT_LT(drop, -3.0);
    }
    // Pan hard left, by the filter's own pan and by the channel's pan
    // controller: the right output falls away.
    for (const auto& change :
         std::vector<std::function<void(AEffect*)>>{[](AEffect* e)
                                                    { e->setParameter(e, kFil1Pan, 0.0f); },
                                                    [](AEffect* e) { midi(e, 0xB0, 10, 0); }})
    {
        const Heard heard = holdAndChange(change);
        const double before =
            db(testsupport::rms(heard.before.right) / testsupport::rms(heard.before.left));
        const double after =
            db(testsupport::rms(heard.after.right) / testsupport::rms(heard.after.left));
        EXPECT_NEAR(before, 0.0, 1.0);
        EXPECT_LT(after, before - 6.0);
    }
}

TEST(HeldNoteChanges, AMatrixAmountChangedMidNoteReachesItsDestination)
{
    // A program whose first matrix slot scales the main volume by the
    // constant source, made in the product object and sent as a host sends
    // a program chunk; its amount starts at 0, where the slot leaves the
    // volume as it is.
    std::vector<uint8_t> program;
    {
        testsupport::TempDir temp;
        testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
        testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
        testsupport::FakeHost host;
        Veltrana_c source(testsupport::FakeHost::callback());
        source.open();
        Part_c& matrix = *source.matrixModule();
        matrix.setInt(0, Matrix_c::kFirstSource, VeltranaTone_c::kSrcConstant);
        matrix.setInt(0, Matrix_c::kFirstDestination, VeltranaTone_c::kDstMainVolume);
        matrix.setInt(0, Matrix_c::kFirstAmount, 0);
        AEffect* e = source.getAeffect();
        void* data = nullptr;
        const VstIntPtr size = e->dispatcher(e, effGetChunk, 1, 0, &data, 0.0f);
        ASSERT_GT(size, 0);
        program.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    // The amount at its lowest: the constant takes the volume away.
    const Heard heard =
        holdAndChange([](AEffect* e) { e->setParameter(e, kMatrixAmount1, 0.0f); }, program);
    ASSERT_GT(testsupport::rms(heard.before.left), 1e-3);
    EXPECT_LT(db(testsupport::rms(heard.after.left) / testsupport::rms(heard.before.left)), -12.0);
}
