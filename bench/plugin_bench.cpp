// The whole plug-in through its AEffect record, as a host drives it: 32
// notes of the default program (its "Voices" raised from 16 to 32 through
// the host parameter) held for 10 s at 44.1 kHz in blocks of 256,
// everything behind them running (voices, decimators, effect slots, master
// equaliser, limiter). Reports the real-time factor (seconds of audio per
// second of CPU), the process's peak resident memory, and the time as a
// multiple of a reference kernel run in the same repetition: the plain loop
// of the same per-voice work (six interpolated table reads per generator
// sample, a level ramp, two stereo bus writes, modulators stepped once per
// tick), the floor this design can reach. Also an idle instance (no notes,
// after its silence timer) and a single note (rack and control cost against
// the oscillator), that note also at the four host block sizes.
#include "platform/vst/VstAbi.h"
#include "product/PluginEntry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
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
    explicit Plugin(int blockSize = kBlock)
        : effect(static_cast<AEffect*>(veltranaPluginMain(reinterpret_cast<void*>(&host)))),
          block(blockSize)
    {
        if (!effect) return;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRateHz));
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
        effect->setParameter(effect, kVoicesParameter, 1.0f);
        left.resize(static_cast<size_t>(block));
        right.resize(static_cast<size_t>(block));
    }
    ~Plugin()
    {
        if (!effect) return;
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0)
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
        effect->processReplacing(effect, nullptr, outputs, block);
    }

    AEffect* effect;
    int block; // host samples per call
    std::vector<float> left, right;
    std::vector<VstMidiEvent> events;
};

// The plain loop: per voice six tables of 2048 floats read with linear
// interpolation at twice the host rate, blended, ramped and added into two
// stereo buses; 24 modulators and the ramp target move once per 16 samples.
class ReferenceKernel
{
public:
    static constexpr int kTableSize = 2048;
    static constexpr int kTick = 16;
    static constexpr int kModulators = 24;

    ReferenceKernel()
    {
        for (size_t t = 0; t < tables.size(); ++t)
            for (int i = 0; i < kTableSize; ++i)
                tables[t][static_cast<size_t>(i)] = static_cast<float>(
                    std::sin(6.283185307179586 * (t + 1) * i / kTableSize) / (t + 1));
        for (int v = 0; v < kNotes; ++v)
        {
            Voice& voice = voices[static_cast<size_t>(v)];
            voice.increment = 440.0 * std::exp2((2 * v - 33) / 12.0) / (2.0 * kRateHz) * kTableSize;
            for (int m = 0; m < kModulators; ++m)
                voice.increments[static_cast<size_t>(m)] = 0.0001f * static_cast<float>(m + 1);
        }
        for (auto& bus : buses)
            bus.assign(2 * kBlock, 0.0f);
    }

    void renderBlock()
    {
        const int samples = 2 * kBlock;
        for (auto& bus : buses)
            std::fill(bus.begin(), bus.end(), 0.0f);
        for (Voice& v : voices)
        {
            float* out[4] = {buses[0].data(), buses[1].data(), buses[2].data(), buses[3].data()};
            for (int i = 0; i < samples; ++i)
            {
                if (i % kTick == 0)
                {
                    for (int m = 0; m < kModulators; ++m)
                        v.modulators[static_cast<size_t>(m)] +=
                            v.increments[static_cast<size_t>(m)];
                    v.levelStep = (0.5f + 0.1f * v.modulators[0] - v.level) * (1.0f / kTick);
                }
                v.phase += v.increment;
                if (v.phase >= kTableSize) v.phase -= kTableSize;
                const int i0 = static_cast<int>(v.phase);
                const int i1 = (i0 + 1) & (kTableSize - 1);
                const float r = static_cast<float>(v.phase - i0);
                float read[6];
                for (size_t t = 0; t < 6; ++t)
                    read[t] = tables[t][static_cast<size_t>(i0)] +
                              r * (tables[t][static_cast<size_t>(i1)] -
                                   tables[t][static_cast<size_t>(i0)]);
                const float a = 0.5f * (read[0] + read[1]);
                const float b = 0.5f * (read[2] + read[3]);
                const float c = 0.5f * (read[4] + read[5]);
                v.level += v.levelStep;
                const float s = (0.25f * a + 0.5f * b + 0.25f * c) * v.level;
                *out[0]++ += s;
                *out[1]++ += s;
                *out[2]++ += s;
                *out[3]++ += s;
            }
        }
    }

    const float* output() const { return buses[0].data(); }

private:
    struct Voice
    {
        double phase = 0.0;
        double increment = 0.0;
        float level = 0.0f;
        float levelStep = 0.0f;
        std::array<float, kModulators> modulators{};
        std::array<float, kModulators> increments{};
    };
    std::array<std::array<float, kTableSize>, 6> tables{};
    std::array<Voice, kNotes> voices{};
    std::array<std::vector<float>, 4> buses;
};

void BM_WholePlugin32Voices(benchmark::State& state)
{
    Plugin plugin;
    if (!plugin.effect)
    {
        state.SkipWithError("the plug-in did not build");
        return;
    }
    ReferenceKernel reference;
    const int blocks = kSeconds * kRateHz / kBlock;
    double cpu = 0.0;
    double referenceCpu = 0.0;
    double peak = 0.0;
    for (auto _ : state)
    {
        plugin.playChord(kNotes);
        const double start = cpuSeconds();
        for (int b = 0; b < blocks; ++b)
            plugin.renderBlock();
        cpu += cpuSeconds() - start;
        const double referenceStart = cpuSeconds();
        for (int b = 0; b < blocks; ++b)
        {
            reference.renderBlock();
            benchmark::DoNotOptimize(reference.output());
        }
        referenceCpu += cpuSeconds() - referenceStart;
        peak = peakResidentMiB();
        benchmark::DoNotOptimize(plugin.left.data());
    }
    const double audioSeconds =
        static_cast<double>(blocks) * kBlock / kRateHz * static_cast<double>(state.iterations());
    state.counters["realtime_x"] = cpu > 0.0 ? audioSeconds / cpu : 0.0;
    state.counters["reference_realtime_x"] = referenceCpu > 0.0 ? audioSeconds / referenceCpu : 0.0;
    state.counters["x_reference"] = referenceCpu > 0.0 ? cpu / referenceCpu : 0.0;
    state.counters["peak_MiB"] = peak;
    state.counters["pointer_bits"] = 8.0 * sizeof(void*);
}
BENCHMARK(BM_WholePlugin32Voices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Renders `seconds` of audio and reports the real-time factor.
void renderFor(benchmark::State& state, Plugin& plugin, int seconds)
{
    const int blocks = seconds * kRateHz / plugin.block;
    double cpu = 0.0;
    for (auto _ : state)
    {
        const double start = cpuSeconds();
        for (int b = 0; b < blocks; ++b)
            plugin.renderBlock();
        cpu += cpuSeconds() - start;
        benchmark::DoNotOptimize(plugin.left.data());
    }
    const double audioSeconds = static_cast<double>(blocks) * plugin.block / kRateHz *
                                static_cast<double>(state.iterations());
    state.counters["realtime_x"] = cpu > 0.0 ? audioSeconds / cpu : 0.0;
}

// A chord held at one of the host block sizes hosts use (16 to 4096 samples
// per call), 4 s from its start.
void renderChordAtHostBlock(benchmark::State& state, int notes)
{
    Plugin plugin(static_cast<int>(state.range(0)));
    if (!plugin.effect)
    {
        state.SkipWithError("the plug-in did not build");
        return;
    }
    plugin.playChord(notes);
    constexpr int kBlockSeconds = 4;
    renderFor(state, plugin, kBlockSeconds);
}

void atHostBlocks(benchmark::internal::Benchmark* b)
{
    for (const int block : {16, 32, 256, 4096})
        b->Arg(block);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

// The 32 notes: the cost per sample shows what a small block costs over a
// large one.
void BM_WholePluginBlock(benchmark::State& state)
{
    renderChordAtHostBlock(state, kNotes);
}
BENCHMARK(BM_WholePluginBlock)->Apply(atHostBlocks);

// One note: against the 32, what a small block costs in every call whatever
// the number of voices (the render driver, the decimators, the effect slots,
// the master stage) and what it costs per voice.
void BM_OneNoteBlock(benchmark::State& state)
{
    renderChordAtHostBlock(state, 1);
}
BENCHMARK(BM_OneNoteBlock)->Apply(atHostBlocks);

// No notes: the instance has rendered past its silence timer before timing.
void BM_IdleInstance(benchmark::State& state)
{
    Plugin plugin;
    if (!plugin.effect)
    {
        state.SkipWithError("the plug-in did not build");
        return;
    }
    for (int b = 0; b < 20 * kRateHz / kBlock; ++b)
        plugin.renderBlock();
    renderFor(state, plugin, kSeconds);
}
BENCHMARK(BM_IdleInstance)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// One held note of the default program: compare with OscillatorLight.
void BM_OneNote(benchmark::State& state)
{
    Plugin plugin;
    if (!plugin.effect)
    {
        state.SkipWithError("the plug-in did not build");
        return;
    }
    plugin.playChord(1);
    renderFor(state, plugin, kSeconds);
}
BENCHMARK(BM_OneNote)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace
