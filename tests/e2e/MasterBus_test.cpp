// The master equaliser and the output limiter heard through the built
// plug-in, driven through its AEffect record only: host parameters 1211 to
// 1222 ("MasEQ ..." and "Main Volume") change a played note as the
// equaliser's bands and cuts and the limiter's gain glide say.
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;
// Host parameters.
constexpr int kMasEqOn = 1211;
constexpr int kMasEqLowFreq = 1212;
constexpr int kMasEqLowStages = 1213;
constexpr int kMasEqFreq1 = 1214;
constexpr int kMasEqGain1 = 1215;
constexpr int kMasEqQ1 = 1216;
constexpr int kMasEqHiFreq = 1220;
constexpr int kMasEqHiStages = 1221;
constexpr int kMainVolume = 1222;

class MasterBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = testsupport::startInstance(library, kRate, kBlock);
        ASSERT_NE(plugin, nullptr);
    }

    void set(int tag, float normalized)
    {
        plugin->get()->setParameter(plugin->get(), tag, normalized);
    }

    // The parameter's shown value as a number. Whole hertz from 1000 up are
    // shown in thousands ("1.328").
    double shown(int tag)
    {
        const std::string text = plugin->text(effGetParamDisplay, tag);
        const double x = std::atof(text.c_str());
        const bool thousands =
            plugin->text(effGetParamLabel, tag) == "Hz" && text.find('.') != std::string::npos;
        return thousands ? 1000.0 * x : x;
    }

    // Sets a parameter whose shown value rises with its position to the
    // first position that shows at least `value`.
    void setShown(int tag, double value)
    {
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 30; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            set(tag, mid);
            (shown(tag) >= value ? hi : lo) = mid;
        }
        set(tag, hi);
        ASSERT_NEAR(shown(tag), value, 1e-6) << tag;
    }

    // Renders `seconds` of the left output; key plays from the start when
    // not negative.
    std::vector<float> render(double seconds, int key = -1)
    {
        if (key >= 0)
        {
            testsupport::MidiMessage on(0x90, key, 100);
            plugin->dispatch(effProcessEvents, 0, 0, on.events());
        }
        std::vector<float> out;
        const size_t frames = static_cast<size_t>(seconds * kRate);
        while (out.size() < frames)
        {
            const auto block = plugin->render(kBlock, 0.0f);
            out.insert(out.end(), block[0].begin(), block[0].end());
        }
        out.resize(frames);
        return out;
    }

    static std::vector<float> slice(const std::vector<float>& x, double fromSec, double toSec)
    {
        return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(fromSec * kRate),
                                  x.begin() + static_cast<std::ptrdiff_t>(toSec * kRate));
    }

    PluginLibrary library;
    FakeHost host;
    std::unique_ptr<PluginInstance> plugin;
};

// The amplitude of the held note's 440 Hz sine.
double noteAmplitude(const std::vector<float>& out)
{
    return testsupport::componentAmplitude(std::vector<float>(out.begin() + 13230, out.end()),
                                           kRate, 440.0);
}

TEST_F(MasterBus, TheEqualiserAtItsDefaultsLeavesTheOutputBitIdentical)
{
    const std::vector<float> off = render(0.5, 69);
    ASSERT_GT(testsupport::rms(off), 0.1);
    plugin.reset();
    SetUp();
    set(kMasEqOn, 1.0f);
    ASSERT_EQ(plugin->text(effGetParamDisplay, kMasEqOn).rfind("On", 0), 0u);
    const std::vector<float> on = render(0.5, 69);
    EXPECT_EQ(on, off);
}

TEST_F(MasterBus, ABandCutsTheNoteByItsGain)
{
    const double plain = noteAmplitude(render(1.0, 69));
    plugin.reset();
    SetUp();
    set(kMasEqOn, 1.0f);
    setShown(kMasEqFreq1, 440.0);
    setShown(kMasEqGain1, -6.0);
    setShown(kMasEqQ1, 1.0);
    EXPECT_NEAR(20.0 * std::log10(noteAmplitude(render(1.0, 69)) / plain), -6.0, 0.05);
}

TEST_F(MasterBus, CutStagesMultiplyTheirAttenuation)
{
    const double plain = noteAmplitude(render(1.0, 69));
    struct Case
    {
        int frequencyTag;
        double hz;
        int stagesTag;
    };
    for (const Case c :
         {Case{kMasEqHiFreq, 320.0, kMasEqHiStages}, Case{kMasEqLowFreq, 640.0, kMasEqLowStages}})
    {
        double oneStageDb = 0.0;
        for (const int stages : {1, 8})
        {
            plugin.reset();
            SetUp();
            set(kMasEqOn, 1.0f);
            setShown(c.frequencyTag, c.hz);
            setShown(c.stagesTag, stages);
            const double db = 20.0 * std::log10(noteAmplitude(render(1.0, 69)) / plain);
            if (stages == 1)
            {
                oneStageDb = db;
                EXPECT_LT(db, -1.0) << c.hz;
            }
            else
                EXPECT_NEAR(db, 8.0 * oneStageDb, 0.1) << c.hz;
        }
    }
}

TEST_F(MasterBus, MainVolumeGlidesAndTheLimiterHoldsTheLoudestNote)
{
    const std::vector<float> held = render(0.5, 69);
    double before = 0.0;
    for (size_t i = held.size() - 200; i < held.size(); ++i)
        before = std::max(before, static_cast<double>(std::fabs(held[i])));
    set(kMainVolume, 0.0f); // minus infinity
    const std::vector<float> falling = render(0.5);
    auto peakAround = [&](size_t at)
    {
        double p = 0.0;
        for (size_t i = at - 50; i < at + 50; ++i)
            p = std::max(p, static_cast<double>(std::fabs(falling[i])));
        return p / before;
    };
    // A time constant of 1000 samples, give or take the sub-block in which
    // the change is taken.
    EXPECT_GT(peakAround(100), 0.85);
    EXPECT_NEAR(peakAround(1064), 0.368, 0.04);
    EXPECT_LT(peakAround(15000), 1e-6);

    set(kMainVolume, 1.0f); // +12 dB: the note's peaks would reach 5.4
    const std::vector<float> loud = slice(render(1.0), 0.5, 1.0);
    float highest = 0.0f;
    for (const float y : loud)
        highest = std::max(highest, std::fabs(y));
    EXPECT_GT(highest, 1.5f);
    EXPECT_LE(highest, 2.0f);
}

} // namespace
