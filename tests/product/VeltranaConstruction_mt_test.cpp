// Plug-in objects made and unmade the way hosts do it: through the
// dispatcher, while another instance lives and renders, and without leaving
// anything behind in the user's folders.
#include "import/BrunholtRecords.h"
#include "product/Veltrana_c.h"
#include "support/MidiMessage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Runs whole plug-in lifetimes against the C interface of Veltrana_c. createAndStart and
// stopAndClose bracket a lifetime, with renderBlocks standing for the host's audio callback
// between them. Where a test renders on a second thread, that thread is joined before the effect
// is closed, because closing deletes the object. The tempo and destruction tests build the object
// directly, as they need control over when its destructor runs. kFrames is both the block size
// createAndStart announces and the length of each output buffer, so one constant has to serve
// both.
constexpr VstInt32 kFrames = 256;

// The samples are thrown away: each block reuses the same two buffers, so a caller learns just
// that processing ran and returned.
void renderBlocks(AEffect* effect, int blocks)
{
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    for (int b = 0; b < blocks; ++b)
        effect->processReplacing(effect, nullptr, outputs, kFrames);
}

// The raw pointer is not kept, since effClose in stopAndClose ends the object. Sample rate and
// block size go in before effMainsChanged turns processing on; the rate travels in the float
// argument, the block size in the integer one.
AEffect* createAndStart(float rateHz)
{
    auto* plugin = new Veltrana_c(nullptr);
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rateHz);
    effect->dispatcher(effect, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    return effect;
}

// Processing goes off before the close. The effect pointer dangles on return, so a thread that
// renders it must be joined first.
void stopAndClose(AEffect* effect)
{
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr,
                       0.0f); // deletes the object
}

// Every file below the folder with its contents and modification time.
std::map<std::string, std::string> folderState(const std::filesystem::path& folder)
{
    // Keyed by path, so comparing two states does not depend on the order the iterator visits
    // entries. Folders get an empty text, which makes a newly created empty folder count as a
    // difference.
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        std::string text;
        if (entry.is_regular_file())
        {
            std::ifstream in(entry.path(), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // With the time appended, a file rewritten with identical bytes still compares as
            // changed.
            text += "@" + std::to_string(entry.last_write_time().time_since_epoch().count());
        }
        state[entry.path().string()] = text;
    }
    return state;
}

TEST(VeltranaConstruction, TenCyclesWhileASecondInstanceLivesAndRenders)
{
    AEffect* resident = createAndStart(44100.0f);
    std::atomic<bool> stop{false};
    // Renders without pause at 44100 Hz while the main thread builds and deletes ten instances at
    // 48000 Hz. There are no expectations: the test passes by getting to its end.
    std::thread residentAudio(
        [&]
        {
            while (!stop)
                renderBlocks(resident, 1);
        });
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        AEffect* effect = createAndStart(48000.0f);
        std::thread audio([effect] { renderBlocks(effect, 4); });
        audio.join();
        stopAndClose(effect);
    }
    // Set before the join, or the loop above would not end and join would wait forever.
    stop = true;
    residentAudio.join();
    renderBlocks(resident, 2);
    stopAndClose(resident);
}

TEST(VeltranaConstruction, ASecondInstanceResetsTheSharedTempo)
{
    Veltrana_c first(nullptr);
    // A value other than 120, so the 120 read below can come from nothing but the second
    // constructor.
    setSharedTempoBpm(93.0);
    ASSERT_EQ(sharedTempoBpm(), 93.0);
    {
        Veltrana_c second(nullptr);
        EXPECT_EQ(sharedTempoBpm(), 120.0);
        // The period is in minutes per beat: 1/120 of a minute, or half a second.
        EXPECT_DOUBLE_EQ(sharedBeatPeriod(), 1.0 / 120.0);
    }
    EXPECT_EQ(sharedTempoBpm(),
              120.0); // for the first instance too, and after
}

TEST(VeltranaConstruction, DestructionWritesNothingToTheStoreOrTheFolders)
{
    testsupport::TempDir home;
    // The environment is redirected before the plug-in is built. Locals go in reverse order, so
    // these three objects are destroyed before the folder they point into.
    testsupport::ScopedEnv homeEnv("HOME", home.str());
    testsupport::ScopedEnv configEnv("XDG_CONFIG_HOME", home.str() + "/config");
    testsupport::ScopedEnv dataEnv("XDG_DATA_HOME", home.str() + "/data");

    auto* plugin = new Veltrana_c(nullptr);
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    renderBlocks(effect, 2);
    {
        testsupport::UiLockHeld held(*plugin); // as the editor's knob holds it
        plugin->setParameterAutomated(3, 0.25f);
    }
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    {
        testsupport::UiLockHeld held(*plugin); // as the host's close call holds it
        // Called directly because effClose would delete the object as well. The snapshot then
        // falls between close and delete, and whatever close itself writes is part of the expected
        // state.
        plugin->close();
    }
    const auto before = folderState(home.path());
    delete plugin;
    EXPECT_EQ(folderState(home.path()), before);
}

TEST(VeltranaConstruction, TwoThreadsBuildOpenAndImportAtOnce)
{
    // Hosts scanning plug-ins or opening a project build instances on
    // several threads at once; each builds its import model (and so refills
    // the shared noise table), then loads a Brunholt sound and plays it.
    const brunholt::Bytes chunk = brunholt::packed(brunholt::fourGeneratorSound());
    // Holds each thread until both have arrived, so the two constructions overlap. The count must
    // equal the number of threads, or the wait never ends.
    std::latch start(2);
    // Each thread writes just its own slot and the main thread reads after both joins, so the
    // arrays need no lock.
    double heard[2] = {0.0, 0.0};
    VstIntPtr loaded[2] = {0, 0};
    auto instance = [&](int k)
    {
        start.arrive_and_wait();
        AEffect* effect = createAndStart(44100.0f);
        // The dispatcher takes a non-const pointer, so each thread hands over its own copy of the
        // shared chunk.
        std::vector<uint8_t> bytes(chunk);
        loaded[k] = effect->dispatcher(effect, effSetChunk, 1, static_cast<VstIntPtr>(bytes.size()),
                                       bytes.data(), 0.0f);
        // Note-on on the first channel, key 57, velocity 100.
        testsupport::MidiMessage on(0x90, 57, 100);
        effect->dispatcher(effect, effProcessEvents, 0, 0, on.events(), 0.0f);
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        double sum = 0.0;
        // 40 blocks of 256 frames are 10240 samples, about 0.23 s at 44100 Hz. Squaring keeps
        // positive and negative samples from cancelling, so one non-zero sample in the left
        // channel is enough.
        for (int b = 0; b < 40; ++b)
        {
            effect->processReplacing(effect, nullptr, outputs, kFrames);
            for (float x : left)
                sum += static_cast<double>(x) * x;
        }
        heard[k] = sum;
        stopAndClose(effect);
    };
    std::thread first(instance, 0);
    std::thread second(instance, 1);
    first.join();
    second.join();
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_GT(loaded[k], 0) << k;
        EXPECT_GT(heard[k], 0.0) << k;
    }
}

} // namespace
