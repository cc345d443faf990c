// Host calls from two threads at once through the built plug-in's AEffect, as
// hosts make them: the audio thread plays notes, controllers and pitch bend
// and renders, while the user-interface thread walks every host parameter
// with its value and display text and now and then takes and restores the
// program and bank chunks, changes program and gives idle time, or loads
// Brunholt sounds. Nothing may crash, race or leave the audio non-finite.
#include "import/BrunholtRecords.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

constexpr VstInt32 kFrames = 256;
constexpr int kHostParameters = 1229;
constexpr auto kRunTime = std::chrono::milliseconds(2500);

// Up to eight MIDI events for one block.
struct BlockEvents
{
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[8] = {};
    VstMidiEvent midi[8] = {};

    void add(VstInt32 offset, unsigned char status, unsigned char data1, unsigned char data2)
    {
        if (numEvents >= 8) return;
        VstMidiEvent& e = midi[numEvents];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = offset;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(data1);
        e.midiData[2] = static_cast<char>(data2);
        events[numEvents] = reinterpret_cast<VstEvent*>(&e);
        ++numEvents;
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(this); }
};

class HostCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = testsupport::startInstance(library, 44100.0f, kFrames);
        ASSERT_NE(plugin, nullptr);
    }

    // Notes, controllers and pitch bend into 256-frame blocks until told to
    // stop; false when a sample came out non-finite.
    bool playAndRender(const std::atomic<bool>& running, int& blocks)
    {
        AEffect* e = plugin->get();
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        std::mt19937 rng(7);
        std::vector<int> held;
        bool finite = true;
        blocks = 0;
        while (running.load() || blocks < 8)
        {
            BlockEvents events;
            const auto offset = [&] { return static_cast<VstInt32>(rng() % kFrames); };
            if (held.size() < 6 && rng() % 2 == 0)
            {
                const int key = 36 + static_cast<int>(rng() % 48);
                events.add(offset(), 0x90, static_cast<unsigned char>(key),
                           static_cast<unsigned char>(1 + rng() % 127));
                held.push_back(key);
            }
            if (!held.empty() && rng() % 3 == 0)
            {
                events.add(offset(), 0x80, static_cast<unsigned char>(held.front()), 64);
                held.erase(held.begin());
            }
            events.add(offset(), 0xB0, static_cast<unsigned char>(1 + rng() % 100),
                       static_cast<unsigned char>(rng() % 128));
            events.add(offset(), 0xE0, static_cast<unsigned char>(rng() % 128),
                       static_cast<unsigned char>(rng() % 128));
            e->dispatcher(e, effProcessEvents, 0, 0, events.get(), 0.0f);
            e->processReplacing(e, nullptr, outputs, kFrames);
            for (VstInt32 i = 0; i < kFrames; ++i)
                finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            ++blocks;
        }
        BlockEvents off;
        off.add(0, 0xB0, 123, 0);
        e->dispatcher(e, effProcessEvents, 0, 0, off.get(), 0.0f);
        e->processReplacing(e, nullptr, outputs, kFrames);
        return finite;
    }

    // Every host parameter with random values, index 0 included, read back
    // and shown; every few hundred calls a program change and idle, with the
    // program and bank chunks taken and set again when asked. The first round
    // comes early: under ThreadSanitizer one chunk round takes seconds.
    int walkParameters(const std::atomic<bool>& running, bool chunks)
    {
        AEffect* e = plugin->get();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        int calls = 0;
        while (running.load() || calls < 100)
        {
            const VstInt32 index = calls % 7 == 0 ? (calls % 14 == 0 ? 0 : 15)
                                                  : static_cast<VstInt32>(rng() % kHostParameters);
            e->setParameter(e, index, unit(rng));
            EXPECT_GE(e->getParameter(e, index), 0.0f);
            char text[256] = {};
            e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.0f);
            if (++calls % 300 == 100)
            {
                for (VstInt32 isProgram : {1, 0})
                {
                    void* data = nullptr;
                    const VstIntPtr size =
                        chunks ? e->dispatcher(e, effGetChunk, isProgram, 0, &data, 0.0f) : 0;
                    if (size > 0 && data)
                    {
                        std::vector<char> copy(static_cast<const char*>(data),
                                               static_cast<const char*>(data) + size);
                        e->dispatcher(e, effSetChunk, isProgram, size, copy.data(), 0.0f);
                    }
                }
                e->dispatcher(e, effSetProgram, 0, static_cast<VstIntPtr>(rng() % 4), nullptr,
                              0.0f);
                e->dispatcher(e, effIdle, 0, 0, nullptr, 0.0f);
            }
        }
        return calls;
    }

    // Notes render on one thread while `ui` runs on another for the run time.
    template <typename Ui> void renderWhile(Ui ui)
    {
        std::atomic<bool> running{true};
        int blocks = 0;
        bool finite = false;
        std::thread audio([&] { finite = playAndRender(running, blocks); });
        std::thread other([&] { ui(running); });
        std::this_thread::sleep_for(kRunTime);
        running = false;
        other.join();
        audio.join();
        EXPECT_TRUE(finite);
        EXPECT_GT(blocks, 8);
    }

    PluginLibrary library;
    FakeHost host;
    std::unique_ptr<PluginInstance> plugin;
};

} // namespace

TEST_F(HostCalls, ParametersChunksAndProgramsWhileNotesRender)
{
    renderWhile(
        [&](const std::atomic<bool>& running)
        {
            const int calls = walkParameters(running, true);
            EXPECT_GE(calls, 100); // at least one round of chunks, program change and idle
        });
}

TEST_F(HostCalls, AutomationOnTheAudioThreadMeetsTheUserInterface)
{
    // Hosts may send automation from their audio thread between blocks; the
    // user-interface thread sets and reads the same parameters meanwhile.
    std::atomic<bool> running{true};
    bool finite = true;
    std::thread audio(
        [&]
        {
            AEffect* e = plugin->get();
            std::vector<float> left(kFrames), right(kFrames);
            float* outputs[2] = {left.data(), right.data()};
            std::mt19937 rng(3);
            BlockEvents note;
            note.add(0, 0x90, 60, 100);
            e->dispatcher(e, effProcessEvents, 0, 0, note.get(), 0.0f);
            while (running.load())
            {
                for (int i = 0; i < 8; ++i)
                    e->setParameter(e, static_cast<VstInt32>(rng() % kHostParameters),
                                    static_cast<float>(rng() % 1000) / 999.0f);
                e->processReplacing(e, nullptr, outputs, kFrames);
                for (VstInt32 i = 0; i < kFrames; ++i)
                    finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            }
        });
    std::thread ui([&] { walkParameters(running, false); });
    std::this_thread::sleep_for(kRunTime);
    running = false;
    ui.join();
    audio.join();
    EXPECT_TRUE(finite);
}

TEST_F(HostCalls, BrunholtSoundsLoadWhileNotesRender)
{
    // A preset of the older synth converts on the user-interface thread while
    // the audio thread plays; a cut-off one is refused on the way.
    using brunholt::operator+;
    renderWhile(
        [&](const std::atomic<bool>& running)
        {
            AEffect* e = plugin->get();
            for (int loads = 0; running.load() || loads < 4; ++loads)
            {
                const brunholt::Bytes chunk =
                    brunholt::packed(brunholt::patchGlobals(-30 - loads % 50) +
                                     brunholt::analogOscillator(loads % 3 - 1, loads % 12 - 6));
                brunholt::Bytes whole = chunk,
                                cut(chunk.begin(),
                                    chunk.begin() + static_cast<long>(chunk.size() / 2));
                EXPECT_GT(e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(whole.size()),
                                        whole.data(), 0.0f),
                          0);
                e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(cut.size()), cut.data(),
                              0.0f);
                e->dispatcher(e, effIdle, 0, 0, nullptr, 0.0f);
            }
        });
}
