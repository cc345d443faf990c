// The whole plug-in through its AEffect record, as a host drives it: 32
// notes of the default program (its "Voices" raised from 16 to 32 through
// the host parameter) held for 10 s at 44.1 kHz in blocks of 256,
// everything behind them running (voices, decimators, effect slots, master
// equaliser, limiter). Reports the real-time factor (seconds of audio per
// second of CPU) and the process's peak resident memory.
#include "platform/vst/VstAbi.h"
#include "product/PluginEntry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
constexpr int kRateHz = 44100;
constexpr int kBlock = 256;
constexpr int kSeconds = 10;
constexpr int kNotes = 32;
constexpr VstInt32 kVoicesParameter = 1225; // "Voices": entry 13 of 0..13 is 32

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Peak resident set size of this process, in MiB (VmHWM).
double peakResidentMiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0.0;
    char line[256];
    double kib = 0.0;
    while (std::fgets(line, sizeof(line), status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
    std::fclose(status);
    return kib / 1024.0;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class Plugin
{
public:
    Plugin() : effect(static_cast<AEffect*>(veltranaPluginMain(reinterpret_cast<void*>(&host))))
    {
        if (!effect) return;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRateHz));
        dispatch(effSetBlockSize, 0, kBlock);
        dispatch(effMainsChanged, 0, 1);
        effect->setParameter(effect, kVoicesParameter, 1.0f);
        left.resize(kBlock);
        right.resize(kBlock);
    }
    ~Plugin()
    {
        if (!effect) return;
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // The notes of one chord, sent with the next block.
    void playChord(int notes)
    {
        events.assign(static_cast<size_t>(notes), VstMidiEvent{});
        std::vector<char> list(sizeof(VstEvents) + sizeof(VstEvent*) * static_cast<size_t>(notes));
        auto* header = reinterpret_cast<VstEvents*>(list.data());
        header->numEvents = notes;
        for (int i = 0; i < notes; ++i)
        {
            VstMidiEvent& e = events[static_cast<size_t>(i)];
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            e.midiData[0] = static_cast<char>(0x90);
            e.midiData[1] = static_cast<char>(36 + 2 * i); // keys 36..98
            e.midiData[2] = 100;
            header->events[i] = reinterpret_cast<VstEvent*>(&e);
        }
        dispatch(effProcessEvents, 0, 0, header);
    }
    void renderBlock()
    {
        float* outputs[2] = {left.data(), right.data()};
        effect->processReplacing(effect, nullptr, outputs, kBlock);
    }

    AEffect* effect;
    std::vector<float> left, right;
    std::vector<VstMidiEvent> events;
};

void BM_WholePlugin32Voices(benchmark::State& state)
{
    Plugin plugin;
    if (!plugin.effect)
    {
        state.SkipWithError("the plug-in did not build");
        return;
    }
    const int blocks = kSeconds * kRateHz / kBlock;
    double cpu = 0.0;
    double peak = 0.0;
    for (auto _ : state)
    {
        plugin.playChord(kNotes);
        const double start = cpuSeconds();
        for (int b = 0; b < blocks; ++b)
            plugin.renderBlock();
        cpu += cpuSeconds() - start;
        peak = peakResidentMiB();
        benchmark::DoNotOptimize(plugin.left.data());
    }
    const double audioSeconds = static_cast<double>(blocks) * kBlock / kRateHz * static_cast<double>(state.iterations());
    state.counters["realtime_x"] = cpu > 0.0 ? audioSeconds / cpu : 0.0;
    state.counters["peak_MiB"] = peak;
    state.counters["pointer_bits"] = 8.0 * sizeof(void*);
}
BENCHMARK(BM_WholePlugin32Voices)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
