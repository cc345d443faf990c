// Hosts read parameters before effOpen and may set them back afterwards: the
// values read then are the ones the instance has once open, so the round
// trip leaves a played note as it was.
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;

enum class ReadAt
{
    Never,
    BeforeOpen,
    AfterOpen
};

struct Instance
{
    std::unique_ptr<PluginInstance> plugin;
    std::vector<float> readValues;
};

// Creates an instance, reads every parameter at `when`, sets them back one by
// one once running, and returns the RMS of a held A4 (after its attack).
double roundTripLevel(const PluginLibrary& library, ReadAt when, std::vector<float>* read = nullptr)
{
    const auto instance = testsupport::newInstance(library);
    if (!instance) return 0.0;
    PluginInstance& plugin = *instance;
    AEffect* effect = plugin.get();
    std::vector<float> values;
    auto readAll = [&]
    {
        for (VstInt32 i = 0; i < effect->numParams; ++i)
            values.push_back(effect->getParameter(effect, i));
    };
    if (when == ReadAt::BeforeOpen) readAll();
    plugin.dispatch(effOpen);
    if (when == ReadAt::AfterOpen) readAll();
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
    plugin.dispatch(effSetBlockSize, 0, kBlock);
    plugin.dispatch(effMainsChanged, 0, 1);
    for (size_t i = 0; i < values.size(); ++i)
        effect->setParameter(effect, static_cast<VstInt32>(i), values[i]);
    if (read) *read = values;

    testsupport::MidiMessage on(0x90, 69, 100);
    plugin.dispatch(effProcessEvents, 0, 0, on.events());
    std::vector<float> out;
    while (out.size() < static_cast<size_t>(kRate))
    {
        const auto block = plugin.render(kBlock, 0.0f);
        out.insert(out.end(), block[0].begin(), block[0].end());
    }
    return testsupport::rms(out, out.size() / 2);
}
} // namespace

TEST(ParametersBeforeOpen, ARoundTripFromBeforeOpenKeepsTheNoteAtItsLevel)
{
    PluginLibrary library;
    ASSERT_TRUE(library.loaded()) << library.error();
    FakeHost host;
    const double alone = roundTripLevel(library, ReadAt::Never);
    ASSERT_GT(alone, 0.05);
    std::vector<float> before, after;
    for (const ReadAt when : {ReadAt::BeforeOpen, ReadAt::AfterOpen})
    {
        const double level =
            roundTripLevel(library, when, when == ReadAt::BeforeOpen ? &before : &after);
        EXPECT_NEAR(20.0 * std::log10(level / alone), 0.0, 0.1) << static_cast<int>(when);
    }
    // Every value read before open is the one read once open.
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && ++differing <= 5)
            ADD_FAILURE() << "parameter " << i << ": " << before[i] << " before open, " << after[i]
                          << " after";
    EXPECT_EQ(differing, 0);
}
