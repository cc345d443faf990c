// Two plug-in instances load programs at once, each from a thread of its own
// as two hosts' user-interface threads would, while both render on their
// audio threads. The instances share the wave tables of a program they both
// play: the loads meet in the table cache (one renders, the other waits or
// takes the finished table), and a table replaced under a playing voice
// lives until that voice's render has ended. The audio stays finite and (in
// the ThreadSanitizer tree) nothing races.
#include "engine/WavetableCache.h"
#include "product/Veltrana_c.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/RunningProduct.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using testsupport::FakeHost;

namespace
{

class SharedTables : public testsupport::RunningProduct
{
protected:
    SharedTables()
    {
        second = new Veltrana_c(FakeHost::callback());
        secondEffect = second->getAeffect();
        for (VstInt32 op : {effOpen, effSetSampleRate, effSetBlockSize, effMainsChanged})
            secondEffect->dispatcher(secondEffect, op, 0,
                                     op == effSetBlockSize ? kFrames : op == effMainsChanged,
                                     nullptr, op == effSetSampleRate ? 44100.0f : 0.0f);
    }
    ~SharedTables() override
    {
        secondEffect->dispatcher(secondEffect, effMainsChanged, 0, 0, nullptr, 0.0f);
        secondEffect->dispatcher(secondEffect, effClose, 0, 0, nullptr, 0.0f);
    }

    // A program of four oscillators with built-in profiles and filter
    // shapes picked by `seed`, as the bytes of a program chunk.
    std::vector<uint8_t> richProgram(int seed)
    {
        for (int k = 0; k < Veltrana_c::kWaveObjects; ++k)
        {
            effect->setParameter(effect, 15 * k, 1.0f); // oscillator on
            testsupport::UiLockHeld held(*plugin);      // as the editor's wave page holds it
            WaveROMVeltrana_c* wave = plugin->waveObject(k);
            wave->loadBuiltinProfile(0, (seed * 7 + k * 13) % 100 + 1);
            wave->loadBuiltinProfile(1, (seed * 11 + k * 5) % 100 + 1);
            wave->loadFilterPreset((seed + k) % 14);
            wave->renderTarget(0);
            wave->renderTarget(1);
        }
        void* data = nullptr;
        const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 1, 0, &data, 0.0f);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 && bytes ? std::vector<uint8_t>(bytes, bytes + size)
                                 : std::vector<uint8_t>{};
    }

    Veltrana_c* second = nullptr;
    AEffect* secondEffect = nullptr;
};

// Renders with a note every few blocks until stopped; false when a sample
// came out non-finite.
void play(AEffect* e, const std::atomic<bool>& running, bool& finite)
{
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    bool ok = true;
    for (int block = 0; running.load() || block < 4; ++block)
    {
        if (block % 4 == 0)
        {
            const int key = 36 + block / 4 % 48;
            testsupport::MidiMessage on(0x90, key, 100);
            e->dispatcher(e, effProcessEvents, 0, 0, on.events(), 0.0f);
            testsupport::MidiMessage off(0x80, key - 3, 0);
            e->dispatcher(e, effProcessEvents, 0, 0, off.events(), 0.0f);
        }
        e->processReplacing(e, nullptr, outputs, 256);
        for (int i = 0; i < 256; ++i)
            ok = ok && std::isfinite(left[i]) && std::isfinite(right[i]);
    }
    finite = ok;
}

TEST_F(SharedTables, TwoInstancesLoadWhileBothRender)
{
    const std::vector<std::vector<uint8_t>> programs = {richProgram(1), richProgram(2)};
    ASSERT_FALSE(programs[0].empty());
    ASSERT_FALSE(programs[1].empty());

    std::atomic<bool> running{true};
    bool finite[2] = {false, false};
    std::thread audio1([&] { play(effect, running, finite[0]); });
    std::thread audio2([&] { play(secondEffect, running, finite[1]); });
    auto load = [&](AEffect* e, int first)
    {
        for (int round = 0; round < 4; ++round)
        {
            std::vector<uint8_t> bytes = programs[static_cast<size_t>((first + round) % 2)];
            e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(bytes.size()), bytes.data(),
                          0.0f);
        }
    };
    std::thread ui1([&] { load(effect, 0); });
    std::thread ui2([&] { load(secondEffect, 1); });
    ui1.join();
    ui2.join();
    // Both end on the same program (rounds 0..3 from opposite starts end on
    // programs 1 and 0): load program 0 into the first as well.
    std::vector<uint8_t> last = programs[0];
    effect->dispatcher(effect, effSetChunk, 1, static_cast<VstIntPtr>(last.size()), last.data(),
                       0.0f);
    running = false;
    audio1.join();
    audio2.join();
    EXPECT_TRUE(finite[0]);
    EXPECT_TRUE(finite[1]);

    // One program in both instances: one set of tables.
    for (int k = 0; k < Veltrana_c::kWaveObjects; ++k)
        for (int w = 0; w < 2; ++w)
        {
            const Wavetable* mine = plugin->waveObject(k)->tables().table(w);
            EXPECT_NE(mine, &Wavetable::silent()) << k << " " << w;
            EXPECT_EQ(mine, second->waveObject(k)->tables().table(w)) << k << " " << w;
        }
}

} // namespace
