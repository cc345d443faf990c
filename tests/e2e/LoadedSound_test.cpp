// A loaded sound is heard: a program whose oscillator 1 plays built-in
// profile 1 (a strong third partial) is made in one instance, moved into the
// built plug-in by every road a host or a person takes - program chunk, bank
// chunk, program file - and the instance it lands in must play that third
// partial as loud as the source does, not the sine it held before.
#include "platform/os/FileSystem.h"
#include "product/Veltrana_c.h"
#include "services/RegistryValues.h"
#include "shell/ChunkPacker.h"
#include "shell/ChunkRecordReader.h"
#include "core/Part_c.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

using Bytes = std::vector<uint8_t>;
constexpr float kRateHz = 44100.0f;
constexpr int kBlock = 256;

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

void start(AEffect* e)
{
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, kRateHz);
    dispatch(e, effSetBlockSize, 0, kBlock);
    dispatch(e, effMainsChanged, 0, 1);
}

// The left output over `seconds`, rendered in host blocks.
std::vector<float> renderLeft(AEffect* e, double seconds)
{
    std::vector<float> left, l(kBlock), r(kBlock);
    float* outputs[2] = {l.data(), r.data()};
    for (int n = static_cast<int>(seconds * kRateHz / kBlock); n > 0; --n)
    {
        e->processReplacing(e, nullptr, outputs, kBlock);
        left.insert(left.end(), l.begin(), l.end());
    }
    return left;
}

void midi(AEffect* e, int status, int key, int velocity)
{
    testsupport::MidiMessage message(status, key, velocity);
    dispatch(e, effProcessEvents, 0, 0, message.events());
}

// Level of the 1320 Hz partial against the 440 Hz one while key 69 is held,
// in dB; the key is released and its release rendered afterwards.
double thirdPartialDb(AEffect* e)
{
    midi(e, 0x90, 69, 100);
    const std::vector<float> out = renderLeft(e, 0.6);
    midi(e, 0x80, 69, 0);
    renderLeft(e, 0.3);
    const std::vector<float> held(out.begin() + out.size() / 3, out.end());
    const double fundamental = testsupport::componentAmplitude(held, kRateHz, 440.0);
    EXPECT_GT(fundamental, 1e-3);
    return 20.0 * std::log10(testsupport::componentAmplitude(held, kRateHz, 1320.0) / fundamental);
}

Bytes getChunk(AEffect* e, bool program)
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(e, effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

VstIntPtr setChunk(AEffect* e, bool program, Bytes bytes)
{
    return dispatch(e, effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(bytes.size()),
                    bytes.data());
}

class LoadedSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.loaded()) << library.error();
        source->open();
        start(source->getAeffect());
        WaveROMVeltrana_c* wave = source->waveObject(0);
        wave->loadBuiltinProfile(0, 1);
        wave->loadBuiltinProfile(1, 1);
        sourceDb = thirdPartialDb(source->getAeffect());
        ASSERT_GT(sourceDb, -30.0) << "profile 1 has a strong third partial";
    }

    // A new instance of the built plug-in, opened and resumed.
    std::unique_ptr<PluginInstance> instance()
    {
        return testsupport::startInstance(library, kRateHz, kBlock);
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    PluginLibrary library;
    std::unique_ptr<Veltrana_c> source = std::make_unique<Veltrana_c>(FakeHost::callback());
    double sourceDb = 0.0;
};

} // namespace

TEST_F(LoadedSound, AProgramOrBankChunkPlaysItsWavesInAnotherInstance)
{
    struct Case
    {
        const char* road;
        bool program;
        bool playedBefore; // the instance has sounded its own program first
    };
    for (const Case c : {Case{"program chunk, fresh instance", true, false},
                         Case{"program chunk, after playing", true, true},
                         Case{"bank chunk, fresh instance", false, false},
                         Case{"bank chunk, after playing", false, true}})
    {
        const Bytes saved = getChunk(source->getAeffect(), c.program);
        ASSERT_FALSE(saved.empty());
        std::unique_ptr<PluginInstance> plugin = instance();
        if (c.playedBefore)
        {
            EXPECT_LT(thirdPartialDb(plugin->get()), -40.0) << "a sine before";
        }
        ASSERT_EQ(setChunk(plugin->get(), c.program, saved), static_cast<VstIntPtr>(saved.size()));
        EXPECT_NEAR(thirdPartialDb(plugin->get()), sourceDb, 1.0) << c.road;
        // Suspend and resume keep what was loaded.
        dispatch(plugin->get(), effMainsChanged, 0, 0);
        dispatch(plugin->get(), effMainsChanged, 0, 1);
        EXPECT_NEAR(thirdPartialDb(plugin->get()), sourceDb, 1.0) << c.road << ", resumed";
    }
}

TEST_F(LoadedSound, TheStartUpProgramFileOfAFreshInstanceIsHeard)
{
    const FilePath_c file(*os::programPath((temp.path() / "start.fxp").string()));
    source->saveProgramFile(0, file);
    ASSERT_TRUE(writeRegistryString("Veltrana_VPP", file.text()));
    std::unique_ptr<PluginInstance> plugin = instance();
    EXPECT_NEAR(thirdPartialDb(plugin->get()), sourceDb, 1.0);
}

TEST_F(LoadedSound, AProgramOfThreeZeroBytesLeavesWellFormedWaveTexts)
{
    std::unique_ptr<PluginInstance> plugin = instance();
    // Programs travel compressed: three zero bytes, as the host hands them.
    const uint8_t zeros[3] = {};
    const uint8_t* packedZeros = zeros;
    int32_t packedLength = 3;
    ChunkPacker zeroPacker;
    zeroPacker.compress(packedZeros, packedLength);
    const Bytes program(packedZeros, packedZeros + packedLength);
    ASSERT_EQ(setChunk(plugin->get(), true, program), static_cast<VstIntPtr>(program.size()));
    const Bytes packed = getChunk(plugin->get(), true);
    ASSERT_FALSE(packed.empty());
    const uint8_t* bytes = packed.data();
    int32_t length = static_cast<int32_t>(packed.size());
    ChunkPacker packer;
    ASSERT_TRUE(packer.expand(bytes, length));

    auto word = [](const uint8_t* at)
    {
        return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 |
                                    static_cast<uint32_t>(at[3]) << 24);
    };
    int waveObjects = 0;
    ChunkRecordReader reader(bytes, length);
    ChunkRecordReader::Record r;
    while (reader.next(r))
    {
        if (r.tag == Part_c::makeTypeCode("SAW1"))
        {
            ++waveObjects;
            // Version, then "Filter", "Wave A" and "Wave B" as string objects:
            // a count word (+1,000,000) and one word per byte.
            const uint8_t* at = r.data + 12 + 4;
            std::vector<int> lengths;
            for (int text = 0; text < 3 && at + 4 <= r.data + r.size; ++text)
            {
                const int count = word(at) - 1000000;
                lengths.push_back(count);
                at += 4 + 4 * static_cast<int64_t>(count);
            }
            EXPECT_EQ(lengths, (std::vector<int>{482, 771, 771})) << "wave object " << r.order;
        }
        reader.skip(r.size);
    }
    EXPECT_EQ(waveObjects, 4);
}

TEST(Glide, StartsFromTheChannelsPreviousKeyAfterItsVoicePlayedAnotherChannel)
{
    PluginLibrary library;
    FakeHost host;
    const auto plugin = testsupport::startInstance(library, kRateHz, kBlock);
    ASSERT_NE(plugin, nullptr);
    AEffect* e = plugin->get();
    constexpr VstInt32 kGlideTime = 1193; // 0.001..4 s: 0.7 is about 0.9 s
    constexpr VstInt32 kGlideMode = 1197; // OFF, HELD, ON, BEND
    e->setParameter(e, kGlideTime, 0.7f);
    e->setParameter(e, kGlideMode, 2.0f / 3.0f);

    midi(e, 0x90, 48, 100); // channel 1
    renderLeft(e, 0.2);
    midi(e, 0x80, 48, 0);
    renderLeft(e, 0.5);
    midi(e, 0x91, 72, 100); // channel 2, on the voice key 48 left
    renderLeft(e, 0.2);
    midi(e, 0x81, 72, 0);
    renderLeft(e, 0.5);
    midi(e, 0x90, 60, 100); // channel 1 again
    const std::vector<float> onset = renderLeft(e, 0.12);
    // Rising from key 48 (131 Hz) toward 262 Hz, not falling from 523 Hz.
    const double hz = testsupport::peakFrequencyHz(onset, kRateHz, 60.0, 1000.0);
    EXPECT_GT(hz, 125.0);
    EXPECT_LT(hz, 200.0);
}
