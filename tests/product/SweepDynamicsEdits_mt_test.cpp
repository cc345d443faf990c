// The filter effect, phaser, wah, compressor and crusher while a host edits
// them: the user-interface thread shows each in slot 0 in turn and moves
// every host parameter of it through its range, as automation or a knob
// does, while the audio thread renders a held note through the plug-in's
// AEffect. The output stays finite and nothing races.
#include "product/Veltrana_c.h"
#include "support/MidiMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr VstInt32 kFrames = 256;
constexpr VstInt32 kFx1Type = 492;
constexpr int kFxTypes = 14;

struct Effect
{
    const char* name;
    int type;
    VstInt32 firstTag, lastTag; // slot 0's host parameters of the effect
};
} // namespace

TEST(SweepDynamicsEdits, HostEditsOfTheSlotsEffectMeetTheAudioThread)
{
    const Effect effects[] = {{"filter", 8, 525, 533},
                              {"phaser", 11, 516, 524},
                              {"wah", 13, 577, 583},
                              {"compressor", 2, 571, 576},
                              {"crusher", 3, 599, 607}};
    auto* plugin = new Veltrana_c(nullptr);
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

    std::atomic<bool> done{false};
    std::atomic<int> rendered{0};
    bool finite = true;
    std::thread audio(
        [&]
        {
            testsupport::MidiMessage note(0x90, 57, 127);
            effect->dispatcher(effect, effProcessEvents, 0, 0, note.events(), 0.0f);
            std::vector<float> left(kFrames), right(kFrames);
            float* outputs[2] = {left.data(), right.data()};
            while (!done.load())
            {
                effect->processReplacing(effect, nullptr, outputs, kFrames);
                for (VstInt32 i = 0; i < kFrames; ++i)
                    finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                ++rendered;
            }
        });
    for (const Effect& fx : effects)
    {
        // Host parameter calls take the user-interface lock themselves, so
        // they meet the audio thread and take turns with the timer's idle work.
        effect->setParameter(effect, kFx1Type,
                             (static_cast<float>(fx.type) + 0.3f) / (kFxTypes - 1));
        for (int round = 0; round < 30; ++round)
        {
            for (VstInt32 tag = fx.firstTag; tag <= fx.lastTag; ++tag)
            {
                const float value = std::fmod(0.37f * static_cast<float>(round + tag), 1.0f);
                effect->setParameter(effect, tag,
                                     round % 7 == 0 ? static_cast<float>(round % 2) : value);
            }
            // Each round of edits meets a running render.
            const int seen = rendered.load();
            while (rendered.load() < seen + 1)
                std::this_thread::yield();
        }
    }
    done.store(true);
    audio.join();
    EXPECT_TRUE(finite);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); // deletes the object
}
