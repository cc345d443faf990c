// The rendered sound of the built plug-in against reference renders kept in
// tests/data/render_reference.txt: the default program, four heavy
// oscillators (six spread voices, LP+24, resonance) and the same with
// cross-modulation, each a held chord. A faster render path must not change
// what is heard beyond float rounding. Setting VELTRANA_WRITE_RENDER_REFERENCE
// rewrites the file from the build under test instead of comparing.
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;
constexpr int kBlocks = 100; // about 0.58 s
constexpr int kKeep = 97;    // every 97th frame is kept
constexpr double kTolerance = 1e-6;
const char* const kFile = VELTRANA_TEST_DATA_DIR "/render_reference.txt";

// Host parameters of oscillator k and filter k.
int oscOn(int k)
{
    return 15 * k;
}
int oscXMod1(int k)
{
    return 15 * k + 5;
}
int oscXMod2(int k)
{
    return 15 * k + 6;
}
int oscSpreadDetune(int k)
{
    return 15 * k + 10;
}
int oscSpreadVoices(int k)
{
    return 15 * k + 13;
}
int filResonance(int k)
{
    return 60 + 13 * k + 2;
}
int filLpOffset(int k)
{
    return 60 + 13 * k + 10;
}
int filLpType(int k)
{
    return 60 + 13 * k + 11;
}

enum class Case
{
    kDefault,
    kHeavy,
    kHeavyCrossModulated,
};

const char* name(Case c)
{
    switch (c)
    {
    case Case::kDefault:
        return "default";
    case Case::kHeavy:
        return "heavy";
    case Case::kHeavyCrossModulated:
        return "heavy-xmod";
    }
    return "";
}

// Left and right, every kKeep-th frame, of a chord held from the first block.
std::vector<float> renderCase(Case c)
{
    PluginLibrary library;
    FakeHost host;
    const auto started = testsupport::startInstance(library, kRate, kBlock);
    if (!started) return {};
    PluginInstance& plugin = *started;
    AEffect* e = plugin.get();
    if (c != Case::kDefault)
        for (int k = 0; k < 4; ++k)
        {
            e->setParameter(e, oscOn(k), 1.0f);
            e->setParameter(e, oscSpreadDetune(k), 0.4f + 0.1f * static_cast<float>(k));
            e->setParameter(e, oscSpreadVoices(k), 1.0f);
            e->setParameter(e, filResonance(k), 0.6f);
            e->setParameter(e, filLpOffset(k), 0.2f);
            e->setParameter(e, filLpType(k), 1.0f);
            if (c == Case::kHeavyCrossModulated)
            {
                e->setParameter(e, oscXMod1(k), 0.3f);
                e->setParameter(e, oscXMod2(k), 0.2f);
            }
        }
    plugin.dispatch(effIdle); // as a host's idle loop: deferred reactions run before the notes
    for (int key : {48, 55, 64, 71})
    {
        testsupport::MidiMessage on(0x90, key, 100);
        plugin.dispatch(effProcessEvents, 0, 0, on.events());
    }
    std::vector<float> kept;
    long frame = 0;
    for (int b = 0; b < kBlocks; ++b)
    {
        const auto out = plugin.render(kBlock, 0.0f);
        for (int i = 0; i < kBlock; ++i, ++frame)
            if (frame % kKeep == 0)
            {
                kept.push_back(out[0][static_cast<size_t>(i)]);
                kept.push_back(out[1][static_cast<size_t>(i)]);
            }
    }
    return kept;
}

std::map<std::string, std::vector<float>> readReference()
{
    std::map<std::string, std::vector<float>> cases;
    std::ifstream in(kFile);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        float v = 0.0f;
        while (fields >> v)
            cases[key].push_back(v);
    }
    return cases;
}

constexpr Case kCases[] = {Case::kDefault, Case::kHeavy, Case::kHeavyCrossModulated};

} // namespace

TEST(RenderReference, EveryCaseSoundsAsTheReferenceRender)
{
    if (std::getenv("VELTRANA_WRITE_RENDER_REFERENCE"))
    {
        std::ofstream out(kFile);
        for (Case c : kCases)
        {
            out << name(c);
            out.precision(9);
            for (float v : renderCase(c))
                out << ' ' << v;
            out << '\n';
        }
        GTEST_SKIP() << "reference renders written to " << kFile;
    }
    const auto reference = readReference();
    for (Case c : kCases)
    {
        SCOPED_TRACE(name(c));
        const auto found = reference.find(name(c));
        ASSERT_NE(found, reference.end());
        const std::vector<float> now = renderCase(c);
        ASSERT_EQ(now.size(), found->second.size());
        double peak = 0.0;
        for (size_t i = 0; i < now.size(); ++i)
        {
            peak = std::max(peak, std::fabs(static_cast<double>(now[i])));
            ASSERT_NEAR(now[i], found->second[i], kTolerance)
                << "value " << i << " (frame " << i / 2 * kKeep << ")";
        }
        EXPECT_GT(peak, 0.01); // the case sounds
    }
}
